// Buffered standard output: a fixed buffer drained by write(2).
#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace tarnwick {

namespace {

constexpr size_t kBufferSize = 1 << 16;
// Room for the longest message: a 4094-character text plus its wording.
constexpr size_t kLongestMessage = 8192;

char buffer[kBufferSize];
size_t used = 0;
int descriptor = STDOUT_FILENO;

void WriteAll(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(descriptor, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // nowhere left to report a console failure
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

void FlushConsole() {
    WriteAll(buffer, used);
    used = 0;
}

void SetConsoleDescriptor(int fd) {
    FlushConsole();
    descriptor = fd;
}

void Print(const char* format, ...) {
    if (kBufferSize - used < kLongestMessage) {
        FlushConsole();
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer + used, kBufferSize - used, format, args);
    va_end(args);
    if (n < 0) {
        return;
    }
    if (static_cast<size_t>(n) >= kBufferSize - used) {
        n = static_cast<int>(kBufferSize - used - 1);  // cannot happen with bounded texts
    }
    used += static_cast<size_t>(n);
}

}  // namespace tarnwick
