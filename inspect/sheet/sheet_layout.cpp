// The layout and header probe: the first record read with each delimiter.
#include "sheet/sheet_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "export_run.h"

namespace tarnwick::inspect {

std::span<const Column> ColumnsWithFieldCount(int fields) {
    // The player table is tried first, and an empty span means that the count is neither file's.
    // SayHeaderRow also comes here to get the table back from layout.fields, which works for a
    // header row of any width because TakeProbe stores the file's own column count there.
    if (fields == static_cast<int>(kPlayerColumns.size())) {
        return kPlayerColumns;
    }
    if (fields == static_cast<int>(kTeamColumns.size())) {
        return kTeamColumns;
    }
    return {};
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Only A to Z are folded, without the locale, so a byte above 0x7F must match exactly. Going
    // through unsigned char keeps such bytes from turning negative where char is signed.
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) {
            return false;
        }
    }
    return true;
}

std::string_view TrimSpaces(std::string_view name) {
    // Only the space character is trimmed; a tab stays part of the name. The result is a view into
    // the caller's bytes and lives no longer than they do.
    size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

namespace {

// The column of columns that name names, or kNotRead.
int16_t ColumnNamed(std::string_view name, std::span<const Column> columns) {
    for (size_t c = 0; c < columns.size(); ++c) {
        if (SameIgnoringCase(name, columns[c].name)) {
            return static_cast<int16_t>(c);
        }
    }
    return kNotRead;
}

// The fields of a record that name a column of columns.
int CountColumnNames(const SheetRecord& record, std::span<const Column> columns) {
    int named = 0;
    // record.fields counts every field of the record and may be larger than the room for their
    // texts, so the loop stops at kSheetRecordFields. A name given twice is counted twice.
    for (int k = 0; k < std::min(record.fields, kSheetRecordFields); ++k) {
        named += ColumnNamed(TrimSpaces(SheetFieldText(record, k)), columns) != kNotRead ? 1 : 0;
    }
    return named;
}

// The file whose header row the record is: the one whose column names are
// most of its fields; none when neither is, or both name as many.
std::span<const Column> HeaderRowFile(const SheetRecord& record) {
    // A quote left open or a text that was cut would leave names that can't be compared whole, so
    // such a record is never taken for a header row.
    if (record.fields == 0 || record.unclosed || record.text_cut) {
        return {};
    }
    int players = CountColumnNames(record, kPlayerColumns);
    int teams = CountColumnNames(record, kTeamColumns);
    int named = std::max(players, teams);
    // More than half of the fields must be names: of 10 fields, 5 names give 10 <= 10 and no
    // header row, while 6 give 12 and pass. This keeps a data record with a few matching words
    // from being dropped as a header.
    if (players == teams || named * 2 <= record.fields) {
        return {};
    }
    return players > teams ? std::span<const Column>(kPlayerColumns)
                           : std::span<const Column>(kTeamColumns);
}

// How the records after the header row are read by its names.
void MapHeaderRow(const SheetRecord& record, std::span<const Column> columns, HeaderColumns* map) {
    map->fields = record.fields;
    // A row of another width can't line up with the file's columns, so it counts as rearranged
    // before any name is compared.
    map->rearranged = record.fields != static_cast<int>(columns.size());
    std::fill(std::begin(map->field_of), std::end(map->field_of), kMissing);
    size_t used = 0;
    // The loop runs over every slot, not just the row's fields, so that column_of, twice_of and
    // the name slots past the last field hold definite values.
    for (int k = 0; k < kSheetRecordFields; ++k) {
        map->column_of[k] = kNotRead;
        map->twice_of[k] = kMissing;
        map->name_start[k] = 0;
        map->name_size[k] = 0;
        if (k >= record.fields) {
            continue;
        }
        std::string_view name = TrimSpaces(SheetFieldText(record, k));
        // All names share one buffer. Once it is full, kept becomes 0 and later names are stored
        // empty, while used never passes the end.
        size_t kept = std::min(name.size(), sizeof map->names - used);
        if (kept > 0) {
            std::memcpy(map->names + used, name.data(), kept);
        }
        map->name_start[k] = static_cast<uint32_t>(used);
        map->name_size[k] = static_cast<uint32_t>(kept);
        used += kept;
        // The lookup uses the whole name and not the stored copy, so a name cut for lack of room
        // still finds its column.
        int16_t column = ColumnNamed(name, columns);
        if (column == kNotRead) {
            // The first field with a name keeps the column. In a row A, B, A the third field gets
            // twice_of 0, and its column_of stays kNotRead, so its text never replaces the first
            // one's.
            map->rearranged = true;
        } else if (map->field_of[column] != kMissing) {
            map->twice_of[k] = map->field_of[column];
        } else {
            map->field_of[column] = static_cast<int16_t>(k);
            map->column_of[k] = column;
            // Once set, rearranged stays set; a field that names a column leaves it alone only
            // when its position is that column's own.
            map->rearranged = map->rearranged || column != k;
        }
    }
}

// The letters and digits of a name in small letters, for telling a renamed
// header: "Batting avg" is "battingavg".
size_t Squeeze(std::string_view name, char* out, size_t capacity) {
    size_t size = 0;
    for (char c : name) {
        // A longer name is cut at capacity without an error. The output has no ending NUL; the
        // returned size is its only bound.
        if (size == capacity) {
            break;
        }
        if (c >= 'A' && c <= 'Z') {
            out[size++] = static_cast<char>(c + 32);
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out[size++] = c;
        }
    }
    return size;
}

// Letters to insert, delete or change to make a into b.
size_t EditDistance(std::string_view a, std::string_view b) {
    constexpr size_t kMax = 64;
    // One row of the distance table is enough, but it has room for a b of at most kMax characters.
    // IsCloseName keeps to this by squeezing both names into 64 bytes.
    size_t row[kMax + 1];
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal is the value up and to the left, from the row before. For "ab" and "b" the row
        // starts as 0 1, becomes 1 1 after 'a' and 2 1 after 'b', so the distance is 1.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A header name that may be the column's, renamed: the same letters and
// digits, one beginning with the other, or two letters apart.
bool IsCloseName(std::string_view name, std::string_view column) {
    // This must not be larger than kMax in EditDistance, whose row is indexed by the length of the
    // squeezed name.
    constexpr size_t kMax = 64;
    char a[kMax];
    char b[kMax];
    std::string_view x(a, Squeeze(name, a, kMax));
    std::string_view y(b, Squeeze(column, b, kMax));
    // A name of punctuation or non-ASCII letters alone squeezes to nothing and is close to no
    // column.
    if (x.empty() || y.empty()) {
        return false;
    }
    std::string_view shorter = x.size() < y.size() ? x : y;
    std::string_view longer = x.size() < y.size() ? y : x;
    // Four characters are the least for a prefix, so "batting" is close to "battingavg" but "bat"
    // is not.
    if (shorter.size() >= 4 && longer.substr(0, shorter.size()) == shorter) {
        return true;
    }
    // Short names are left out because two edits can turn one into a quite different one: "rbi"
    // and "hbp" are only two apart.
    return std::min(x.size(), y.size()) >= 4 && EditDistance(x, y) <= 2;
}

// The first record that is not empty, read with one delimiter: its field
// count and the file whose header row it is.
struct Probe {
    int fields;                    // its field count; 0 when there is no record
    std::span<const Column> file;  // the columns it is the header row of; empty for none
    long long line;                // the line where it starts
    bool cut;                      // it does not end within the bytes looked at
};

// record: room for the fields, a line's worth (about 5.6 KB), which the
// caller keeps on its stack.
Probe ProbeFirstRecord(const char* data, size_t size, bool at_end, char delimiter,
                       SheetRecord& record) {
    // The caller's record stays filled after the return. FindLayout still reads it for the header
    // map and the quoting, and must do so before the next probe overwrites it.
    ReadFirstRecord(data, size, at_end, delimiter, &record);
    return {record.fields, HeaderRowFile(record), record.line, record.cut};
}

bool IsKnownCount(int fields) {
    return !ColumnsWithFieldCount(fields).empty();
}

bool EndsWithEmptyField(const SheetRecord& record) {
    // At least two fields are needed, so a lone empty field does not count. "a,b," has three
    // fields with an empty last one and gives true; a last field written as "" is quoted and gives
    // false. In a cut record the last field may have more to come.
    int last = record.fields - 1;
    return last > 0 && last < kSheetRecordFields && !record.cut && !record.field[last].quoted &&
           record.field[last].size == 0;
}

bool AllFieldsQuoted(const SheetRecord& record) {
    for (int k = 0; k < std::min(record.fields, kSheetRecordFields); ++k) {
        if (!record.field[k].quoted) {
            return false;
        }
    }
    // A record without fields is not called quoted, though the loop found nothing against it.
    return record.fields > 0;
}

// The layout of the probe taken: a header row's with its map.
void TakeProbe(const Probe& probe, const SheetRecord& record, char delimiter,
               NormalizeLayout* layout) {
    layout->delimiter = delimiter;
    // For a header row this is the width of the file it names, not of the row: a row with two
    // extra columns still gives the file's count, and its own width is kept in map.fields.
    layout->fields = probe.file.empty() ? probe.fields : static_cast<int>(probe.file.size());
    layout->header = !probe.file.empty();
    layout->first_line = probe.line;
    layout->cut = probe.cut;
    // Without a header row only these two members of the map are set; its arrays are then not
    // filled, so test header or map.fields before using them.
    layout->map.fields = 0;
    layout->map.rearranged = false;
    if (layout->header) {
        MapHeaderRow(record, probe.file, &layout->map);
    }
}

}  // namespace

bool IsHeaderRow(const SheetRecord& record, std::span<const Column> columns) {
    // The tables are compared by address, so columns must be the table itself and not a copy. The
    // empty test comes first because an empty span may hold the same null pointer that
    // HeaderRowFile gives for no header row.
    return !columns.empty() && HeaderRowFile(record).data() == columns.data();
}

std::string_view HeaderName(const HeaderColumns& map, int k) {
    if (k < 0 || k >= kSheetRecordFields) {
        return {};
    }
    // The view points into map and is valid only as long as map is.
    return std::string_view(map.names + map.name_start[k], map.name_size[k]);
}

namespace {

bool DescribeIgnoredFields(const HeaderColumns& map, const char* file, char* out, size_t capacity) {
    char list[512];
    size_t used = 0;
    int count = 0;
    for (int k = 0; k < map.fields; ++k) {
        // A field past the slots has no entry in the map, so it is listed as not read, and by its
        // position, as HeaderName gives it no name. A repeated name is skipped here because
        // DescribeTwiceNamed reports it.
        if (k < kSheetRecordFields &&
            (map.column_of[k] != kNotRead || map.twice_of[k] != kMissing)) {
            continue;
        }
        std::string_view name = HeaderName(map, k);
        // A name is cut to 80 bytes, so with its quotes and separator a piece takes at most 84 and
        // always fits.
        char piece[96];
        int length =
            name.empty()
                ? std::snprintf(piece, sizeof piece, "%scolumn %d", count > 0 ? ", " : "", k)
                : std::snprintf(piece, sizeof piece, "%s\"%.*s\"", count > 0 ? ", " : "",
                                static_cast<int>(std::min<size_t>(name.size(), 80)), name.data());
        // One byte is kept for the ending NUL. When the list is full the pieces are cut, but count
        // goes on rising.
        size_t take = std::min(static_cast<size_t>(length), sizeof list - 1 - used);
        std::memcpy(list + used, piece, take);
        used += take;
        ++count;
    }
    list[used] = '\0';
    if (count == 0) {
        return false;
    }
    FormatPart(out, capacity, InspectMessage::kHeaderFieldsNotRead, static_cast<const char*>(list),
               count == 1 ? "is" : "are", file);
    return true;
}

bool DescribeMissingColumn(const HeaderColumns& map, std::span<const Column> columns, int k,
                           char* out, size_t capacity) {
    // Here k is a column of the file, while in DescribeTwiceNamed it is a field of the header row.
    if (k < 0 || static_cast<size_t>(k) >= columns.size() || map.field_of[k] != kMissing) {
        return false;
    }
    std::string_view column = columns[static_cast<size_t>(k)].name;
    char close[160] = "";
    // Only fields that matched no column are offered as the renamed one, and the first close name
    // wins. With none, close stays empty and the message names the column alone.
    for (int f = 0; f < std::min(map.fields, kSheetRecordFields); ++f) {
        if (map.column_of[f] == kNotRead && map.twice_of[f] == kMissing &&
            IsCloseName(HeaderName(map, f), column)) {
            std::string_view name = HeaderName(map, f);
            FormatPart(close, sizeof close, InspectMessage::kHeaderNameClose, f,
                       static_cast<int>(std::min<size_t>(name.size(), 80)), name.data());
            break;
        }
    }
    FormatPart(out, capacity, InspectMessage::kHeaderColumnMissing, static_cast<int>(column.size()),
               column.data(), static_cast<const char*>(close));
    return true;
}

bool DescribeTwiceNamed(const HeaderColumns& map, int k, char* out, size_t capacity) {
    if (k < 0 || k >= std::min(map.fields, kSheetRecordFields) || map.twice_of[k] == kMissing) {
        return false;
    }
    std::string_view name = HeaderName(map, k);
    FormatPart(out, capacity, InspectMessage::kHeaderNamedTwice,
               static_cast<int>(std::min<size_t>(name.size(), 80)), name.data(),
               static_cast<int>(map.twice_of[k]), k);
    return true;
}

}  // namespace

// The most columns missing from a header row that are each a stop.
constexpr int kMissingColumnsEach = 3;

int SayHeaderRow(const NormalizeLayout& layout, HeaderSayFn say, void* context, bool all_columns) {
    if (!layout.header) {
        return 0;
    }
    const HeaderColumns& map = layout.map;
    std::span<const Column> columns = ColumnsWithFieldCount(layout.fields);
    const char* file = columns.data() == kPlayerColumns.data() ? kPlayerInputName : kTeamInputName;
    char what[768];
    // Fields that are not read are told with the stop flag false and are not counted in the
    // result.
    if (DescribeIgnoredFields(map, file, what, sizeof what)) {
        say(context, layout.first_line, false, what);
    }
    int stops = 0;
    int missing = 0;
    char list[512];
    size_t used = 0;
    // Without all_columns nothing is counted as missing, so both reports of missing columns below
    // are skipped.
    for (size_t c = 0; all_columns && c < columns.size(); ++c) {
        if (map.field_of[c] == kMissing) {
            ++missing;
            int length =
                std::snprintf(list + used, sizeof list - used, "%s%.*s", used > 0 ? ", " : "",
                              static_cast<int>(columns[c].name.size()), columns[c].name.data());
            // snprintf returns the length it wanted to write, not what fitted. With used at 505
            // and 12 bytes to add, 517 is held to 511, so the next call still has one byte and
            // writes only the NUL.
            used = std::min(used + static_cast<size_t>(std::max(length, 0)), sizeof list - 1);
        }
    }
    // A few missing columns are a stop each, with a renamed header named;
    // more are one stop, the header row being another's or mostly gone.
    if (missing > kMissingColumnsEach) {
        FormatPart(what, sizeof what, InspectMessage::kHeaderColumnsMissing, missing, file,
                   static_cast<const char*>(list));
        say(context, layout.first_line, true, what);
        ++stops;
    }
    // Three missing columns give three stops; with four, the single stop above has already covered
    // them.
    for (int k = 0;
         all_columns && missing <= kMissingColumnsEach && k < static_cast<int>(columns.size());
         ++k) {
        if (DescribeMissingColumn(map, columns, k, what, sizeof what)) {
            say(context, layout.first_line, true, what);
            ++stops;
        }
    }
    // Repeated names are a stop whatever all_columns says.
    for (int k = 0; k < map.fields; ++k) {
        if (DescribeTwiceNamed(map, k, what, sizeof what)) {
            say(context, layout.first_line, true, what);
            ++stops;
        }
    }
    return stops;
}

bool FindLayout(const char* data, size_t size, bool at_end, char forced, NormalizeLayout* layout) {
    constexpr char kCandidates[3] = {',', ';', '\t'};
    layout->delimiter = forced != 0 ? forced : ',';
    layout->fields = 0;
    layout->header = false;
    layout->first_line = 1;
    std::fill(std::begin(layout->counts), std::end(layout->counts), 0);
    layout->cut = false;
    layout->last_empty = false;
    layout->quoted = false;
    layout->map.fields = 0;
    layout->map.rearranged = false;
    SheetRecord record;
    if (forced != 0) {
        Probe probe = ProbeFirstRecord(data, size, at_end, forced, record);
        TakeProbe(probe, record, forced, layout);
        layout->last_empty = EndsWithEmptyField(record);
        layout->quoted = AllFieldsQuoted(record);
        // An input with no record is accepted. A header row always passes, since TakeProbe has put
        // its file's own count in fields.
        return (probe.fields == 0 && !probe.cut) || IsKnownCount(layout->fields);
    }
    bool found = false;
    for (int k = 0; k < 3; ++k) {
        Probe probe = ProbeFirstRecord(data, size, at_end, kCandidates[k], record);
        layout->counts[k] = probe.fields;
        // The comma's reading is kept as the answer when no delimiter fits, so the caller can
        // still say what was seen. TakeProbe later replaces the count, line and cut, but not
        // last_empty or quoted.
        if (k == 0) {
            layout->fields = probe.fields;
            layout->first_line = probe.line;
            layout->cut = probe.cut;
            layout->last_empty = EndsWithEmptyField(record);
            layout->quoted = AllFieldsQuoted(record);
            layout->quoted = AllFieldsQuoted(record);
            if (probe.fields == 0) {
                return !probe.cut;  // no record at all, or none in the window
            }
        }
        // The first delimiter that fits wins, in the order comma, semicolon, tab. The loop still
        // goes on, so that counts is filled for all three.
        if (!found && (!probe.file.empty() || IsKnownCount(probe.fields))) {
            found = true;
            TakeProbe(probe, record, kCandidates[k], layout);
        }
    }
    return found;
}

size_t ByteOrderMarkLength(const char* data, size_t size) {
    // The size is tested first, so fewer than three bytes are never read past their end and count
    // as having no mark.
    return size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

}  // namespace tarnwick::inspect
