// The workbook command: a league written as one .xlsx workbook for Calc and
// Excel, in which the spreadsheet itself keeps each value as the game stores
// it, so that no CSV step can spoil an ID, a text or a number.
//
// The league is read from its data files when the folder holds the player
// data file (as players and team read them), else from its player.csv and
// team.csv (as normalize reads them, into memory).  The workbook has a sheet
// "players" and a sheet "teams", each with the header row of players
// --header or team --header, frozen: a text column formatted as text and
// its cells written as strings, a number column as numbers with its
// decimals; per column the values the game stores as they are as the
// spreadsheet's data validation (the ratings' range, the factor's, the
// stamina's floor, each integer's stored range), the teams as a list, the
// export flag 0 or 1; the column's rule as the header cell's comment.  Its
// document time is fixed, so that one league always gives the same bytes.
//
// The workbook is written beside its name and moved onto it whole, as the
// exporter's output set places its files; an existing file is replaced
// only when asked.
#ifndef TARNWICK_INSPECT_WORKBOOK_H
#define TARNWICK_INSPECT_WORKBOOK_H

#include "sheet/charset.h"

namespace tarnwick::inspect {

// The workbook's name in the league folder when none is given.
inline constexpr const char* kWorkbookName = "league.xlsx";

// What a workbook command asks for.
struct WorkbookRequest {
    const char* folder;       // the league folder; null: the current one
    const char* output;       // the workbook's path; null: kWorkbookName in folder
    bool force;               // write over an existing file
    const Charset* text_set;  // the 8-bit set of the data files' text; null: bytes as they are
};

// The workbook command; the exit status: 0 written, 1 not.
int RunWorkbook(const WorkbookRequest& request);

}  // namespace tarnwick::inspect

#endif
