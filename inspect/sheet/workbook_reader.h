// A workbook (.xlsx) read back as the two CSV files it stands for: the
// sheets `players` and `teams`, each turned into the text of a CSV whose
// line r is the sheet's row r, every field quoted, so that the header rule
// (sheet_layout.h) and everything after it read it as they read a
// spreadsheet's CSV.
//
// A cell goes in by its stored type and value: a number as the shortest
// text that converts back to the same value, a text (shared, inline, or a
// formula's text) as its text with rich text runs joined, a formula by its
// cached value.  A date, a boolean and an error cell are noted, as is a
// formula, for the caller to say at the cell; the field is left empty.
//
// The file is read through minizip's unzip and expat, never trusted: each
// part is counted as it is inflated, and the rows, cells, shared strings
// and the depth of the XML are bounded (the limits below); a part that
// declares a DTD or an entity is refused.  An .xls, an .ods, a workbook
// protected by a password, a broken file and a workbook without either
// sheet are refused with one message each, from the catalogue.
#ifndef TARNWICK_INSPECT_WORKBOOK_READER_H
#define TARNWICK_INSPECT_WORKBOOK_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::inspect {

// What a hostile workbook may cost, at most.
inline constexpr long long kWorkbookFileBytes = 64LL << 20;  // the file, held to be read
inline constexpr long long kWorkbookPartBytes = 64LL << 20;  // one part, once inflated
inline constexpr long long kWorkbookRows = 100000;           // rows of one sheet
inline constexpr long long kWorkbookCells = 1000000;         // cells of one sheet
inline constexpr long long kWorkbookTextBytes = 64LL << 20;  // their text, a shared one
                                                             // counted at each cell
inline constexpr long long kWorkbookStrings = 2000000;       // shared strings
inline constexpr long long kWorkbookDepth = 64;              // XML elements one inside another
inline constexpr long long kWorkbookColumns = 16384;         // columns, A to XFD

// What a cell holds that no column of the league can.
enum class CellNote : uint8_t {
    kDate,     // a number whose number format is a date or a time
    kBoolean,  // TRUE or FALSE
    kError,    // #N/A, #DIV/0! and the like
    kFormula,  // a formula: its cached value was taken
};

// One noted cell.
struct NotedCell {
    long long row;  // the sheet's row, from 1
    int column;     // its column, from 0 (A)
    CellNote note;  // what it holds
};

// A row whose cells hold line breaks, and so take more than one line of
// the CSV text: every row after it starts that many lines further on.
struct RowLines {
    long long line;   // the CSV line the row starts on, from 1
    long long row;    // the sheet's row
    long long extra;  // the lines it takes past its first
};

// One sheet, as a CSV.
struct WorkbookSheet {
    std::string csv;                  // row r starts on line r plus the extra lines before it;
                                      // rows without a value are empty lines
    std::vector<std::string> header;  // the first row with a value, by column: names a place
    std::vector<NotedCell> notes;     // in the order of the sheet
    std::vector<RowLines> spans;      // the rows of more than one line, in order
};

// The two sheets of a league's workbook.
struct Workbook {
    WorkbookSheet players;  // the sheet named players
    WorkbookSheet teams;    // the sheet named teams
};

// True when path names a workbook by its extension (.xlsx, any case).
bool IsWorkbookPath(std::string_view path);

// Reads the workbook at path into book.  False with the message, from the
// catalogue and naming path, composed into *error.
bool ReadWorkbook(const char* path, Workbook* book, std::string* error);

// Whether bytes open as a zip archive does, as a workbook's do and no CSV's.
bool IsWorkbookBytes(std::string_view bytes);

// Reads the workbook held in bytes into book, as ReadWorkbook reads a file;
// name stands for it in the message.
bool ReadWorkbookBytes(const std::string& bytes, const char* name, Workbook* book,
                       std::string* error);

// The sheet's row that a line of its CSV text belongs to, and the line a
// row starts on: the same number unless a cell above holds a line break.
long long RowOfLine(const WorkbookSheet& sheet, long long line);
long long LineOfRow(const WorkbookSheet& sheet, long long row);

// A cell's place in A1 form after the sheet's name: "players!E12"; a
// column below 0 gives the row alone: "players!12".
std::string CellPlace(std::string_view sheet, long long row, int column);

// The column of sheet whose header names the column name (case and the
// spaces around it ignored, as the header rule reads them); -1 for none.
int HeaderColumnOf(const WorkbookSheet& sheet, std::string_view name);

// The words of a note: "a date", "a boolean", ...
std::string_view CellNoteText(CellNote note);

}  // namespace tarnwick::inspect

#endif
