// The named fields of the two data files, in file order, how each value
// reads for people, and how it is typed in the input column that fills it.
// Together the fields of a table cover every byte of their record exactly
// once, so a changed byte always shows as a changed field.
#ifndef TARNWICK_INSPECT_FIELDS_H
#define TARNWICK_INSPECT_FIELDS_H

#include <cstddef>
#include <cstdint>

#include "columns.h"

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

// One field of a data file: a record member, or one element of an array
// member.  Its kind and the columns it comes from are those of the column
// table's entries that fill its bytes.
struct FieldLayout {
    char name[20];      // the record member, with [k] for an element
    int offset;         // in the data file
    int record_offset;  // in the in-memory record
    int width;          // bytes
    FieldKind kind;     // how its bytes read
    char column[8];     // the input column(s) it comes from, "" for none
    // The entries of the column table that fill its bytes, by index: the one
    // column, or the high and then the low half of a nibble byte; -1 for
    // none (a reserved block, the derived statistic).
    int columns[2];
};

extern const FieldLayout* const kPlayerFieldTable;
extern const int kPlayerFieldCount;
extern const FieldLayout* const kTeamFieldTable;
extern const int kTeamFieldCount;

// The player record's field at that offset of the record.
const FieldLayout* FindPlayerFieldAt(int record_offset);

inline constexpr size_t kValueCapacity = 320;

// The value as a person reads it: numbers in decimal, texts quoted with
// control characters escaped, and a reserved block as "zero" or a summary
// of its non-zero bytes.
void FormatFieldValue(const FieldLayout& field, const uint8_t* record, char* out, size_t capacity);

// The field's value as it is typed in its input column(s), read back from
// the decoded record (a PlayerRecord or a TeamRecord, that of columns) by
// the inverse rules that print the record as an input line: numbers bare,
// a text or an empty column quoted with control characters escaped, the two
// halves of a nibble byte as high/low like the field's columns.  Empty for a
// field that no column holds, or whose column starts in the field before it
// (position_copy, filled from position).
void FormatTypedValue(const FieldLayout& field, const Column* columns, const void* record,
                      char* out, size_t capacity);

// The typed value of one column, in the same form.
void FormatColumnValue(const Column& column, const void* record, char* out, size_t capacity);

// True when the field's bytes are the same in both records.
bool SameField(const FieldLayout& field, const uint8_t* a, const uint8_t* b);

// A text's bytes up to its NUL with control characters escaped, no quotes.
void FormatPlainText(const uint8_t* text, size_t width, char* out, size_t capacity);

}  // namespace tarnwick::inspect

#endif
