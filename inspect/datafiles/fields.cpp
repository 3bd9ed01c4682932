// Field tables and value formatting for the show and diff commands.
#include "datafiles/fields.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "column_rules.h"
#include "columns.h"
#include "console.h"
#include "datafiles/data_files.h"
#include "datafiles/round_trip.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

using K = FieldKind;

// Appends formatted text, keeping out NUL-terminated and never overrunning.
void Append(char* out, size_t capacity, size_t* used, const char* format, ...)
    TARNWICK_PRINTF(4, 5);

void Append(char* out, size_t capacity, size_t* used, const char* format, ...) {
    // Once only the NUL's place is left, further text is dropped. This also keeps capacity - *used
    // from wrapping round.
    if (*used + 1 >= capacity) {
        return;
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out + *used, capacity - *used, format, args);
    va_end(args);
    if (n > 0) {
        *used += static_cast<size_t>(n);
        // vsnprintf returns the length the full text would have had, not what was stored. With
        // capacity 10 and 6 used, a text of 8 stores 3 characters but moves *used to 14; it is set
        // back to 9, where the NUL stands.
        if (*used >= capacity) {
            *used = capacity - 1;
        }
    }
}

// Appends the text with every control byte escaped (tab and line end too),
// in the form of the exporter's messages on a terminal; whole forms only.
void AppendEscapedText(const uint8_t* text, size_t length, char* out, size_t capacity,
                       size_t* used) {
    if (*used + 1 >= capacity) {
        return;
    }
    *used += EscapeControlBytes(reinterpret_cast<const char*>(text), length, out + *used,
                                capacity - *used - 1, KeptControls::kEightBit, nullptr);
    // EscapeControlBytes was given one byte less than is free, and the NUL goes there so that
    // Append can carry on from it.
    out[*used] = '\0';
}

// Prints the text in quotes, then notes what the quotes cannot show: a missing NUL, or bytes left
// over behind it. memchr is bounded by width, so a text without a NUL is not read past its field.
void FormatText(const uint8_t* text, size_t width, char* out, size_t capacity) {
    size_t used = 0;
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
    // Drops the zero fill at the end but keeps zeros that stand before a non-zero byte. In a width
    // of 8, the bytes 41 42 00 00 43 00 00 00 have length 2 and last goes from 8 to 5, so the note
    // lists 00 43.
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
    // A block this short is dumped whole, taking at most 36 * 3 - 1 = 107 characters. A longer one
    // gets a count and its first non-zero byte, to stay on a readable line.
    if (width <= 36) {
        for (int i = 0; i < width; ++i) {
            Append(out, capacity, &used, i == 0 ? "%02X" : " %02X", bytes[i]);
        }
        return;
    }
    Append(out, capacity, &used, "%d non-zero byte%s, the first at +%d: %02X", nonzero,
           nonzero == 1 ? "" : "s", first, bytes[first]);
}

}  // namespace

namespace {

// Each array element becomes a field of its own, so this sums elements rather than counting
// members. It runs at compile time because the sum is the size of the field array.
template <size_t M>
constexpr int CountFields(const std::array<RecordMember, M>& members) {
    int count = 0;
    for (const RecordMember& member : members) {
        count += member.elements;
    }
    return count;
}

// How the bytes a column fills read.
constexpr FieldKind FieldKindOf(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::kText:
            return K::kText;
        case ColumnKind::kInt32:
            return K::kInt32;
        case ColumnKind::kInt16:
        // These kinds differ in how their column is typed, but each fills a signed 16-bit value,
        // and the raw value is what a field shows.
        case ColumnKind::kThirds:
        case ColumnKind::kStamina:
        case ColumnKind::kDerivingStat:
            return K::kInt16;
        case ColumnKind::kInt8:
        case ColumnKind::kPosition:
            return K::kInt8;
        case ColumnKind::kUint8:
            return K::kUint8;
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
            return K::kNibbles;
        case ColumnKind::kFactor:
            return K::kFloat;
        case ColumnKind::kTeamWord:
            return K::kTeamIndex;
        case ColumnKind::kExportFlag:
        case ColumnKind::kNotStored:
            // These kinds leave the switch and read as kReserved, like bytes that no column fills.
            break;
    }
    return K::kReserved;
}

