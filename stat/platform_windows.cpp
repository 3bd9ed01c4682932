// The platform layer on Windows: handles and the wide-character file API,
// paths taken as UTF-8, the console written as a Windows console program
// writes it (every LF as CR LF), data files replaced by MoveFileExW written
// through to disk once all are flushed (each replaced file kept under a
// second name, a hard link or a copy, until all moves are made, so that a
// failed move can be undone), temporary files removed by a console control
// handler on Ctrl-C, and folders locked by named mutexes.  Errors are turned
// into the errno numbers the POSIX side reports, so that messages read alike.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
// aclapi.h reads a file's owner.
#include <aclapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

NativeFile StandardError() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle == nullptr ? kNoFile : Native(handle);
}

NativeFile OpenNullDevice() {
    return Native(OpenWide("NUL", GENERIC_WRITE, kShareAll, OPEN_EXISTING, 0));
}

bool WriteConsoleBytes(NativeFile file, const char* data, size_t size) {
    if (file == kNoFile) {
        return false;
    }
    // Each LF goes out as CR LF; every other byte as it is.  A run's messages
    // can come to megabytes (a line for each faulty input line), so the
    // bytes between line feeds move 16 at a time.  Writes stay at 8 KiB,
    // well below what older consoles take in one write.
    char text[8192];
    size_t held = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
    while (i + 16 <= size) {
        // Room for the 16 bytes, or for up to 15 of them, the CR and the LF.
        if (held + 17 > sizeof text) {
            if (!WriteAll(Handle(file), text, held)) {
                return false;
            }
            held = 0;
        }
        // All 16 bytes are stored, but only those before the first LF are
        // kept; the LF goes after its CR and the scan resumes past it.
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + held), bytes);
        unsigned line_feeds =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
        if (line_feeds == 0) {
            held += 16;
            i += 16;
            continue;
        }
        size_t before = static_cast<size_t>(__builtin_ctz(line_feeds));
        held += before;
        text[held++] = '\r';
        text[held++] = '\n';
        i += before + 1;
    }
