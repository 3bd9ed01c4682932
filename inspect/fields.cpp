// Field tables and value formatting for the show and diff commands.
#include "fields.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "data_files.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

using K = FieldKind;

// Appends formatted text, keeping out NUL-terminated and never overrunning.
void Append(char* out, size_t capacity, size_t* used, const char* format, ...)
    TARNWICK_PRINTF(4, 5);

// *used counts the characters before the NUL and stays below the capacity, so calls can follow one
// another without a check: once the buffer is full, the rest do nothing.
void Append(char* out, size_t capacity, size_t* used, const char* format, ...) {
    // This also keeps the subtraction below from wrapping round. With a capacity of 0 or 1 nothing
    // is written, not even a NUL.
    if (*used + 1 >= capacity) {
        return;
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out + *used, capacity - *used, format, args);
    va_end(args);
    if (n > 0) {
        *used += static_cast<size_t>(n);
        // vsnprintf returns the length it wanted, not what it wrote. With a capacity of 8 and 5
        // used, a text of 6 characters leaves 2 written and a sum of 11, which is brought back to
        // 7, where the NUL is.
        if (*used >= capacity) {
            *used = capacity - 1;
        }
    }
}

// Only control bytes and DEL are escaped, a tab as \x09. Bytes from 0x80 up go out as they are,
// whatever character set they belong to.
void AppendEscapedText(const uint8_t* text, size_t length, char* out, size_t capacity,
                       size_t* used) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (c < 0x20 || c == 0x7F) {
            Append(out, capacity, used, "\\x%02X", c);
        } else {
            Append(out, capacity, used, "%c", static_cast<char>(c));
        }
    }
}

// The longest result for a 32-byte field is 148 characters: 30 escaped bytes, the NUL and one
// stray byte after it. That fits kValueCapacity; a wider text field would need the sum done again.
void FormatText(const uint8_t* text, size_t width, char* out, size_t capacity) {
    size_t used = 0;
    // The search ends at the field's width, so a text that fills its field is not read on into the
    // next one.
    const void* nul = std::memchr(text, 0, width);
    size_t length =
        nul == nullptr ? width : static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    Append(out, capacity, &used, "\"");
    AppendEscapedText(text, length, out, capacity, &used);
    Append(out, capacity, &used, "\"");
    if (nul == nullptr) {
        Append(out, capacity, &used, " (no NUL)");
        return;
    }
    // Bytes after the NUL are never written by the exporter; show them so
    // that they are not silently hidden.
    size_t last = width;
    // Trailing zeros are dropped, but zeros between the NUL and the last stray byte are kept, so
    // that its place can be counted. "Al" in 12 bytes with 41 at index 5 ends with "00 00 41".
    while (last > length + 1 && text[last - 1] == 0) {
        --last;
    }
    if (last > length + 1) {
        Append(out, capacity, &used, " (bytes after the NUL:");
        for (size_t i = length + 1; i < last; ++i) {
            Append(out, capacity, &used, " %02X", text[i]);
        }
        Append(out, capacity, &used, ")");
    }
}

// One pass counts the non-zero bytes and finds the first, then the width decides between a full
// dump and a summary.
void FormatReserved(const uint8_t* bytes, int width, char* out, size_t capacity) {
    size_t used = 0;
    int nonzero = 0;
    int first = -1;
    for (int i = 0; i < width; ++i) {
        if (bytes[i] != 0) {
            ++nonzero;
            if (first < 0) {
                first = i;
            }
        }
    }
    if (nonzero == 0) {
        Append(out, capacity, &used, "zero");
        return;
    }
    // The 33-byte block of a player takes 98 characters in full. The team's 4096-byte block would
    // take 12287, far past kValueCapacity, so wide blocks get the summary.
    if (width <= 36) {
        for (int i = 0; i < width; ++i) {
            Append(out, capacity, &used, i == 0 ? "%02X" : " %02X", bytes[i]);
        }
        return;
    }
    // The place is counted from the start of the field, not of the record: +4 in reserved_c is
    // byte 180 of a team.
    Append(out, capacity, &used, "%d non-zero byte%s, the first at +%d: %02X", nonzero,
           nonzero == 1 ? "" : "s", first, bytes[first]);
}

}  // namespace

