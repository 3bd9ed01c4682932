// The pseudo-terminal of TerminalCapture, from openpty.
#include "terminal.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tarnwick::test {

// Runs a tool with one of its output streams on a raw pseudo-terminal, collects what was shown
// there, and supplies names with control characters to try on it. The capture's constructor opens
// both sides and starts a thread that appends what it reads to shown_. Finish closes the terminal
// side, joins that thread and only then reads shown_, so the string needs no lock.
std::span<const HostileName> HostileNames() {
    static const HostileName kNames[] = {
        {"a title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a cleared and switched screen", "\x1b[2J\x1b[?1049h", "\\x1B[2J\\x1B[?1049h"},
        {"8-bit CSI and OSC",
         "\x9b"
         "2J\x9d"
         "0;t\x9c",
         "\\x9B2J\\x9D0;t\\x9C"},
        {"UTF-8 CSI and OSC",
         "\xc2\x9b"
         "2J\xc2\x9d"
         "0;t\xc2\x9c",
         "\\xC2\\x9B2J\\xC2\\x9D0;t\\xC2\\x9C"},
        {"DEL", "An\x7fn", "An\\x7Fn"},
        {"a lone C2 at the end", "Ab\xc2", "Ab\\xC2"},
        {"accented UTF-8", "Mu\xc3\xb1oz-R\xc3\xa9mi", "Mu\xc3\xb1oz-R\xc3\xa9mi"},
    };
    return kNames;
}

std::string ShownOnATerminal(std::string text, const HostileName& name) {
    for (size_t at = 0; (at = text.find(name.raw, at)) != std::string::npos;) {
        text.replace(at, name.raw.size(), name.shown);
        // The search resumes after the inserted text. The accented name has equal raw and shown
        // forms, so without this step the loop would find it again forever.
        at += name.shown.size();
    }
    return text;
}

TerminalRun RunOnTerminal(const std::string& tool, const std::string& dir,
                          std::vector<std::string> args, bool standard_error) {
    TerminalCapture tty;
    RunOptions options;
    options.dir = dir;
    options.args = std::move(args);
    (standard_error ? options.stderr_path : options.stdout_path) = tty.name();
    TerminalRun result;
    result.ok = tty.ok();
    result.run = RunTool(tool, options);
    result.shown = tty.Finish();
    return result;
}

TerminalCapture::TerminalCapture() {
    if (openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0) {
        // With both descriptors at -1 and no thread started, Finish and the destructor have
        // nothing to close or join.
        master_ = terminal_ = -1;
        return;
    }
    termios mode{};
    const char* path = ttyname(terminal_);
    if (tcgetattr(terminal_, &mode) == 0 && path != nullptr) {
        cfmakeraw(&mode);
        ok_ = tcsetattr(terminal_, TCSANOW, &mode) == 0;
        name_ = path;
    }
    reader_ = std::thread([this] {
        char bytes[4096];
        for (ssize_t n; (n = read(master_, bytes, sizeof bytes)) > 0;) {
            shown_.append(bytes, static_cast<size_t>(n));
        }
    });
}

std::string TerminalCapture::Finish() {
    if (terminal_ >= 0) {
        close(terminal_);  // the reader then comes to the end
        terminal_ = -1;
    }
    // Finish may run twice, once by the caller and again from the destructor; the second call
    // finds no joinable thread.
    if (reader_.joinable()) {
        reader_.join();
    }
    return shown_;
}

TerminalCapture::~TerminalCapture() {
    Finish();
    if (master_ >= 0) {
        close(master_);
    }
}

}  // namespace tarnwick::test
