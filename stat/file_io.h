// Reading input as text and replacing output files safely.
//
// TextInput streams a file through one fixed buffer and hands out lines as
// a text-mode stream would: CR LF reads as LF, a lone CR stays, the first
// Ctrl-Z (0x1A) ends the file, and one read takes at most 4094 characters,
// so a longer line goes on as a line of its own.  Memory use does not depend
// on the size of the file.
//
// OutputFile writes a data file so that a failure never leaves it
// truncated: a regular file (or a missing one) is written to a temporary
// file in the same folder and renamed onto its name once complete; a
// symbolic link is followed, so the file it points to is the one replaced; an
// existing file that is not a regular file (a device, a FIFO) is written in
// place.  Every write, flush and close is checked.
#ifndef TARNWICK_FILE_IO_H
#define TARNWICK_FILE_IO_H

#include <cstddef>
#include <string_view>

namespace tarnwick {

inline constexpr size_t kLineMax = 4094;  // characters one read takes at most
inline constexpr size_t kInputBufferSize = 1 << 17;
inline constexpr size_t kReadSlack = 64;  // bytes after the data that a scan may read
inline constexpr size_t kPathMax = 4096;

struct TextInput {
    int fd;                                    // -1 when closed
    size_t pos;                                // next unread byte of data
    size_t end;                                // end of the bytes held in data
    bool at_end;                               // no bytes left to read: end of file or Ctrl-Z
    bool holds_nul;                            // some byte of data up to end is a NUL
    char data[kInputBufferSize + kReadSlack];  // raw bytes, CR LF already folded at line ends
};

enum class ReadStatus { kLine, kEnd, kError };

// False when the file cannot be opened.
bool OpenTextInput(TextInput& input, const char* path);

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

struct OutputFile {
    int fd;                 // -1 when closed
    bool in_place;          // an existing non-regular file, written directly
    char target[kPathMax];  // the file finally replaced, links followed
    char temp[kPathMax];    // the temporary file while it is written
};

// False when the file cannot be opened for writing; nothing is left behind.
bool OpenOutputFile(OutputFile& file, const char* path);

// False when the bytes could not all be written.
bool WriteOutputFile(OutputFile& file, const void* data, size_t size);

// Flushes, closes and puts the file in place; false on any failure, in which
// case the previous file is untouched and the temporary file is gone.
bool CommitOutputFile(OutputFile& file);

// Closes and removes the temporary file after a failure.
void AbandonOutputFile(OutputFile& file);

}  // namespace tarnwick

#endif
