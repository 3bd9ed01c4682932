// What the history of the data files needs of the system beyond the
// exporter's platform layer (platform.h): folders made, listed, moved and
// removed.  folder_platform_posix.cpp and folder_platform_windows.cpp
// implement it side by side; the build picks one.  Paths are UTF-8 on
// Windows, as platform.h takes them; a failed call leaves its reason in
// errno on both.
#ifndef TARNWICK_INSPECT_FOLDER_PLATFORM_H
#define TARNWICK_INSPECT_FOLDER_PLATFORM_H

#include <string>
#include <vector>

namespace tarnwick::inspect {

// Makes the folder at path, with the rights a new folder of the user gets;
// false with errno EEXIST when something is there already.
bool MakeFolder(const char* path);

// The names in the folder at path, "." and ".." left out, in no order;
// false when it cannot be listed (ENOENT when there is no folder).
bool ListFolderNames(const char* path, std::vector<std::string>* names);

// Moves the folder at from onto to, where nothing may be; written through
// to disk on Windows (on POSIX the caller flushes the folder that holds it).
bool MoveFolder(const char* from, const char* to);

// Removes the empty folder at path.
bool RemoveEmptyFolder(const char* path);

}  // namespace tarnwick::inspect

#endif
