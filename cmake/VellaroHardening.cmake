# The hardening Debian's packages are built with, and bindnow: the GOT is read-only from the
# start. On for optimised ELF builds; the sanitizer and fuzzer trees go without it.
option(VELLARO_HARDEN "Build with stack protection, fortified libc calls, full RELRO and bindnow" ON)

if(VELLARO_HARDEN AND NOT MSVC AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
   AND NOT VELLARO_SANITIZE AND NOT VELLARO_BUILD_FUZZERS)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection)
    # _FORTIFY_SOURCE needs the optimiser; in a Debug build it is only a warning.
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
