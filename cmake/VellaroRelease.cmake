# The release is written once, in the newest entry of packaging/debian/changelog: its version
# and its date. Everything else is made from them: the project's version, the package versions,
# vellaro/version.h, the .pc and CMake version files, the Windows version block and the time
# stamp of every file in the packages (SOURCE_DATE_EPOCH). Read before project(), so that
# project() takes the version from here.
#
# Sets VELLARO_VERSION (1.0.0), VELLARO_VERSION_MAJOR/MINOR/PATCH, VELLARO_DEBIAN_REVISION (1),
# VELLARO_RELEASE_DATE (2026-12-23), VELLARO_RELEASE_MONTH (December 2026) and
# VELLARO_RELEASE_EPOCH (the entry's time in seconds since 1970, UTC).

set(VELLARO_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/changelog)
cmake_path(NORMAL_PATH VELLARO_CHANGELOG)
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELLARO_CHANGELOG})
endif()
file(READ ${VELLARO_CHANGELOG} changelog)

if(NOT changelog MATCHES "^vellaro \\(([0-9]+)\\.([0-9]+)\\.([0-9]+)-([0-9]+)\\) ")
    message(FATAL_ERROR "${VELLARO_CHANGELOG}: the first line is not 'vellaro (X.Y.Z-N) ...'")
endif()
set(VELLARO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(VELLARO_VERSION_MINOR ${CMAKE_MATCH_2})
set(VELLARO_VERSION_PATCH ${CMAKE_MATCH_3})
set(VELLARO_DEBIAN_REVISION ${CMAKE_MATCH_4})
set(VELLARO_VERSION ${VELLARO_VERSION_MAJOR}.${VELLARO_VERSION_MINOR}.${VELLARO_VERSION_PATCH})

# The first entry's trailer: " -- name <address>  Wed, 23 Dec 2026 00:00:00 +0000".
if(NOT changelog MATCHES "\n -- [^\n]*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])\n")
    message(FATAL_ERROR "${VELLARO_CHANGELOG}: the newest entry has no trailer with a date in RFC 5322 form")
endif()
# Saved at once: every later regular expression overwrites CMAKE_MATCH_<n>. Leading zeros go,
# since CMake's math reads 09 as a bad octal number.
set(index 0)
foreach(field day month_abbreviation year hour minute second offset_sign offset_hours offset_minutes)
    math(EXPR index "${index} + 1")
    set(${field} "${CMAKE_MATCH_${index}}")
endforeach()
foreach(field day hour minute second offset_hours offset_minutes)
    string(REGEX REPLACE "^0([0-9])$" "\\1" ${field} "${${field}}")
endforeach()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(month_names January February March April May June July August September October November December)
list(FIND months ${month_abbreviation} month)
if(month LESS 0)
    message(FATAL_ERROR "${VELLARO_CHANGELOG}: no month '${month_abbreviation}' in the newest entry's date")
endif()
list(GET month_names ${month} month_name)
math(EXPR month "${month} + 1")

# Days since 1970-01-01 of a date in the proleptic Gregorian calendar, counted in eras of
# 400 years that start on 1 March, so that the leap day is the last day of its year.
if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
    math(EXPR shifted_month "${month} + 9")
else()
    set(y ${year})
    math(EXPR shifted_month "${month} - 3")
endif()
math(EXPR era "${y} / 400")
math(EXPR year_of_era "${y} - ${era} * 400")
math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR offset "${offset_hours} * 3600 + ${offset_minutes} * 60")
if(offset_sign STREQUAL "-")
    math(EXPR offset "-${offset}")
endif()
math(EXPR VELLARO_RELEASE_EPOCH "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - ${offset}")

if(month LESS 10)
    set(month 0${month})
endif()
if(day LESS 10)
    set(day 0${day})
endif()
set(VELLARO_RELEASE_DATE ${year}-${month}-${day})
set(VELLARO_RELEASE_MONTH "${month_name} ${year}")

# The files that name the release themselves must name this one: a release is cut by a new
# changelog entry, and these follow it by hand (their text is more than the version).
# vellaro_release_check(<file> <regular expression> <what it should say>)
function(vellaro_release_check file expression expected)
    set(path ${CMAKE_CURRENT_LIST_DIR}/../${file})
    cmake_path(NORMAL_PATH path)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    endif()
    file(READ ${path} text)
    if(NOT text MATCHES "${expression}")
        message(FATAL_ERROR "${file} does not name the release of packaging/debian/changelog: it should say ${expected}")
    endif()
endfunction()
string(REPLACE "." "\\." version_pattern "${VELLARO_VERSION}")
# The manual page's header: its date is the release's month.
vellaro_release_check(packaging/vellaro.1 "\n?\\.TH VELLARO 1 \"${VELLARO_RELEASE_MONTH}\" \"Vellaro ${version_pattern}\" "
    ".TH VELLARO 1 \"${VELLARO_RELEASE_MONTH}\" \"Vellaro ${VELLARO_VERSION}\"")
# The metainfo's newest release is its first.
vellaro_release_check(packaging/org.vellaro.vellaro.metainfo.xml
    "<releases>[ \t\n]*<release version=\"${version_pattern}\" date=\"${VELLARO_RELEASE_DATE}\""
    "<release version=\"${VELLARO_VERSION}\" date=\"${VELLARO_RELEASE_DATE}\"> first in <releases>")