// Each offset is the one before it plus that entry's width, from 0 up to 200. A new field has to
// be cut out of a reserved one with the rest kept as reserved, or a gap would hide changed bytes
// from a field-by-field comparison. One input column may fill several fields, as 13 does for both
// positions.
const FieldLayout kPlayerFieldTable[] = {
    {"id", 0, 4, K::kInt32, "4"},
    {"last_name", 4, 20, K::kText, "0"},
    {"first_name", 24, 12, K::kText, "1"},
    {"attribute_a", 36, 1, K::kInt8, "6"},
    {"specific_name", 37, 9, K::kText, "2"},
    {"extra_name", 46, 18, K::kText, "3"},
    {"factor", 64, 4, K::kFloat, "14"},
    {"reserved_68", 68, 3, K::kReserved, ""},
    {"position", 71, 1, K::kInt8, "13"},
    {"position_copy", 72, 1, K::kInt8, "13"},
    {"reserved_73", 73, 3, K::kReserved, ""},
    {"attribute_b", 76, 1, K::kInt8, "7"},
    {"attribute_c", 77, 1, K::kInt8, "8"},
    {"stamina", 78, 2, K::kInt16, "62"},
    {"pitch_kind[0]", 80, 1, K::kInt8, "28"},
    {"pitch_kind[1]", 81, 1, K::kInt8, "29"},
    {"pitch_kind[2]", 82, 1, K::kInt8, "30"},
    {"pitch_kind[3]", 83, 1, K::kInt8, "31"},
    {"pitch_rating[0]", 84, 1, K::kInt8, "32"},
    {"pitch_rating[1]", 85, 1, K::kInt8, "33"},
    {"pitch_rating[2]", 86, 1, K::kInt8, "34"},
    {"pitch_rating[3]", 87, 1, K::kInt8, "35"},
    {"batting", 88, 1, K::kInt8, "23"},
    {"power", 89, 1, K::kInt8, "24"},
    {"speed", 90, 1, K::kInt8, "25"},
    {"fielding", 91, 1, K::kInt8, "26"},
    {"arm", 92, 1, K::kInt8, "27"},
    {"stretch", 93, 1, K::kInt8, "12"},
    {"delivery", 94, 1, K::kInt8, "11"},
    {"windup", 95, 1, K::kInt8, "10"},
    {"attribute_d", 96, 1, K::kInt8, "9"},
    {"reserved_97", 97, 5, K::kReserved, ""},
    {"nibbles[0]", 102, 1, K::kNibbles, "16/15"},
    {"nibbles[1]", 103, 1, K::kNibbles, "17/19"},
    {"nibbles[2]", 104, 1, K::kNibbles, "22/20"},
    {"nibbles[3]", 105, 1, K::kNibbles, "18/21"},
    {"skin_color[0]", 106, 1, K::kUint8, "56"},
    {"skin_color[1]", 107, 1, K::kUint8, "57"},
    {"skin_color[2]", 108, 1, K::kUint8, "58"},
    {"skin_color[3]", 109, 1, K::kUint8, "59"},
    {"team_index", 110, 1, K::kTeamIndex, "5"},
    {"reserved_111", 111, 33, K::kReserved, ""},
    {"batting_stats[0]", 144, 2, K::kInt16, "45"},
    {"batting_stats[1]", 146, 2, K::kInt16, "37"},
    {"batting_stats[2]", 148, 2, K::kInt16, "37..40"},
    {"batting_stats[3]", 150, 2, K::kInt16, "38"},
    {"batting_stats[4]", 152, 2, K::kInt16, "39"},
    {"batting_stats[5]", 154, 2, K::kInt16, "40"},
    {"batting_stats[6]", 156, 2, K::kInt16, "46"},
    {"batting_stats[7]", 158, 2, K::kInt16, "41"},
    {"batting_stats[8]", 160, 2, K::kInt16, "43"},
    {"batting_stats[9]", 162, 2, K::kInt16, "44"},
    {"batting_stats[10]", 164, 2, K::kInt16, "36"},
    {"batting_stats[11]", 166, 2, K::kInt16, "42"},
    {"reserved_168", 168, 16, K::kReserved, ""},
    {"pitching_stats[0]", 184, 2, K::kInt16, "52"},
    {"pitching_stats[1]", 186, 2, K::kInt16, "51"},
    {"pitching_stats[2]", 188, 2, K::kInt16, "50"},
    {"pitching_stats[3]", 190, 2, K::kInt16, "53"},
    {"pitching_stats[4]", 192, 2, K::kInt16, "47"},
    {"pitching_stats[5]", 194, 2, K::kInt16, "48"},
    {"pitching_stats[6]", 196, 2, K::kInt16, "49"},
    {"pitching_stats[7]", 198, 2, K::kInt16, "54"},
};
// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const int kPlayerFieldCount = sizeof kPlayerFieldTable / sizeof kPlayerFieldTable[0];

