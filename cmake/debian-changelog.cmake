# Makes the Debian package's changelog (changelog.Debian) from CHANGELOG.md:
# one entry per release, newest first, with the release's items as the
# entry's changes, the project as the one who made it and the release's date.
#
# CHANGELOG.md is read as: any text before the first release heading (left
# out); a heading "## VERSION - YYYY-MM-DD" for each release; under it items
# that start with "- " and go on in lines indented by spaces, and empty
# lines. Anything else under a release stops the build, so that nothing in
# the file is silently left out of the package.
#
# Run with cmake -P and these definitions: INPUT (CHANGELOG.md), OUTPUT,
# PACKAGE (the package name), VERSION (the project's, which must be the
# newest release), REVISION (the Debian revision) and MAINTAINER
# ("Name <address>").

# Debian's changelog lines stay under 80 columns.
set(width 78)

# Appends ITEM, wrapped, to the variable text as "  * " and "    " lines.
function(AppendItem item)
  string(REGEX REPLACE "[ ]+" " " rest "${item}")
  string(REPLACE "`" "" rest "${rest}")
  string(STRIP "${rest}" rest)
  set(lead "  * ")
  math(EXPR room "${width} - 4")
  set(wrapped "")
  while(NOT rest STREQUAL "")
    string(LENGTH "${rest}" length)
    if(length LESS_EQUAL room)
      set(line "${rest}")
      set(rest "")
    else()
      # The longest run of words that fits, else the first word alone.
      string(SUBSTRING "${rest}" 0 ${room} head)
      string(SUBSTRING "${rest}" ${room} 1 next)
      if(next STREQUAL " ")
        set(line "${head}")
      elseif(head MATCHES "^(.*[^ ]) ")
        set(line "${CMAKE_MATCH_1}")
      else()
        string(REGEX MATCH "^[^ ]+" line "${rest}")
      endif()
      string(LENGTH "${line}" used)
      string(SUBSTRING "${rest}" ${used} -1 rest)
      string(STRIP "${rest}" rest)
    endif()
    string(APPEND wrapped "${lead}${line}\n")
    set(lead "    ")
  endwhile()
  set(text "${text}${wrapped}" PARENT_SCOPE)
endfunction()

# The date of a Debian changelog's trailer, e.g. "Thu, 24 Dec 2026", from
# year, month and day.
function(FormatDate year month day out)
  string(REGEX REPLACE "^0" "" m "${month}")
  string(REGEX REPLACE "^0" "" d "${day}")
  # Day of the week by Sakamoto's method, 0 for Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${m} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year}" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" source)
set(text "")
set(release "")      # the version of the release being read, empty before the first
set(trailer "")      # that release's trailer line
set(item "")         # the item being read
set(newest "")       # the first release's version
set(line_number 0)
while(NOT source STREQUAL "")
  string(FIND "${source}" "\n" end)
  if(end EQUAL -1)
    set(line "${source}")
    set(source "")
  else()
    string(SUBSTRING "${source}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${source}" ${end} -1 source)
  endif()
  math(EXPR line_number "${line_number} + 1")
  string(REGEX REPLACE "\r$" "" line "${line}")

  if(line MATCHES "^## ([0-9][^ ]*) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    set(version "${CMAKE_MATCH_1}")
    FormatDate(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
    if(NOT item STREQUAL "")
      AppendItem("${item}")
      set(item "")
    endif()
    if(NOT release STREQUAL "")
      string(APPEND text "\n${trailer}\n\n")
    else()
      set(newest "${version}")
    endif()
    set(release "${version}")
    set(trailer " -- ${MAINTAINER}  ${date} 00:00:00 +0000")
    string(APPEND text "${PACKAGE} (${version}-${REVISION}) unstable; urgency=medium\n\n")
  elseif(release STREQUAL "")
    # The title and the introduction.
  elseif(line MATCHES "^- (.*)$")
    if(NOT item STREQUAL "")
      AppendItem("${item}")
    endif()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +([^ ].*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *$")
    if(NOT item STREQUAL "")
      AppendItem("${item}")
      set(item "")
    endif()
  else()
    message(FATAL_ERROR "${INPUT}:${line_number}: neither a release heading nor an item: ${line}")
  endif()
endwhile()
if(NOT item STREQUAL "")
  AppendItem("${item}")
endif()

if(newest STREQUAL "")
  message(FATAL_ERROR "${INPUT}: no release heading \"## VERSION - YYYY-MM-DD\"")
endif()
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${INPUT}: the newest release is ${newest}, the project's version ${VERSION}")
endif()
string(APPEND text "\n${trailer}\n")
file(WRITE "${OUTPUT}" "${text}")
