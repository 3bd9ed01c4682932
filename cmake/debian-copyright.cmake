# Makes the Debian package's copyright file, in Debian's machine-readable
# format, from LICENSE: its copyright line gives the years and the holder,
# and the text after that line's paragraph is the licence, the MIT licence
# that Debian calls Expat.
#
# Run with cmake -P and these definitions: INPUT (LICENSE), OUTPUT, PACKAGE
# (the upstream name) and CONTACT ("Name <address>").

file(READ "${INPUT}" licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
if(NOT licence MATCHES "\nCopyright \\(c\\) ([0-9][0-9, -]*[0-9]) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "${INPUT}: no line \"Copyright (c) YEARS HOLDER\" followed by the licence")
endif()
set(years "${CMAKE_MATCH_1}")
set(holder "${CMAKE_MATCH_2}")
string(STRIP "${CMAKE_MATCH_3}" body)

# The licence as a field's continuation lines: each line indented by one
# space, an empty line written " .".
string(REPLACE "\n" "\n " body " ${body}")
string(REGEX REPLACE "\n \n" "\n .\n" body "${body}")
string(REGEX REPLACE "\n \n" "\n .\n" body "${body}")

file(WRITE "${OUTPUT}"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PACKAGE}\n"
  "Upstream-Contact: ${CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${years} ${holder}\n"
  "License: Expat\n"
  "${body}\n")
