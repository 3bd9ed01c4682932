// A test-only shim, preloaded into the exporter, that makes the Nth
// operation on an input, a data file or the folder fail, be interrupted or
// come up short.
//
// The operations counted are every one by which the exporter reads its
// inputs, writes its data files beside their names, puts them in place and
// works on the folder: on paths open, mkstemp, stat, lstat, access,
// readlink, link, unlink and rename; on descriptors read, write, fsync,
// fchmod, fcntl, flock and close; on folder listings opendir, readdir and
// closedir.  glibc's mkstemp and opendir open their files through internal
// calls that no preloaded open sees, so they are counted themselves.  Only
// files named player.csv, team.csv, tarnwickplyr.dat or XXX.DAT, the
// editor's player.csv.bak, team.csv.bak and .tarnwick-save-journal, and the
// hidden files ".NAME.tarnwick-XXXXXX" beside them (temporary files and kept
// copies), are counted, as operations on NAME; standard output and every
// other file pass through untouched.
//
// A folder opened or listed before any data file is renamed is the export
// folder itself, locked and searched for leftover temporary files: its
// operations are logged as open-folder, flock-folder, close-folder, opendir,
// readdir and closedir of ".".  A folder opened once a data file has been
// renamed is the folder flushed to make the moves durable: its open, fsync
// and close count as open-folder, fsync-folder and close-folder of the last
// data file renamed.
//
// Environment:
//   TARNWICK_FAULT_AT    the number of the operation to fault (1 is the
//                        first; 0 or unset faults none), or several,
//                        separated by commas ("12,15")
//   TARNWICK_FAULT_KIND  "error" (the default): the operation fails with EIO
//                        and does nothing, except close and closedir, which
//                        still release the descriptor as Linux does on
//                        error; "eintr": the same with EINTR, as if
//                        interrupted; "short": a read or write moves only
//                        half the bytes asked for, 1000 at most (other
//                        operations are left alone); "kill": the process
//                        is killed (SIGKILL) instead, as if cut off after
//                        the operation before
//   TARNWICK_FAULT_LOG   a file that gets one line per counted operation:
//                        "<number> <operation> <data file or .>[ FAULT]"
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The checked forms that fortified callers use, declared by the C library
// headers only when fortifying.
extern "C" int __open_2(const char* path, int flags);
extern "C" int __open64_2(const char* path, int flags);
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room);
extern "C" ssize_t __readlink_chk(const char* path, char* buffer, size_t size, size_t room);

namespace {

constexpr int kMaxTracked = 1024;
constexpr size_t kNameMax = 32;

char tracked[kMaxTracked][kNameMax];  // data file of each descriptor, "" when none
bool tracked_folder[kMaxTracked];     // the descriptor is a folder: "." or flushed for that file
char last_renamed[kNameMax];          // the last data file renamed, "" before any
long operations = 0;

// A folder listing the exporter has open.
struct TrackedListing {
    DIR* listing;         // nullptr when the slot is free
    char name[kNameMax];  // the folder's name in the log
};
constexpr int kMaxListings = 8;
TrackedListing listings[kMaxListings];

template <typename F>
F Real(F* slot, const char* name) {
    if (*slot == nullptr) {
        *slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    }
    return *slot;
}

// The next definition of a function, the C library's (or a sanitizer's).
#define REAL(name)                                     \
    static decltype(&::name) real_##name##_ = nullptr; \
    decltype(&::name) real_##name = Real(&real_##name##_, #name)

bool IsTeamFileName(const char* name, size_t n) {
    if (n != 7 || std::strcmp(name + 3, ".DAT") != 0) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (name[i] < 'A' || name[i] > 'Z') {
            return false;
        }
    }
    return true;
}

