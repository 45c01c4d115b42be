# Run by cpack after it wrote the packages (CPACK_POST_BUILD_SCRIPTS). Each .deb is unpacked and
# written again by dpkg-deb, so that the same sources give the same bytes whatever the build
# folder, its file system, the time or the umask:
# - modes as Debian's own packages have them: directories and executables 0755, other files
#   0644 (the umask of the build cannot take a bit away);
# - every time clamped to SOURCE_DATE_EPOCH, set by the builder or from the changelog;
# - Installed-Size by dpkg-gencontrol's rule: each regular file its size in KiB rounded up, every
#   other entry (directory, symbolic link) 1 KiB; CPack counts the build file system's blocks;
# - Multi-Arch: same for the library packages, which CPack cannot write;
# - the entries in name order, owned by root, compressed by xz, as dpkg-deb writes them;
# - no maintainer script that only calls ldconfig: the library package has dpkg's trigger;
# - a debug symbols package (.ddeb) as Debian's -dbgsym: its documentation a link to that of
#   the package it belongs to, its .debug files 0644, md5sums naming its files (CPack 3.25
#   writes the staging folder's absolute paths there).

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "finish-deb.cmake: SOURCE_DATE_EPOCH is not set (the CPack project file sets it)")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

# installed_size(<variable> <directory>): dpkg-gencontrol's Installed-Size of the tree, DEBIAN aside.
function(installed_size variable tree)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
    set(kib 0)
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^${tree}/DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
            math(EXPR kib "${kib} + 1")
        else()
            file(SIZE "${entry}" bytes)
            math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
        endif()
    endforeach()
    set(${variable} ${kib} PARENT_SCOPE)
endfunction()

# md5sums(<directory>): writes DEBIAN/md5sums for the regular files of the tree, as dh_md5sums does.
function(md5sums tree)
    file(GLOB_RECURSE entries RELATIVE "${tree}" "${tree}/*")
    list(SORT entries)
    set(text "")
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^DEBIAN/" OR IS_SYMLINK "${tree}/${entry}")
            continue()
        endif()
        file(MD5 "${tree}/${entry}" sum)
        string(APPEND text "${sum}  ${entry}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${text}")
endfunction()

foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package_file MATCHES "\\.d?deb$")
        continue()
    endif()
    get_filename_component(name "${package_file}" NAME)
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/finish/${name}")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package_file}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

    set(control_file "${tree}/DEBIAN/control")
    file(READ "${control_file}" control)
    if(NOT control MATCHES "(^|\n)Package: ([^\n]+)")
        message(FATAL_ERROR "${name}: no Package field")
    endif()
    set(package "${CMAKE_MATCH_2}")

    # CPack's scripts for a library in /usr/lib, word for word.
    if(EXISTS "${tree}/DEBIAN/triggers")
        foreach(script_event postinst:configure postrm:remove)
            string(REPLACE ":" ";" script_event "${script_event}")
            list(GET script_event 0 script)
            list(GET script_event 1 event)
            set(script_file "${tree}/DEBIAN/${script}")
            if(EXISTS "${script_file}")
                file(READ "${script_file}" text)
                if(NOT text STREQUAL "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"${event}\" ]; then\n\tldconfig\nfi\n")
                    message(FATAL_ERROR "${name}: ${script} does more than call ldconfig:\n${text}")
                endif()
                file(REMOVE "${script_file}")
            endif()
        endforeach()
    endif()

    if(package MATCHES "^(.+)-dbgsym$")
        file(MAKE_DIRECTORY "${tree}/usr/share/doc")
        file(CREATE_LINK "${CMAKE_MATCH_1}" "${tree}/usr/share/doc/${package}" SYMBOLIC)
    endif()
    md5sums("${tree}")

    installed_size(kib "${tree}")
    string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+" "\\1Installed-Size: ${kib}" control "${control}")
    if(package IN_LIST CPACK_VELLARO_MULTIARCH_SAME AND NOT control MATCHES "\nMulti-Arch:")
        string(REGEX REPLACE "(^|\n)(Architecture: [^\n]+)" "\\1\\2\nMulti-Arch: same" control "${control}")
    endif()
    file(WRITE "${control_file}" "${control}")

    # Modes as dh_fixperms leaves them, then the times.
    execute_process(COMMAND chmod -R u+rwX,go=rX "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS "${tree}/usr/lib/debug")
        execute_process(COMMAND find "${tree}/usr/lib/debug" -type f -exec chmod 0644 {} + COMMAND_ERROR_IS_FATAL ANY)
    endif()
    execute_process(
        COMMAND find "${tree}" -newermt "@${epoch}" -print0
        COMMAND xargs -0r touch --no-dereference --date=@${epoch}
        COMMAND_ERROR_IS_FATAL ANY)

    file(REMOVE "${package_file}")
    execute_process(
        COMMAND dpkg-deb --root-owner-group -Zxz -z9 --build "${tree}" "${package_file}"
        OUTPUT_QUIET
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
