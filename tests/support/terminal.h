// A pseudo-terminal that collects what a program shows on it, for the
// tests of what reaches a terminal (POSIX only), and the names from files
// that such a test puts there.
//
// The terminal side is put in raw mode, so the bytes arrive as written (no
// CR added before each LF); a thread reads the master side from the start,
// so that a program writing much never blocks, until Finish closes the
// terminal side.
#ifndef TARNWICK_TEST_SUPPORT_TERMINAL_H
#define TARNWICK_TEST_SUPPORT_TERMINAL_H

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tools.h"

namespace tarnwick::test {

class TerminalCapture {
   public:
    TerminalCapture();
    ~TerminalCapture();
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    // False when the system gives no pseudo-terminal (a test then skips).
    bool available() const { return master_ >= 0; }
    // False when one was given but could not be made raw or named.
    bool ok() const { return ok_; }
    // The terminal side: its path, for a program's standard output, and its
    // descriptor, for the test process's own console.
    const char* name() const { return name_.c_str(); }
    int terminal() const { return terminal_; }

    // Closes the terminal side and returns everything shown on it.
    std::string Finish();

   private:
    int master_ = -1;    // the side the test reads
    int terminal_ = -1;  // the side the program writes
    bool ok_ = false;    // raw and named
    std::string name_;   // the terminal side's path
    std::string shown_;  // what the reader collected
    std::thread reader_;
};

// A run of a tool with standard output (or standard error) on a
// pseudo-terminal: what the terminal was shown, and the other stream in the
// run.
struct TerminalRun {
    RunResult run;      // exit status, and the stream not on the terminal
    std::string shown;  // what the terminal was shown
    bool ok;            // the terminal was given, raw and named
};

TerminalRun RunOnTerminal(const std::string& tool, const std::string& dir,
                          std::vector<std::string> args, bool standard_error = false);

// A name that a file can hold, and how a terminal is shown it.
struct HostileName {
    const char* what;   // for the failure messages
    std::string raw;    // the bytes in the file
    std::string shown;  // on a terminal
};

// Names that retitle, clear or switch a terminal's screen with ESC, with
// the C1 controls as 8-bit bytes and as UTF-8 (C2 9B, C2 9D), with DEL,
// ending in a lone C2; and accented UTF-8, which stays readable.  Each is
// short enough for any name field.
std::span<const HostileName> HostileNames();

// Text as a terminal is shown it when the name's raw bytes are the only
// control characters in it: each of them replaced by its shown form.
std::string ShownOnATerminal(std::string text, const HostileName& name);

}  // namespace tarnwick::test

#endif
