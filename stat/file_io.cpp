// Text input through a fixed buffer.
#include "file_io.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

constexpr char kCtrlZ = 0x1A;

// The first byte of the n at p that is a or b; null when there is none.
// Every byte read is looked at here.  A Windows program has memchr from
// msvcrt.dll, which (wine's too) takes a byte at a time: there the two scans
// of each buffer took longer than splitting its lines, so on Windows one
// pass looks for both bytes, 64 a step.  Elsewhere two passes of the C
// library's memchr are faster still.
const char* FindEither(const char* p, size_t n, char a, char b) {
#if defined(_WIN32) && defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    size_t at = 0;
    for (; at + 64 <= n; at += 64) {
        __m128i hits = _mm_setzero_si128();
        for (int q = 0; q < 4; ++q) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16 * q));
            hits = _mm_or_si128(
                hits, _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)));
        }
        if (_mm_movemask_epi8(hits) != 0) {
            break;  // among these 64, found below
        }
    }
    for (; at < n; ++at) {
        if (p[at] == a || p[at] == b) {
            return p + at;
        }
    }
    return nullptr;
#else
    const char* found = static_cast<const char*>(std::memchr(p, b, n));
    if (a == b) {
        return found;
    }
    const char* before = static_cast<const char*>(
        std::memchr(p, a, found != nullptr ? static_cast<size_t>(found - p) : n));
    return before != nullptr ? before : found;
#endif
}

// Moves the unread bytes to the front and reads once more after them.
// A Ctrl-Z ends the data for good.
bool FillInput(TextInput& input) {
    size_t unread = input.end - input.pos;
    if (input.pos > 0) {
        std::memmove(input.data, input.data + input.pos, unread);
        input.pos = 0;
        input.end = unread;
    }
    size_t room = kInputBufferSize - input.end;
    ptrdiff_t n;
    if (input.held != nullptr) {
        size_t taken = std::min(room, input.held_left);
        std::memcpy(input.data + input.end, input.held, taken);
        input.held += taken;
        input.held_left -= taken;
        n = static_cast<ptrdiff_t>(taken);
    } else {
        n = ReadSome(input.file, input.data + input.end, room);
    }
    if (n < 0) {
        return false;
    }
    if (n == 0) {
        input.at_end = true;
        return true;
    }
    // The data ends at its first Ctrl-Z, which only the fresh bytes can
    // hold; lines are split faster when the data is known to hold no NUL.
    input.end += static_cast<size_t>(n);
    const char* data_end = input.data + input.end;
    const char* hit = FindEither(input.data, input.end, '\0', kCtrlZ);
    input.holds_nul = hit != nullptr && *hit == '\0';
    if (input.holds_nul) {
        hit = FindEither(hit + 1, static_cast<size_t>(data_end - hit - 1), kCtrlZ, kCtrlZ);
    }
    if (hit != nullptr) {
        input.end = static_cast<size_t>(hit - input.data);
        input.at_end = true;
    }
    return true;
}

}  // namespace

bool OpenTextInput(TextInput& input, const char* path) {
    input.file = OpenForReading(path);
    // A FIFO that no program writes (one another user planted in a shared
    // folder) would read as an empty file, or hang a reader that waited for
    // a writer: it is a file that cannot be opened.  One that a program
    // writes is read as any file.
    if (input.file != kNoFile && IsUnwrittenFifo(input.file)) {
        CloseFile(input.file);
        input.file = kNoFile;
        errno = ENXIO;
    }
    input.pos = 0;
    input.end = 0;
    input.at_end = false;
    input.holds_nul = false;
    input.held = nullptr;
    input.held_left = 0;
    return input.file != kNoFile;
}

void OpenTextInputBytes(TextInput& input, const char* bytes, size_t size) {
    input.file = kNoFile;
    input.pos = 0;
    input.end = 0;
    input.at_end = false;
    input.holds_nul = false;
    input.held = bytes;
    input.held_left = size;
}

ReadStatus ReadTextLine(TextInput& input, std::string_view* line) {
    // A line may end in CR LF, read as LF, so deciding on a line of 4094
    // characters needs one raw byte beyond it.
    constexpr size_t kWindow = kLineMax + 1;
    for (;;) {
        char* start = input.data + input.pos;
        size_t avail = input.end - input.pos;
        char* lf = static_cast<char*>(std::memchr(start, '\n', std::min(avail, kWindow)));
        if (lf != nullptr) {
            size_t k = static_cast<size_t>(lf - start);
            bool crlf = k > 0 && start[k - 1] == '\r';
            if (crlf) {
                start[k - 1] = '\n';
                *line = std::string_view(start, k);
                input.pos += k + 1;
                return ReadStatus::kLine;
            }
            if (k < kLineMax) {
                *line = std::string_view(start, k + 1);
                input.pos += k + 1;
                return ReadStatus::kLine;
            }
        }
        if (avail >= kWindow || (lf != nullptr)) {
            *line = std::string_view(start, kLineMax);
            input.pos += kLineMax;
            return ReadStatus::kLine;
        }
        if (input.at_end) {
            if (avail == 0) {
                return ReadStatus::kEnd;
            }
            *line = std::string_view(start, avail);
            input.pos = input.end;
            return ReadStatus::kLine;
        }
        if (!FillInput(input)) {
            return ReadStatus::kError;
        }
    }
}

void CloseTextInput(TextInput& input) {
    if (input.file != kNoFile) {
        CloseFile(input.file);
        input.file = kNoFile;
    }
}

}  // namespace tarnwick
