// The one place that knows the operating system: files, the console's
// bytes and the process's start.  platform_posix.cpp and platform_windows.cpp
// implement it; the build picks one.  Paths are bytes in UTF-8 on Windows
// (converted to the wide API there) and whatever the file system takes on
// POSIX.  A failed call leaves its reason in errno on both, with the same
// numbers, so a message reads alike on both.
//
// Files are read as raw bytes: the text-mode rules (CR LF, Ctrl-Z) are the
// reader's, in file_io.cpp, for both systems.  The console is written in the
// system's text form: as it is on POSIX, every LF as CR LF on Windows.
//
// OutputFile writes a data file so that a failure never leaves it
// truncated, and a set of them so that a failure leaves the set as it was
// (output_set.h: the policy, on the calls here).  A regular file (or a
// missing one) is written to a temporary file in the same folder.  An
// existing file that is not a regular file (a device, a FIFO another
// program reads) is written in place; opening it never waits, so a FIFO
// without a reader fails to open.  On POSIX a symbolic link is followed, so
// the file it points to is the one replaced, but only a link owned by the
// user running the tool or by the owner of the folder that holds it (the
// rule the kernel applies in shared folders): any other link fails to open.
// A replaced file keeps its permission bits, never a setuid, setgid or
// sticky bit.  On Windows the link itself is replaced.  A file that cannot
// be opened for writing (read-only, a folder, held open without sharing by
// another program) fails to open and is left alone.  Every write, flush and
// close is checked.  On Windows each move is written through to disk, so a
// folder's flush has nothing left to do; on POSIX the folder is flushed.
//
// A temporary file (the one a data file is written to, the second name of
// a replaced file) is named ".NAME.tarnwick-" and six letters or digits
// beside the file NAME: a marker of this tool that no person would put in a
// name of their own, so that RemoveLeftoverTempFiles takes only what the
// tools left.  The temporary files of open OutputFiles are removed when the
// process is interrupted (SIGINT, SIGTERM, SIGHUP and SIGQUIT; Ctrl-C,
// Ctrl-Break and a closed console on Windows), which then ends as the
// interruption would end it.
//
// Opening a file to read never waits either: a FIFO opens at once, whether
// or not a program writes it.
#ifndef TARNWICK_PLATFORM_H
#define TARNWICK_PLATFORM_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// Marks a printf-like function for the compiler's format checks, by the rules
// of the printf the program is linked with (on Windows the C99 one that
// mingw-w64 supplies, not the system's).
#if defined(__MINGW_PRINTF_FORMAT)
#define TARNWICK_PRINTF(format_index, first_argument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_argument)))
#else
#define TARNWICK_PRINTF(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif

