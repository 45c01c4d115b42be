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
