# With VELLARO_SANITIZE every target of the tree is built and linked with ASan and UBSan;
# any report aborts the run, so a test that trips one fails.
if(VELLARO_SANITIZE)
    if(MSVC)
        add_compile_options(/fsanitize=address)
    else()
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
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