// The input or data file a path belongs to, written into out; false for
// any other file.  A temporary file ".NAME.tarnwick-XXXXXX" belongs to NAME.
bool DataFileOf(const char* path, char out[kNameMax]) {
    if (path == nullptr) {
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const char* base = slash == nullptr ? path : slash + 1;
    size_t n = std::strlen(base);
    constexpr char kMarker[] = ".tarnwick-";
    constexpr size_t kHidden = 1 + sizeof kMarker - 1 + 6;  // the dot, the marker, XXXXXX
    if (base[0] == '.' && n > kHidden &&
        std::memcmp(base + n - kHidden + 1, kMarker, sizeof kMarker - 1) == 0) {
        ++base;
        n -= kHidden;
    }
    if (n >= kNameMax) {
        return false;
    }
    std::memcpy(out, base, n);
    out[n] = '\0';
    for (const char* name : {"player.csv", "team.csv", "tarnwickplyr.dat", "player.csv.bak",
                             "team.csv.bak", ".tarnwick-save-journal"}) {
        if (std::strcmp(out, name) == 0) {
            return true;
        }
    }
    return IsTeamFileName(out, n);
}

const char* FileOfDescriptor(int fd) {
    if (fd < 0 || fd >= kMaxTracked || tracked[fd][0] == '\0') {
        return nullptr;
    }
    return tracked[fd];
}

void Track(int fd, const char* name, bool folder = false) {
    if (fd >= 0 && fd < kMaxTracked) {
        std::strcpy(tracked[fd], name);
        tracked_folder[fd] = folder;
    }
}

void Untrack(int fd) {
    if (fd >= 0 && fd < kMaxTracked) {
        tracked[fd][0] = '\0';
        tracked_folder[fd] = false;
    }
}

// The operation's name for this descriptor: "fsync" or "fsync-folder".
const char* OperationOn(int fd, const char* operation) {
    static char name[32];
    bool folder = fd >= 0 && fd < kMaxTracked && tracked_folder[fd];
    std::snprintf(name, sizeof name, "%s%s", operation, folder ? "-folder" : "");
    return name;
}

// The name a folder's operations are logged under: "." for the export
// folder before any move, then the last data file moved into it.
const char* FolderName() {
    return last_renamed[0] != '\0' ? last_renamed : ".";
}

const char* FileOfListing(DIR* listing) {
    for (const TrackedListing& slot : listings) {
        if (listing != nullptr && slot.listing == listing) {
            return slot.name;
        }
    }
    return nullptr;
}

void TrackListing(DIR* listing, const char* name) {
    for (TrackedListing& slot : listings) {
        if (listing != nullptr && slot.listing == nullptr) {
            slot.listing = listing;
            std::strcpy(slot.name, name);
            return;
        }
    }
}

void UntrackListing(DIR* listing) {
    for (TrackedListing& slot : listings) {
        if (slot.listing == listing) {
            slot.listing = nullptr;
        }
    }
}

void Log(long number, const char* operation, const char* file, bool fail) {
    const char* path = std::getenv("TARNWICK_FAULT_LOG");
    if (path == nullptr) {
        return;
    }
    REAL(open);
    REAL(write);
    REAL(close);
    char line[128];
    int n = std::snprintf(line, sizeof line, "%ld %s %s%s\n", number, operation, file,
                          fail ? " FAULT" : "");
    int saved = errno;
    int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t ignored = real_write(fd, line, static_cast<size_t>(n));
        (void)ignored;
        real_close(fd);
    }
    errno = saved;
}

enum class Kind { kError, kInterrupt, kShort, kKill };

Kind FaultKind() {
    const char* kind = std::getenv("TARNWICK_FAULT_KIND");
    if (kind != nullptr && std::strcmp(kind, "eintr") == 0) {
        return Kind::kInterrupt;
    }
    if (kind != nullptr && std::strcmp(kind, "short") == 0) {
        return Kind::kShort;
    }
    if (kind != nullptr && std::strcmp(kind, "kill") == 0) {
        return Kind::kKill;
    }
    return Kind::kError;
}