// Appends text to a fixed NUL-terminated buffer, cutting what does not fit.
template <size_t N>
constexpr void AppendName(char (&out)[N], std::string_view text) {
    // The end of the present text is found by its first NUL, so the buffer must start out zeroed,
    // as DescribeField's value-initialized field does.
    size_t used = 0;
    while (used < N && out[used] != '\0') {
        ++used;
    }
    for (size_t i = 0; i < text.size() && used + 1 < N; ++i) {
        out[used++] = text[i];
    }
    out[used < N ? used : N - 1] = '\0';
}

// Takes digits from the low end and then turns them round: 205 is collected as 5, 0, 2. The do
// loop runs at least once, so 0 gives "0". value must not be negative.
template <size_t N>
constexpr void AppendNumber(char (&out)[N], int value) {
    char digits[12] = {};
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    char text[12] = {};
    for (int i = 0; i < n; ++i) {
        text[i] = digits[n - 1 - i];
    }
    AppendName(out, std::string_view(text, static_cast<size_t>(n)));
}

// The columns of the derived batting statistic, which no column fills:
// those of the elements it is derived from, as "first..last".
template <size_t N>
constexpr void NameDerivedColumns(FieldLayout& field, const std::array<Column, N>& columns) {
    int first = -1;
    int last = -1;
    for (int element : kDerivedStatSources) {
        for (const Column& column : columns) {
            if (column.offset == column_layout::BattingStat(element)) {
                // Keeps the smallest and the largest number met, whatever the order of the table
                // or of the sources: matches numbered 12, 10 and 15 give "10..15". The -1 start
                // marks that none has been found yet.
                first = first < 0 || column.number < first ? column.number : first;
                last = column.number > last ? column.number : last;
            }
        }
    }
    AppendNumber(field.column, first);
    AppendName(field.column, "..");
    AppendNumber(field.column, last);
}

// The field of the bytes at record_offset, with its kind and columns from
// the column table: one column, or the high and the low half of a byte.
template <size_t N>
constexpr FieldLayout DescribeField(std::string_view name, int element, int record_offset,
                                    int width, int file_offset,
                                    const std::array<Column, N>& columns, bool derives) {
    FieldLayout field{};
    AppendName(field.name, name);
    // A member that is not an array comes with element -1 and keeps its bare name.
    if (element >= 0) {
        AppendName(field.name, "[");
        AppendNumber(field.name, element);
        AppendName(field.name, "]");
    }
    field.offset = file_offset;
    field.record_offset = record_offset;
    field.width = width;
    // Reserved without columns is the starting point, and it stands unless a branch below finds
    // what fills the bytes.
    field.kind = K::kReserved;
    field.columns[0] = -1;
    field.columns[1] = -1;
    // Indexes rather than pointers: g++ does not fold a pointer into a
    // constexpr table compared with null when built with the sanitizers.
    int high = -1;
    int low = -1;
    int only = -1;
    for (size_t i = 0; i < N; ++i) {
        const Column& column = columns[i];
        // Skips columns whose bytes do not overlap the field's, each range ending before its
        // offset plus width. A column at 10 of width 2 matches a field at 10 and also one at 11,
        // so one column can fill two neighbouring fields.
        if (!IsStoredColumn(column) || column.offset >= record_offset + width ||
            record_offset >= column.offset + column.width) {
            continue;
        }
        if (column.kind == ColumnKind::kNibbleHigh) {
            high = static_cast<int>(i);
        } else if (column.kind == ColumnKind::kNibbleLow) {
            low = static_cast<int>(i);
        } else {
            only = static_cast<int>(i);
        }
    }
    // Both halves must be found for the byte to read as nibbles. High goes first, in the indexes
    // as in the name, and FormatTypedValue relies on that order.
    if (high >= 0 && low >= 0) {
        field.kind = K::kNibbles;
        field.columns[0] = high;
        field.columns[1] = low;
        AppendNumber(field.column, columns[static_cast<size_t>(high)].number);
        AppendName(field.column, "/");
        AppendNumber(field.column, columns[static_cast<size_t>(low)].number);
    } else if (only >= 0) {
        field.kind = FieldKindOf(columns[static_cast<size_t>(only)].kind);
        field.columns[0] = only;
        AppendNumber(field.column, columns[static_cast<size_t>(only)].number);
    } else if (derives && record_offset == kDerivedStatOffset) {
        // The indexes stay -1 although the column text names a range, so FormatTypedValue gives an
        // empty text for this field.
        field.kind = K::kInt16;
        NameDerivedColumns(field, columns);
    }
    return field;
}

