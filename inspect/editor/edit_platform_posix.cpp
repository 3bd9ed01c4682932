// The edit command's system calls on POSIX systems.
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "editor/edit_platform.h"

extern char** environ;

namespace tarnwick::inspect {

namespace {

// The signals that the exporter's temporary files are cleaned up on:
// Ctrl-C, kill, a closed terminal and the quit key.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Writes all the bytes; false on any failure.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

}  // namespace

bool WritePrivateFile(std::string_view name, std::string_view bytes, PrivateFile* file) {
    *file = PrivateFile{};
    // The user's own runtime folder where the session has one; mkdtemp makes
    // the folder 0700 wherever it is, so a shared /tmp does as well.
    const char* bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* base : bases) {
        if (base == nullptr || base[0] != '/') {
            continue;
        }
        std::string folder = std::string(base) + "/tarnwick-edit-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            continue;
        }
        std::string path = folder + "/" + std::string(name);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool written = fd >= 0 && WriteAll(fd, bytes);
        if (fd >= 0 && close(fd) != 0) {
            written = false;
        }
        if (!written) {
            unlink(path.c_str());
            rmdir(folder.c_str());
            return false;
        }
        file->folder = std::move(folder);
        file->path = std::move(path);
        return true;
    }
    return false;
}

void RemovePrivateFile(PrivateFile* file) {
    if (file->folder.empty()) {
        return;
    }
    unlink(file->path.c_str());
    rmdir(file->folder.c_str());
    *file = PrivateFile{};
}

bool OpenInBrowser(const char* target) {
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(target), nullptr};
    // The opener's messages would land in the middle of the editor's lines,
    // and a text browser it falls back to must not take the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The interruptions the editor watches for are held back in its threads;
    // the browser it starts must not inherit that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int failed = posix_spawnp(&child, opener, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    // Some openers wait for the browser they start: the editor serves
    // meanwhile, and the opener is reaped whenever it ends.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

std::string FullFolderName(const char* folder) {
    const char* path = folder == nullptr || folder[0] == '\0' ? "." : folder;
    char name[PATH_MAX];
    return realpath(path, name) != nullptr ? std::string(name) : std::string(path);
}

// The interruptions are held back in every thread and taken by the watch's
// own thread with sigtimedwait, so no handler and no global is needed.
struct InterruptWatch {
    sigset_t watched;               // the interruptions not ignored at the start
    sigset_t before;                // the calling thread's mask before the watch
    std::atomic<bool> done{false};  // set when the watch ends
    std::atomic<int> interrupt{0};  // the signal that came, or 0
    std::thread thread;             // takes the signals and calls stop
};

namespace {

void EndWatch(InterruptWatch* watch) {
    watch->done = true;
    watch->thread.join();
    pthread_sigmask(SIG_SETMASK, &watch->before, nullptr);
    delete watch;
}

}  // namespace

void ShareTheHeap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
#endif
}

void HoldPortAlone(Connection listener) {
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool PortWasTaken() {
    return errno == EADDRINUSE;
}

namespace {

bool WaitFor(Connection connection, short events, int milliseconds) {
    pollfd one = {connection, events, 0};
    int ready = 0;
    do {
        ready = poll(&one, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

InterruptWatchPtr WatchInterrupts(void (*stop)(void*), void* context) {
    InterruptWatchPtr watch(new InterruptWatch, EndWatch);
    sigemptyset(&watch->watched);
    for (int signal_number : kInterrupts) {
        struct sigaction current;
        // One that whoever started the tool ignores (nohup) stays ignored.
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&watch->watched, signal_number);
        }
    }
    pthread_sigmask(SIG_BLOCK, &watch->watched, &watch->before);
    InterruptWatch* w = watch.get();
    watch->thread = std::thread([w, stop, context] {
        while (!w->done) {
            timespec wait = {0, 100 * 1000 * 1000};
            int got = sigtimedwait(&w->watched, nullptr, &wait);
            if (got > 0 && w->interrupt == 0) {
                w->interrupt = got;
            }
            // Again until the watch ends: a stop made before the serving
            // started would be lost.
            if (w->interrupt != 0) {
                stop(context);
            }
        }
    });
    return watch;
}

void EndAsInterrupted(InterruptWatch& watch) {
    int signal_number = watch.interrupt;
    if (signal_number == 0) {
        return;
    }
    // Ended as the signal ends a process that does not catch it.
    std::signal(signal_number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal_number);
}

bool WaitToRead(Connection connection, int milliseconds) {
    return WaitFor(connection, POLLIN, milliseconds);
}

bool WaitToWrite(Connection connection, int milliseconds) {
    return WaitFor(connection, POLLOUT, milliseconds);
}

std::ptrdiff_t ReceiveSome(Connection connection, char* data, std::size_t size) {
    ssize_t n = 0;
    do {
        n = recv(connection, data, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

std::ptrdiff_t SendSome(Connection connection, const char* data, std::size_t size) {
    ssize_t n = 0;
    do {
        n = send(connection, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool ConnectionIpv4(Connection connection, bool peer, uint32_t* address, uint16_t* port) {
    sockaddr_storage storage = {};
    socklen_t size = sizeof storage;
    int got = peer ? getpeername(connection, reinterpret_cast<sockaddr*>(&storage), &size)
                   : getsockname(connection, reinterpret_cast<sockaddr*>(&storage), &size);
    if (got != 0 || storage.ss_family != AF_INET) {
        return false;
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
    *address = ntohl(v4->sin_addr.s_addr);
    *port = ntohs(v4->sin_port);
    return true;
}

void EndSending(Connection connection) {
    shutdown(connection, SHUT_WR);
}

void CloseConnection(Connection connection) {
    shutdown(connection, SHUT_RDWR);
    close(connection);
}

}  // namespace tarnwick::inspect
