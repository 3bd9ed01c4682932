// What the edit command needs of the system, with a POSIX and a Windows
// implementation side by side (edit_platform_posix.cpp,
// edit_platform_windows.cpp).
#ifndef TARNWICK_INSPECT_EDIT_PLATFORM_H
#define TARNWICK_INSPECT_EDIT_PLATFORM_H

#include <cstddef>
#include <cstdint>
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

// The full name of folder (null or "": the current folder), as UTF-8;
// folder as given ("." for the current one) when it cannot be told.
std::string FullFolderName(const char* folder);

struct InterruptWatch;
using InterruptWatchPtr = std::unique_ptr<InterruptWatch, void (*)(InterruptWatch*)>;

// While the watch lives, an interruption (SIGINT, SIGTERM, SIGHUP and
// SIGQUIT; Ctrl-C, Ctrl-Break and a closed console on Windows) does not end
// the process:
// stop(context) is called on a thread of the watch's, again every 100 ms
// until the watch ends, so that the caller can finish and tidy up.  Made
// before any other thread is started (POSIX holds the signals back in
// every thread made after it).
InterruptWatchPtr WatchInterrupts(void (*stop)(void*), void* context);

// When an interruption came, ends the process as it would have ended it;
// otherwise returns.
void EndAsInterrupted(InterruptWatch& watch);

// Holds the heap's per-thread arenas to two, before the server's workers
// start: each request may go to another worker, and every arena a worker
// fills keeps its peak, so that 32 arenas held about ten times the memory
// of one (glibc; nothing elsewhere).  The league's work is one request at
// a time anyway.
void ShareTheHeap();

// A socket, as the system names it (the HTTP library's socket_t).
#ifdef _WIN32
using Connection = std::uintptr_t;
#else
using Connection = int;
#endif

// Sets a listening socket's options so that its port is never shared: a
// second bind of a port that a listener holds fails (SO_REUSEADDR alone on
// POSIX, which still rebinds a port left in TIME_WAIT; SO_EXCLUSIVEADDRUSE
// on Windows).
void HoldPortAlone(Connection listener);

// Whether the last failed bind failed because the port is taken.
bool PortWasTaken();

// Waits until the connection has bytes to read (or has ended), at most
// milliseconds; false when the time ran out or the wait failed.
bool WaitToRead(Connection connection, int milliseconds);

// Waits until the connection takes more bytes, at most milliseconds.
bool WaitToWrite(Connection connection, int milliseconds);

// Reads what is there, up to size bytes: the count, 0 at the end, -1 on an
// error.  Call after WaitToRead.
std::ptrdiff_t ReceiveSome(Connection connection, char* data, std::size_t size);

// Writes up to size bytes (never raising SIGPIPE): the count, or -1.
std::ptrdiff_t SendSome(Connection connection, const char* data, std::size_t size);

// The IPv4 address and port of the connection's far end (peer) or near
// end, in host byte order; false when it has none (another family, a
// failed call).
bool ConnectionIpv4(Connection connection, bool peer, uint32_t* address, uint16_t* port);

// Says the end of what this side sends (the far end reads its end), and
// still reads.
void EndSending(Connection connection);

// Shuts the connection down both ways and closes it.
void CloseConnection(Connection connection);

}  // namespace tarnwick::inspect

#endif
