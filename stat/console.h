// Buffered standard output.
//
// Every message of the tool goes through Print, which formats into one large
// buffer and writes it out only when the buffer fills, so a run with a
// million diagnostics costs a few hundred system calls.  FlushConsole must
// run before the process exits, on every path.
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
void SetConsoleDescriptor(NativeFile file);

// A tool that runs the exporter's code for its messages alone installs a
// sink: every message, formatted and with its line end, then goes to it
// instead of the output.  Null, as in the exporter, restores the output.
using MessageSink = void (*)(std::string_view message);
void SetMessageSink(MessageSink sink);

}  // namespace tarnwick

#endif