namespace tarnwick {

inline constexpr size_t kPathMax = 4096;

// A POSIX descriptor or a Windows handle.
using NativeFile = intptr_t;
inline constexpr NativeFile kNoFile = -1;

// True for a character that separates a path's folders.
bool IsPathSeparator(char c);

// Process start: a standard stream left closed by whoever started the tool
// is pointed at the null device, so that no data file is opened in its
// place; a reader of standard output that goes away shows as a failed
// write, not as the end of the process.
void PrepareStandardStreams();

// The program's arguments as UTF-8 (on Windows from the wide command line,
// so that any file name comes through); argv itself where it already is.
char** Utf8Arguments(int* argc, char** argv);

NativeFile StandardOutput();
NativeFile StandardError();

// The null device for writing, or kNoFile.
NativeFile OpenNullDevice();

// Writes all the bytes in the console's text form; false when they could
// not all be written.
bool WriteConsoleBytes(NativeFile file, const char* data, size_t size);

// Opens a file (or a folder, which then fails to read) for reading its raw
// bytes, without waiting for a FIFO's writer; reads then wait for its bytes
// as usual.  kNoFile when it cannot be opened.
NativeFile OpenForReading(const char* path);

// OpenForReading for an input that must be a file on disk: a FIFO, a device
// or a socket fails at once (EINVAL), with or without a program behind it.
// A folder opens and then fails to read, as with OpenForReading.
NativeFile OpenRegularFile(const char* path);

// True when file is a FIFO that no program writes: none has it open for
// writing or is opening it, nor starts to within kFifoWriterWaitMs of the
// call, and it holds no bytes.  Reading it would give no bytes at all.
inline constexpr int kFifoWriterWaitMs = 200;
bool IsUnwrittenFifo(NativeFile file);

// Reads up to size bytes: the number read, 0 at the end, -1 on an error.
// An interrupted read is tried again.
ptrdiff_t ReadSome(NativeFile file, void* buffer, size_t size);

// Back to the first byte; false on failure.
bool RewindFile(NativeFile file);

// Closes a file that was only read; nothing is lost if that fails.
void CloseFile(NativeFile file);

enum class FileKind { kRegular, kFolder, kOther };

// What an open file is, and its size in bytes; false on failure.
bool DescribeOpenFile(NativeFile file, FileKind* kind, int64_t* size);

// True when path is a folder whose files can be opened by their paths in
// it; false with errno saying why (ENOTDIR for anything but a folder) when
// it is not.
bool CanEnterFolder(const char* path);

// What a path names, links followed; false when nothing can be found there.
bool DescribePath(const char* path, FileKind* kind);

// True when anything is at path, even a link to nothing; false with errno
// ENOENT when nothing is, or another errno when that cannot be told.
bool PathExists(const char* path);

// True when the file is a terminal (a console on Windows).
bool IsTerminal(NativeFile file);

// Writes the bytes to standard error in the console's text form; a failure
// is not looked at, since there is nowhere left to report it.
void WriteStandardError(const char* data, size_t size);

struct OutputFile {
    NativeFile file;          // kNoFile when closed
    bool in_place;            // an existing non-regular file, written directly
    bool finished;            // flushed and closed, waiting to be placed
    bool existed;             // a file was at target when this one was placed
    char name[kPathMax];      // the name as given, for messages
    char target[kPathMax];    // the file finally replaced, links followed
    char temp[kPathMax];      // the temporary file while it is written; "" when none
    char previous[kPathMax];  // while a set is placed: a second name of the file replaced
};

// Opens the file at path for writing, file.name already given and the rest
// of file cleared: the temporary file beside it, or the file itself when it
// is written in place.  False when it cannot be opened for writing; nothing
// is left behind.
bool OpenOutputTarget(OutputFile& file, const char* path);

// False when the bytes could not all be written.
bool WriteOutputFile(OutputFile& file, const void* data, size_t size);

// Flushes a written file's bytes to disk; false (errno set) when that fails.
bool FlushToDisk(NativeFile file);

// Closes a written file; false (errno set) when that fails, and then the
// bytes may be lost.
bool CloseWrittenFile(NativeFile file);

// While an InterruptHold is held, the interruption handler waits, and the
// table of temporary files it removes may be changed.  Held and released
// on one thread; holds may nest.
struct InterruptHold {
    alignas(8) unsigned char saved[128];  // what the system had before the hold
};
void HoldInterrupts(InterruptHold& hold);
void ReleaseInterrupts(InterruptHold& hold);

// Gives the file that a move is about to replace a second name of the
// temporary form, in out, so that it can be put back; false, out "", when
// none could be made (a file system without hard links), and the move
// then goes ahead without one.  Interrupts must be held.
bool KeepPreviousFile(const char* target, char* out);

// Moves from onto to, replacing what is there (a link itself, not what it
// names); false with errno set on failure.
bool MoveOnto(const char* from, const char* to);

// The file's temporary file is gone or moved onto its name: no longer one
// for the interruption handler to remove.  Interrupts must be held.
void ForgetTempFile(OutputFile& file);

// Removes the file's temporary file, if any.  Interrupts must be held.
void RemoveTempFile(OutputFile& file);

// Makes the moves into a folder durable; false when that fails.
bool SyncFolder(const char* folder);

// The length of path's folder part, up to its last separator (or, on
// Windows, a drive's colon) included; 0 when it has none.
size_t FolderPartLength(const char* path);

// The path of name in folder (null or "": the current folder, and the path
// is name itself) into out, kPathMax bytes; false (ENAMETOOLONG) when it
// does not fit.
inline bool PathInFolder(const char* folder, const char* name, char* out) {
    size_t folder_length = folder == nullptr ? 0 : std::strlen(folder);
    // A folder that ends in a separator (or, on Windows, a drive's colon)
    // takes the name as it is; any other gets a separator between.
    bool separate = folder_length > 0 && FolderPartLength(folder) != folder_length;
    size_t name_length = std::strlen(name);
    if (folder_length + (separate ? 1 : 0) + name_length >= kPathMax) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (folder_length > 0) {
        std::memcpy(out, folder, folder_length);
    }
    if (separate) {
        out[folder_length++] = '/';
    }
    std::memcpy(out + folder_length, name, name_length + 1);
    return true;
}

// True when the file at path is a file a run of this user could have made:
// a regular file (not a link, a folder or a device) owned by the user
// running the tool.  False also when that cannot be told.
bool IsOwnRegularFile(const char* path);

// The temporary files of the data files named in folder (null or "": the
// current folder) that earlier runs left behind when they were killed:
// exactly the names OpenOutputFile gives them, of files IsOwnRegularFile
// takes, nothing else, are removed.  Names of the form used before the
// marker (".NAME." and six characters) are a user's as far as anyone can
// tell, and stay.
void RemoveLeftoverTempFiles(const char* const* names, int count, const char* folder = nullptr);

// What comes between a temporary file's ".NAME" and its random characters.
inline constexpr std::string_view kTempMarker = ".tarnwick-";
inline constexpr size_t kTempSuffixLength = 6;

// The characters of a temporary name's random part: those mkstemp uses.
inline constexpr bool IsTempNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when entry (a name in a folder) is a temporary name that
// OpenOutputFile gives the file of one of the count names.
inline bool IsTempNameOfAny(std::string_view entry, const char* const* names, int count) {
    constexpr size_t kFixed = 1 + kTempMarker.size() + kTempSuffixLength;
    if (entry.size() <= kFixed || entry[0] != '.') {
        return false;
    }
    std::string_view name = entry.substr(1, entry.size() - kFixed);
    std::string_view marker = entry.substr(1 + name.size(), kTempMarker.size());
    std::string_view suffix = entry.substr(entry.size() - kTempSuffixLength);
    if (marker != kTempMarker) {
        return false;
    }
    for (char c : suffix) {
        if (!IsTempNameCharacter(c)) {
            return false;
        }
    }
    for (int k = 0; k < count; ++k) {
        if (name == names[k]) {
            return true;
        }
    }
    return false;
}

// A lock on a folder held by one process at a time, or shared by readers.
struct FolderLock {
    NativeFile handle;  // kNoFile when not held
};

// A folder as a path to open: null or "" is the current folder, ".".
inline const char* FolderToOpen(const char* folder) {
    return folder == nullptr || folder[0] == '\0' ? "." : folder;
}

// Waits until the lock on folder (null or "": the current folder) is held,
// exclusively or shared.  False
// when the system cannot lock it (a folder that cannot be opened, a file
// system without locks): the caller goes on without.
bool LockFolder(FolderLock& lock, const char* folder, bool shared);

void UnlockFolder(FolderLock& lock);

// Removes the file at path (a link itself, not what it names); false with
// errno when that fails, ENOENT when nothing is there.
bool RemoveFile(const char* path);

}  // namespace tarnwick

#endif
