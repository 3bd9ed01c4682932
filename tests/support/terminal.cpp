// The pseudo-terminal of TerminalCapture, from openpty.
#include "terminal.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tarnwick::test {

// Opens the terminal pair and starts a thread that fills shown_ until the terminal side is closed.
// shown_ has no lock, so it is read only after Finish has joined that thread.
TerminalCapture::TerminalCapture() {
    if (openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0) {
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
    // Closing comes before the join, which would otherwise wait on a blocked read; the -1 lets the
    // destructor call Finish again.
    if (terminal_ >= 0) {
        close(terminal_);  // the reader then comes to the end
        terminal_ = -1;
    }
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
