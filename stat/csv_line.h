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
// The split scans its blocks with the kernel of kernel_dispatch.h.  slack:
// how many bytes after the line may be read (and are ignored); with 63 or
// more the last block is scanned in place instead of through a copy.
// may_hold_nul false promises that the line holds no NUL, which saves
// looking for one.
void SplitLine(std::string_view line, LineFields* fields, size_t slack = 0,
               bool may_hold_nul = true);

// Splits the line at the front of the avail bytes at text, which must hold
// no NUL and may be read 63 bytes past avail: the line ends at its first LF,
// and a CR right before that LF makes a CR LF, which reads as one LF (text
// is changed to match, as the text-mode reader does).  Returns the bytes the
// line took, or 0 when no LF comes within avail bytes or before kLineMax
// characters, where the plain reader takes over.
size_t SplitNextLine(char* text, size_t avail, LineFields* fields);

// Visits fields of a split line in increasing order, passing each field
// start once, so a walk over all fields costs one pass.
struct FieldWalk {
    const LineFields* fields;
    int block;          // the block of the field last visited
    uint64_t bits = 0;  // that block's start bits from that field on
    int next = -1;      // the field of the lowest bit in bits; -1 before the first visit
};

// The field of a split line that begins at bit start of block, quotes still
// on: it ends at the next comma, or where the text ends.
inline std::string_view FieldAt(const LineFields& fields, int block, int start_bit) {
    size_t start = static_cast<size_t>(block) * 64 + static_cast<size_t>(start_bit);
    size_t end = fields.size;
    uint64_t later = fields.commas[block] & ~((uint64_t{2} << start_bit) - 1);
    for (int b = block;;) {
        if (later != 0) {
            end = static_cast<size_t>(b) * 64 + static_cast<size_t>(__builtin_ctzll(later));
            break;
        }
        if (++b >= fields.blocks) {
            break;
        }
        later = fields.commas[b];
    }
    return std::string_view(fields.text + start, end - start);
}

// Field k (0 to count - 1, not below the last one visited), quotes still on.
inline std::string_view SeekField(FieldWalk* walk, int k) {
    const LineFields& fields = *walk->fields;
    int block = walk->block;
    if (walk->next < 0) {
        walk->bits = fields.starts[block];
        walk->next = fields.before[block];
    }
    // Whole blocks are passed by their counts, fields within a block bit by bit.
    while (block + 1 < fields.blocks && fields.before[block + 1] <= k) {
        ++block;
        walk->bits = fields.starts[block];
        walk->next = fields.before[block];
    }
    walk->block = block;
    for (; walk->next < k; ++walk->next) {
        walk->bits &= walk->bits - 1;
    }
    return FieldAt(fields, block, __builtin_ctzll(walk->bits));
}

// Fields 0 to n - 1 (n at most count) of a split line, quotes still on, in
// one pass over their starts.
inline void GetLeadingFields(const LineFields& fields, int n, std::string_view* out) {
    int block = 0;
    uint64_t bits = fields.starts[0];
    for (int k = 0; k < n; ++k) {
        while (bits == 0) {
            bits = fields.starts[++block];
        }
        out[k] = FieldAt(fields, block, __builtin_ctzll(bits));
        bits &= bits - 1;
    }
}

// Field k (0 to count - 1), quotes still on, found from the line's end: the
// cheap way to the last fields of a long line.
inline std::string_view SeekFieldFromEnd(const LineFields& fields, int k) {
    int block = fields.blocks - 1;
    while (fields.before[block] > k) {
        --block;
    }
    uint64_t bits = fields.starts[block];
    int above = (block + 1 < fields.blocks ? fields.before[block + 1] : fields.count) - 1 - k;
    for (; above > 0; --above) {
        bits &= ~(uint64_t{1} << (63 - __builtin_clzll(bits)));
    }
    return FieldAt(fields, block, 63 - __builtin_clzll(bits));
}

// Field k (0 to count - 1) of a split line, quotes still on.
std::string_view GetField(const LineFields& fields, int k);

// A field without its first and last character.
inline std::string_view FieldText(std::string_view field) {
    if (field.size() < 2) {
        return field.substr(field.size());  // empty, but still pointing into the line
    }
    return field.substr(1, field.size() - 2);
}

// Space, or one of tab, line feed, vertical tab, form feed and carriage
// return, which are consecutive.
inline bool IsSpace(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Optional sign and decimal digits after leading white space, accumulated
// modulo 2^32 and read as a signed 32-bit value; 0 when there is no digit.
// Inline: most columns are integers.
inline int32_t ConvertInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The longest decimal prefix after leading white space,
//   [+|-] (digits ["." [digits]] | "." digits) [(e|E) [+|-] digits],
// rounded correctly to single precision; 0.0 when nothing matches.  So
// "1.e3" is 1000, while "1.e" and "1.e+" are 1 and ".e3" is 0.
float ConvertReal(std::string_view text);

// The characters after leading white space up to the next white space.
std::string_view ConvertWord(std::string_view text);

// Copies text into a zero-filled field of width bytes, NUL included.  Text
// too long for the field is cut to fit, with a warning naming the column.
void ConvertText(std::string_view text, char* field, size_t width, int column);

}  // namespace tarnwick

#endif
