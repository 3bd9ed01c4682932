# Writes OUTPUT, a C++ source holding each of FILES (names in the folder
# BASE) as bytes, with the table FindPageFile looks them up in
# (inspect/editor/edit_page.h).  Run at build time: cmake -DBASE=... -DFILES=...
# -DOUTPUT=... -P embed_files.cmake.
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${BASE}/${name}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  # Hex escapes in string literals, 16 bytes to a line: a table the
  # compiler keeps read-only, each file followed by a NUL of its own.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  string(REGEX REPLACE "((\\\\x..){16})" "\\1\"\n    \"" bytes "${bytes}")
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(name MATCHES "\\.png$")
    set(type "image/png")
  else()
    message(FATAL_ERROR "no Content-Type for ${name}")
  endif()
  string(APPEND arrays "constexpr char kFile${index}[${size} + 1] =\n    \"${bytes}\";\n")
  string(APPEND entries "    {\"/${name}\", \"${type}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
"// Made at build time from the editor's page; edit the page, not this file.
#include <array>

#include \"editor/edit_page.h\"

namespace tarnwick::inspect {

namespace {

${arrays}
constexpr PageFile kPageFiles[] = {
${entries}};

}  // namespace

const PageFile* FindPageFile(std::string_view path) {
    for (const PageFile& file : kPageFiles) {
        if (file.path == path) {
            return &file;
        }
    }
    return nullptr;
}

}  // namespace tarnwick::inspect
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
