// The editor's page, built into the executable: its files by the paths the
// server answers on.  The table is made at build time from
// inspect/editor/page/ (cmake/embed_files.cmake).
#ifndef TARNWICK_INSPECT_EDIT_PAGE_H
#define TARNWICK_INSPECT_EDIT_PAGE_H

#include <string_view>

namespace tarnwick::inspect {

struct PageFile {
    std::string_view path;   // "/index.html", "/main.js", ...
    std::string_view type;   // its Content-Type
    std::string_view bytes;  // the file
};

// The page's file at path, or null.
const PageFile* FindPageFile(std::string_view path);

}  // namespace tarnwick::inspect

#endif
