// What the inspector prints: the requested output on standard output, and
// everything else on standard error, each message line starting with the
// tool's name.
//
// Both streams go through WriteShown: on a terminal, the control characters
// of the text other than tab and line end are shown escaped, by the
// exporter's rule (EscapeControlBytes), so that a name or a path taken from
// a file cannot retitle or clear it; to a file or a pipe every byte goes out
// as it is.  Whether a stream is a terminal is asked once, at its first
// write.
#ifndef TARNWICK_INSPECT_MESSAGES_H
#define TARNWICK_INSPECT_MESSAGES_H

#include <cstddef>
#include <cstdio>

#include "platform.h"

namespace tarnwick::inspect {

inline constexpr const char* kToolName = "tarnwick-inspect";

// Writes length bytes of text to stream, escaped when terminal.
void WriteShown(std::FILE* stream, bool terminal, const char* text, size_t length);

// Whether the stream is a terminal, asked at every write rather than kept:
// one system call a line, on the short outputs that come this way (check's
// and build's messages, the bulk of any output, decide once for the run).
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Writes to standard output as it is shown there.
void WriteOut(const char* text, size_t length);

// Formats like printf and writes it to standard output as it is shown there.
void PrintOut(const char* format, ...) TARNWICK_PRINTF(1, 2);

// Formats like printf and writes it to standard error as it is shown there,
// after what standard output holds so far.
void PrintError(const char* format, ...) TARNWICK_PRINTF(1, 2);

// Formats like printf and writes "tarnwick-inspect: <text>\n" to standard
// error as PrintError does.
void Report(const char* format, ...) TARNWICK_PRINTF(1, 2);

// Why a file could not be opened, for a message: strerror's text, but for
// what OpenRegularFile refuses (a FIFO, a device, a socket), which it says.
const char* OpenFailureText(int error);

}  // namespace tarnwick::inspect

#endif
