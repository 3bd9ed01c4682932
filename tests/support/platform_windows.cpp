// Child processes and scratch descriptors on Windows: CreateProcessW with
// redirected pipe handles, standard error drained by a thread of its own
// while standard output is read here, so that neither pipe can fill and
// stall the program.  File size limits, user switches and the memory probe
// are POSIX notions and are ignored; peak memory comes from the process's
// own counters instead.
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "test_platform.h"

namespace tarnwick::test {

namespace {

std::wstring Wide(std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument quoted the way the C runtime splits a command line again:
// backslashes are literal unless they come before a quote.
void AppendQuoted(std::wstring* line, const std::wstring& arg) {
    if (!line->empty()) {
        *line += L' ';
    }
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += arg;
        return;
    }
    *line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line->append(backslashes * 2 + 1, L'\\');
        } else {
            line->append(backslashes, L'\\');
        }
        backslashes = 0;
        *line += c;
    }
    line->append(backslashes * 2, L'\\');
    *line += L'"';
}

// The inherited environment with the given entries added or replaced, as
// the block of NUL-terminated entries that CreateProcessW takes.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
    std::vector<std::wstring> added;
    for (const std::string& x : extra) {
        added.push_back(Wide(x));
    }
    std::wstring block;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* e = inherited; e != nullptr && *e != L'\0'; e += wcslen(e) + 1) {
        std::wstring_view entry(e);
        bool replaced = false;
        for (const std::wstring& x : added) {
            size_t eq = x.find(L'=');
            if (_wcsnicmp(entry.data(), x.c_str(), eq + 1) == 0) {
                replaced = true;
            }
        }
        if (!replaced) {
            block.append(entry);
            block += L'\0';
        }
    }
    if (inherited != nullptr) {
        FreeEnvironmentStringsW(inherited);
    }
    for (const std::wstring& x : added) {
        block += x;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

void CloseIfOpen(HANDLE* handle) {
    if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE) {
        CloseHandle(*handle);
    }
    *handle = nullptr;
}

}  // namespace

ProcessOutcome RunProcess(const ProcessRequest& request, const OutputSink& out, std::string* err) {
    ProcessOutcome outcome;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    HANDLE err_read = nullptr;
    HANDLE err_write = nullptr;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
        !CreatePipe(&err_read, &err_write, &inherit, 0)) {
        CloseIfOpen(&out_read);
        CloseIfOpen(&out_write);
        outcome.failure = "CreatePipe failed";
        return outcome;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);

    std::wstring command_line;
    AppendQuoted(&command_line, Wide(request.program));
    for (const std::string& arg : request.args) {
        AppendQuoted(&command_line, Wide(arg));
    }
    std::wstring env = EnvironmentBlock(request.env);
    std::wstring program = Wide(request.program);
    std::wstring dir = Wide(request.dir);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in;
    startup.hStdOutput = request.close_stdout ? nullptr : out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.data(),
                                  dir.empty() ? nullptr : dir.c_str(), &startup, &process);
    CloseIfOpen(&out_write);
    CloseIfOpen(&err_write);
    CloseIfOpen(&null_in);
    if (!started) {
        CloseIfOpen(&out_read);
        CloseIfOpen(&err_read);
        outcome.failure = "CreateProcessW failed with error " + std::to_string(GetLastError());
        return outcome;
    }

    std::thread error_reader([err_read, err] {
        char chunk[1 << 12];
        DWORD got = 0;
        while (ReadFile(err_read, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            err->append(chunk, got);
        }
    });
    // A buffer of the call's own: runs may be waited for side by side.
    std::vector<char> chunk(1 << 16);
    DWORD got = 0;
    while (ReadFile(out_read, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) &&
           got > 0) {
        out(std::string_view(chunk.data(), got));
    }
    error_reader.join();
    CloseIfOpen(&out_read);
    CloseIfOpen(&err_read);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
        outcome.exit_code = static_cast<int>(code);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) {
        outcome.peak_rss_kb = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}

bool CanRunUnprivileged(const std::string&, std::string* reason) {
    *reason = "there is no unprivileged user to switch to on Windows";
    return false;
}

// The file is made in one step, under a name no other process can be
// using: the process id and a count.  The C runtime's tmpfile picks a free
// name and opens it in a second step, so test programs started side by
// side can pick the same one, and then all but one fail to open it.
int OpenScratchDescriptor() {
    static unsigned count = 0;
    wchar_t dir[MAX_PATH + 1];
    DWORD dir_size = GetTempPathW(MAX_PATH + 1, dir);
    DWORD error = GetLastError();
    for (int attempt = 0; dir_size > 0 && dir_size <= MAX_PATH && attempt < 1000; ++attempt) {
        // A name left by an earlier process of the same id is passed over.
        std::wstring name = std::wstring(dir, dir_size) + L"tarnwick-console-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++count) + L".tmp";
        HANDLE file =
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
            if (fd != -1) {
                return fd;
            }
            error = GetLastError();
            CloseHandle(file);
            break;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    std::fprintf(stderr, "cannot make a scratch file for the console: error %lu\n",
                 static_cast<unsigned long>(error));
    std::abort();
}

std::string TakeDescriptorContents(int fd) {
    std::string text;
    long size = _lseek(fd, 0, SEEK_END);
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        _lseek(fd, 0, SEEK_SET);
        if (_read(fd, text.data(), static_cast<unsigned>(size)) != size) {
            text.clear();
        }
    }
    if (_chsize(fd, 0) != 0) {
        std::abort();
    }
    _lseek(fd, 0, SEEK_SET);
    return text;
}

void CloseDescriptor(int fd) {
    _close(fd);
}

int StandardOutputDescriptor() {
    return _fileno(stdout);
}

intptr_t ConsoleFileOf(int fd) {
    return _get_osfhandle(fd);
}

}  // namespace tarnwick::test
