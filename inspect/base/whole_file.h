// Reading a file whole into memory, the one way the inspector does it: the
// league the editor loads and saves over, the save journal, and any other
// input taken in one piece.
//
// The file is opened as an input that must be a file on disk
// (OpenRegularFile: a FIFO, a device or a socket is refused before it is
// read), and never read past the caller's limit, so that a file larger
// than the use can take costs no more memory than the limit.
#ifndef TARNWICK_INSPECT_WHOLE_FILE_H
#define TARNWICK_INSPECT_WHOLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick::inspect {

enum class WholeFileStatus : uint8_t {
    kRead,       // *bytes holds the file
    kNotOpened,  // it could not be opened (errno: why; EINVAL for what is not a regular file)
    kNotRead,    // a read failed (errno: why; EISDIR for a folder)
    kTooLarge,   // it holds more than the limit (errno: EFBIG)
    kNoMemory,   // the buffer could not grow to hold it (errno: ENOMEM)
};

// Where the bytes go: room(context, size) makes the buffer hold at least
// size bytes, those read so far kept, and gives its start; null when
// memory ran out.
struct WholeFileBuffer {
    char* (*room)(void* context, size_t size);  // grows the buffer
    void* context;                              // the buffer, handed to room
};

// Reads the file at path whole into buffer, at most limit bytes of it;
// *used: the bytes read, 0 on anything but kRead, when errno says why.
WholeFileStatus ReadWholeFileInto(const char* path, size_t limit, const WholeFileBuffer& buffer,
                                  size_t* used);

// Reads the file at path whole into *bytes, at most limit bytes of it.  On
// anything but kRead, *bytes is empty and errno says why.
WholeFileStatus ReadWholeFile(const char* path, size_t limit, std::string* bytes);

}  // namespace tarnwick::inspect

#endif
