// Messages of the inspector: everything but the requested output goes to
// standard error, each line starting with the tool's name.
#ifndef TARNWICK_INSPECT_MESSAGES_H
#define TARNWICK_INSPECT_MESSAGES_H

#include "platform.h"

namespace tarnwick::inspect {

inline constexpr const char* kToolName = "tarnwick-inspect";

// Formats like printf and writes "tarnwick-inspect: <text>\n" to standard error.
void Report(const char* format, ...) TARNWICK_PRINTF(1, 2);

}  // namespace tarnwick::inspect

#endif