// Counts one operation on a data file; true when it is the one to fault.
bool CountAndDecide(const char* operation, const char* file) {
    ++operations;
    bool chosen = false;
    for (const char* at = std::getenv("TARNWICK_FAULT_AT"); at != nullptr && !chosen;) {
        char* end = nullptr;
        chosen = std::strtol(at, &end, 10) == operations;
        at = *end == ',' ? end + 1 : nullptr;
    }
    bool moves_bytes = std::strcmp(operation, "read") == 0 || std::strcmp(operation, "write") == 0;
    bool fault = chosen && (FaultKind() != Kind::kShort || moves_bytes);
    Log(operations, operation, file, fault);
    if (fault && FaultKind() == Kind::kKill) {
        kill(getpid(), SIGKILL);
    }
    return fault;
}

int Failed() {
    errno = FaultKind() == Kind::kInterrupt ? EINTR : EIO;
    return -1;
}

// A short transfer moves half of what was asked, at least one byte and at
// most 1000, so that a read ends inside a line.
size_t ShortSize(size_t size) {
    return size > 1 ? std::min<size_t>(size / 2, 1000) : size;
}

template <typename Open>
int OpenCounted(const char* operation, const char* path, Open open_file, int flags = 0) {
    char name[kNameMax];
    if ((flags & O_DIRECTORY) != 0) {
        char folder[kNameMax];
        std::strcpy(folder, FolderName());
        if (CountAndDecide("open-folder", folder)) {
            return Failed();
        }
        int fd = open_file();
        Track(fd, folder, true);
        return fd;
    }
    if (!DataFileOf(path, name)) {
        int fd = open_file();
        Untrack(fd);
        return fd;
    }
    if (CountAndDecide(operation, name)) {
        return Failed();
    }
    int fd = open_file();
    Track(fd, name);
    return fd;
}

// An operation on a path: counted when the path is an input's or a data
// file's, and then done unless it is the one to fault.
template <typename Call>
auto PathCounted(const char* operation, const char* path, Call call) -> decltype(call()) {
    char name[kNameMax];
    if (DataFileOf(path, name) && CountAndDecide(operation, name)) {
        return Failed();
    }
    return call();
}

// The same for an operation on two paths, counted for the first one that
// belongs to a data file.
template <typename Call>
int PathPairCounted(const char* operation, const char* from, const char* to, Call call) {
    char name[kNameMax];
    if ((DataFileOf(to, name) || DataFileOf(from, name)) && CountAndDecide(operation, name)) {
        return Failed();
    }
    return call();
}

// An operation on a descriptor: counted when it is tracked.
template <typename Call>
int DescriptorCounted(const char* operation, int fd, Call call) {
    const char* file = FileOfDescriptor(fd);
    if (file != nullptr && CountAndDecide(OperationOn(fd, operation), file)) {
        return Failed();
    }
    return call();
}

template <typename Rename>
int RenameCounted(const char* to, Rename rename_file) {
    char name[kNameMax];
    if (!DataFileOf(to, name)) {
        return rename_file();
    }
    if (CountAndDecide("rename", name)) {
        return Failed();
    }
    int result = rename_file();
    if (result == 0) {
        std::strcpy(last_renamed, name);
    }
    return result;
}