// Turns the members into one flat list in table order. Count has to be what CountFields gives: if
// smaller, the index leaves the array and the constant evaluation fails; if larger, empty fields
// are left at the end.
template <int Count, size_t M, size_t N>
constexpr std::array<FieldLayout, Count> DescribeFields(const std::array<RecordMember, M>& members,
                                                        const std::array<Column, N>& columns,
                                                        bool derives) {
    std::array<FieldLayout, Count> fields{};
    int f = 0;
    for (const RecordMember& member : members) {
        // An element's width is the step in the file and in memory alike, so both offsets advance
        // together: element 2 of a 16-bit array at file offset 40 lies at 44.
        int width = ElementWidth(member);
        for (int k = 0; k < member.elements; ++k) {
            fields[static_cast<size_t>(f++)] = DescribeField(
                member.name, member.elements > 1 ? k : -1, member.record_offset + k * width, width,
                member.file_offset + k * width, columns, derives);
        }
    }
    return fields;
}

constexpr int kPlayerRecordFields = CountFields(kPlayerMembers);
constexpr int kTeamRecordFields = CountFields(kTeamMembers);

// Built at compile time from the member and column tables, so a change to either carries over
// here. The last argument is true for players only, as the derived statistic belongs to their
// record.
constexpr std::array<FieldLayout, kPlayerRecordFields> kPlayerFieldArray =
    DescribeFields<kPlayerRecordFields>(kPlayerMembers, kPlayerColumns, true);
constexpr std::array<FieldLayout, kTeamRecordFields> kTeamFieldArray =
    DescribeFields<kTeamRecordFields>(kTeamMembers, kTeamColumns, false);

// The fields follow one another without a gap up to the file's end.
template <size_t N>
constexpr bool CoversEveryByteOnce(const std::array<FieldLayout, N>& fields, int size) {
    int next = 0;
    for (const FieldLayout& field : fields) {
        // One test catches both faults: a larger offset means a gap and a smaller one an overlap.
        // For widths 4, 2 and 2 the offsets must be 0, 4 and 6, and size 8.
        if (field.offset != next) {
            return false;
        }
        next += field.width;
    }
    return next == size;
}
// A member table that leaves out or repeats a byte stops the build here. Without this, diff could
// miss a changed byte.
static_assert(CoversEveryByteOnce(kPlayerFieldArray, kPlayerRecordSize));
static_assert(CoversEveryByteOnce(kTeamFieldArray, kTeamFileSize));

}  // namespace

// A const at namespace scope would be private to its file; the extern declarations in the header
// make these visible elsewhere. They are constants pointing at static storage, so they are usable
// during start-up too.
const FieldLayout* const kPlayerFieldTable = kPlayerFieldArray.data();
const int kPlayerFieldCount = kPlayerRecordFields;
const FieldLayout* const kTeamFieldTable = kTeamFieldArray.data();
const int kTeamFieldCount = kTeamRecordFields;

const FieldLayout* FindPlayerFieldAt(int record_offset) {
    for (const FieldLayout& field : kPlayerFieldArray) {
        // Only the first byte of a field matches; an offset inside a field gives null, which the
        // caller has to handle.
        if (field.record_offset == record_offset) {
            return &field;
        }
    }
    return nullptr;
}

