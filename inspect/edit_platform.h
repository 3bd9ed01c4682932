// What the edit command needs of the system, with a POSIX and a Windows
// implementation side by side (edit_platform_posix.cpp,
// edit_platform_windows.cpp).
#ifndef TARNWICK_INSPECT_EDIT_PLATFORM_H
#define TARNWICK_INSPECT_EDIT_PLATFORM_H

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::inspect {

// A file that only the user can read, in a folder of its own made for it.
struct PrivateFile {
    std::string folder;  // the folder, "" when none was made
    std::string path;    // the file in it
};

// Writes bytes as a new file named name in a new folder that only the user
// can enter: 0700 and 0600 under $XDG_RUNTIME_DIR, $TMPDIR or /tmp on POSIX,
// in the user's own temporary folder on Windows.  False when it cannot,
// with nothing left behind.
bool WritePrivateFile(std::string_view name, std::string_view bytes, PrivateFile* file);

// Removes the file and its folder; nothing when none was made.
void RemovePrivateFile(PrivateFile* file);

// Opens target (an address or a file's path) in the user's default browser
// without waiting for it: the desktop's opener (xdg-open, its standard
// streams on /dev/null, no signal held back) on POSIX, the shell's open on
// Windows.  The target is handed over as one argument, never through a
// shell.  False when nothing could be started.
bool OpenInBrowser(const char* target);

// The full name of the current folder, as UTF-8; "." when it cannot be told.
std::string CurrentFolderName();

struct InterruptWatch;
using InterruptWatchPtr = std::unique_ptr<InterruptWatch, void (*)(InterruptWatch*)>;

// While the watch lives, an interruption (SIGINT and SIGTERM; Ctrl-C,
// Ctrl-Break and a closed console on Windows) does not end the process:
// stop(context) is called on a thread of the watch's, again every 100 ms
// until the watch ends, so that the caller can finish and tidy up.  Made
// before any other thread is started (POSIX holds the signals back in
// every thread made after it).
InterruptWatchPtr WatchInterrupts(void (*stop)(void*), void* context);

// When an interruption came, ends the process as it would have ended it;
// otherwise returns.
void EndAsInterrupted(InterruptWatch& watch);

}  // namespace tarnwick::inspect

#endif
