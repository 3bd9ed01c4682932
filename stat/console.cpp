// Buffered standard output: a fixed buffer drained by write(2).
#include "console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

namespace {

// Appends as much of the n bytes at text as the buffer holds.
char* Append(char* out, const char* limit, const char* text, size_t n) {
    n = std::min(n, static_cast<size_t>(limit - out));
    std::memcpy(out, text, n);
    return out + n;
}

// Formats %s, %d and %% straight into the buffer, the only directives the
// messages use; false at any other directive, having written nothing that
// counts.  Text between directives is copied a run at a time.
bool FormatPlain(const char* format, va_list args) {
    char* out = buffer + used;
    const char* limit = buffer + kBufferSize - 1;
    for (const char* f = format;; ++f) {
        size_t run = std::strcspn(f, "%");
        out = Append(out, limit, f, run);
        f += run;
        if (*f == '\0') {
            break;
        }
        ++f;
        if (*f == 's') {
            const char* text = va_arg(args, const char*);
            out = Append(out, limit, text, std::strlen(text));
        } else if (*f == 'd') {
            int value = va_arg(args, int);
            unsigned magnitude =
                value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            char digits[12];
            char* first = digits + sizeof digits;
            do {
                *--first = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (value < 0) {
                *--first = '-';
            }
            out = Append(out, limit, first, static_cast<size_t>(digits + sizeof digits - first));
        } else if (*f == '%') {
            out = Append(out, limit, f, 1);
        } else {
            return false;
        }
    }
    used = static_cast<size_t>(out - buffer);
    return true;
}

}  // namespace

void Print(const char* format, ...) {
    if (kBufferSize - used < kLongestMessage) {
        FlushConsole();
    }
    va_list args;
    va_start(args, format);
    va_list plain;
    va_copy(plain, args);
    bool done = FormatPlain(format, plain);
    va_end(plain);
    if (!done) {
        int n = std::vsnprintf(buffer + used, kBufferSize - used, format, args);
        if (n > 0) {
            used += std::min(static_cast<size_t>(n), kBufferSize - used - 1);
        }
    }
    va_end(args);
}

}  // namespace tarnwick
