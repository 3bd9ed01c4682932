// The platform layer on Windows: handles and the wide-character file API,
// paths taken as UTF-8, the console written as a Windows console program
// writes it (every LF as CR LF), data files replaced by one MoveFileExW that
// is written through to disk.  Errors are turned into the errno numbers the
// POSIX side reports, so that messages read alike.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace tarnwick {

namespace {

HANDLE Handle(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

NativeFile Native(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<NativeFile>(handle);
}

struct ErrorMapping {
    DWORD error;  // a Windows error code
    int number;   // the errno that POSIX gives for the same failure
};

constexpr ErrorMapping kErrorMappings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_NO_UNICODE_TRANSLATION, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_INVALID_FUNCTION, EISDIR},  // reading a folder
};

// Sets errno from the calling thread's last Windows error.
void SetErrnoFromLastError() {
    DWORD error = GetLastError();
    for (const ErrorMapping& mapping : kErrorMappings) {
        if (mapping.error == error) {
            errno = mapping.number;
            return;
        }
    }
    errno = EIO;
}

// The wide form of a UTF-8 path; false (errno set) when it is not valid
// UTF-8 or too long.
bool WidePath(const char* path, wchar_t* out) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out,
                                static_cast<int>(kPathMax));
    if (n == 0) {
        errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : ENOENT;
        return false;
    }
    return true;
}

// Converts and opens; INVALID_HANDLE_VALUE with errno set on failure.
HANDLE OpenWide(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateFileW(wide, access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
    }
    return handle;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The largest transfer asked of one ReadFile or WriteFile.
constexpr size_t kMaxTransfer = 1u << 30;

// Writes all size bytes; false (errno set) when that fails.
bool WriteAll(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) {
            SetErrnoFromLastError();
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

void PrepareStandardStreams() {
    // A batch tool: a failing drive is an error to report, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

char** Utf8Arguments(int* argc, char** argv) {
    // Room for the longest command line Windows takes (32767 UTF-16 units,
    // at most 3 bytes of UTF-8 each) and one pointer per argument.
    static char text[3 * 32768 + 1];
    static char* arguments[32768 + 1];
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argv;
    }
    size_t used = 0;
    for (int i = 0; i < count && i < 32768; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text + used,
                                    static_cast<int>(sizeof text - used), nullptr, nullptr);
        if (n == 0) {
            LocalFree(wide);
            return argv;
        }
        arguments[i] = text + used;
        used += static_cast<size_t>(n);
    }
    LocalFree(wide);
    arguments[count] = nullptr;
    *argc = count;
    return arguments;
}

NativeFile StandardOutput() {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    return handle == nullptr ? kNoFile : Native(handle);
}

NativeFile OpenNullDevice() {
    return Native(OpenWide("NUL", GENERIC_WRITE, kShareAll, OPEN_EXISTING, 0));
}

bool WriteConsoleBytes(NativeFile file, const char* data, size_t size) {
    if (file == kNoFile) {
        return false;
    }
    // Each LF goes out as CR LF; every other byte as it is.
    char text[8192];
    size_t held = 0;
    for (size_t i = 0; i < size; ++i) {
        if (held + 2 > sizeof text) {
            if (!WriteAll(Handle(file), text, held)) {
                return false;
            }
            held = 0;
        }
        if (data[i] == '\n') {
            text[held++] = '\r';
        }
        text[held++] = data[i];
    }
    return WriteAll(Handle(file), text, held);
}

bool IsTerminal(NativeFile file) {
    DWORD mode = 0;
    return GetConsoleMode(Handle(file), &mode) != 0;
}

void WriteStandardError(const char* data, size_t size) {
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), data, size);
}

NativeFile OpenForReading(const char* path) {
    // Backup semantics let a folder open, as on POSIX; it then fails to read.
    return Native(
        OpenWide(path, GENERIC_READ, kShareAll, OPEN_EXISTING,
                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN));
}

ptrdiff_t ReadSome(NativeFile file, void* buffer, size_t size) {
    DWORD chunk = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    DWORD got = 0;
    if (!ReadFile(Handle(file), buffer, chunk, &got, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return 0;  // the writer of a pipe has gone: its end
        }
        SetErrnoFromLastError();
        return -1;
    }
    return static_cast<ptrdiff_t>(got);
}

bool RewindFile(NativeFile file) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(Handle(file), start, nullptr, FILE_BEGIN)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

void CloseFile(NativeFile file) {
    CloseHandle(Handle(file));
}

bool DescribeOpenFile(NativeFile file, FileKind* kind, int64_t* size) {
    if (GetFileType(Handle(file)) != FILE_TYPE_DISK) {
        *kind = FileKind::kOther;
        *size = 0;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle(file), &info)) {
        SetErrnoFromLastError();
        return false;
    }
    bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    *kind = folder ? FileKind::kFolder : FileKind::kRegular;
    *size =
        static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

