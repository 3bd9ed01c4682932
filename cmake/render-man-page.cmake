# Renders a manual page as plain text for the Windows zip, where there is no
# man: groff's ASCII output without the overstrikes and escape sequences that
# a terminal would turn into bold and underline.
#
# Run with cmake -P and these definitions: GROFF (the groff program), INPUT
# (the page's roff source) and OUTPUT.

# The output's folder may not be there yet: the rules that write into it
# run in any order.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GROFF}" -man -Tascii -P-c -P-b -P-o -P-u "${INPUT}"
                OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "groff ${INPUT}: ${status}")
endif()
