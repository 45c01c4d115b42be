# Cross build for 64-bit ARM Linux with Debian's cross toolchain (g++-aarch64-linux-gnu).
# Test executables run through qemu's user-mode emulator against the target's libraries,
# so ctest and gtest_discover_tests work as they do natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELLARO_CROSS_TRIPLE aarch64-linux-gnu)
set(VELLARO_CROSS_SYSROOT /usr/${VELLARO_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${VELLARO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELLARO_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH ${VELLARO_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${VELLARO_CROSS_SYSROOT})
