// The layout and header probe: what the first record of a spreadsheet's CSV
// tells about the file, and the one rule for a header row.
//
// The first record that is not an empty row is read with each delimiter in
// turn (comma, semicolon, tab) until one gives the header row of a known
// file or the field count of one, 63 for player.csv or 38 for team.csv; a
// delimiter given by the user is the only one tried.
//
// A header row is a first record most of whose fields are the names of one
// file's columns, in any ASCII case and with spaces around them; which
// file is told by the names, not by the field count.  The records after it
// are read by those names (HeaderColumns): a field whose name is none of the
// file's is not read, and a column the header does not name, or names
// twice, stops the file.  check's hints know a header row by the same rule
// (IsHeaderRow).
#ifndef TARNWICK_INSPECT_SHEET_LAYOUT_H
#define TARNWICK_INSPECT_SHEET_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "columns.h"
#include "sheet/sheet_reader.h"

namespace tarnwick::inspect {

// The bytes kept of the names of a header row, for the messages about it.
inline constexpr size_t kHeaderNamesText = 2048;

// How the fields of each record are read by the names of a header row.
struct HeaderColumns {
    int fields;                               // the header row's fields, each record's count
    int16_t column_of[kSheetRecordFields];    // the column read from each field; kNotRead
    int16_t field_of[kSheetRecordFields];     // the field each column is read from; kMissing
    int16_t twice_of[kSheetRecordFields];     // for a field naming a column again, the first
                                              // field naming it; kMissing for none
    bool rearranged;                          // not the file's columns alone and in order
    uint32_t name_start[kSheetRecordFields];  // each field's name in names, spaces dropped
    uint32_t name_size[kSheetRecordFields];   // its bytes kept there
    char names[kHeaderNamesText];             // the names, cut where they do not fit
};

inline constexpr int16_t kNotRead = -1;  // a field whose name is none of the file's columns
inline constexpr int16_t kMissing = -1;  // a column that no field names

// What the first record tells about the file.
struct NormalizeLayout {
    char delimiter;        // ',', ';', '\t' or the one given
    int fields;            // 63 (player.csv) or 38 (team.csv); 0 for no record at all
    bool header;           // the first record is the header row, to be left out
    long long first_line;  // where the first record starts
    int counts[3];         // its fields with a comma, a semicolon and a tab, for messages
    bool cut;              // it goes on past the bytes looked at, so these count only its start
    bool last_empty;       // its last field, with the comma or the delimiter given, is empty
                           // and unquoted: a delimiter ends the line
    bool quoted;           // and every field of it opens with a quote, as the exporter's do
    HeaderColumns map;     // with a header row, how its records are read
};

// The columns of the input file whose records have this many fields:
// player.csv's, team.csv's, or none.
std::span<const Column> ColumnsWithFieldCount(int fields);

// The header row of a file: a record most of whose fields name its columns
// (in any ASCII case, with spaces around), more of them than name the other
// file's, every quote closed.  Only the first record of a file is ever
// left out as its header.
bool IsHeaderRow(const SheetRecord& record, std::span<const Column> columns);

// The name of field k of the header row, its spaces around dropped.
std::string_view HeaderName(const HeaderColumns& map, int k);

// Hands say each thing a header row has to say at its line, from the
// catalogue: one warning naming every field that is not read, then each
// column missing (with a name of the header close to it where there is
// one: a renamed header; more than a few missing are one stop) and each
// name given twice, which stop the file.  The count of those that stop.
// Without all_columns a column the header row leaves out is no stop: the
// editor's import reads a header row of only some of them.
using HeaderSayFn = void (*)(void* context, long long line, bool stops, const char* what);
int SayHeaderRow(const NormalizeLayout& layout, HeaderSayFn say, void* context,
                 bool all_columns = true);

// Finds the layout from the first record at the start of data (the input
// itself, its byte order mark already dropped): the delimiter that gives a
// header row or 63 or 38 fields, trying comma, semicolon and tab unless
// forced is not 0, and whether that record is the header row, with its
// map.  at_end when data is the whole input; else a first record that does
// not end within data is counted as far as data goes, and layout->cut says
// so.  False when no delimiter gives either; layout->fields is then the
// count found with the delimiter forced or the comma.
bool FindLayout(const char* data, size_t size, bool at_end, char forced, NormalizeLayout* layout);

// The bytes of a UTF-8 byte order mark at the start of data: 3 or 0.
size_t ByteOrderMarkLength(const char* data, size_t size);

// Equal bytes, but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// A name of a header row without the spaces around it.
std::string_view TrimSpaces(std::string_view name);

}  // namespace tarnwick::inspect

#endif
