// The platform layer on POSIX: descriptors, read(2) and write(2), data files
// replaced by rename(2) once flushed by fsync(2), and the folders they were
// renamed into flushed by fsync(2) once all are in place.
#include <fcntl.h>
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

NativeFile OpenNullDevice() {
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool WriteConsoleBytes(NativeFile file, const char* data, size_t size) {
    return WriteAll(Descriptor(file), data, size);
}

NativeFile OpenForReading(const char* path) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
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

bool ChangeFolder(const char* path) {
    return chdir(path) == 0;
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

namespace {

// Follows symbolic links from path to the file they finally name, which
// need not exist yet.  False when the chain is too long or too deep.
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
        char* slash = std::strrchr(out, '/');
        size_t dir_len = slash == nullptr ? 0 : static_cast<size_t>(slash - out) + 1;
        if (dir_len + static_cast<size_t>(n) >= kPathMax) {
            return false;
        }
        std::memcpy(out + dir_len, link, static_cast<size_t>(n) + 1);
    }
    errno = ELOOP;
    return false;
}

// The length of the folder part of path, its last slash included.
size_t FolderLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

// The temporary file's name: a hidden name beside the target.
bool MakeTempName(const char* target, char* out) {
    size_t dir_len = FolderLength(target);
    int n = std::snprintf(out, kPathMax, "%.*s.%s.XXXXXX", static_cast<int>(dir_len), target,
                          target + dir_len);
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

// Flushes a folder, so that the renames of files into it are on disk too.
bool SyncFolder(const char* folder) {
    int fd;
    do {
        fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0;
    return CloseChecked(fd) && synced;
}

// A folder that files were renamed into since it was last flushed.
struct PendingFolder {
    char folder[kPathMax];     // as a path to open: "." for the current folder
    char last_name[kPathMax];  // the last file renamed into it, as the caller named it
};
// A run writes into one folder unless links lead elsewhere; past this many
// folders a rename's folder is flushed at once.
constexpr int kPendingCapacity = 4;
PendingFolder pending[kPendingCapacity];
int pending_count = 0;

// Remembers that the file was renamed into its folder; false when the folder
// had to be flushed at once and that failed.
bool NoteRename(const OutputFile& file) {
    char folder[kPathMax];
    size_t dir_len = FolderLength(file.target);
    if (dir_len == 0) {
        std::strcpy(folder, ".");
    } else {
        std::memcpy(folder, file.target, dir_len);
        folder[dir_len] = '\0';
    }
    int k = 0;
    while (k < pending_count && std::strcmp(pending[k].folder, folder) != 0) {
        ++k;
    }
    if (k == kPendingCapacity) {
        return SyncFolder(folder);
    }
    if (k == pending_count) {
        std::strcpy(pending[k].folder, folder);
        ++pending_count;
    }
    std::strcpy(pending[k].last_name, file.name);
    return true;
}

}  // namespace

bool OpenOutputFile(OutputFile& file, const char* path) {
    if (!StartOutputFile(file, path)) {
        return false;
    }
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
            int fd;
            do {
                fd = open(file.target, O_WRONLY | O_TRUNC | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
            file.file = fd;
            file.in_place = true;
            return fd >= 0;
        }
        // A file that could not be opened for writing stays a failure to
        // open, even though renaming over it would work.
        if (access(file.target, W_OK) != 0) {
            return false;
        }
        mode = st.st_mode & 07777;
    }
    if (!MakeTempName(file.target, file.temp)) {
        return false;
    }
    int fd = mkstemp(file.temp);
    if (fd < 0) {
        file.temp[0] = '\0';
        return false;
    }
    file.file = fd;
    if (fchmod(fd, mode) != 0) {
        AbandonOutputFile(file);
        return false;
    }
    return true;
}

bool WriteOutputFile(OutputFile& file, const void* data, size_t size) {
    return WriteAll(Descriptor(file.file), static_cast<const char*>(data), size);
}

bool CommitOutputFile(OutputFile& file) {
    int fd = Descriptor(file.file);
    if (file.in_place) {
        file.file = kNoFile;
        return CloseChecked(fd);
    }
    if (fsync(fd) != 0) {
        AbandonOutputFile(file);
        return false;
    }
    file.file = kNoFile;
    if (!CloseChecked(fd) || rename(file.temp, file.target) != 0) {
        AbandonOutputFile(file);
        return false;
    }
    file.temp[0] = '\0';
    return NoteRename(file);
}

void AbandonOutputFile(OutputFile& file) {
    if (file.file != kNoFile) {
        close(Descriptor(file.file));
        file.file = kNoFile;
    }
    if (file.temp[0] != '\0') {
        unlink(file.temp);
        file.temp[0] = '\0';
    }
}

bool SyncOutputFolders(const char** failed) {
    bool synced = true;
    for (int k = 0; k < pending_count && synced; ++k) {
        if (!SyncFolder(pending[k].folder)) {
            *failed = pending[k].last_name;
            synced = false;
        }
    }
    pending_count = 0;
    return synced;
}

}  // namespace tarnwick
