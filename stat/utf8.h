// Well-formed UTF-8, decided in one place for both tools: the console's
// escaping, the inspector's conversions to and from the 8-bit sets, and the
// editor's JSON.
//
// A character is well formed as Unicode's table of byte sequences has it:
// no overlong form (C0, C1, E0 80..9F, F0 80..8F), no surrogate (ED A0..BF),
// nothing past U+10FFFF (F4 90..BF, F5..FF).  Bytes that are not one are
// taken as their maximal part that could still begin one (at least one
// byte), so that a reader replacing them puts one U+FFFD for each such run.
#ifndef TARNWICK_UTF8_H
#define TARNWICK_UTF8_H

#include <cstddef>

namespace tarnwick {

// What starts at a position of UTF-8 text.
struct Utf8Unit {
    size_t size;       // bytes: the character's, else the maximal part of one (1 to 3)
    bool well_formed;  // a whole, well-formed character
};

// The unit at text[0], of at most available bytes (at least one).
Utf8Unit MeasureUtf8Unit(const unsigned char* text, size_t available);

// The length of the well-formed character at text[0], 0 when none starts there.
inline size_t WellFormedUtf8Length(const unsigned char* text, size_t available) {
    Utf8Unit unit = MeasureUtf8Unit(text, available);
    return unit.well_formed ? unit.size : 0;
}

}  // namespace tarnwick

#endif
