// The edit command's system calls on Windows.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <string>
#include <thread>

#include "editor/edit_platform.h"

namespace tarnwick::inspect {

namespace {

std::wstring Wide(std::string_view text) {
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            size);
    }
    return wide;
}

std::string Utf8(const wchar_t* text, int length) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    }
    return utf8;
}

}  // namespace

bool WritePrivateFile(std::string_view name, std::string_view bytes, PrivateFile* file) {
    *file = PrivateFile{};
    // The user's temporary folder, under the profile, which only the user
    // (and the administrators) may enter.
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        return false;
    }
    std::wstring folder;
    for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
        std::wstring candidate = std::wstring(temp, length) + L"tarnwick-edit-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount() + static_cast<DWORD>(attempt));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            folder = std::move(candidate);
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    if (folder.empty()) {
        return false;
    }
    std::wstring path = folder + L"\\" + Wide(name);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = handle != INVALID_HANDLE_VALUE;
    DWORD wrote = 0;
    if (written) {
        written =
            WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
            wrote == bytes.size();
        written = CloseHandle(handle) && written;
    }
    if (!written) {
        DeleteFileW(path.c_str());
        RemoveDirectoryW(folder.c_str());
        return false;
    }
    file->folder = Utf8(folder.c_str(), static_cast<int>(folder.size()));
    file->path = Utf8(path.c_str(), static_cast<int>(path.size()));
    return true;
}

void RemovePrivateFile(PrivateFile* file) {
    if (file->folder.empty()) {
        return;
    }
    DeleteFileW(Wide(file->path).c_str());
    RemoveDirectoryW(Wide(file->folder).c_str());
    *file = PrivateFile{};
}

bool OpenInBrowser(const char* target) {
    std::wstring address = Wide(target);
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's old convention: a value above 32 is success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::string FullFolderName(const char* folder) {
    const char* path = folder == nullptr || folder[0] == '\0' ? "." : folder;
    wchar_t wide[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH + 1) == 0) {
        return path;
    }
    DWORD length = GetFullPathNameW(wide, MAX_PATH + 1, name, nullptr);
    if (length == 0 || length > MAX_PATH) {
        return path;
    }
    // The folder's own name, without the separator a path given as "D:\"
    // or "sub\" ends in, as the current folder's is.
    while (length > 3 && (name[length - 1] == L'\\' || name[length - 1] == L'/')) {
        --length;
    }
    return Utf8(name, static_cast<int>(length));
}

// The console's control handler takes no context: it finds the watch's
// event by a name made of the process's ID, so no global is needed.
struct InterruptWatch {
    HANDLE event = nullptr;                // set by the handler; null when none was made
    std::atomic<bool> done{false};         // set when the watch ends
    std::atomic<bool> interrupted{false};  // an interruption came
    std::thread thread;                    // waits for the event and calls stop
};

namespace {

std::wstring WatchEventName() {
    return L"Local\\tarnwick-edit-interrupt-" + std::to_wstring(GetCurrentProcessId());
}

BOOL WINAPI SignalWatch(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    HANDLE watch = OpenEventW(EVENT_MODIFY_STATE, FALSE, WatchEventName().c_str());
    if (watch == nullptr) {
        return FALSE;  // no watch: the system's own handling
    }
    SetEvent(watch);
    CloseHandle(watch);
    // The main thread tidies up and ends the process; a closed console
    // would end it as soon as this returns.
    Sleep(INFINITE);
    return TRUE;
}

void EndWatch(InterruptWatch* watch) {
    SetConsoleCtrlHandler(SignalWatch, FALSE);
    watch->done = true;
    if (watch->thread.joinable()) {
        watch->thread.join();
    }
    if (watch->event != nullptr) {
        CloseHandle(watch->event);
    }
    delete watch;
}

}  // namespace

InterruptWatchPtr WatchInterrupts(void (*stop)(void*), void* context) {
    InterruptWatchPtr watch(new InterruptWatch, EndWatch);
    watch->event = CreateEventW(nullptr, TRUE, FALSE, WatchEventName().c_str());
    if (watch->event == nullptr) {
        return watch;  // interruptions end the process as before
    }
    InterruptWatch* w = watch.get();
    watch->thread = std::thread([w, stop, context] {
        while (!w->done) {
            if (WaitForSingleObject(w->event, 100) == WAIT_OBJECT_0) {
                w->interrupted = true;
            }
            // Again until the watch ends: a stop made before the serving
            // started would be lost.
            if (w->interrupted) {
                stop(context);
            }
        }
    });
    SetConsoleCtrlHandler(SignalWatch, TRUE);
    return watch;
}

void EndAsInterrupted(InterruptWatch& watch) {
    if (watch.interrupted) {
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
}

void ShareTheHeap() {}

void HoldPortAlone(Connection listener) {
    BOOL yes = TRUE;
    setsockopt(static_cast<SOCKET>(listener), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof yes);
}

bool PortWasTaken() {
    int error = WSAGetLastError();
    return error == WSAEADDRINUSE || error == WSAEACCES;
}

namespace {

bool WaitFor(Connection connection, short events, int milliseconds) {
    WSAPOLLFD one = {static_cast<SOCKET>(connection), events, 0};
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
    int n = recv(static_cast<SOCKET>(connection), data,
                 static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

std::ptrdiff_t SendSome(Connection connection, const char* data, std::size_t size) {
    int n = send(static_cast<SOCKET>(connection), data,
                 static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

bool ConnectionIpv4(Connection connection, bool peer, uint32_t* address, uint16_t* port) {
    sockaddr_storage storage = {};
    int size = sizeof storage;
    auto socket = static_cast<SOCKET>(connection);
    int got = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &size)
                   : getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &size);
    if (got != 0 || storage.ss_family != AF_INET) {
        return false;
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
    *address = ntohl(v4->sin_addr.s_addr);
    *port = ntohs(v4->sin_port);
    return true;
}

void EndSending(Connection connection) {
    shutdown(static_cast<SOCKET>(connection), SD_SEND);
}

void CloseConnection(Connection connection) {
    shutdown(static_cast<SOCKET>(connection), SD_BOTH);
    closesocket(static_cast<SOCKET>(connection));
}

}  // namespace tarnwick::inspect
