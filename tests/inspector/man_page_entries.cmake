# What tarnwick-inspect's manual page and its helps name as commands and
# options, read from each, and the differences between them; included by
# man_page_test.cmake and man_page_drift_test.cmake.
#
# An entry is a command or an option as --help writes it: its name and its
# arguments, single spaces between them ("diff OLD NEW", "-h, --help").
# - The page: in the sections ".SH COMMANDS" and ".SH OPTIONS", the line after
#   each ".TP", read as roff writes it (font changes dropped, "\-" a hyphen),
#   either as text or as a font macro (.B, .BR, ...).
# - --help: in the blocks "Commands:" and "Options:", each line that starts
#   with two spaces and a word, up to the first run of two spaces.
# - Each command's help (COMMAND --help): its "Options:" block, read as
#   --help's, less "-h, --help", which goes with every command.  Each option
#   it lists must have the command named in bold in the option's paragraph
#   of the page (the lines after its tag, up to the next .TP or .SH): a
#   font macro's first word (.B, .BR, .BI) or a \fB...\fR.
# Lines are walked one by one rather than as a CMake list, so that a
# semicolon or a bracket in a text cannot merge or split them.

# Sets the variable named by out to the first line of the variable named by
# text_var, and removes that line (and its LF) from it.
function(TakeLine text_var out)
  set(text "${${text_var}}")
  string(FIND "${text}" "\n" end)
  if(end EQUAL -1)
    set(line "${text}")
    set(text "")
  else()
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" ${end} -1 text)
  endif()
  string(REGEX REPLACE "\r$" "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# The entry that a .TP tag line of the page names, as --help would write it.
function(ReadPageTag line out)
  if(line MATCHES "^\\.(B|I|R)[ ]+(.*)$")
    # One font: the arguments are words of the tag.
    string(REGEX MATCHALL "\"[^\"]*\"|[^ \"]+" words "${CMAKE_MATCH_2}")
    string(JOIN " " line ${words})
  elseif(line MATCHES "^\\.(BI|BR|IB|IR|RB|RI)[ ]+(.*)$")
    # Two fonts in turn: the arguments run together.
    string(REGEX MATCHALL "\"[^\"]*\"|[^ \"]+" words "${CMAKE_MATCH_2}")
    string(JOIN "" line ${words})
  endif()
  string(REPLACE "\"" "" line "${line}")
  string(REGEX REPLACE "\\\\f(\\(..|\\[[A-Za-z0-9_]*\\]|.)" "" line "${line}")
  string(REPLACE "\\-" "-" line "${line}")
  string(REPLACE "\\(dq" "\"" line "${line}")
  string(REGEX REPLACE "\\\\[&|^)]" "" line "${line}")
  string(REPLACE "\\ " " " line "${line}")
  string(REGEX REPLACE "[ \t]+" " " line "${line}")
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Sets commands_out and options_out to the entries of the page's COMMANDS and
# OPTIONS sections, in the page's order.
function(ReadPageEntries page commands_out options_out)
  set(commands "")
  set(options "")
  set(section "")
  set(tag_next FALSE)
  while(NOT page STREQUAL "")
    TakeLine(page line)
    if(tag_next)
      set(tag_next FALSE)
      ReadPageTag("${line}" entry)
      list(APPEND ${section} "${entry}")
    elseif(line MATCHES "^\\.SH[ ]+\"?([^\"]*)\"?[ ]*$")
      set(section "")
      if(CMAKE_MATCH_1 STREQUAL "COMMANDS")
        set(section commands)
      elseif(CMAKE_MATCH_1 STREQUAL "OPTIONS")
        set(section options)
      endif()
    elseif(line MATCHES "^\\.TP([ ].*)?$" AND NOT section STREQUAL "")
      set(tag_next TRUE)
    endif()
  endwhile()
  set(${commands_out} "${commands}" PARENT_SCOPE)
  set(${options_out} "${options}" PARENT_SCOPE)
endfunction()

# Sets names_out to the entries of the page's OPTIONS section and bolds_out to
# a list as long, each item the words its paragraph has in bold, joined by
# commas.
function(ReadPageOptionParagraphs page names_out bolds_out)
  set(names "")
  set(bolds "")
  set(in_options FALSE)
  set(tag_next FALSE)
  set(words "")
  while(NOT page STREQUAL "")
    TakeLine(page line)
    if(tag_next)
      set(tag_next FALSE)
      ReadPageTag("${line}" entry)
      list(APPEND names "${entry}")
      continue()
    endif()
    if(line MATCHES "^\\.(SH|TP)([ ].*)?$")
      if(in_options AND NOT names STREQUAL "")
        list(LENGTH names named)
        list(LENGTH bolds paragraphs)
        if(paragraphs LESS named)
          list(APPEND bolds "${words}")
        endif()
      endif()
      set(words "")
      if(CMAKE_MATCH_1 STREQUAL "SH")
        set(in_options FALSE)
        if(line MATCHES "^\\.SH[ ]+\"?OPTIONS\"?[ ]*$")
          set(in_options TRUE)
        endif()
      elseif(in_options)
        set(tag_next TRUE)
      endif()
      continue()
    endif()
    if(NOT in_options)
      continue()
    endif()
    if(line MATCHES "^\\.B[RI]?[ ]+\"?([^ \"]+)")
      string(APPEND words ",${CMAKE_MATCH_1}")
    endif()
    string(REGEX MATCHALL "\\\\fB[^\\]+" inline "${line}")
    foreach(bold IN LISTS inline)
      string(SUBSTRING "${bold}" 3 -1 bold)
      string(APPEND words ",${bold}")
    endforeach()
  endwhile()
  set(${names_out} "${names}" PARENT_SCOPE)
  set(${bolds_out} "${bolds}" PARENT_SCOPE)
endfunction()

# Sets commands_out and options_out to the entries of the help text's
# "Commands:" and "Options:" blocks, in the text's order.
function(ReadHelpEntries help commands_out options_out)
  set(commands "")
  set(options "")
  set(block "")
  while(NOT help STREQUAL "")
    TakeLine(help line)
    if(line STREQUAL "Commands:")
      set(block commands)
    elseif(line STREQUAL "Options:")
      set(block options)
    elseif(line STREQUAL "")
      set(block "")
    elseif(NOT block STREQUAL "" AND line MATCHES "^  ([^ ]+( [^ ]+)*)")
      list(APPEND ${block} "${CMAKE_MATCH_1}")
    endif()
  endwhile()
  set(${commands_out} "${commands}" PARENT_SCOPE)
  set(${options_out} "${options}" PARENT_SCOPE)
endfunction()

# Sets out to the differences between the page and the helps, one line per
# entry that one of them lacks and per command that an option's paragraph
# does not name, or to "" when all agree.  The commands' helps are read from
# options_of_COMMAND in the caller's scope (RunCommandHelps).
function(CompareManPageWithHelp page help out)
  ReadPageEntries("${page}" page_commands page_options)
  ReadHelpEntries("${help}" help_commands help_options)
  set(report "")
  foreach(kind commands options)
    if(page_${kind} STREQUAL "" OR help_${kind} STREQUAL "")
      string(APPEND report "  no ${kind} found (page: '${page_${kind}}', --help: '${help_${kind}}')\n")
    endif()
    foreach(entry IN LISTS page_${kind})
      if(NOT entry IN_LIST help_${kind})
        string(APPEND report "  ${kind}: '${entry}' is on the page, not in --help\n")
      endif()
    endforeach()
    foreach(entry IN LISTS help_${kind})
      if(NOT entry IN_LIST page_${kind})
        string(APPEND report "  ${kind}: '${entry}' is in --help, not on the page\n")
      endif()
    endforeach()
  endforeach()
  ReadPageOptionParagraphs("${page}" page_names page_bolds)
  foreach(entry IN LISTS help_commands)
    string(REGEX REPLACE " .*" "" command "${entry}")
    foreach(option IN LISTS options_of_${command})
      list(FIND page_names "${option}" at)
      set(bolds "")
      if(NOT at EQUAL -1)
        list(GET page_bolds ${at} bolds)
      endif()
      string(FIND "${bolds}," ",${command}," named)
      if(named EQUAL -1)
        string(APPEND report "  options: '${option}' goes with '${command}' (its help), "
                             "which the page's paragraph of it does not name\n")
      endif()
    endforeach()
  endforeach()
  set(${out} "${report}" PARENT_SCOPE)
endfunction()

# Sets out to what PROGRAM --help prints, run through EMULATOR (empty for
# none), with CR LF line ends read as LF; stops the test if it fails.
function(RunHelp program emulator out)
  execute_process(COMMAND ${emulator} ${program} --help
                  RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --help: status ${status}\n${errors}")
  endif()
  string(REPLACE "\r\n" "\n" help "${help}")
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# Sets options_of_COMMAND in the caller's scope, for each command that the
# help text names, to the options of PROGRAM COMMAND --help (less
# "-h, --help"); stops the test if one fails.
function(RunCommandHelps program emulator help)
  ReadHelpEntries("${help}" commands options)
  foreach(entry IN LISTS commands)
    string(REGEX REPLACE " .*" "" command "${entry}")
    execute_process(COMMAND ${emulator} ${program} ${command} --help
                    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program} ${command} --help: status ${status}\n${errors}")
    endif()
    string(REPLACE "\r\n" "\n" text "${text}")
    ReadHelpEntries("${text}" none command_options)
    list(REMOVE_ITEM command_options "-h, --help")
    set(options_of_${command} "${command_options}" PARENT_SCOPE)
  endforeach()
endfunction()
