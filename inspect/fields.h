// The named fields of the two data files, in file order, and how each value
// reads for people.  Together the fields of a table cover every byte of
// their record exactly once, so a changed byte always shows as a changed
// field.
#ifndef TARNWICK_INSPECT_FIELDS_H
#define TARNWICK_INSPECT_FIELDS_H

#include <cstddef>
#include <cstdint>

namespace tarnwick::inspect {

enum class FieldKind {
    kInt32,      // little-endian, signed
    kInt16,      // little-endian, signed
    kInt8,       // signed byte
    kUint8,      // unsigned byte
    kFloat,      // IEEE 754 single, little-endian
    kText,       // NUL-terminated, zero-filled
    kNibbles,    // two 4-bit values
    kTeamIndex,  // position in TeamAbbreviations
    kReserved,   // zero in every file the exporter writes
};

struct FieldLayout {
    const char* name;
    int offset;
    int width;
    FieldKind kind;
    const char* column;  // the input column(s) it comes from, "" for none
};

extern const FieldLayout kPlayerFieldTable[];
extern const int kPlayerFieldCount;
extern const FieldLayout kTeamFieldTable[];
extern const int kTeamFieldCount;

inline constexpr size_t kValueCapacity = 320;

// The value as a person reads it: numbers in decimal, texts quoted with
// control characters escaped, and a reserved block as "zero" or a summary
// of its non-zero bytes.
void FormatFieldValue(const FieldLayout& field, const uint8_t* record, char* out, size_t capacity);

// True when the field's bytes are the same in both records.
bool SameField(const FieldLayout& field, const uint8_t* a, const uint8_t* b);

// A text's bytes up to its NUL with control characters escaped, no quotes.
void FormatPlainText(const uint8_t* text, size_t width, char* out, size_t capacity);

}  // namespace tarnwick::inspect

#endif
