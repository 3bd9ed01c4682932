// Text input through a fixed buffer, and output files replaced by rename.
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarnwick {

namespace {

constexpr char kCtrlZ = 0x1A;

// Moves the unread bytes to the front and reads once more after them.
// A Ctrl-Z ends the data for good.
bool FillInput(TextInput& input) {
    size_t unread = input.end - input.pos;
    if (input.pos > 0) {
        std::memmove(input.data, input.data + input.pos, unread);
        input.pos = 0;
        input.end = unread;
    }
    for (;;) {
        ssize_t n = read(input.fd, input.data + input.end, kInputBufferSize - input.end);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            input.at_end = true;
            return true;
        }
        char* fresh = input.data + input.end;
        char* ctrl_z = static_cast<char*>(std::memchr(fresh, kCtrlZ, static_cast<size_t>(n)));
        if (ctrl_z != nullptr) {
            input.end = static_cast<size_t>(ctrl_z - input.data);
            input.at_end = true;
        } else {
            input.end += static_cast<size_t>(n);
        }
        // Lines are split faster when they are known to hold no NUL.
        input.holds_nul = std::memchr(input.data, '\0', input.end) != nullptr;
        return true;
    }
}

}  // namespace

bool OpenTextInput(TextInput& input, const char* path) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    input.fd = fd;
    input.pos = 0;
    input.end = 0;
    input.at_end = false;
    input.holds_nul = false;
    return fd >= 0;
}

ReadStatus ReadTextLine(TextInput& input, std::string_view* line) {
    // A line may end in CR LF, read as LF, so deciding on a line of 4094
    // characters needs one raw byte beyond it.
    constexpr size_t kWindow = kLineMax + 1;
    for (;;) {
        char* start = input.data + input.pos;
        size_t avail = input.end - input.pos;
        char* lf = static_cast<char*>(std::memchr(start, '\n', std::min(avail, kWindow)));
        if (lf != nullptr) {
            size_t k = static_cast<size_t>(lf - start);
            bool crlf = k > 0 && start[k - 1] == '\r';
            if (crlf) {
                start[k - 1] = '\n';
                *line = std::string_view(start, k);
                input.pos += k + 1;
                return ReadStatus::kLine;
            }
            if (k < kLineMax) {
                *line = std::string_view(start, k + 1);
                input.pos += k + 1;
                return ReadStatus::kLine;
            }
        }
        if (avail >= kWindow || (lf != nullptr)) {
            *line = std::string_view(start, kLineMax);
            input.pos += kLineMax;
            return ReadStatus::kLine;
        }
        if (input.at_end) {
            if (avail == 0) {
                return ReadStatus::kEnd;
            }
            *line = std::string_view(start, avail);
            input.pos = input.end;
            return ReadStatus::kLine;
        }
        if (!FillInput(input)) {
            return ReadStatus::kError;
        }
    }
}

void CloseTextInput(TextInput& input) {
    if (input.fd >= 0) {
        close(input.fd);
        input.fd = -1;
    }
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

// The temporary file's name: a hidden name beside the target.
bool MakeTempName(const char* target, char* out) {
    const char* slash = std::strrchr(target, '/');
    size_t dir_len = slash == nullptr ? 0 : static_cast<size_t>(slash - target) + 1;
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

}  // namespace

bool OpenOutputFile(OutputFile& file, const char* path) {
    file.fd = -1;
    file.in_place = false;
    file.temp[0] = '\0';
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
            file.fd = fd;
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
    file.fd = fd;
    if (fchmod(fd, mode) != 0) {
        AbandonOutputFile(file);
        return false;
    }
    return true;
}

bool WriteOutputFile(OutputFile& file, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(file.fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CommitOutputFile(OutputFile& file) {
    if (file.in_place) {
        int fd = file.fd;
        file.fd = -1;
        return CloseChecked(fd);
    }
    if (fsync(file.fd) != 0) {
        AbandonOutputFile(file);
        return false;
    }
    int fd = file.fd;
    file.fd = -1;
    if (!CloseChecked(fd) || rename(file.temp, file.target) != 0) {
        AbandonOutputFile(file);
        return false;
    }
    file.temp[0] = '\0';
    return true;
}

void AbandonOutputFile(OutputFile& file) {
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    if (file.temp[0] != '\0') {
        unlink(file.temp);
        file.temp[0] = '\0';
    }
}

}  // namespace tarnwick
