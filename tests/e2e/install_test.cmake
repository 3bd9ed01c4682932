# Installs the build tree into a fresh folder and checks what a package gets:
# exactly the two tools, the user's pages (the README and, in docs/, the
# pages for users, never the developer's), the sample league and the
# documents of the system's kind (on Windows the licence, the release notes
# and the manual pages as text; elsewhere the compressed manual pages, the
# copyright file, the changelogs and the lintian overrides); that every link
# between the installed pages resolves there; and tools that run from there
# on the installed sample.
#
# Run with cmake -P and these definitions: BUILD_DIR (the build tree),
# WORK_DIR (a scratch folder, emptied first), BINDIR, DOCDIR, MANDIR and
# DATADIR (the install folders, relative to the prefix), WINDOWS (true for a
# Windows build), EXE_SUFFIX, VERSION (the project's), SOURCE_DIR (the source
# tree, where the developer's pages are) and EMULATOR (what runs the target's
# programs here, empty for none).

cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

# The whole file list, so that anything installed by mistake shows too.
set(expected
  ${BINDIR}/tarnwick-export${EXE_SUFFIX}
  ${BINDIR}/tarnwick-inspect${EXE_SUFFIX}
  ${DOCDIR}/README.md
  ${DOCDIR}/docs/data-files.md
  ${DOCDIR}/docs/input-files.md
  ${DOCDIR}/docs/inspector.md
  ${DOCDIR}/docs/messages.md
  ${DOCDIR}/docs/spreadsheet.md
  ${DOCDIR}/docs/windows.md
  ${DOCDIR}/docs/editor.md
  ${DOCDIR}/docs/images/editor-teams.png
  ${DOCDIR}/examples/generate_league.py
  ${DOCDIR}/examples/player.csv
  ${DOCDIR}/examples/team.csv)
if(WINDOWS)
  list(APPEND expected
    ${DOCDIR}/CHANGELOG.md
    ${DOCDIR}/LICENSE
    ${DOCDIR}/licenses/expat.txt
    ${DOCDIR}/licenses/libxlsxwriter.txt
    ${DOCDIR}/licenses/minizip.txt
    ${DOCDIR}/licenses/zlib.txt
    ${DOCDIR}/tarnwick-export.txt
    ${DOCDIR}/tarnwick-inspect.txt
    ${BINDIR}/tarnwick-edit.cmd)
else()
  list(APPEND expected
    ${DOCDIR}/changelog.Debian.gz
    ${DOCDIR}/changelog.gz
    ${DOCDIR}/copyright
    ${MANDIR}/man1/tarnwick-export.1.gz
    ${MANDIR}/man1/tarnwick-inspect.1.gz
    ${DATADIR}/lintian/overrides/tarnwick-export)
endif()
list(TRANSFORM expected REPLACE "^\\./" "")
list(SORT expected)
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# Every relative link of an installed page names an installed file, so that
# no user's page points to one that the package lacks. The README alone may
# name the developer's pages, which stay in the source tree (and must be
# there).
set(developer_pages docs/testing.md docs/performance.md docs/packages.md docs/architecture.md)
file(GLOB_RECURSE pages RELATIVE ${prefix}/${DOCDIR} ${prefix}/${DOCDIR}/*.md)
foreach(page IN LISTS pages)
  file(READ ${prefix}/${DOCDIR}/${page} text)
  get_filename_component(folder ${page} DIRECTORY)
  # Each "](TARGET)" read as "<link>TARGET)", since a list element holding a
  # bracket would not split.
  string(REPLACE "](" "<link>" text "${text}")
  string(REGEX MATCHALL "<link>[^)]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^<link>([^)#]*).*$" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()  # a link within the page, or to the web
    endif()
    cmake_path(APPEND folder ${target} OUTPUT_VARIABLE resolved)
    cmake_path(NORMAL_PATH resolved)
    if(EXISTS ${prefix}/${DOCDIR}/${resolved})
      continue()
    endif()
    if(page STREQUAL "README.md" AND resolved IN_LIST developer_pages
       AND EXISTS ${SOURCE_DIR}/${resolved})
      continue()
    endif()
    message(FATAL_ERROR "${DOCDIR}/${page}: the link to ${target} names nothing installed")
  endforeach()
endforeach()

set(export ${prefix}/${BINDIR}/tarnwick-export${EXE_SUFFIX})
set(inspect ${prefix}/${BINDIR}/tarnwick-inspect${EXE_SUFFIX})

execute_process(COMMAND ${EMULATOR} ${inspect} --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT status EQUAL 0 OR NOT out STREQUAL "tarnwick-inspect ${VERSION}\n")
  message(FATAL_ERROR "tarnwick-inspect --version: status ${status}, printed '${out}'")
endif()

# The sample league from the installed documentation, exported by the
# installed exporter in a folder of its own and read back.
set(league ${WORK_DIR}/league)
file(MAKE_DIRECTORY ${league})
file(COPY ${prefix}/${DOCDIR}/examples/player.csv ${prefix}/${DOCDIR}/examples/team.csv
     DESTINATION ${league})
execute_process(COMMAND ${EMULATOR} ${export} WORKING_DIRECTORY ${league}
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "Sucess!\r?\n$")
  message(FATAL_ERROR "tarnwick-export on the sample: status ${status}, printed:\n${out}")
endif()
file(GLOB team_files RELATIVE ${league} ${league}/*.DAT)
list(LENGTH team_files team_count)
file(SIZE ${league}/tarnwickplyr.dat player_file_size)
if(NOT team_count EQUAL 30 OR NOT player_file_size EQUAL 150000)
  message(FATAL_ERROR "sample export: ${team_count} team files, player file ${player_file_size} bytes")
endif()
execute_process(COMMAND ${EMULATOR} ${inspect} players tarnwickplyr.dat
                WORKING_DIRECTORY ${league} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tarnwick-inspect players on the sample export: status ${status}")
endif()
