// The history's folder calls on Windows, through the wide API.
#include <windows.h>

#include <cerrno>

#include "build/folder_platform.h"
#include "platform.h"

namespace tarnwick::inspect {

namespace {

// errno for the calling thread's last Windows error, as far as the
// history's messages tell them apart.
void SetErrnoFromWindows() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            return;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            errno = EEXIST;
            return;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            return;
        case ERROR_DIR_NOT_EMPTY:
            errno = ENOTEMPTY;
            return;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            return;
        default:
            errno = EIO;
            return;
    }
}

// The wide form of a UTF-8 path; false (errno set) when it is not valid
// UTF-8 or too long.
bool WidePath(const char* path, wchar_t* out) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out,
                            static_cast<int>(kPathMax)) == 0) {
        errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : ENOENT;
        return false;
    }
    return true;
}

// True with errno set from the last error when ok is false.
bool Done(BOOL ok) {
    if (!ok) {
        SetErrnoFromWindows();
    }
    return ok != 0;
}

}  // namespace

bool MakeFolder(const char* path) {
    wchar_t wide[kPathMax];
    return WidePath(path, wide) && Done(CreateDirectoryW(wide, nullptr));
}

bool ListFolderNames(const char* path, std::vector<std::string>* names) {
    names->clear();
    char pattern[kPathMax];
    wchar_t wide[kPathMax];
    if (!PathInFolder(path, "*", pattern) || !WidePath(pattern, wide)) {
        return false;
    }
    WIN32_FIND_DATAW entry;
    HANDLE find =
        FindFirstFileExW(wide, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        SetErrnoFromWindows();
        return false;
    }
    do {
        char name[kPathMax];
        if (WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name,
                                static_cast<int>(sizeof name), nullptr, nullptr) == 0) {
            continue;
        }
        std::string text = name;
        if (text != "." && text != "..") {
            names->push_back(text);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return true;
}

bool MoveFolder(const char* from, const char* to) {
    wchar_t wide_from[kPathMax];
    wchar_t wide_to[kPathMax];
    return WidePath(from, wide_from) && WidePath(to, wide_to) &&
           Done(MoveFileExW(wide_from, wide_to, MOVEFILE_WRITE_THROUGH));
}

bool RemoveEmptyFolder(const char* path) {
    wchar_t wide[kPathMax];
    return WidePath(path, wide) && Done(RemoveDirectoryW(wide));
}

}  // namespace tarnwick::inspect