mode_t ModeArgument(int flags, va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = ModeArgument(flags, args);
    va_end(args);
    REAL(open);
    return OpenCounted(
        "open", path, [&] { return real_open(path, flags, mode); }, flags);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = ModeArgument(flags, args);
    va_end(args);
    REAL(open64);
    return OpenCounted(
        "open", path, [&] { return real_open64(path, flags, mode); }, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = ModeArgument(flags, args);
    va_end(args);
    REAL(openat);
    return OpenCounted(
        "open", path, [&] { return real_openat(dirfd, path, flags, mode); }, flags);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = ModeArgument(flags, args);
    va_end(args);
    REAL(openat64);
    return OpenCounted(
        "open", path, [&] { return real_openat64(dirfd, path, flags, mode); }, flags);
}

int __open_2(const char* path, int flags) {
    REAL(__open_2);
    return OpenCounted(
        "open", path, [&] { return real___open_2(path, flags); }, flags);
}

int __open64_2(const char* path, int flags) {
    REAL(__open64_2);
    return OpenCounted(
        "open", path, [&] { return real___open64_2(path, flags); }, flags);
}

int mkstemp(char* templ) {
    REAL(mkstemp);
    return OpenCounted("mkstemp", templ, [&] { return real_mkstemp(templ); });
}

int mkstemp64(char* templ) {
    REAL(mkstemp64);
    return OpenCounted("mkstemp", templ, [&] { return real_mkstemp64(templ); });
}

int mkostemp(char* templ, int flags) {
    REAL(mkostemp);
    return OpenCounted("mkstemp", templ, [&] { return real_mkostemp(templ, flags); });
}

int mkostemp64(char* templ, int flags) {
    REAL(mkostemp64);
    return OpenCounted("mkstemp", templ, [&] { return real_mkostemp64(templ, flags); });
}

ssize_t read(int fd, void* buffer, size_t size) {
    REAL(read);
    const char* file = FileOfDescriptor(fd);
    if (file != nullptr && CountAndDecide("read", file)) {
        return FaultKind() == Kind::kShort ? real_read(fd, buffer, ShortSize(size)) : Failed();
    }
    return real_read(fd, buffer, size);
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room) {
    REAL(__read_chk);
    const char* file = FileOfDescriptor(fd);
    if (file != nullptr && CountAndDecide("read", file)) {
        return FaultKind() == Kind::kShort ? real___read_chk(fd, buffer, ShortSize(size), room)
                                           : Failed();
    }
    return real___read_chk(fd, buffer, size, room);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    REAL(write);
    const char* file = FileOfDescriptor(fd);
    if (file != nullptr && CountAndDecide("write", file)) {
        return FaultKind() == Kind::kShort ? real_write(fd, buffer, ShortSize(size)) : Failed();
    }
    return real_write(fd, buffer, size);
}

int fsync(int fd) {
    REAL(fsync);
    return DescriptorCounted("fsync", fd, [&] { return real_fsync(fd); });
}

int fdatasync(int fd) {
    REAL(fdatasync);
    return DescriptorCounted("fsync", fd, [&] { return real_fdatasync(fd); });
}

int fchmod(int fd, mode_t mode) {
    REAL(fchmod);
    return DescriptorCounted("fchmod", fd, [&] { return real_fchmod(fd, mode); });
}

int flock(int fd, int operation) {
    REAL(flock);
    return DescriptorCounted("flock", fd, [&] { return real_flock(fd, operation); });
}

// fcntl's third argument, when there is one, is an int or a pointer; it is
// passed on as a pointer-sized word, as the C library reads it.
int fcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    REAL(fcntl);
    return DescriptorCounted("fcntl", fd, [&] { return real_fcntl(fd, command, argument); });
}

int fcntl64(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    REAL(fcntl64);
    return DescriptorCounted("fcntl", fd, [&] { return real_fcntl64(fd, command, argument); });
}

int stat(const char* path, struct stat* info) {
    REAL(stat);
    return PathCounted("stat", path, [&] { return real_stat(path, info); });
}

int stat64(const char* path, struct stat64* info) {
    REAL(stat64);
    return PathCounted("stat", path, [&] { return real_stat64(path, info); });
}

int lstat(const char* path, struct stat* info) {
    REAL(lstat);
    return PathCounted("lstat", path, [&] { return real_lstat(path, info); });
}

int lstat64(const char* path, struct stat64* info) {
    REAL(lstat64);
    return PathCounted("lstat", path, [&] { return real_lstat64(path, info); });
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags) {
    REAL(fstatat);
    const char* operation = (flags & AT_SYMLINK_NOFOLLOW) != 0 ? "lstat" : "stat";
    return PathCounted(operation, path, [&] { return real_fstatat(dirfd, path, info, flags); });
}

