# The whole program for 64-bit Windows: the compilers of x86_64-w64-mingw32.cmake, against a Qt
# built for MinGW-w64 (scripts/windows.sh builds one), whose own toolchain file finds that Qt and
# the host's moc, rcc and uic. VELLARO_QT_MINGW (variable or environment) names the Qt folder.
if(NOT VELLARO_QT_MINGW)
    set(VELLARO_QT_MINGW $ENV{VELLARO_QT_MINGW})
endif()
if(NOT EXISTS "${VELLARO_QT_MINGW}/lib/cmake/Qt6/qt.toolchain.cmake")
    message(FATAL_ERROR "VELLARO_QT_MINGW='${VELLARO_QT_MINGW}' holds no Qt for MinGW-w64: run scripts/windows.sh")
endif()
set(VELLARO_QT_MINGW ${VELLARO_QT_MINGW} CACHE PATH "Qt built for MinGW-w64")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLARO_QT_MINGW)

set(QT_CHAINLOAD_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/x86_64-w64-mingw32.cmake)
include(${VELLARO_QT_MINGW}/lib/cmake/Qt6/qt.toolchain.cmake)

# Qt's DLLs use the MinGW run time's DLLs (copied next to them): the program shares those
# instead of linking a copy of its own. Under Wine the executables find all of them on WINEPATH,
# and Qt its platform plugin beside its DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
# No link time in the executables' headers: the same sources give the same bytes.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--no-insert-timestamp")
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPATH=Z:${VELLARO_QT_MINGW}/bin
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