void FormatFieldValue(const FieldLayout& field, const uint8_t* record, char* out, size_t capacity) {
    // record is the raw file image, hence offset and not record_offset. The decoded struct belongs
    // to FormatTypedValue, and mixing up the two would read the wrong bytes.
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
            Append(out, capacity, &used, "%d", static_cast<int8_t>(bytes[0]));
            return;
        case K::kUint8:
            Append(out, capacity, &used, "%u", bytes[0]);
            return;
        case K::kFloat: {
            float value = GetFloat(bytes);
            // NaNs with different bits would print alike, so the bits are added to let a changed
            // one show as changed.
            if (std::isnan(value)) {
                Append(out, capacity, &used, "nan (bits %08X)",
                       static_cast<uint32_t>(GetInt32(bytes)));
            } else {
                // Nine significant digits are enough to tell any two different floats apart; 0.1
                // stored as a float reads 0.100000001.
                Append(out, capacity, &used, "%.9g", static_cast<double>(value));
            }
            return;
        }
        case K::kText:
            FormatText(bytes, static_cast<size_t>(field.width), out, capacity);
            return;
        case K::kNibbles:
            // The high half comes first: the byte A3 reads 10/3.
            Append(out, capacity, &used, "%u/%u", bytes[0] >> 4, bytes[0] & 0x0Fu);
            return;
        case K::kTeamIndex: {
            // Read as signed, so FF is -1. The range test guards the lookup in TeamAbbreviations,
            // as the byte may hold any value.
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

void FormatColumnValue(const Column& column, const void* record, char* out, size_t capacity) {
    char text[kValueCapacity];
    size_t length = WriteColumnText(column, record, text, sizeof text);
    size_t used = 0;
    out[0] = '\0';
    // Numbers go out bare. An empty value of any kind falls through to the quotes and shows as "",
    // so it can be told from a field that has no column.
    if (column.kind != ColumnKind::kText && length > 0) {
        Append(out, capacity, &used, "%s", text);
        return;
    }
    Append(out, capacity, &used, "\"");
    AppendEscapedText(reinterpret_cast<const uint8_t*>(text), length, out, capacity, &used);
    Append(out, capacity, &used, "\"");
}

void FormatTypedValue(const FieldLayout& field, const Column* columns, const void* record,
                      char* out, size_t capacity) {
    out[0] = '\0';
    // The test for -1 has to come first, since the value is then used as an index. The offset test
    // leaves out a field that is only the later part of a column, whose value the earlier field
    // already shows.
    if (field.columns[0] < 0 || columns[field.columns[0]].offset != field.record_offset) {
        return;
    }
    FormatColumnValue(columns[field.columns[0]], record, out, capacity);
    if (field.columns[1] >= 0) {
        // FormatColumnValue keeps its own count, so the length is measured again before the low
        // half is added: 10 and 3 become 10/3.
        size_t used = std::strlen(out);
        char low[kValueCapacity];
        FormatColumnValue(columns[field.columns[1]], record, low, sizeof low);
        Append(out, capacity, &used, "/%s", low);
    }
}

bool SameField(const FieldLayout& field, const uint8_t* a, const uint8_t* b) {
    // Compares bytes, not values: 0.0 and -0.0 differ, a NaN equals its own copy, and a change
    // behind a text's NUL counts.
    return std::memcmp(a + field.offset, b + field.offset, static_cast<size_t>(field.width)) == 0;
}

void FormatPlainText(const uint8_t* text, size_t width, char* out, size_t capacity) {
    size_t used = 0;
    out[0] = '\0';
    const void* nul = std::memchr(text, 0, width);
    size_t length =
        nul == nullptr ? width : static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    // Unlike FormatText, adds no note on a missing NUL or on bytes behind it; without a NUL the
    // whole width is printed.
    AppendEscapedText(text, length, out, capacity, &used);
}

}  // namespace tarnwick::inspect