#endif
    for (; i < size; ++i) {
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

NativeFile OpenRegularFile(const char* path) {
    NativeFile file = OpenForReading(path);
    if (file != kNoFile && GetFileType(Handle(file)) != FILE_TYPE_DISK) {
        CloseHandle(Handle(file));
        errno = EINVAL;
        return kNoFile;
    }
    return file;
}

bool IsUnwrittenFifo(NativeFile) {
    // Windows has no FIFOs in its folders; a pipe is opened by its own name.
    return false;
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

bool CanEnterFolder(const char* path) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetErrnoFromLastError();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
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

size_t FolderPartLength(const char* path) {
    size_t length = 0;
    for (size_t k = 0; path[k] != '\0'; ++k) {
        if (IsPathSeparator(path[k]) || path[k] == ':') {
            length = k + 1;
        }
    }
    return length;
}

namespace {

// The characters of a temporary name's random part here: Windows names
// are alike in either case, so one case is drawn.
constexpr char kTempCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The next number of a generator seeded by the process, the time and the
// clock counter, so that runs side by side try different names.
uint64_t NextRandom() {
    static uint64_t state = 0;
    if (state == 0) {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        state = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                static_cast<uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15ull;
        state |= 1;
    }
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

// A fresh temporary name for target, with a suffix drawn at random; false
// (ENAMETOOLONG) when it does not fit.
bool MakeTempName(const char* target, char* out) {
    size_t dir_len = FolderPartLength(target);
    char suffix[kTempSuffixLength + 1];
    uint64_t bits = NextRandom();
    for (size_t k = 0; k < kTempSuffixLength; ++k) {
        suffix[k] = kTempCharacters[bits % (sizeof kTempCharacters - 1)];
        bits /= sizeof kTempCharacters - 1;
    }
    suffix[kTempSuffixLength] = '\0';
    int n = std::snprintf(out, kPathMax, "%.*s.%s%.*s%s", static_cast<int>(dir_len), target,
                          target + dir_len, static_cast<int>(kTempMarker.size()),
                          kTempMarker.data(), suffix);
    if (n <= 0 || static_cast<size_t>(n) >= kPathMax) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// The temporary files that exist now, for the console control handler,
// which runs on a thread of its own: the guard is held while a name is
// made, moved or removed and while a set is placed, and the handler takes
// it before it reads the names.
constexpr int kLiveCapacity = 32;  // a run has 31 data files
char live_temps[kLiveCapacity][kPathMax];
CRITICAL_SECTION live_guard;
bool interrupt_handler_installed = false;

// Ctrl-C, Ctrl-Break and a closed console: the temporary files go, and the
// process ends as the system's own handler ends it.  The guard is never
// given back, so the main thread makes no new temporary file meanwhile.
BOOL WINAPI RemoveLiveTempsAndExit(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    EnterCriticalSection(&live_guard);
    for (const char* temp : live_temps) {
        wchar_t wide[kPathMax];
        if (temp[0] != '\0' && WidePath(temp, wide)) {
            DeleteFileW(wide);
        }
    }
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Called on the main thread before its first temporary file.  A Ctrl-C
// that whoever started the tool chose to ignore never reaches the handler.
void InstallInterruptHandler() {
    if (interrupt_handler_installed) {
        return;
    }
    interrupt_handler_installed = true;
    InitializeCriticalSection(&live_guard);
    SetConsoleCtrlHandler(RemoveLiveTempsAndExit, TRUE);
}

// Keeps the console control handler waiting while it lives.
struct InterruptsHeld {
    InterruptHold hold;
    InterruptsHeld() { HoldInterrupts(hold); }
    ~InterruptsHeld() { ReleaseInterrupts(hold); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Creates the temporary file under a fresh name and notes the name;
// interrupts must be held.  Others may not open it, but the handler may
// delete it while it is open.
HANDLE CreateLiveTemp(OutputFile& file) {
    char* slot = nullptr;
    for (char* candidate : live_temps) {
        if (candidate[0] == '\0') {
            slot = candidate;
            break;
        }
    }
    if (slot == nullptr) {
        errno = EMFILE;
        return INVALID_HANDLE_VALUE;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!MakeTempName(file.target, file.temp)) {
            break;
        }
        HANDLE handle = OpenWide(file.temp, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL);
        if (handle != INVALID_HANDLE_VALUE) {
            std::strcpy(slot, file.temp);
            return handle;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    file.temp[0] = '\0';
    return INVALID_HANDLE_VALUE;
}

// Forgets a temporary file that is gone or moved; interrupts must be held.
void ForgetLiveTemp(const char* temp) {
    for (char* slot : live_temps) {
        if (std::strcmp(slot, temp) == 0) {
            slot[0] = '\0';
            return;
        }
    }
}

// Deletes a file by its UTF-8 name; a failure is not looked at.
void DeleteNamed(const char* path) {
    wchar_t wide[kPathMax];
    if (WidePath(path, wide)) {
        DeleteFileW(wide);
    }
}

}  // namespace

// A critical section lets its owner enter again, so holds nest.
void HoldInterrupts(InterruptHold&) {
    InstallInterruptHandler();
    EnterCriticalSection(&live_guard);
}

void ReleaseInterrupts(InterruptHold&) {
    LeaveCriticalSection(&live_guard);
}

void ForgetTempFile(OutputFile& file) {
    ForgetLiveTemp(file.temp);
    file.temp[0] = '\0';
}

void RemoveTempFile(OutputFile& file) {
    if (file.temp[0] != '\0') {
        DeleteNamed(file.temp);
        ForgetTempFile(file);
    }
}

// Written through to disk, so the folder needs no flush of its own.
bool MoveOnto(const char* from, const char* to) {
    wchar_t wide_from[kPathMax];
    wchar_t wide_to[kPathMax];
    if (!WidePath(from, wide_from) || !WidePath(to, wide_to)) {
        return false;
    }
    if (!MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

namespace {

// Writes a copy's bytes to disk, so that a file put back from it is whole.
bool FlushCopy(const wchar_t* path) {
    HANDLE handle =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool flushed = FlushFileBuffers(handle) != 0;
    return CloseHandle(handle) != 0 && flushed;
}

}  // namespace

// A hard link, or where the file system has none (FAT) a copy.
bool KeepPreviousFile(const char* target, char* out) {
    wchar_t wide_target[kPathMax];
    if (!WidePath(target, wide_target)) {
        out[0] = '\0';
        return false;
    }
    bool by_link = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t wide_out[kPathMax];
        if (!MakeTempName(target, out) || !WidePath(out, wide_out)) {
            break;
        }
        if (by_link && CreateHardLinkW(wide_out, wide_target, nullptr)) {
            return true;
        }
        if (by_link && GetLastError() != ERROR_ALREADY_EXISTS) {
            by_link = false;
        }
        if (!by_link) {
            if (CopyFileExW(wide_target, wide_out, nullptr, nullptr, nullptr,
                            COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
                if (FlushCopy(wide_out)) {
                    return true;
                }
                DeleteFileW(wide_out);
                break;
            }
            DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
    }
    out[0] = '\0';
    return false;
}

bool OpenOutputTarget(OutputFile& file, const char* path) {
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
    HANDLE handle;
    {
        InterruptsHeld held;
        handle = CreateLiveTemp(file);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    file.file = Native(handle);
    return true;
}

bool WriteOutputFile(OutputFile& file, const void* data, size_t size) {
    return WriteAll(Handle(file.file), static_cast<const char*>(data), size);
}

bool FlushToDisk(NativeFile file) {
    if (!FlushFileBuffers(Handle(file))) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool CloseWrittenFile(NativeFile file) {
    if (!CloseHandle(Handle(file))) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool SyncFolder(const char*) {
    // Each move was written through to disk when it was made.
    return true;
}

namespace {

// The owners a file made by this process is given: the token's user, and
// its default owner (the Administrators group for an elevated
// administrator).
struct TokenOwners {
    alignas(TOKEN_USER) unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(TOKEN_OWNER) unsigned char owner[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
};

// False when the process's token cannot be read.
bool ReadTokenOwners(TokenOwners& owners) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    DWORD size = 0;
    bool read = GetTokenInformation(token, TokenUser, owners.user, sizeof owners.user, &size) &&
                GetTokenInformation(token, TokenOwner, owners.owner, sizeof owners.owner, &size);
    CloseHandle(token);
    return read;
}

// True when the file at name is owned by one of owners; false
// also when its owner cannot be read.
bool IsOwnedBy(const wchar_t* name, TokenOwners& owners) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    PSID user = reinterpret_cast<TOKEN_USER*>(owners.user)->User.Sid;
    PSID default_owner = reinterpret_cast<TOKEN_OWNER*>(owners.owner)->Owner;
    bool owned = owner != nullptr && (EqualSid(owner, user) || EqualSid(owner, default_owner));
    LocalFree(descriptor);
    return owned;
}

}  // namespace

bool IsOwnRegularFile(const char* path) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return false;
    }
    // Never a folder or a link, nor a file another user owns.
    constexpr DWORD kNotMade = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotMade) != 0) {
        return false;
    }
    TokenOwners owners;
    return ReadTokenOwners(owners) && IsOwnedBy(wide, owners);
}

void RemoveLeftoverTempFiles(const char* const* names, int count, const char* folder) {
    char pattern[kPathMax];
    wchar_t wide_pattern[kPathMax];
    if (!PathInFolder(folder, "*", pattern) || !WidePath(pattern, wide_pattern)) {
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE find =
        FindFirstFileExW(wide_pattern, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        char entry_name[kPathMax];
        if (WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, entry_name,
                                static_cast<int>(sizeof entry_name), nullptr, nullptr) == 0) {
            continue;
        }
        char path[kPathMax];
        if (IsTempNameOfAny(entry_name, names, count) && PathInFolder(folder, entry_name, path) &&
            IsOwnRegularFile(path)) {
            DeleteNamed(path);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

namespace {

// A folder's lock is a set of named mutexes, which the system gives up for
// a process that ends without releasing them, so that a killed run never
// leaves a folder locked and nothing is left in the folder.  A reader holds
// one of kReaderSlots slot mutexes; a writer holds all of them at once, so
// it waits until no reader is left and keeps every reader out.  Both pass
// the gate mutex first, which a writer holds while it waits for the slots:
// readers that come later queue behind it instead of keeping it waiting for
// ever.  More readers than slots wait for a slot.  Mutexes belong to the
// thread that took them, so a lock is taken and given back on one thread.
// The names come from the folder's full path, lower-cased, so that every
// spelling of one folder meets at one lock; they are in the machine's
// global namespace where that can be opened (every session of the machine
// then shares them), else in the session's own.  Runs on other machines, on
// a shared folder, are not kept apart.
constexpr int kReaderSlots = 8;
static_assert(kReaderSlots <= 10, "a slot's name has one digit");

struct HeldFolderLock {
    HANDLE gate;                 // the writers' turnstile
    HANDLE slots[kReaderSlots];  // a reader holds one, a writer all
    int held_slot;               // the reader's slot, or -1 for a writer
    bool in_use;                 // this record backs a held FolderLock
};

// The tools hold one folder's lock at a time; a few records leave room.
HeldFolderLock held_locks[4];

// A hash of the folder's full path, lower-cased; false when the folder
// cannot be opened or its path read.
bool FolderKey(const char* folder, uint64_t* key) {
    HANDLE handle = OpenWide(folder, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    wchar_t full[kPathMax];
    DWORD length = GetFinalPathNameByHandleW(handle, full, static_cast<DWORD>(kPathMax),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= kPathMax) {
        errno = length == 0 ? EIO : ENAMETOOLONG;
        return false;
    }
    CharLowerBuffW(full, length);
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (DWORD k = 0; k < length; ++k) {
        hash = (hash ^ full[k]) * 0x100000001b3ull;
    }
    *key = hash;
    return true;
}

// Opens or creates the lock's mutex of the given part ("gate", "slot0"...),
// in the global namespace or the session's; nullptr on failure.
HANDLE OpenLockMutex(uint64_t key, const char* part, bool global) {
    constexpr char kHex[] = "0123456789abcdef";
    wchar_t name[64];
    size_t used = 0;
    for (const char* c = global ? "Global\\tarnwick-folder-" : "Local\\tarnwick-folder-";
         *c != '\0'; ++c) {
        name[used++] = static_cast<wchar_t>(*c);
    }
    for (int shift = 60; shift >= 0; shift -= 4) {
        name[used++] = static_cast<wchar_t>(kHex[(key >> shift) & 15]);
    }
    name[used++] = L'-';
    for (const char* c = part; *c != '\0'; ++c) {
        name[used++] = static_cast<wchar_t>(*c);
    }
    name[used] = L'\0';
    return CreateMutexW(nullptr, FALSE, name);
}

void CloseLockHandles(HeldFolderLock& record) {
    if (record.gate != nullptr) {
        CloseHandle(record.gate);
    }
    for (HANDLE& slot : record.slots) {
        if (slot != nullptr) {
            CloseHandle(slot);
        }
        slot = nullptr;
    }
    record.gate = nullptr;
    record.in_use = false;
}

// True when a wait ended with the objects held, an abandoned mutex (its
// holder ended) included.
bool Acquired(DWORD result, DWORD count) {
    return result < WAIT_OBJECT_0 + count ||
           (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count);
}

}  // namespace

bool LockFolder(FolderLock& lock, const char* folder, bool shared) {
    lock.handle = kNoFile;
    uint64_t key = 0;
    if (!FolderKey(FolderToOpen(folder), &key)) {
        return false;
    }
    HeldFolderLock* record = nullptr;
    for (HeldFolderLock& candidate : held_locks) {
        if (!candidate.in_use) {
            record = &candidate;
            break;
        }
    }
    if (record == nullptr) {
        errno = ENOLCK;
        return false;
    }
    record->in_use = true;
    bool global = true;
    record->gate = OpenLockMutex(key, "gate", global);
    if (record->gate == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
        global = false;
        record->gate = OpenLockMutex(key, "gate", global);
    }
    bool opened = record->gate != nullptr;
    for (int k = 0; k < kReaderSlots && opened; ++k) {
        char part[] = "slot0";
        part[4] = static_cast<char>('0' + k);
        record->slots[k] = OpenLockMutex(key, part, global);
        opened = record->slots[k] != nullptr;
    }
    if (!opened || !Acquired(WaitForSingleObject(record->gate, INFINITE), 1)) {
        SetErrnoFromLastError();
        CloseLockHandles(*record);
        return false;
    }
    DWORD result =
        WaitForMultipleObjects(kReaderSlots, record->slots, shared ? FALSE : TRUE, INFINITE);
    ReleaseMutex(record->gate);
    if (!Acquired(result, kReaderSlots)) {
        SetErrnoFromLastError();
        CloseLockHandles(*record);
        return false;
    }
    record->held_slot = -1;
    if (shared) {
        record->held_slot = static_cast<int>(result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0
                                                                        : result - WAIT_OBJECT_0);
    }
    lock.handle = reinterpret_cast<NativeFile>(record);
    return true;
}

void UnlockFolder(FolderLock& lock) {
    if (lock.handle == kNoFile) {
        return;
    }
    HeldFolderLock& record = *reinterpret_cast<HeldFolderLock*>(lock.handle);
    for (int k = 0; k < kReaderSlots; ++k) {
        if (record.held_slot == -1 || record.held_slot == k) {
            ReleaseMutex(record.slots[k]);
        }
    }
    CloseLockHandles(record);
    lock.handle = kNoFile;
}

bool RemoveFile(const char* path) {
    wchar_t wide[kPathMax];
    if (!WidePath(path, wide)) {
        return false;
    }
    if (!DeleteFileW(wide)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

}  // namespace tarnwick
