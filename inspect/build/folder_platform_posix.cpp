// The history's folder calls on POSIX.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "build/folder_platform.h"

namespace tarnwick::inspect {

bool MakeFolder(const char* path) {
    // The umask takes its bits off 0777: with 022 the folder gets 0755.
    return mkdir(path, 0777) == 0;
}

bool ListFolderNames(const char* path, std::vector<std::string>* names) {
    names->clear();
    DIR* listing = opendir(path);
    if (listing == nullptr) {
        // errno stays as opendir set it; ListHistory takes ENOENT as a history with no entries.
        return false;
    }
    while (const struct dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names->emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    return true;
}

bool MoveFolder(const char* from, const char* to) {
    struct stat info;
    // rename would replace an empty folder at to without an error, so whatever is there is refused
    // first; lstat also finds a dangling link.
    if (lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from, to) == 0;
}

bool RemoveEmptyFolder(const char* path) {
    // rmdir fails while the folder holds anything, so RemoveEntryFolder removes the files first.
    return rmdir(path) == 0;
}

}  // namespace tarnwick::inspect
