// What the edit command needs of the system, with a POSIX and a Windows
// implementation side by side (edit_platform_posix.cpp,
// edit_platform_windows.cpp).
#ifndef TARNWICK_INSPECT_EDIT_PLATFORM_H
#define TARNWICK_INSPECT_EDIT_PLATFORM_H

#include <string>

namespace tarnwick::inspect {

// Opens url in the user's default browser without waiting for it: the
// desktop's opener (xdg-open, its standard streams on /dev/null) on POSIX,
// the shell's open on Windows.  The address is handed over as one argument,
// never through a shell.  False when nothing could be started.
bool OpenInBrowser(const char* url);

// The full name of the current folder, as UTF-8; "." when it cannot be told.
std::string CurrentFolderName();

}  // namespace tarnwick::inspect

#endif
