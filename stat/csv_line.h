// The line rules shared by both input files, and the field conversions.
//
// A line is split at commas the way strtok splits it: a run of commas is one
// separator, commas at the start make no field, and the line end stays in
// the last field.  A NUL ends the line's text.  Each field then loses its
// first and last character, whatever they are, which removes the quotes
// around it (and, for the last field, the opening quote and the line end).
// Conversions follow the scanf conversions %d, %f and %s, with the exact
// rules written beside each function below.
#ifndef TARNWICK_CSV_LINE_H
#define TARNWICK_CSV_LINE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_io.h"

namespace tarnwick {

// The text of a line up to its first NUL.
std::string_view LineText(std::string_view line);

// Takes the next field off the front of rest; false when none is left.
// The plain form of the split, one field at a time.
bool NextField(std::string_view* rest, std::string_view* field);

// A line split in one pass: a bit per byte where a field begins, kept per
// 64-byte block with the number of fields before each block, so any field
// is found without storing them all.  Lines longer than one read
// (kLineMax) are split as far as kLineMax.
inline constexpr int kMaxBlocks = (kLineMax + 63) / 64;
struct LineFields {
    const char* text;             // the line
    size_t size;                  // up to its first NUL
    int count;                    // fields the split produced
    int blocks;                   // blocks of text, the last one partial
    uint64_t starts[kMaxBlocks];  // bit b of block k: a field begins at 64k + b
    uint64_t commas[kMaxBlocks];  // bit b of block k: a comma at 64k + b
    int before[kMaxBlocks];       // fields that begin in earlier blocks
};
void SplitLine(std::string_view line, LineFields* fields);

// Visits fields of a split line in increasing order, each block once.
struct FieldWalk {
    const LineFields* fields;
    int block;  // the block of the field last visited
};

// Field k (0 to count - 1, not below the last one visited), quotes still on.
std::string_view SeekField(FieldWalk* walk, int k);

// Field k (0 to count - 1) of a split line, quotes still on.
std::string_view GetField(const LineFields& fields, int k);

// A field without its first and last character.
std::string_view FieldText(std::string_view field);

// Optional sign and decimal digits after leading white space, accumulated
// modulo 2^32 and read as a signed 32-bit value; 0 when there is no digit.
int32_t ConvertInteger(std::string_view text);

// The longest decimal prefix after leading white space,
//   [+|-] (digits ["." digits] | "." digits) [(e|E) [+|-] digits],
// rounded correctly to single precision; 0.0 when nothing matches.
float ConvertReal(std::string_view text);

// The characters after leading white space up to the next white space.
std::string_view ConvertWord(std::string_view text);

// Copies text into a zero-filled field of width bytes, NUL included.  Text
// too long for the field is cut to fit, with a warning naming the column.
void ConvertText(std::string_view text, char* field, size_t width, int column);

}  // namespace tarnwick

#endif
