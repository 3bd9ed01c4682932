// The few things the tests do that differ between POSIX systems and
// Windows: running a program with its output captured, and a scratch file
// descriptor the exporter's console can be pointed at.  platform_posix.cpp
// and platform_windows.cpp implement them side by side; everything else in
// the test-support library is portable C++.
#ifndef TARNWICK_TEST_SUPPORT_TEST_PLATFORM_H
#define TARNWICK_TEST_SUPPORT_TEST_PLATFORM_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// The user id a run switches to when asked to run unprivileged (POSIX).
inline constexpr int kUnprivilegedId = 65534;  // the usual "nobody"

struct ProcessRequest {
    std::string program;            // path of the executable
    std::vector<std::string> args;  // arguments after the program's name
    std::string dir;                // working folder; empty keeps the test's own
    std::vector<std::string> env;   // NAME=VALUE added to or replacing the inherited ones
    bool close_stdout = false;      // start the program with standard output closed
    std::string stdout_path;        // POSIX: standard output opened from it for writing, not read
    std::string stderr_path;        // POSIX: standard error opened from it, as stdout_path
    int64_t file_size_limit = -1;   // POSIX: RLIMIT_FSIZE in bytes with SIGXFSZ ignored
    bool unprivileged = false;      // POSIX: when root, run as kUnprivilegedId
    std::string memory_probe;       // POSIX: run under this probe, which reports on fd 3
};

struct ProcessOutcome {
    int exit_code = -1;    // -1 when the program did not exit normally
    int signal = 0;        // the signal that ended it, if any
    long peak_rss_kb = 0;  // peak resident memory, when it could be measured
    std::string failure;   // why the program could not be started, if it could not
};

// Receives standard output as it arrives, in pieces of any size.
using OutputSink = std::function<void(std::string_view)>;

// Runs the program, stdin empty, standard output fed to out as it arrives
// and standard error appended to *err, and waits for it to end.
ProcessOutcome RunProcess(const ProcessRequest& request, const OutputSink& out, std::string* err);

// True when a child can run the program as kUnprivilegedId; false with the
// reason otherwise (always false where there are no user ids to switch).
bool CanRunUnprivileged(const std::string& program, std::string* reason);

// A descriptor of a fresh temporary file, open for reading and writing,
// that goes away when closed.
int OpenScratchDescriptor();
// Everything written to the descriptor so far; empties the file.
std::string TakeDescriptorContents(int fd);
void CloseDescriptor(int fd);
// The descriptor of the process's standard output.
int StandardOutputDescriptor();
// The descriptor as the exporter's console takes it (SetConsoleDescriptor):
// itself on POSIX, its handle on Windows.
intptr_t ConsoleFileOf(int fd);

// Whether the tools' console writes each LF as CR LF, as a Windows console
// program does.
#ifdef _WIN32
inline constexpr bool kConsoleWritesCrLf = true;
#else
inline constexpr bool kConsoleWritesCrLf = false;
#endif

// Console text turned into the form a POSIX build writes, piece by piece:
// where the console writes each LF as CR LF, that is turned back here;
// elsewhere the text is left alone.
class ConsoleFormReader {
   public:
    // The text of the next piece that is settled; a CR at its end waits for
    // the next piece.
    std::string Take(std::string_view piece);
    // Whatever is still waiting, at the end of the text.
    std::string Finish();
    // True once an LF came with no CR before it, which a Windows program's
    // console never writes.
    bool saw_bare_lf() const { return bare_lf_; }

   private:
    bool pending_cr_ = false;  // the last piece ended in a CR
    bool bare_lf_ = false;
};

// The same for a whole text.
std::string FromConsoleForm(std::string_view text);

}  // namespace tarnwick::test

#endif
