# The sanitizers' options, the one place that sets them: compiled into every executable of the
# sanitizer build (cmake/sanitizers/default_options.cpp.in), so that whatever runs one, ctest,
# a script or a person, under X11 or Wayland, gets the same.
#
# Allocations are traced with the fast unwinder: the whole-stack one made every allocation
# several times dearer, and the log's tests of 10^6 lines took minutes. The fast unwinder stops
# at the first frame of a library built without frame pointers (glib, under GTK's accessibility
# bridge; Qt's Wayland plugin), before the library that the suppressions name: a run on GTK's
# theme or on Wayland asks for whole stacks, ASAN_OPTIONS=fast_unwind_on_malloc=0, as the
# tests there do (tests/e2e/CMakeLists.txt).
set(VELLARO_ASAN_OPTIONS "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1")
set(VELLARO_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
set(VELLARO_LSAN_OPTIONS "print_suppressions=0")
set(vellaro_lsan_suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitizers/lsan.supp)

function(vellaro_compile_in_sanitizer_options)
    file(READ ${vellaro_lsan_suppressions} VELLARO_LSAN_SUPPRESSIONS)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vellaro_lsan_suppressions})
    set(source ${CMAKE_BINARY_DIR}/sanitizers/default_options.cpp)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sanitizers/default_options.cpp.in ${source} @ONLY)
    add_library(vellaro_sanitizer_options OBJECT ${source})
    # Into every executable made from here on, and only into executables: a library that
    # carried them would hand them to whatever links it.
    link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:vellaro_sanitizer_options>)
endfunction()

# With VELLARO_SANITIZE every target of the tree is built and linked with ASan and UBSan;
# any report aborts the run, so a test that trips one fails.
if(VELLARO_SANITIZE)
    if(MSVC)
        add_compile_options(/fsanitize=address)
    else()
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
        vellaro_compile_in_sanitizer_options()
    endif()
endif()

# With VELLARO_BUILD_FUZZERS the whole tree carries libFuzzer's coverage instrumentation and
# both sanitizers; vellaro_fuzz_target() adds the fuzzer's own main when linking.
if(VELLARO_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELLARO_BUILD_FUZZERS needs clang (libFuzzer); configure with the 'fuzz' preset")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
