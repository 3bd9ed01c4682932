// A helper of the Windows tests: runs the exporter in a folder on a console
// of its own and presses Ctrl-C on that console once a temporary file has
// appeared in the folder (or the exporter has ended), after a given delay.
// It prints what happened as "exit CODE temp SEEN" (SEEN is 1 when a
// temporary file was in the folder when Ctrl-C was sent), or "cannot
// REASON" when the event could not be sent.  Ctrl-C reaches only the
// processes on one console, and this helper's own console (if any) is not
// the exporter's, so it attaches to the exporter's for the moment and
// ignores the event itself.
//
//   tarnwick_interrupt_run EXPORTER FOLDER DELAY_MICROSECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

// True when a name starting with a dot (the exporter's temporary files and
// kept copies) is in the folder.
bool HoldsTempFile(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool found = false;
    do {
        std::wstring name = entry.cFileName;
        found = name != L"." && name != L"..";
    } while (!found && FindNextFileW(find, &entry));
    FindClose(find);
    return found;
}

// Waits for the given microseconds, spinning: Sleep's steps are too coarse.
void Pause(long long microseconds) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    do {
        QueryPerformanceCounter(&now);
    } while ((now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart < microseconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarnwick_interrupt_run EXPORTER FOLDER DELAY_MICROSECONDS\n");
        return 2;
    }
    std::wstring program = Wide(argv[1]);
    std::wstring folder = Wide(argv[2]);
    long long delay = std::atoll(argv[3]);

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = null_device;
    startup.hStdError = null_device;
    PROCESS_INFORMATION process{};
    std::wstring command_line = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NEW_CONSOLE, nullptr, folder.c_str(), &startup, &process)) {
        std::printf("cannot start the exporter: error %lu\n",
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    CloseHandle(null_device);

    bool seen = false;
    while (!(seen = HoldsTempFile(folder)) &&
           WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    }
    Pause(delay);
    bool held = HoldsTempFile(folder);
    // The ignoring of Ctrl-C is inherited, so it is set only now that the
    // exporter runs.
    FreeConsole();
    if (!AttachConsole(process.dwProcessId)) {
        DWORD error = GetLastError();
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            std::printf("cannot attach to the exporter's console: error %lu\n",
                        static_cast<unsigned long>(error));
            TerminateProcess(process.hProcess, 1);
            return 1;
        }
    } else {
        SetConsoleCtrlHandler(nullptr, TRUE);
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
            std::printf("cannot send Ctrl-C: error %lu\n",
                        static_cast<unsigned long>(GetLastError()));
            TerminateProcess(process.hProcess, 1);
            return 1;
        }
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        std::printf("cannot see the exporter end\n");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu temp %d\n", static_cast<unsigned long>(code), held && seen ? 1 : 0);
    return 0;
}
