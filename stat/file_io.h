// Reading input as text.
//
// TextInput streams a file through one fixed buffer and hands out lines as
// a text-mode stream would: CR LF reads as LF, a lone CR stays, the first
// Ctrl-Z (0x1A) ends the file, and one read takes at most 4094 characters,
// so a longer line goes on as a line of its own.  Memory use does not depend
// on the size of the file.  The rules are applied here to the file's raw
// bytes, so every system reads an input alike; a tool that holds a file's
// bytes already has them read by the same rules, with no file opened.
// Output files and sets of them are output_set.h's.
#ifndef TARNWICK_FILE_IO_H
#define TARNWICK_FILE_IO_H

#include <cstddef>
#include <string_view>

#include "output_set.h"
#include "platform.h"

namespace tarnwick {

inline constexpr size_t kLineMax = 4094;  // characters one read takes at most
inline constexpr size_t kInputBufferSize = 1 << 17;
inline constexpr size_t kReadSlack = 64;  // bytes after the data that a scan may read

struct TextInput {
    NativeFile file;                           // kNoFile when closed
    size_t pos;                                // next unread byte of data
    size_t end;                                // end of the bytes held in data
    bool at_end;                               // no bytes left to read: end of file or Ctrl-Z
    bool holds_nul;                            // some byte of data up to end is a NUL
    const char* held;                          // bytes read in place of the file; null for none
    size_t held_left;                          // bytes of held not yet in data
    char data[kInputBufferSize + kReadSlack];  // raw bytes, CR LF already folded at line ends
};

enum class ReadStatus { kLine, kEnd, kError };

// False when the file cannot be opened, a FIFO that no program writes
// included.
bool OpenTextInput(TextInput& input, const char* path);

// Reads the size bytes at bytes, a file's raw bytes, as the file would be
// read; they must stay until the input is closed.
void OpenTextInputBytes(TextInput& input, const char* bytes, size_t size);

// The next line, its line end included when it has one.  The view stays
// valid until the next call.
ReadStatus ReadTextLine(TextInput& input, std::string_view* line);

void CloseTextInput(TextInput& input);

// For a reader that finds line ends itself: the unread bytes held (which
// may be read kReadSlack bytes past their end), and taking n of them as a
// line.  Whatever it does not take, ReadTextLine reads.
inline char* UnreadInput(TextInput& input, size_t* avail) {
    *avail = input.end - input.pos;
    return input.data + input.pos;
}
inline void TakeInput(TextInput& input, size_t n) {
    input.pos += n;
}

}  // namespace tarnwick

#endif
