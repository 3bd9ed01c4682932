// The platform layer on POSIX: descriptors, read(2) and write(2), data files
// replaced by rename(2) once all are flushed by fsync(2) (each replaced file
// kept under a second hard link until all moves are made, so that a failed
// move can be undone), the folders they were renamed into flushed by
// fsync(2) once all are in place, and folders locked with flock(2).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace tarnwick {

namespace {

int Descriptor(NativeFile file) {
    return static_cast<int>(file);
}

// Writes all size bytes, again after an interruption; false when that fails.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

FileKind KindOf(const struct stat& info) {
    if (S_ISREG(info.st_mode)) {
        return FileKind::kRegular;
    }
    return S_ISDIR(info.st_mode) ? FileKind::kFolder : FileKind::kOther;
}

}  // namespace

bool IsPathSeparator(char c) {
    return c == '/';
}

void PrepareStandardStreams() {
    // A descriptor 0 to 2 left closed would be handed to the next file
    // opened, and console text could then land in a data file.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int null_fd = open("/dev/null", O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
    // A reader that goes away (a pipe on standard output, a FIFO as a data
    // file) must show as a failed write, not kill the run half-way with a
    // temporary file left behind.
    std::signal(SIGPIPE, SIG_IGN);
}

char** Utf8Arguments(int*, char** argv) {
    return argv;
}

NativeFile StandardOutput() {
    return STDOUT_FILENO;
}

NativeFile StandardError() {
    return STDERR_FILENO;
}

