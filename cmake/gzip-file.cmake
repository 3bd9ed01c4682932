# Compresses one file as Debian wants documentation and manual pages: gzip
# at its best compression (-9), with neither the file's name nor its time in
# the header (-n), so the same input always gives the same bytes.
#
# Run with cmake -P and these definitions: GZIP (the gzip program), INPUT
# and OUTPUT.

# The output's folder may not be there yet: the rules that write into it
# run in any order.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}"
                OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