bool ChangeFolder(const char* path) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return false;
    }
    if (!SetCurrentDirectoryW(wide)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool DescribePath(const char* path, FileKind* kind) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetErrnoFromLastError();
        return false;
    }
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    *kind = folder ? FileKind::kFolder : FileKind::kRegular;
    return true;
}

bool PathExists(const char* path) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return false;
    }
    if (GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    SetErrnoFromLastError();
    return errno != ENOENT;
}

namespace {

// Creates the temporary file beside the target: ".NAME.XXXXXX", the last
// six characters chosen so that no other file has the name.
HANDLE CreateTempFile(OutputFile& file) {
    static unsigned counter = 0;
    const char* base = file.target;
    for (const char* c = file.target; *c != '\0'; ++c) {
        if (IsPathSeparator(*c) || *c == ':') {
            base = c + 1;
        }
    }
    int dir_len = static_cast<int>(base - file.target);
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long seed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                  GetTickCount64() ^ (++counter * 0x9E3779B97F4A7C15ull);
        char suffix[7];
        for (char& c : suffix) {
            c = kDigits[seed % 36];
            seed /= 36;
        }
        suffix[6] = '\0';
        int n =
            std::snprintf(file.temp, kPathMax, "%.*s.%s.%s", dir_len, file.target, base, suffix);
        if (n <= 0 || static_cast<size_t>(n) >= kPathMax) {
            errno = ENAMETOOLONG;
            break;
        }
        HANDLE handle = OpenWide(file.temp, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (handle != INVALID_HANDLE_VALUE || errno != EEXIST) {
            return handle;
        }
    }
    file.temp[0] = '\0';
    return INVALID_HANDLE_VALUE;
}

}  // namespace

bool OpenOutputFile(OutputFile& file, const char* path) {
    if (!StartOutputFile(file, path)) {
        return false;
    }
    std::strcpy(file.target, path);
    wchar_t wide[kPathMax];
    if (!WidePath(file.target, wide)) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
            return false;
        }
        // A file that could not be opened for writing and replaced (it is
        // read-only, or another program holds it open without sharing it)
        // stays a failure to open, and is left as it is.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            errno = EACCES;
            return false;
        }
        HANDLE probe = CreateFileW(wide, GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            SetErrnoFromLastError();
            return false;
        }
        if (GetFileType(probe) != FILE_TYPE_DISK) {
            file.file = Native(probe);
            file.in_place = true;
            return true;
        }
        CloseHandle(probe);
    }
    HANDLE handle = CreateTempFile(file);
    if (handle == INVALID_HANDLE_VALUE) {
        file.temp[0] = '\0';
        return false;
    }
    file.file = Native(handle);
    return true;
}

bool WriteOutputFile(OutputFile& file, const void* data, size_t size) {
    return WriteAll(Handle(file.file), static_cast<const char*>(data), size);
}

bool FinishOutputFile(OutputFile& file) {
    HANDLE handle = Handle(file.file);
    if (!file.in_place && !FlushFileBuffers(handle)) {
        SetErrnoFromLastError();
        AbandonOutputFile(file);
        return false;
    }
    file.file = kNoFile;
    if (!CloseHandle(handle)) {
        SetErrnoFromLastError();
        AbandonOutputFile(file);
        return false;
    }
    file.finished = true;
    return true;
}

bool PlaceOutputFiles(OutputFile* files, int count, int* failed) {
    bool moved = true;
    for (int k = 0; k < count; ++k) {
        OutputFile& file = files[k];
        if (file.in_place || !moved) {
            AbandonOutputFile(file);
            continue;
        }
        wchar_t wide_temp[kPathMax];
        wchar_t wide_target[kPathMax];
        if (!WidePath(file.temp, wide_temp) || !WidePath(file.target, wide_target) ||
            !MoveFileExW(wide_temp, wide_target,
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            SetErrnoFromLastError();
            AbandonOutputFile(file);
            *failed = k;
            moved = false;
            continue;
        }
        file.temp[0] = '\0';
        file.finished = false;
    }
    return moved;
}

bool CommitOutputFile(OutputFile& file) {
    int failed = 0;
    return FinishOutputFile(file) && PlaceOutputFiles(&file, 1, &failed);
}

void AbandonOutputFile(OutputFile& file) {
    if (file.file != kNoFile) {
        CloseHandle(Handle(file.file));
        file.file = kNoFile;
    }
    if (file.temp[0] != '\0') {
        wchar_t wide[kPathMax];
        if (WidePath(file.temp, wide)) {
            DeleteFileW(wide);
        }
        file.temp[0] = '\0';
    }
}

bool SyncOutputFolders(const char**) {
    // Each move was written through to disk when it was made.
    return true;
}

void RemoveLeftoverTempFiles(const char* const*, int) {}

bool LockFolder(FolderLock& lock, const char*, bool) {
    lock.handle = kNoFile;
    return false;
}

void UnlockFolder(FolderLock& lock) {
    lock.handle = kNoFile;
}

}  // namespace tarnwick
