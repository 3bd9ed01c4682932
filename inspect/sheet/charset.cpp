// Conversions between the 8-bit sets and UTF-8: ASCII as it is, the other
// bytes through a table of each set's characters that the system converter
// fills once, on first use, and the rule for the bytes a set leaves
// undefined.  A character goes back into the set by the same table, so the
// two directions cannot disagree.
#include "sheet/charset.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sheet/sheet_layout.h"
#include "utf8.h"

namespace tarnwick::inspect {

namespace {

struct CharsetNameEntry {
    std::string_view name;  // as --encoding takes it, lower case
    Charset set;            // the set it names
};

// The first name of each set is the one it is shown by.
constexpr std::array<CharsetNameEntry, 5> kCharsetNames = {{
    {"windows-1252", Charset::kWindows1252},
    {"iso-8859-1", Charset::kIso8859_1},
    {"utf-8", Charset::kUtf8},
    {"cp1252", Charset::kWindows1252},
    {"latin1", Charset::kIso8859_1},
}};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view name, const char* text) {
    size_t i = 0;
    for (; i < name.size(); ++i) {
        if (LowerAscii(text[i]) != name[i]) {  // also stops at the text's NUL
            return false;
        }
    }
    return text[i] == '\0';
}

// The characters of one 8-bit set from 0x80 up, in UTF-8.
struct SetTable {
    std::array<uint8_t, 128> length;            // bytes of each character; 0: undefined
    std::array<std::array<char, 4>, 128> utf8;  // each character's UTF-8 form
};

SetTable FillSetTable(Charset set) {
    SetTable table = {};
    for (size_t i = 0; i < 128; ++i) {
        table.length[i] = static_cast<uint8_t>(
            DecodeSetByte(set, static_cast<uint8_t>(0x80 + i), table.utf8[i].data()));
    }
    return table;
}

// Read-only once filled: the initialisation of a function-local constant,
// which runs once even when threads ask at the same time.  The 8-bit sets
// come first in Charset, and index the tables.
const SetTable& TableOf(Charset set) {
    static_assert(static_cast<size_t>(Charset::kUtf8) == 2);
    static const std::array<SetTable, 2> kTables = {FillSetTable(Charset::kWindows1252),
                                                    FillSetTable(Charset::kIso8859_1)};
    return kTables[static_cast<size_t>(set)];
}

// The byte past ASCII whose character is the size bytes at text; false for
// none.
bool FindSetByte(const SetTable& table, const unsigned char* text, size_t size, uint8_t* byte) {
    for (size_t i = 0; i < 128; ++i) {
        if (table.length[i] == size && std::memcmp(table.utf8[i].data(), text, size) == 0) {
            *byte = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

Conversion CopyText(const char* text, size_t length, char* out, size_t capacity) {
    size_t fits = capacity == 0 ? 0 : length < capacity ? length : capacity - 1;
    std::memcpy(out, text, fits);
    if (capacity > 0) {
        out[fits] = '\0';
    }
    return {fits == length && capacity > 0 ? ConvertStatus::kDone : ConvertStatus::kNoRoom, fits,
            fits};
}

// The first control character, U+0080, is C2 80 in UTF-8.
constexpr unsigned char kControlLead = 0xC2;
constexpr unsigned char kLastControl = 0x9F;

}  // namespace

const char* const kCharsetList = "windows-1252, iso-8859-1, utf-8";

bool FindCharset(const char* name, Charset* set) {
    for (const CharsetNameEntry& entry : kCharsetNames) {
        if (SameName(entry.name, name)) {
            *set = entry.set;
            return true;
        }
    }
    return false;
}

const char* CharsetName(Charset set) {
    for (const CharsetNameEntry& entry : kCharsetNames) {
        if (entry.set == set) {
            return entry.name.data();
        }
    }
    return "";
}

Conversion ConvertToUtf8(Charset set, const char* text, size_t length, char* out, size_t capacity) {
    if (set == Charset::kUtf8) {
        return CopyText(text, length, out, capacity);
    }
    const SetTable& table = TableOf(set);
    Conversion result = {ConvertStatus::kDone, 0, 0};
    for (; result.offset < length; ++result.offset) {
        auto byte = static_cast<unsigned char>(text[result.offset]);
        char undefined[2] = {static_cast<char>(kControlLead), static_cast<char>(byte)};
        const char* utf8 = &undefined[1];
        size_t size = 1;
        if (byte >= 0x80) {
            size = table.length[byte - 0x80];
            utf8 = table.utf8[byte - 0x80].data();
            if (size == 0 && byte <= kLastControl) {
                utf8 = undefined;
                size = 2;
            } else if (size == 0) {
                result.status = ConvertStatus::kNotInSet;
                break;
            }
        }
        if (result.length + size >= capacity) {
            result.status = ConvertStatus::kNoRoom;
            break;
        }
        std::memcpy(out + result.length, utf8, size);
        result.length += size;
    }
    if (capacity > 0) {
        out[result.length] = '\0';
    }
    return result;
}

Conversion ConvertFromUtf8(Charset set, const char* text, size_t length, char* out,
                           size_t capacity) {
    if (set == Charset::kUtf8) {
        return CopyText(text, length, out, capacity);
    }
    const SetTable& table = TableOf(set);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    Conversion result = {ConvertStatus::kDone, 0, 0};
    while (result.offset < length) {
        const unsigned char* at = bytes + result.offset;
        size_t size = WellFormedUtf8Length(at, length - result.offset);
        if (size == 0) {
            result.status = ConvertStatus::kNotUtf8;
            break;
        }
        uint8_t byte = at[0];
        if (size > 1) {
            bool undefined_byte = size == 2 && at[0] == kControlLead && at[1] <= kLastControl &&
                                  table.length[at[1] - 0x80] == 0;
            if (undefined_byte) {
                byte = at[1];
            } else if (!FindSetByte(table, at, size, &byte)) {
                result.status = ConvertStatus::kNotInSet;
                break;
            }
        }
        if (result.length + 1 >= capacity) {
            result.status = ConvertStatus::kNoRoom;
            break;
        }
        out[result.length++] = static_cast<char>(byte);
        result.offset += size;
    }
    if (capacity > 0) {
        out[result.length] = '\0';
    }
    return result;
}

size_t ConvertInputPiece(InputConversion& c, char* data, size_t size, size_t capacity, bool more,
                         size_t* taken) {
    // Each byte converted is one character.
    auto count = [&c](char byte) {
        bool ends = byte == '\n' ? !c.after_cr : byte == '\r' && c.cr_ends_lines;
        bool folded = byte == '\n' && c.after_cr;  // the LF of a CR LF
        c.after_cr = byte == '\r' && c.cr_ends_lines;
        c.before = ends || folded ? 0 : c.before + 1;
        c.line += ends ? 1 : 0;
    };
    size_t read = 0;
    size_t written = 0;
    while (read < size) {
        // The converter puts a NUL after what it wrote, which in place
        // falls on the first byte it did not take while nothing has shrunk:
        // ASCII is passed over here, and a first byte it did not take put
        // back.
        if (written == read) {
            while (read < size && static_cast<unsigned char>(data[read]) < 0x80) {
                count(data[read++]);
            }
            written = read;
            if (read == size) {
                break;
            }
        }
        char first = data[read];
        Conversion r =
            ConvertFromUtf8(c.set, data + read, size - read, data + written, capacity - written);
        if (written == read && r.offset == 0) {
            data[read] = first;
        }
        for (size_t i = written; i < written + r.length; ++i) {
            count(data[i]);
        }
        read += r.offset;
        written += r.length;
        if (r.status == ConvertStatus::kDone) {
            break;
        }
        // The refused character's bytes; a byte that is no UTF-8 is refused
        // alone.
        Utf8Unit unit =
            MeasureUtf8Unit(reinterpret_cast<const unsigned char*>(data + read), size - read);
        if (more && !unit.well_formed && read + unit.size == size) {
            break;  // cut by the piece's end: the next piece has the rest
        }
        size_t length = r.status == ConvertStatus::kNotUtf8 ? 1 : unit.size;
        long long character = ++c.before;
        RefusedCharacter refused = {c.line, character, r.status, c.set, data + read, length};
        c.refused(c.context, refused);
        std::memmove(data + written, data + read, length);
        read += length;
        written += length;
    }
    *taken = read;
    return written;
}

size_t DescribeRefusal(const RefusedCharacter& refused, bool with_place, char* out,
                       size_t capacity) {
    char place[48] = "";
    if (with_place) {
        std::snprintf(place, sizeof place, "character %lld of the line, ", refused.character);
    }
    int length = 0;
    if (refused.status == ConvertStatus::kNotInSet) {
        length = std::snprintf(out, capacity, "%s\"%.*s\"%s is not in %s", place,
                               static_cast<int>(refused.length), refused.bytes,
                               with_place ? "," : "", CharsetName(refused.set));
    } else {
        length =
            std::snprintf(out, capacity, "%sbyte 0x%02X%s is not UTF-8 (--encoding %s reads UTF-8)",
                          place, static_cast<unsigned char>(refused.bytes[0]),
                          with_place ? "," : "", CharsetName(refused.set));
    }
    size_t written = static_cast<size_t>(std::max(length, 0));
    return capacity == 0 ? 0 : std::min(written, capacity - 1);
}

size_t ConvertInputText(Charset set, char* data, size_t size, size_t capacity,
                        RefusedCharacterFn refused, void* context, bool cr_ends_lines) {
    size_t mark = ByteOrderMarkLength(data, size);
    InputConversion c = {set, refused, context, 1, 0, cr_ends_lines};
    size_t taken = 0;
    return mark + ConvertInputPiece(c, data + mark, size - mark, capacity - mark, false, &taken);
}

}  // namespace tarnwick::inspect
