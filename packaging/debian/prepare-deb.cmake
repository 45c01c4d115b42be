# Run by cpack after it installed the files to package and before it writes the packages
# (CPACK_PRE_BUILD_SCRIPTS), as Debian's dh_strip treats them: the compiler's .comment section
# (GCC's version, from every object and from the C run time's start files) leaves the program and
# the shared library, and the static archive loses it and its debug sections, with its members
# written deterministically (no times, owners or modes of the build).
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 8 HEX)
    if(magic MATCHES "^7f454c46")  # \x7fELF
        execute_process(COMMAND "${CPACK_VELLARO_OBJCOPY}" --remove-section=.comment "${file}" COMMAND_ERROR_IS_FATAL ANY)
    elseif(magic STREQUAL "213c617263683e0a")  # !<arch>\n
        execute_process(COMMAND "${CPACK_VELLARO_STRIP}" --strip-debug --remove-section=.comment
            --enable-deterministic-archives "${file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
