# Holds tarnwick-inspect's manual page to its helps: the page and --help must
# name the same commands and the same options, each with the same arguments,
# and each option's paragraph must name the commands whose help lists it
# (see man_page_entries.cmake for how each is read). Lists every difference.
#
# Run with cmake -P and these definitions: PAGE (the page's roff source),
# PROGRAM (tarnwick-inspect) and EMULATOR (what runs the target's programs
# here, empty for none).

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/man_page_entries.cmake)

file(READ ${PAGE} page)
RunHelp(${PROGRAM} "${EMULATOR}" help)
RunCommandHelps(${PROGRAM} "${EMULATOR}" "${help}")
CompareManPageWithHelp("${page}" "${help}" differences)
if(NOT differences STREQUAL "")
  message(FATAL_ERROR "${PAGE} and the helps of ${PROGRAM} differ:\n${differences}")
endif()
