// Character sets: the game stores 8-bit text, a spreadsheet reads and writes
// UTF-8, and these convert between the two for the sets the option
// --encoding names.
//
// The system's converter knows the sets (iconv on POSIX, the code-page
// functions on Windows; charset_posix.cpp and charset_windows.cpp, the build
// picks one); this file and charset.cpp hold what both share.  Bytes below
// 0x80 are ASCII in every set and pass as they are.  A byte that a set leaves
// undefined (windows-1252's 0x81, 0x8D, 0x8F, 0x90 and 0x9D) stands for the
// control character of the same number, U+0081 and so on, as in ISO-8859-1,
// so that every byte of a data file comes back from its UTF-8 form; the
// system converters differ there (iconv refuses those bytes, Windows maps
// them), so the rule is applied here, for both.
//
// utf-8 is the set of a game whose text is UTF-8 already: both directions
// copy the bytes as they are.
#ifndef TARNWICK_INSPECT_CHARSET_H
#define TARNWICK_INSPECT_CHARSET_H

#include <cstddef>
#include <cstdint>

namespace tarnwick::inspect {

enum class Charset : uint8_t {
    kWindows1252,
    kIso8859_1,
    kUtf8,
};

// The set a name stands for, compared without regard to case: windows-1252
// (cp1252), iso-8859-1 (latin1) or utf-8.  False when it names none.
bool FindCharset(const char* name, Charset* set);

// The set's name as --encoding spells it.
const char* CharsetName(Charset set);

// The names --encoding takes, for a message: "windows-1252, iso-8859-1, utf-8".
extern const char* const kCharsetList;

enum class ConvertStatus : uint8_t {
    kDone,      // the whole text converted
    kNoRoom,    // the output is full
    kNotInSet,  // a character the set cannot hold
    kNotUtf8,   // bytes that are not UTF-8 (a stray or cut sequence)
};

struct Conversion {
    ConvertStatus status;  // how the conversion ended
    size_t length;         // bytes written to the output, NUL not counted
    size_t offset;         // bytes of the input read: where a failed one stopped
};

// Text in the 8-bit set to UTF-8.  out gets a NUL after the text, so
// capacity counts one byte more than the text; at most 3 bytes of UTF-8
// come of one byte.
Conversion ConvertToUtf8(Charset set, const char* text, size_t length, char* out, size_t capacity);

// UTF-8 text to the 8-bit set; stops at the first character the set cannot
// hold, or at bytes that are not UTF-8, with offset at that character's first
// byte.  out gets a NUL after the text as above; never longer than the input,
// so out may be text itself (the conversion in place).
Conversion ConvertFromUtf8(Charset set, const char* text, size_t length, char* out,
                           size_t capacity);

// A character ConvertInputText refuses: where it is in its input and why,
// so that a caller can say it at its line or find the cell that holds it.
struct RefusedCharacter {
    long long line;        // its line, counted from 1
    long long character;   // its place in the line, counted from 1
    ConvertStatus status;  // kNotInSet, or kNotUtf8 for a byte that is not UTF-8
    Charset set;           // the set it was to be converted to
    const char* bytes;     // its bytes, kept in the text as they are
    size_t length;         // how many: 1 to 4, 1 for a byte that is not UTF-8
};

using RefusedCharacterFn = void (*)(void* context, const RefusedCharacter& refused);

// Why the character is refused, "\"\xE2\x82\xAC\" is not in iso-8859-1" or "byte 0xFF
// is not UTF-8 (--encoding iso-8859-1 reads UTF-8)", into out; with_place
// puts "character 21 of the line, " before it, for a line whose cell is not
// known.  The length written, NUL not counted.
size_t DescribeRefusal(const RefusedCharacter& refused, bool with_place, char* out,
                       size_t capacity);

// A whole UTF-8 input in the 8-bit set, in place (a byte order mark stays
// for the reader to drop), so that limits count the game's bytes; capacity
// is at least one byte more than size.  A character the set cannot hold, and
// bytes that are not UTF-8, are told to refused, each at its line and its
// character in the line, and kept as they are; lines counted as
// InputConversion's cr_ends_lines says.  The size of the text after.
size_t ConvertInputText(Charset set, char* data, size_t size, size_t capacity,
                        RefusedCharacterFn refused, void* context, bool cr_ends_lines = false);

// Where the conversion of an input read in pieces is: the line and the
// character the next piece begins at.
struct InputConversion {
    Charset set;                 // the 8-bit set
    RefusedCharacterFn refused;  // told each character refused
    void* context;               // handed to refused
    long long line;              // the line the next piece begins in, from 1
    long long before;            // the characters of that line before the piece
    // Lines counted as a spreadsheet counts them, a CR alone ending one too
    // (CR LF is one line end), for an input read as a spreadsheet's CSV;
    // else only LF ends a line, as the exporter's loaders count.
    bool cr_ends_lines = false;
    bool after_cr = false;  // the byte before the piece was a CR so counted
};

// One piece of a UTF-8 input in the set, in place, as ConvertInputText does
// it (no byte order mark is looked for); c starts at line 1, no character
// before.  With more to come, a character cut at the piece's end is left for
// the next piece, which must begin with its bytes.  The bytes written at
// data; *taken: the bytes of the piece read, those after it being the cut
// character's.
size_t ConvertInputPiece(InputConversion& c, char* data, size_t size, size_t capacity, bool more,
                         size_t* taken);

// The system converter's share, in charset_posix.cpp or charset_windows.cpp;
// only for the two 8-bit sets and for bytes past ASCII.

// The UTF-8 form of one byte of the set in out (room for 4 bytes); its
// length, or 0 when the set leaves the byte undefined.
size_t DecodeSetByte(Charset set, uint8_t byte, char* out);

}  // namespace tarnwick::inspect

#endif
