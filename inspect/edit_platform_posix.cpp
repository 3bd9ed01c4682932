// The edit command's system calls on POSIX systems.
#include <arpa/inet.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "edit_platform.h"

// Starts the browser, names the current folder and wraps the socket calls of the edit command on
// POSIX. Waiting, receiving and sending start again when a signal interrupts them, so callers
// don't meet EINTR from these. A wait tells when the next transfer can go on; EndSending then
// closes one direction, and CloseConnection ends both and gives up the descriptor. PortWasTaken
// reads errno and has to follow the failed call directly.
extern char** environ;

namespace tarnwick::inspect {

bool OpenInBrowser(const char* url) {
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(url), nullptr};
    // The opener's messages would land in the middle of the editor's lines,
    // and a text browser it falls back to must not take the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Searches PATH for the opener and returns the error number itself instead of setting errno.
    int failed = posix_spawnp(&child, opener, &actions, nullptr, argv, environ);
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
    // Says only that the opener was started; its exit status is collected by the thread and
    // dropped.
    return true;
}

std::string CurrentFolderName() {
    char name[PATH_MAX];
    return getcwd(name, sizeof name) != nullptr ? std::string(name) : std::string(".");
}

void ShareTheHeap() {
#ifdef __GLIBC__
    // Limits glibc to two malloc arenas, so many threads don't each hold a heap of their own.
    // Arenas that exist already stay.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void HoldPortAlone(Connection listener) {
    int yes = 1;
    // Lets a restarted editor bind while old connections on the port are in TIME_WAIT. It must be
    // set before bind.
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
        // An interrupted wait begins again with the full time, so signals can lengthen it.
        ready = poll(&one, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    // Errors and hang-ups count as ready too: true means that the next call won't block, not that
    // it will succeed.
    return ready > 0;
}

}  // namespace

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
        // Without MSG_NOSIGNAL, sending to a peer that has closed raises SIGPIPE, which by default
        // ends the process. Fewer bytes than size may be taken.
        n = send(connection, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

void ConnectionAddress(Connection connection, bool peer, std::string* ip, int* port) {
    sockaddr_storage address = {};
    socklen_t size = sizeof address;
    int got = peer ? getpeername(connection, reinterpret_cast<sockaddr*>(&address), &size)
                   : getsockname(connection, reinterpret_cast<sockaddr*>(&address), &size);
    ip->clear();
    *port = 0;
    // Anything but IPv4 leaves the empty address and port 0 set above.
    if (got != 0 || address.ss_family != AF_INET) {
        return;
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) {
        *ip = text;
    }
    *port = ntohs(v4->sin_port);
}

void EndSending(Connection connection) {
    shutdown(connection, SHUT_WR);
}

void CloseConnection(Connection connection) {
    // Ends the connection even where another copy of the descriptor is open, which close alone
    // would not.
    shutdown(connection, SHUT_RDWR);
    close(connection);
}

}  // namespace tarnwick::inspect
