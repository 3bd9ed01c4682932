// The edit command's system calls on Windows.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "edit_platform.h"

namespace tarnwick::inspect {

namespace {

// Starts the browser, names the current folder and wraps Winsock for the edit command on Windows.
// Text is UTF-8 for callers and UTF-16 for the system, and each conversion takes two calls, one
// for the size and one for the text. The socket functions need Winsock started beforehand with
// WSAStartup. PortWasTaken reads the last Winsock error and has to follow the failed call
// directly.
std::wstring Wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    }
    // The size includes the NUL: "abc" gives 4 and is cut back to 3. After a failed conversion the
    // single character goes, which leaves an empty string.
    wide.resize(wide.size() - 1);
    return wide;
}

}  // namespace

bool OpenInBrowser(const char* url) {
    std::wstring address = Wide(url);
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's old convention: a value above 32 is success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::string CurrentFolderName() {
    wchar_t name[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, name);
    // On success the length leaves out the NUL; for a buffer too small it is the size needed, and
    // name holds no usable path.
    if (length == 0 || length > MAX_PATH) {
        return ".";
    }
    // With the length given, no NUL is counted, so the result needs no trimming as in Wide.
    int size = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), text.data(), size, nullptr,
                        nullptr);
    return text;
}

// Empty because the arena limit is a glibc setting; callers can still call it on both systems.
void ShareTheHeap() {}

void HoldPortAlone(Connection listener) {
    BOOL yes = TRUE;
    // On Windows SO_REUSEADDR would let a second socket bind the same port, so the exclusive
    // option is used. It must be set before bind.
    setsockopt(static_cast<SOCKET>(listener), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof yes);
}

bool PortWasTaken() {
    int error = WSAGetLastError();
    // Windows can answer WSAEACCES when another socket holds the port exclusively, so both errors
    // mean a taken port.
    return error == WSAEADDRINUSE || error == WSAEACCES;
}

namespace {

bool WaitFor(Connection connection, short events, int milliseconds) {
    WSAPOLLFD one = {static_cast<SOCKET>(connection), events, 0};
    // A timeout gives 0 and a failure a negative number; both become false.
    return WSAPoll(&one, 1, milliseconds) > 0;
}

}  // namespace

bool WaitToRead(Connection connection, int milliseconds) {
    return WaitFor(connection, POLLRDNORM, milliseconds);
}

bool WaitToWrite(Connection connection, int milliseconds) {
    return WaitFor(connection, POLLWRNORM, milliseconds);
}

std::ptrdiff_t ReceiveSome(Connection connection, char* data, std::size_t size) {
    // Winsock takes an int, and 3 GiB would turn negative in one. Such a request is held to 1 GiB,
    // and the caller goes on from the count returned.
    int n = recv(static_cast<SOCKET>(connection), data,
                 static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

std::ptrdiff_t SendSome(Connection connection, const char* data, std::size_t size) {
    // No flag against SIGPIPE is needed, as Windows has no such signal: a closed peer shows as -1.
    int n = send(static_cast<SOCKET>(connection), data,
                 static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

void ConnectionAddress(Connection connection, bool peer, std::string* ip, int* port) {
    sockaddr_storage address = {};
    int size = sizeof address;
    auto socket = static_cast<SOCKET>(connection);
    int got = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size)
                   : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    ip->clear();
    *port = 0;
    // As on POSIX, only IPv4 addresses are told.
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
    shutdown(static_cast<SOCKET>(connection), SD_SEND);
}

void CloseConnection(Connection connection) {
    shutdown(static_cast<SOCKET>(connection), SD_BOTH);
    // A socket is no C file descriptor here, so closesocket has to release it.
    closesocket(static_cast<SOCKET>(connection));
}

}  // namespace tarnwick::inspect
