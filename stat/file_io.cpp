// Text input through a fixed buffer.
#include "file_io.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

constexpr char kCtrlZ = 0x1A;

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
    char* fresh = input.data + input.end;
    char* ctrl_z = static_cast<char*>(std::memchr(fresh, kCtrlZ, static_cast<size_t>(n)));
    if (ctrl_z != nullptr) {
        input.end = static_cast<size_t>(ctrl_z - input.data);
        input.at_end = true;
    } else {
        input.end += static_cast<size_t>(n);
    }
    // Lines are split faster when they are known to hold no NUL.
    input.holds_nul = std::memchr(input.data, '\0', input.end) != nullptr;
    return true;
}

}  // namespace

bool OpenTextInput(TextInput& input, const char* path) {
    input.file = OpenForReading(path);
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
