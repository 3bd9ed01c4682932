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
// truncated, and a set of them so that a failure leaves the set as it was:
// each regular file (or missing one) is written to a temporary file in the
// same folder and flushed to disk (FinishOutputFile); once every file of the
// set is finished, PlaceOutputFiles moves them onto their names, and puts
// back the files already replaced when one move fails.  An existing file
// that is not a regular file (a device, a FIFO another program reads) is
// written in place; opening it never waits, so a FIFO without a reader fails
// to open.  On POSIX a symbolic link is followed, so the file it points to is
// the one replaced, but only a link owned by the user running the tool or by
// the owner of the folder that holds it (the rule the kernel applies in
// shared folders): any other link fails to open.  A replaced file keeps its
// permission bits, never a setuid, setgid or sticky bit.  On Windows the
// link itself is replaced.  A file that cannot be opened for writing
// (read-only, a folder, held open without sharing by another program) fails
// to open and is left alone.  Every write, flush and close is checked.  A
// move is durable once the folder's record of it is on disk too: on Windows
// each move is written through; on POSIX the folders that files were moved
// into are flushed together by SyncOutputFolders, once per run (a folder
// flush costs about as much as a file's, and a run moves its 31 files into
// one folder).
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

// Makes path the current folder; false when that fails.
bool ChangeFolder(const char* path);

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
    char name[kPathMax];      // the path as given, for messages
    char target[kPathMax];    // the file finally replaced, links followed
    char temp[kPathMax];      // the temporary file while it is written; "" when none
    char previous[kPathMax];  // while a set is placed: a second name of the file replaced
};

// False when the file cannot be opened for writing; nothing is left behind.
bool OpenOutputFile(OutputFile& file, const char* path);

// Where each system's OpenOutputFile starts: nothing open, the path kept for
// messages; false (ENAMETOOLONG) when it is too long to keep.
inline bool StartOutputFile(OutputFile& file, const char* path) {
    file.file = kNoFile;
    file.in_place = false;
    file.finished = false;
    file.existed = false;
    file.temp[0] = '\0';
    file.previous[0] = '\0';
    if (std::strlen(path) >= kPathMax) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(file.name, path);
    return true;
}

// False when the bytes could not all be written.
bool WriteOutputFile(OutputFile& file, const void* data, size_t size);

// Flushes and closes the file, ready to be placed; false on any failure, and
// then the temporary file is gone.  A file written in place is complete now.
bool FinishOutputFile(OutputFile& file);

// Moves finished files onto their names, in order.  False when one move
// fails: *failed is its index, the files moved before it are put back as
// they were (a file that was not there is removed again), and no temporary
// file is left.  Either way every file is closed and done with.
bool PlaceOutputFiles(OutputFile* files, int count, int* failed);

// FinishOutputFile and PlaceOutputFiles for one file.
bool CommitOutputFile(OutputFile& file);

// Closes and removes the temporary file after a failure.
void AbandonOutputFile(OutputFile& file);

// Makes durable every move that PlaceOutputFiles has made since the last
// call.  False when a folder could not be flushed, with *failed the path (as
// given to OpenOutputFile) of the last file moved into it.
bool SyncOutputFolders(const char** failed);

// True when name, in the current folder, is a file a run of this user could
// have made: a regular file (not a link, a folder or a device) owned by the
// user running the tool.  False also when that cannot be told.
bool IsOwnRegularFile(const char* name);

// The temporary files of the data files named in the current folder that
// earlier runs left behind when they were killed: exactly the names
// OpenOutputFile gives them, of files IsOwnRegularFile takes, nothing else,
// are removed.  Names of the form used before the
// marker (".NAME." and six characters) are a user's as far as anyone can
// tell, and stay.
void RemoveLeftoverTempFiles(const char* const* names, int count);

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

// Waits until the lock on folder is held, exclusively or shared.  False
// when the system cannot lock it (a folder that cannot be opened, a file
// system without locks): the caller goes on without.
bool LockFolder(FolderLock& lock, const char* folder, bool shared);

void UnlockFolder(FolderLock& lock);

// Removes the file at path (a link itself, not what it names); false with
// errno when that fails, ENOENT when nothing is there.
bool RemoveFile(const char* path);

}  // namespace tarnwick

#endif
