# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64, POSIX threads
# variant). Executables are linked statically, so they need no MinGW DLLs at run time, and the
# test executables run under Wine (wine-run.sh) with a Wine prefix of their own in the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELLARO_CROSS_TRIPLE x86_64-w64-mingw32)
set(VELLARO_CROSS_SYSROOT /usr/${VELLARO_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${VELLARO_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLARO_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLARO_CROSS_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH ${VELLARO_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
