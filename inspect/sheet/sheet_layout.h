// The layout and header probe: what the first record of a spreadsheet's CSV
// tells about the file, and the one rule for a header row.
//
// The first record that is not an empty row is read with each delimiter in
// turn (comma, semicolon, tab) until one gives the field count of a known
// file, 63 for player.csv or 38 for team.csv; a delimiter given by the user
// is the only one tried.  That record is the header row when it is one by
// IsHeaderRow, which check's hints also ask.
#ifndef TARNWICK_INSPECT_SHEET_LAYOUT_H
#define TARNWICK_INSPECT_SHEET_LAYOUT_H

#include <cstddef>
#include <span>
#include <string_view>

#include "columns.h"
#include "sheet/sheet_reader.h"

namespace tarnwick::inspect {

// What the first record tells about the file.
struct NormalizeLayout {
    char delimiter;        // ',', ';', '\t' or the one given
    int fields;            // 63 (player.csv) or 38 (team.csv); 0 for no record at all
    bool header;           // the first record is the header row, to be left out
    long long first_line;  // where the first record starts
    int counts[3];         // its fields with a comma, a semicolon and a tab, for messages
    bool cut;              // it goes on past the bytes looked at, so these count only its start
};

// The columns of the input file whose records have this many fields:
// player.csv's, team.csv's, or none.
std::span<const Column> ColumnsWithFieldCount(int fields);

// The header row of a file: a record of exactly as many fields as the file
// has columns, each the name of its column in any ASCII case, every quote
// closed.  Only the first record of a file is ever left out as its header.
bool IsHeaderRow(const SheetRecord& record, std::span<const Column> columns);

// Finds the layout from the first record at the start of data (the input
// itself, its byte order mark already dropped): the delimiter that gives 63
// or 38 fields, trying comma, semicolon and tab unless forced is not 0, and
// whether that record is the header row.  at_end when data is the whole
// input; else a first record that does not end within data is counted as
// far as data goes, and layout->cut says so.  False when no delimiter gives
// a known field count; layout->fields is then the count found with the
// delimiter forced or the comma.
bool FindLayout(const char* data, size_t size, bool at_end, char forced, NormalizeLayout* layout);

// The bytes of a UTF-8 byte order mark at the start of data: 3 or 0.
size_t ByteOrderMarkLength(const char* data, size_t size);

// Equal bytes, but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tarnwick::inspect

#endif
