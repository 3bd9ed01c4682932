// A table file read whole into rows of texts, by the one rule every reader
// of a spreadsheet's CSV keeps: the layout probe, the header row's say
// (a column it leaves out or names twice refuses the file), normalize's
// writer into memory, then the strict form split at its commas.  The
// editor's loading and the workbook command both read a file this way, so
// that a file one of them refuses is refused by the other, with the words
// build says.
#ifndef TARNWICK_INSPECT_TABLE_ROWS_H
#define TARNWICK_INSPECT_TABLE_ROWS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/normalize.h"
#include "sheet/sheet_layout.h"

namespace tarnwick::inspect {

// One row of a table: its fields, each without the quotes around it.
using TableRow = std::vector<std::string>;

// How a table's reading ended.
enum class TableReadStatus : uint8_t {
    kRead,         // rows read
    kNoLayout,     // no delimiter gives a header row or the file's field count
    kOtherFields,  // records of another file's field count (layout.fields)
    kHasProblems,  // the header row or a record has a problem, each said
};

// What a table's reading found besides its rows.
struct TableRead {
    NormalizeLayout layout;  // the layout the probe found
    std::string_view body;   // the bytes read, after the byte order mark
    std::string unread;      // the header row's warning on the fields it does not read
};

// Reads bytes (a whole file) of a table whose records have fields fields
// into rows; each problem goes to report, with the line where its record
// starts.  rows is set only when the file reads without a problem.
TableReadStatus ReadTableRows(std::string_view bytes, size_t fields, NormalizeReportFn report,
                              void* context, std::vector<TableRow>& rows, TableRead* read);

// The part after the header row's say, for a reader with a header rule
// of its own: the body (after the byte order mark) of a file of this
// layout through normalize's writer into rows; each problem goes to
// report.  The count of problems; rows is set only when there is none.
long long NormalizeIntoRows(const NormalizeLayout& layout, std::string_view body, size_t fields,
                            NormalizeReportFn report, void* context, std::vector<TableRow>& rows);

}  // namespace tarnwick::inspect

#endif