NativeFile OpenNullDevice() {
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool WriteConsoleBytes(NativeFile file, const char* data, size_t size) {
    return WriteAll(Descriptor(file), data, size);
}

bool IsTerminal(NativeFile file) {
    return isatty(Descriptor(file)) == 1;
}

void WriteStandardError(const char* data, size_t size) {
    WriteAll(STDERR_FILENO, data, size);
}

namespace {

// Opens for reading without waiting (a FIFO's open would wait for a
// writer), then lets reads of anything but a regular file wait as usual; a
// regular file's reads never wait, whatever the flag says.
// A terminal opened so never becomes the controlling one.  A regular file
// that another program holds a lease on (a file server) is opened again
// waiting, as a read of it always did.
int OpenWithoutWaiting(const char* path) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info;
    if (fd < 0 && errno == EWOULDBLOCK && stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
        do {
            fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    if (fd < 0 || (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))) {
        return fd;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

NativeFile OpenForReading(const char* path) {
    return OpenWithoutWaiting(path);
}

NativeFile OpenRegularFile(const char* path) {
    // A device is refused before it is opened, since opening one can act
    // (a tape rewinds, a modem hangs up); the open file is looked at again,
    // for what may have been put at path in between.
    struct stat info;
    if (stat(path, &info) == 0 && KindOf(info) == FileKind::kOther) {
        errno = EINVAL;
        return -1;
    }
    int fd = OpenWithoutWaiting(path);
    if (fd >= 0 && fstat(fd, &info) == 0 && KindOf(info) == FileKind::kOther) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

namespace {

// Whether a FIFO has or had a writer, told without taking a byte: tee(2)
// copies what the FIFO holds into a pipe of our own and leaves it in the
// FIFO.  It ends at once (0) on a FIFO with neither bytes nor a writer, and
// would wait (EAGAIN) on one with a writer; a writer still in its own open
// counts.  On a system without tee a FIFO counts as written.
enum class FifoWriter { kNone, kSeen, kUnknown };

FifoWriter ProbeFifoWriter(int fd) {
#if defined(__linux__)
    int copy[2];
    if (pipe2(copy, O_CLOEXEC | O_NONBLOCK) != 0) {
        return FifoWriter::kUnknown;
    }
    ssize_t n;
    do {
        n = tee(fd, copy[1], 1, SPLICE_F_NONBLOCK);
    } while (n < 0 && errno == EINTR);
    int error = errno;
    close(copy[0]);
    close(copy[1]);
    if (n > 0 || (n < 0 && error == EAGAIN)) {
        return FifoWriter::kSeen;
    }
    return n == 0 ? FifoWriter::kNone : FifoWriter::kUnknown;
#else
    (void)fd;
    return FifoWriter::kUnknown;
#endif
}

}  // namespace

bool IsUnwrittenFifo(NativeFile file) {
    int fd = Descriptor(file);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode) ||
        ProbeFifoWriter(fd) != FifoWriter::kNone) {
        return false;
    }
    // A writer started just before (a shell's "cat x > fifo &") may not be
    // in its open yet.  poll(2) tells of one that comes (its bytes, or its
    // close); one that opens and writes nothing yet is found by the probe.
    struct pollfd wait = {fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&wait, 1, kFifoWriterWaitMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 0 && ProbeFifoWriter(fd) == FifoWriter::kNone;
}

ptrdiff_t ReadSome(NativeFile file, void* buffer, size_t size) {
    for (;;) {
        ssize_t n = read(Descriptor(file), buffer, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n;
    }
}

bool RewindFile(NativeFile file) {
    return lseek(Descriptor(file), 0, SEEK_SET) == 0;
}

void CloseFile(NativeFile file) {
    close(Descriptor(file));
}

bool DescribeOpenFile(NativeFile file, FileKind* kind, int64_t* size) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0) {
        return false;
    }
    *kind = KindOf(info);
    *size = static_cast<int64_t>(info.st_size);
    return true;
}

bool CanEnterFolder(const char* path) {
    // What chdir(2) would refuse: no folder there, or no right to search it.
    struct stat info;
    if (stat(path, &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return access(path, X_OK) == 0;
}

bool DescribePath(const char* path, FileKind* kind) {
    struct stat info;
    if (stat(path, &info) != 0) {
        return false;
    }
    *kind = KindOf(info);
    return true;
}

bool PathExists(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 || errno != ENOENT;
}

size_t FolderPartLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

namespace {

// The folder part of path as a path to open: "." for none.
void CopyFolder(const char* path, char* out) {
    size_t dir_len = FolderPartLength(path);
    if (dir_len == 0) {
        std::strcpy(out, ".");
    } else {
        std::memcpy(out, path, dir_len);
        out[dir_len] = '\0';
    }
}

// A link is followed when the user running the tool owns it, or the owner
// of the folder that holds it does: in a folder others may write in, a link
// planted by someone else would make this user's file replace any file the
// user may write.
bool MayFollowLink(const char* link, const struct stat& info) {
    if (info.st_uid == geteuid()) {
        return true;
    }
    char folder[kPathMax];
    CopyFolder(link, folder);
    struct stat folder_info;
    return stat(folder, &folder_info) == 0 && folder_info.st_uid == info.st_uid;
}

// Follows symbolic links from path to the file they finally name, which
// need not exist yet.  False when the chain is too long or too deep, or
// (EACCES) leads through a link that may not be followed.
bool ResolveLinks(const char* path, char* out) {
    if (std::strlen(path) >= kPathMax) {
        return false;
    }
    std::strcpy(out, path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        if (!MayFollowLink(out, st)) {
            errno = EACCES;
            return false;
        }
        char link[kPathMax];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n < 0) {
            return false;
        }
        link[n] = '\0';
        if (link[0] == '/') {
            std::memcpy(out, link, static_cast<size_t>(n) + 1);
            continue;
        }
        // A relative link is relative to the folder that holds it.
        size_t dir_len = FolderPartLength(out);
        if (dir_len + static_cast<size_t>(n) >= kPathMax) {
            return false;
        }
        std::memcpy(out + dir_len, link, static_cast<size_t>(n) + 1);
    }
    errno = ELOOP;
    return false;
}

// The temporary file's name: ".NAME.tarnwick-XXXXXX" beside the target.
bool MakeTempName(const char* target, char* out) {
    size_t dir_len = FolderPartLength(target);
    int n =
        std::snprintf(out, kPathMax, "%.*s.%s%.*sXXXXXX", static_cast<int>(dir_len), target,
                      target + dir_len, static_cast<int>(kTempMarker.size()), kTempMarker.data());
    return n > 0 && static_cast<size_t>(n) < kPathMax;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool CloseChecked(int fd) {
    // After EINTR the descriptor is gone on Linux; do not close it twice.
    return close(fd) == 0 || errno == EINTR;
}

int OpenFolder(const char* folder) {
    int fd;
    do {
        fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The temporary files that exist now, for the interruption handler, which
// may run between any two instructions: it reads only whole names, since
// the interruptions are held back while a name is made, moved or removed.
constexpr int kLiveCapacity = 32;  // a run has 31 data files
char live_temps[kLiveCapacity][kPathMax];
bool interrupt_handler_installed = false;

// Ctrl-C, kill, a closed terminal and Ctrl-\.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveLiveTempsAndExit(int signal_number) {
    for (const char* temp : live_temps) {
        if (temp[0] != '\0') {
            unlink(temp);
        }
    }
    // Ended as the signal ends a process that does not catch it.
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void InstallInterruptHandler() {
    if (interrupt_handler_installed) {
        return;
    }
    interrupt_handler_installed = true;
    for (int signal_number : kInterrupts) {
        struct sigaction previous;
        if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;  // ignored by whoever started the tool (nohup, a background job)
        }
        struct sigaction action = {};
        action.sa_handler = RemoveLiveTempsAndExit;
        sigemptyset(&action.sa_mask);
        for (int other : kInterrupts) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(signal_number, &action, nullptr);
    }
}

// Holds the interruptions back while it lives.
struct InterruptsHeld {
    InterruptHold hold;
    InterruptsHeld() { HoldInterrupts(hold); }
    ~InterruptsHeld() { ReleaseInterrupts(hold); }
};

// Makes the temporary file and notes its name; signals must be held.
int CreateLiveTemp(OutputFile& file) {
    for (char* slot : live_temps) {
        if (slot[0] == '\0') {
            int fd = mkstemp(file.temp);
            if (fd >= 0) {
                std::strcpy(slot, file.temp);
            }
            return fd;
        }
    }
    errno = EMFILE;
    return -1;
}

// Forgets a temporary file that is gone or moved; signals must be held.
void ForgetLiveTemp(const char* temp) {
    for (char* slot : live_temps) {
        if (std::strcmp(slot, temp) == 0) {
            slot[0] = '\0';
            return;
        }
    }
}

}  // namespace

void HoldInterrupts(InterruptHold& hold) {
    static_assert(sizeof(sigset_t) <= sizeof hold.saved, "a signal mask fits a hold");
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kInterrupts) {
        sigaddset(&held, signal_number);
    }
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    std::memcpy(hold.saved, &before, sizeof before);
}

void ReleaseInterrupts(InterruptHold& hold) {
    sigset_t before;
    std::memcpy(&before, hold.saved, sizeof before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void ForgetTempFile(OutputFile& file) {
    ForgetLiveTemp(file.temp);
    file.temp[0] = '\0';
}

void RemoveTempFile(OutputFile& file) {
    if (file.temp[0] != '\0') {
        unlink(file.temp);
        ForgetTempFile(file);
    }
}

// A second name of the same form for the file a move replaces, so that it
// can be put back; false when none could be made (a file system without hard
// links), and the move then goes ahead without one.
bool KeepPreviousFile(const char* target, char* out) {
    static uint32_t state = static_cast<uint32_t>(getpid()) * 2654435761u;
    constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!MakeTempName(target, out)) {
            return false;
        }
        char* suffix = out + std::strlen(out) - kTempSuffixLength;
        for (size_t k = 0; k < kTempSuffixLength; ++k) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            suffix[k] = kCharacters[state % (sizeof kCharacters - 1)];
        }
        if (link(target, out) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    out[0] = '\0';
    return false;
}

bool MoveOnto(const char* from, const char* to) {
    return rename(from, to) == 0;
}

bool SyncFolder(const char* folder) {
    int fd = OpenFolder(folder);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0;
    return CloseChecked(fd) && synced;
}

bool FlushToDisk(NativeFile file) {
    return fsync(Descriptor(file)) == 0;
}

bool CloseWrittenFile(NativeFile file) {
    return CloseChecked(Descriptor(file));
}

bool OpenOutputTarget(OutputFile& file, const char* path) {
    if (!ResolveLinks(path, file.target)) {
        return false;
    }
    struct stat st;
    mode_t mode = NewFileMode();
    if (stat(file.target, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            // Opened without waiting: a FIFO that nobody reads fails at once
            // (ENXIO) instead of holding the run.  Writes then wait as usual.
            int fd;
            do {
                fd = open(file.target, O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                return false;
            }
            int flags = fcntl(fd, F_GETFL);
            if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
                close(fd);
                return false;
            }
            file.file = fd;
            file.in_place = true;
            return true;
        }
        // A file that could not be opened for writing stays a failure to
        // open, even though renaming over it would work.
        if (access(file.target, W_OK) != 0) {
            return false;
        }
        mode = st.st_mode & 0777;
    }
    if (!MakeTempName(file.target, file.temp)) {
        file.temp[0] = '\0';
        return false;
    }
    InstallInterruptHandler();
    int fd;
    {
        InterruptsHeld held;
        fd = CreateLiveTemp(file);
    }
    if (fd < 0) {
        file.temp[0] = '\0';
        return false;
    }
    file.file = fd;
    if (fchmod(fd, mode) != 0) {
        int error = errno;
        close(fd);
        file.file = kNoFile;
        InterruptsHeld held;
        RemoveTempFile(file);
        errno = error;
        return false;
    }
    return true;
}

bool WriteOutputFile(OutputFile& file, const void* data, size_t size) {
    return WriteAll(Descriptor(file.file), static_cast<const char*>(data), size);
}

bool IsOwnRegularFile(const char* path) {
    // Never a link, a folder, or a file of another user in a shared folder.
    struct stat info;
    return lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

void RemoveLeftoverTempFiles(const char* const* names, int count, const char* folder) {
    DIR* listing = opendir(FolderToOpen(folder));
    if (listing == nullptr) {
        return;
    }
    while (const struct dirent* entry = readdir(listing)) {
        char path[kPathMax];
        if (IsTempNameOfAny(entry->d_name, names, count) &&
            PathInFolder(folder, entry->d_name, path) && IsOwnRegularFile(path)) {
            unlink(path);
        }
    }
    closedir(listing);
}

bool LockFolder(FolderLock& lock, const char* folder, bool shared) {
    lock.handle = kNoFile;
    int fd = OpenFolder(FolderToOpen(folder));
    if (fd < 0) {
        return false;
    }
    int result;
    do {
        result = flock(fd, shared ? LOCK_SH : LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(fd);
        return false;
    }
    lock.handle = fd;
    return true;
}

void UnlockFolder(FolderLock& lock) {
    if (lock.handle != kNoFile) {
        // Closing the only descriptor of the folder releases the lock.
        close(Descriptor(lock.handle));
        lock.handle = kNoFile;
    }
}

bool RemoveFile(const char* path) {
    return unlink(path) == 0;
}

}  // namespace tarnwick