int fstatat64(int dirfd, const char* path, struct stat64* info, int flags) {
    REAL(fstatat64);
    const char* operation = (flags & AT_SYMLINK_NOFOLLOW) != 0 ? "lstat" : "stat";
    return PathCounted(operation, path, [&] { return real_fstatat64(dirfd, path, info, flags); });
}

int access(const char* path, int mode) {
    REAL(access);
    return PathCounted("access", path, [&] { return real_access(path, mode); });
}

int faccessat(int dirfd, const char* path, int mode, int flags) {
    REAL(faccessat);
    return PathCounted("access", path, [&] { return real_faccessat(dirfd, path, mode, flags); });
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
    REAL(readlink);
    return PathCounted("readlink", path, [&] { return real_readlink(path, buffer, size); });
}

ssize_t __readlink_chk(const char* path, char* buffer, size_t size, size_t room) {
    REAL(__readlink_chk);
    return PathCounted("readlink", path,
                       [&] { return real___readlink_chk(path, buffer, size, room); });
}

ssize_t readlinkat(int dirfd, const char* path, char* buffer, size_t size) {
    REAL(readlinkat);
    return PathCounted("readlink", path,
                       [&] { return real_readlinkat(dirfd, path, buffer, size); });
}

int link(const char* from, const char* to) {
    REAL(link);
    return PathPairCounted("link", from, to, [&] { return real_link(from, to); });
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    REAL(linkat);
    return PathPairCounted("link", from, to,
                           [&] { return real_linkat(from_dir, from, to_dir, to, flags); });
}

int unlink(const char* path) {
    REAL(unlink);
    return PathCounted("unlink", path, [&] { return real_unlink(path); });
}

int unlinkat(int dirfd, const char* path, int flags) {
    REAL(unlinkat);
    return PathCounted("unlink", path, [&] { return real_unlinkat(dirfd, path, flags); });
}

DIR* opendir(const char* path) {
    REAL(opendir);
    char folder[kNameMax];
    std::strcpy(folder, FolderName());
    if (CountAndDecide("opendir", folder)) {
        Failed();
        return nullptr;
    }
    DIR* listing = real_opendir(path);
    TrackListing(listing, folder);
    return listing;
}

struct dirent* readdir(DIR* listing) {
    REAL(readdir);
    const char* folder = FileOfListing(listing);
    if (folder != nullptr && CountAndDecide("readdir", folder)) {
        Failed();
        return nullptr;
    }
    return real_readdir(listing);
}

struct dirent64* readdir64(DIR* listing) {
    REAL(readdir64);
    const char* folder = FileOfListing(listing);
    if (folder != nullptr && CountAndDecide("readdir", folder)) {
        Failed();
        return nullptr;
    }
    return real_readdir64(listing);
}

int closedir(DIR* listing) {
    REAL(closedir);
    const char* folder = FileOfListing(listing);
    if (folder == nullptr) {
        return real_closedir(listing);
    }
    bool fail = CountAndDecide("closedir", folder);
    UntrackListing(listing);
    int result = real_closedir(listing);
    return fail ? Failed() : result;
}

int close(int fd) {
    REAL(close);
    const char* file = FileOfDescriptor(fd);
    if (file == nullptr) {
        return real_close(fd);
    }
    bool fail = CountAndDecide(OperationOn(fd, "close"), file);
    Untrack(fd);
    int result = real_close(fd);
    return fail ? Failed() : result;
}

int rename(const char* from, const char* to) {
    REAL(rename);
    return RenameCounted(to, [&] { return real_rename(from, to); });
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    REAL(renameat);
    return RenameCounted(to, [&] { return real_renameat(from_dir, from, to_dir, to); });
}

}  // extern "C"
