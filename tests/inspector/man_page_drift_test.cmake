# The comparison of man_page_test.cmake finds a drift in either direction: a
# command or an option added to, removed from, or given other arguments in
# the page or --help alone, and a command that an option goes with by its
# help but not by the page, or the other way round. Each case changes a copy of the real page or of
# the real --help and expects the comparison to name the entry it changed;
# the unchanged pair must compare equal.
#
# Run with cmake -P and the definitions of man_page_test.cmake.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/man_page_entries.cmake)

file(READ ${PAGE} page)
string(REPLACE "\r\n" "\n" page "${page}")
RunHelp(${PROGRAM} "${EMULATOR}" help)
RunCommandHelps(${PROGRAM} "${EMULATOR}" "${help}")

CompareManPageWithHelp("${page}" "${help}" differences)
if(NOT differences STREQUAL "")
  message(FATAL_ERROR "the unchanged page and --help differ:\n${differences}")
endif()

set(failures "")

# Compares the changed copies CHANGED_PAGE and CHANGED_HELP and expects a
# difference that names EXPECTED; LABEL names the case. The change itself
# must have taken hold, so that a page or help text rewritten since cannot
# turn a case into a comparison of the unchanged pair.
function(ExpectDrift label changed_page changed_help expected)
  if(changed_page STREQUAL page AND changed_help STREQUAL help)
    set(failures "${failures}  ${label}: the change found nothing to change\n" PARENT_SCOPE)
    return()
  endif()
  CompareManPageWithHelp("${changed_page}" "${changed_help}" differences)
  string(FIND "${differences}" "'${expected}'" at)
  if(at EQUAL -1)
    set(failures "${failures}  ${label}: no difference naming '${expected}', got:\n${differences}"
        PARENT_SCOPE)
  endif()
endfunction()

# An entry for the page, at the top of a section, and a line for --help, at
# the top of a block.
set(page_option ".TP\n\\fB\\-\\-verbose\\fR\nSay more.\n")
set(page_command ".TP\n\\fBmerge\\fR \\fIOLD\\fR \\fINEW\\fR\nMerge two exports.\n")
set(help_option "  --verbose         say more\n")
set(help_command "  merge OLD NEW     merge two exports\n")

string(REPLACE ".SH OPTIONS\n" ".SH OPTIONS\n${page_option}" changed "${page}")
ExpectDrift("option added to the page" "${changed}" "${help}" "--verbose")
string(REPLACE "Options:\n" "Options:\n${help_option}" changed "${help}")
ExpectDrift("option added to --help" "${page}" "${changed}" "--verbose")
string(REPLACE ".SH COMMANDS\n" ".SH COMMANDS\n${page_command}" changed "${page}")
ExpectDrift("command added to the page" "${changed}" "${help}" "merge OLD NEW")
string(REPLACE "Commands:\n" "Commands:\n${help_command}" changed "${help}")
ExpectDrift("command added to --help" "${page}" "${changed}" "merge OLD NEW")

# The page's first option removed from it: its .TP and the tag line after.
string(FIND "${page}" ".SH OPTIONS\n" section)
string(SUBSTRING "${page}" ${section} -1 rest)
string(FIND "${rest}" "\n.TP\n" entry)
math(EXPR tag "${section} + ${entry} + 5")
string(SUBSTRING "${page}" ${tag} -1 rest)
string(FIND "${rest}" "\n" tag_length)
string(SUBSTRING "${rest}" 0 ${tag_length} tag_line)
ReadPageTag("${tag_line}" first_option)
math(EXPR entry "${section} + ${entry} + 1")
math(EXPR after "${tag} + ${tag_length} + 1")
string(SUBSTRING "${page}" 0 ${entry} head)
string(SUBSTRING "${page}" ${after} -1 tail)
ExpectDrift("first option removed from the page" "${head}${tail}" "${help}" "${first_option}")
# The first command of --help, given one argument more there.
ReadHelpEntries("${help}" help_commands help_options)
list(GET help_commands 0 first_command)
string(REPLACE "Commands:\n  ${first_command}" "Commands:\n  ${first_command} EXTRA" changed
       "${help}")
ExpectDrift("argument added to a command in --help" "${page}" "${changed}"
            "${first_command} EXTRA")

# A command dropped from an option's paragraph on the page: --port's edit no
# longer in bold.
string(REPLACE ".BR edit :\nlisten on port" "edit:\nlisten on port" changed "${page}")
ExpectDrift("command dropped from an option's paragraph" "${changed}" "${help}" "edit")
# An option that a command's help lists and the option's paragraph does not
# name that command: --header given to show.
set(options_of_show_kept "${options_of_show}")
list(APPEND options_of_show "--header")
CompareManPageWithHelp("${page}" "${help}" differences)
string(FIND "${differences}" "'--header' goes with 'show'" at)
if(at EQUAL -1)
  string(APPEND failures "  option added to a command's help: no difference naming it, got:\n"
         "${differences}")
endif()
set(options_of_show "${options_of_show_kept}")

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "the comparison of the page with --help misses a drift:\n${failures}")
endif()
