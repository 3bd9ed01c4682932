// Buffered standard output.
//
// Every message of the tool goes through Print, which formats into one large
// buffer and writes it out only when the buffer fills, so a run with a
// million diagnostics costs a few hundred system calls.  FlushConsole must
// run before the process exits, on every path.
//
// EscapeControlBytes is how a control byte is shown to a person, by the
// exporter on a terminal and by the inspector in what it prints.
//
// When the output is a terminal, the control bytes of the messages other
// than tab and line end are shown escaped, so that a name holding an escape
// sequence cannot retitle or clear it; whether it is one is asked once, at
// the first write.  To a file or a pipe every byte goes out as it is.
//
// A write that fails is remembered, and the output after it dropped, so
// that what did arrive is a prefix of the messages: the tool asks
// ConsoleWriteError at its end and fails the run.
#ifndef TARNWICK_CONSOLE_H
#define TARNWICK_CONSOLE_H

#include <cstddef>
#include <string_view>

#include "platform.h"

namespace tarnwick {

// Formats like printf and appends to the output buffer.
void Print(const char* format, ...) TARNWICK_PRINTF(1, 2);

// Writes out whatever the buffer holds.
void FlushConsole();

// Where the output goes (standard output unless changed); flushes first.
// The new destination starts afresh: no failed write, and asked anew
// whether it is a terminal.
void SetConsoleDescriptor(NativeFile file);

// The errno of the first write to the destination that failed; 0 while
// every byte has gone out.
int ConsoleWriteError();

// A tool that runs the exporter's code for its messages alone installs a
// sink: every message, formatted and with its line end, then goes to it
// instead of the output.  Null, as in the exporter, restores the output.
using MessageSink = void (*)(std::string_view message);
void SetMessageSink(MessageSink sink);

// Which control bytes EscapeControlBytes leaves as they are.
enum class KeptControls {
    kNone,            // every one escaped, as show prints a text field
    kTabAndLineFeed,  // tab and line end kept, as messages reach a terminal
};

// The most bytes one byte of text becomes in EscapeControlBytes.
inline constexpr size_t kEscapedByteWidth = 4;

// Copies length bytes of text to out with each control byte (0x00 to 0x1F
// and 0x7F) that keep does not keep written as a backslash, 'x' and two
// upper-case hex digits ("\x1B" for ESC, "\x0D" for a CR); bytes from 0x80
// are names' own and stay.  Stops before a byte whose form does not fit in
// capacity.  Returns the bytes written, no NUL added; *consumed, unless
// null, is how many bytes of text they show.
size_t EscapeControlBytes(const char* text, size_t length, char* out, size_t capacity,
                          KeptControls keep, size_t* consumed);

}  // namespace tarnwick

#endif
