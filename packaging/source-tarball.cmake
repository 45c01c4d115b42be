# Writes the source package: exactly the files git has at the checked-out commit, under
# <name>/, never a file the work tree has beside them. `git archive` gives the entries in git's
# order of names, each with the commit's time and mode 0644 or 0755 (tar.umask is set here, so
# that no one's git configuration changes it); xz on one thread compresses the same way
# everywhere. The same commit gives the same bytes.
#
#   cmake -DSOURCE_DIR=<checkout> -DNAME=vellaro-<version> -DOUTPUT=<file.tar.xz> -P source-tarball.cmake
foreach(variable SOURCE_DIR NAME OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "source-tarball.cmake: -D${variable}=... is missing")
    endif()
endforeach()

execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" source)
if(not_git OR NOT top STREQUAL source)
    message(FATAL_ERROR "The source package is made from a git checkout of the project; ${SOURCE_DIR} is none.")
endif()
execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
if(changed)
    message(WARNING "Changes not committed are not in the source package:\n${changed}")
endif()
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

execute_process(
    COMMAND git -C "${SOURCE_DIR}" -c tar.umask=0022 archive --format=tar "--prefix=${NAME}/" ${commit}
    COMMAND xz -9 --threads=1 --stdout
    OUTPUT_FILE "${OUTPUT}.new"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
message(STATUS "${OUTPUT}: commit ${commit}")