// The entries run without a gap from 0 to 4381. Roster slot n lies at 4281 + 4n and comes from
// column 13 + n, so slot 10 is at 4321 from column 23. No field comes from column 3.
const FieldLayout kTeamFieldTable[] = {
    {"abbreviation", 0, 32, K::kText, "0"},     {"text_a", 32, 32, K::kText, "1"},
    {"text_b", 64, 32, K::kText, "2"},          {"reserved_a", 96, 16, K::kReserved, ""},
    {"reserved_b", 112, 64, K::kReserved, ""},  {"reserved_c", 176, 4096, K::kReserved, ""},
    {"attributes[0]", 4272, 1, K::kInt8, "4"},  {"attributes[1]", 4273, 1, K::kInt8, "5"},
    {"attributes[2]", 4274, 1, K::kInt8, "6"},  {"attributes[3]", 4275, 1, K::kInt8, "7"},
    {"attributes[4]", 4276, 1, K::kInt8, "8"},  {"attributes[5]", 4277, 1, K::kInt8, "9"},
    {"attributes[6]", 4278, 1, K::kInt8, "10"}, {"attributes[7]", 4279, 1, K::kInt8, "11"},
    {"attributes[8]", 4280, 1, K::kInt8, "12"}, {"roster[0]", 4281, 4, K::kInt32, "13"},
    {"roster[1]", 4285, 4, K::kInt32, "14"},    {"roster[2]", 4289, 4, K::kInt32, "15"},
    {"roster[3]", 4293, 4, K::kInt32, "16"},    {"roster[4]", 4297, 4, K::kInt32, "17"},
    {"roster[5]", 4301, 4, K::kInt32, "18"},    {"roster[6]", 4305, 4, K::kInt32, "19"},
    {"roster[7]", 4309, 4, K::kInt32, "20"},    {"roster[8]", 4313, 4, K::kInt32, "21"},
    {"roster[9]", 4317, 4, K::kInt32, "22"},    {"roster[10]", 4321, 4, K::kInt32, "23"},
    {"roster[11]", 4325, 4, K::kInt32, "24"},   {"roster[12]", 4329, 4, K::kInt32, "25"},
    {"roster[13]", 4333, 4, K::kInt32, "26"},   {"roster[14]", 4337, 4, K::kInt32, "27"},
    {"roster[15]", 4341, 4, K::kInt32, "28"},   {"roster[16]", 4345, 4, K::kInt32, "29"},
    {"roster[17]", 4349, 4, K::kInt32, "30"},   {"roster[18]", 4353, 4, K::kInt32, "31"},
    {"roster[19]", 4357, 4, K::kInt32, "32"},   {"roster[20]", 4361, 4, K::kInt32, "33"},
    {"roster[21]", 4365, 4, K::kInt32, "34"},   {"roster[22]", 4369, 4, K::kInt32, "35"},
    {"roster[23]", 4373, 4, K::kInt32, "36"},   {"roster[24]", 4377, 4, K::kInt32, "37"},
};
const int kTeamFieldCount = sizeof kTeamFieldTable / sizeof kTeamFieldTable[0];

// The record is read by byte offset and never through a cast pointer, since fields such as the
// roster IDs start at odd offsets. The capacity must be at least 1, because the first byte of out
// is written without a check.
void FormatFieldValue(const FieldLayout& field, const uint8_t* record, char* out, size_t capacity) {
    const uint8_t* bytes = record + field.offset;
    size_t used = 0;
    out[0] = '\0';
    switch (field.kind) {
        case K::kInt32:
            Append(out, capacity, &used, "%d", GetInt32(bytes));
            return;
        case K::kInt16:
            Append(out, capacity, &used, "%d", GetInt16(bytes));
            return;
        case K::kInt8:
            // The cast gives the byte its sign: FF reads as -1 here and as 255 under kUint8.
            Append(out, capacity, &used, "%d", static_cast<int8_t>(bytes[0]));
            return;
        case K::kUint8:
            Append(out, capacity, &used, "%u", bytes[0]);
            return;
        case K::kFloat: {
            float value = GetFloat(bytes);
            // NaNs with different bits would all print alike, so the bits are added to tell two
            // differing fields apart.
            if (std::isnan(value)) {
                Append(out, capacity, &used, "nan (bits %08X)",
                       static_cast<uint32_t>(GetInt32(bytes)));
            } else {
                // Nine significant digits are enough to tell any two different floats apart; the
                // float nearest 0.1 reads as 0.100000001.
                Append(out, capacity, &used, "%.9g", static_cast<double>(value));
            }
            return;
        }
        case K::kText:
            FormatText(bytes, static_cast<size_t>(field.width), out, capacity);
            return;
        case K::kNibbles:
            // The high half comes first: 5A reads as 5/10.
            Append(out, capacity, &used, "%u/%u", bytes[0] >> 4, bytes[0] & 0x0Fu);
            return;
        case K::kTeamIndex: {
            // Read as signed, FF becomes -1, so both ends are tested before the value is used as
            // an index.
            int t = static_cast<int8_t>(bytes[0]);
            if (t >= 0 && t < kTeamCount) {
                Append(out, capacity, &used, "%d (%s)", t, TeamAbbreviations[t].data());
            } else {
                Append(out, capacity, &used, "%d (no team)", t);
            }
            return;
        }
        case K::kReserved:
            FormatReserved(bytes, field.width, out, capacity);
            return;
    }
}

// Bytes are compared, not values: 0 and -0 differ, and so do equal texts with different bytes
// after their NUL.
bool SameField(const FieldLayout& field, const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a + field.offset, b + field.offset, static_cast<size_t>(field.width)) == 0;
}

// Unlike FormatText, this leaves no sign of a missing NUL or of bytes after it, so two fields that
// SameField tells apart can read the same here.
void FormatPlainText(const uint8_t* text, size_t width, char* out, size_t capacity) {
    size_t used = 0;
    // An empty text makes no call to Append, so the NUL has to be set beforehand.
    out[0] = '\0';
    const void* nul = std::memchr(text, 0, width);
    size_t length =
        nul == nullptr ? width : static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    AppendEscapedText(text, length, out, capacity, &used);
}

}  // namespace tarnwick::inspect
