# Optimised builds record no folder of the build machine: the debug information, the build id
# the linker computes over it and __FILE__ name the sources relative to the source tree and the
# generated ones relative to the build tree, as Debian's packages are built
# (-ffile-prefix-map), so that a checkout in another folder gives the same bytes. Debug builds
# keep the full paths, for the debugger. The build tree comes second: inside the source tree,
# its mapping must win, and GCC and Clang take the last one that matches.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(
        "$<$<NOT:$<CONFIG:Debug>>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
        "$<$<NOT:$<CONFIG:Debug>>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
endif()
