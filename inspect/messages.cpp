// Messages on standard error.
#include "messages.h"

#include <cstdarg>
#include <cstdio>

namespace tarnwick::inspect {

void Report(const char* format, ...) {
    // Standard output may be a pipe that is read later; keep the two streams
    // in the order the lines were produced when both go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", kToolName);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace tarnwick::inspect
