// The league the browser editor holds: the rows of player.csv and team.csv
// as the texts of their cells, changed one edit at a time with undo and
// redo, checked by check's own code and saved in the strict form.
//
// The rows are read as build reads the files (normalize's writer into
// memory, then split as the exporter splits a strict line), so any form
// build takes loads; a row's texts are the bytes of the file, converted by
// nothing.  The strict form written for a check and for a save is the same
// bytes, so the problems found are what check finds in the saved files.
// Everything here works in the league's folder, named by its path: no
// folder is ever made the current one.
#ifndef TARNWICK_INSPECT_EDIT_LEAGUE_H
#define TARNWICK_INSPECT_EDIT_LEAGUE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "columns.h"
#include "message_origin.h"
#include "player_database.h"
#include "sheet/charset.h"

namespace tarnwick::inspect {

struct CheckRun;

// One row: a text per column of its file.
using LeagueRow = std::vector<std::string>;

enum class LeagueTable : uint8_t { kPlayers, kTeams };

// One report of check about the league, as the editor shows it.
struct LeagueProblem {
    InputFile file;                  // kNone for the run as a whole
    int64_t line;                    // the line in the file on disk; 0 for the file as a whole
    int64_t row_line;                // the row's number from 1 in its table; 0 as line is
    std::string kind;                // "stop", "warning", "error" or "summary"
    std::string column;              // the column's name; empty when about no one cell
    std::string text;                // the line check prints, without its location
    std::vector<std::string> hints;  // the lines check prints under it, without their indent
};

// One row put in, taken out or replaced at an index of a table.
struct LeagueStep {
    LeagueTable table;                // the table
    size_t index;                     // where in it
    std::optional<LeagueRow> before;  // the row there before; none for a row put in
    std::optional<LeagueRow> after;   // the row there after; none for a row taken out
};

// What one edit does, step by step; undone backwards.
using LeagueChange = std::vector<LeagueStep>;

// One cell's texts before and after an edit.
struct CellEdit {
    size_t column;       // the column's number
    std::string before;  // its text before
    std::string after;   // and after
};

// A step as the history keeps it: a row replaced is kept as the cells that
// changed, so that memory grows with what was typed, not with rows.
struct KeptStep {
    LeagueTable table;            // the table
    size_t index;                 // where in it
    bool inserted;                // a row put in (row is it)
    bool removed;                 // a row taken out (row is it)
    LeagueRow row;                // the row put in or taken out; empty otherwise
    std::vector<CellEdit> cells;  // a row replaced: its cells that changed
};

using KeptChange = std::vector<KeptStep>;

// Where the lines of a file on disk stand from its rows: from row `from`
// on, a row's line is its index plus one plus offset (a header row, empty
// rows left out).
struct DiskLineShift {
    size_t from;     // the first row of the stretch
    int64_t offset;  // its line minus its index plus one
};

// The undo history's place of the league as it is on disk: none when that
// state was undone and a new edit made in its place.
inline constexpr size_t kSavedStateGone = static_cast<size_t>(-1);

struct League {
    std::string folder;              // the league's folder; "" for the current one
    std::vector<LeagueRow> players;  // player.csv's rows, in file order
    std::vector<LeagueRow> teams;    // team.csv's rows, in file order
    const Charset* text_set;         // --encoding: the set the game stores; null for none
    std::string disk_players;        // player.csv's bytes when last loaded or saved
    std::string disk_teams;          // team.csv's bytes then
    bool backed_up;                  // this session has kept the pair it first replaced
    bool player_header;              // player.csv had a header row when loaded: a save keeps one
    bool team_header;                // team.csv had one
    std::vector<DiskLineShift> player_lines;  // the lines on disk of player.csv's rows
    std::vector<DiskLineShift> team_lines;    // and of team.csv's
    std::vector<KeptChange> undone;     // edits done, the last one last; saves do not clear it
    std::vector<KeptChange> redone;     // edits undone, to do again, the next one last
    size_t saved_at;                    // undone's size when the league was as on disk, or
                                        // kSavedStateGone
    std::shared_ptr<CheckRun> run;      // what its checks keep, from one check to the next
    std::vector<LeagueProblem> unkept;  // per file whose header row has columns of the
                                        // user's, which a save drops: the warning at that
                                        // row, the save's words its hint; a save clears it
};

// The columns of a table.
std::span<const Column> ColumnsOf(LeagueTable table);

// Loads player.csv and team.csv of league.folder; false with *error saying why
// (a file that cannot be read, normalize's problems, one per line).
bool LoadLeague(League& league, const Charset* text_set, std::string* error);

// The strict form of a table's rows: every text in double quotes, joined by
// commas, each row ended by LF.
std::string StrictText(std::span<const LeagueRow> rows);

// Check's reports on the league as it stands, in check's order.
std::vector<LeagueProblem> CheckLeague(const League& league);

// Why the strict form cannot hold text (a comma, a line break, a NUL, a
// Ctrl-Z byte); null when it can.
const char* RefusalOf(std::string_view text);

// The index of the team row that the exporter takes for team index t (the
// last line that names it), or -1.
int FindTeamRow(const League& league, int t);

// The team word a released player gets: it names no team, so the exporter
// keeps him with the free agents, as the sample league's free agents are.
inline constexpr std::string_view kFreeAgentWord = "FA";

// The team index that player row p's team cell names, or -1 for a free agent.
int TeamOfPlayer(const League& league, size_t p);

// Whether a player row takes a place in the list of the team it names: an
// export flag of 0 keeps it out of every one.
bool TakesListPlace(const LeagueRow& row);

// How many players each team index holds, counted as TeamIsFull counts.
std::array<int, kTeamCount> CountTeamPlayers(const League& league);

// Whether team index t holds as many players as the exporter takes for a
// team (rows that name it and are exported), so that one more is left out.
bool TeamIsFull(const League& league, int t);

// The smallest player ID above 0 that no player row has.
int32_t SmallestFreeId(const League& league);

// The changes that act on one player row, each one edit.  A roster slot
// holds an ID, not a row: a slot with his ID is cleared only on a team
// where no other player row keeps that ID.
//
// MoveChange moves row p to team index t: his team cell, his slots on the
// other teams cleared, and his ID into the first free slot of the new team
// that takes his position (the first free one when none does).
// ReleaseChange makes him a free agent (kFreeAgentWord), his slots
// cleared.  DeleteChange takes his row out, his slots cleared.
LeagueChange MoveChange(const League& league, size_t p, int t);
LeagueChange ReleaseChange(const League& league, size_t p);
LeagueChange DeleteChange(const League& league, size_t p);

// The bytes a save writes for a table: the header row as `players
// --header` and `team --header` print it when the file had one, then the
// strict form of its rows.
std::string FileText(const League& league, LeagueTable table);

// The line on disk of a table's row (from 0).
int64_t DiskLineOf(const League& league, LeagueTable table, size_t row);

// Whether the league is as its files on disk, as last loaded or saved.
bool IsSaved(const League& league);
// The roster side of row p's team cell once it is changed, as Move and
// Release make it: his slots cleared on every team but the one the cell
// names (where no other row keeps his ID), and his ID into a free slot of
// that one.  A word that names no team leaves him a free agent, his slots
// cleared, as Release does; the word stays as typed.
LeagueChange TeamCellChange(const League& league, size_t p);

// Does change and keeps it for undo; redo is forgotten.  A change that
// changes nothing is not kept.  With join, the change joins the
// edit kept last (one undo step), made from the league that edit left.
void ApplyChange(League& league, const LeagueChange& change, bool join = false);

// Undoes the last edit, or does the last undone one again; false when there
// is none.
bool UndoChange(League& league);
bool RedoChange(League& league);

// A player.csv-shaped file read to update the league's players: its rows
// matched to the league's by ID, and the one change that applies it.
struct LeagueImport {
    std::vector<size_t> columns;        // the file's columns, as column numbers of player.csv
    bool header = false;                // its first row names them; else all, by position
    std::vector<int64_t> lines;         // the line of the file of each step of change
    LeagueChange change;                // players updated (rows replaced), then players added
    std::vector<std::string> problems;  // the file's problems, each "line N: what"
    int header_stops = 0;               // of them, the header row's that stop the file
};

// Reads bytes, a CSV in any form build reads or one whose header row (by
// build's rule) names some of player.csv's columns, player_id among them,
// against the league: a row whose ID a player has updates that player's
// cells of the file's columns, any other is added at the end (the columns
// the file lacks blank).  A field the header row names none of the columns
// is not read and is said; a column named twice stops the file.  False,
// with *error, when the file is no player.csv at all.
bool ReadImport(const League& league, std::string_view bytes, LeagueImport* import,
                std::string* error);

enum class SaveStatus : uint8_t {
    kSaved,          // written
    kChangedOnDisk,  // a file is not what was loaded: nothing written
    kFailed,         // a file could not be written: the folder holds the old pair
    kDropsColumns,   // it would drop columns of the user's, not asked to: nothing written
};

// What a save did, as it did it: the answers and the words are made from
// these, never from each other.
struct SaveResult {
    SaveStatus status = SaveStatus::kFailed;  // how it ended
    std::vector<std::string_view> kept;       // the .bak files it wrote and put in place
    std::vector<std::string_view> written;    // the files of the pair it put in place
    std::vector<std::string_view>
        changed_on_disk;                  // kChangedOnDisk: the files changed since loaded
    std::vector<std::string_view> drops;  // kDropsColumns: the files whose columns it drops
    const char* failed = nullptr;  // kFailed: the file that could not be written or put in place
    int error = 0;                 // kFailed: the errno of that failure
    bool flushed = false;          // the folder was flushed to disk after the moves
    bool lines_moved = false;      // kSaved: some rows are on other lines of the files than before
    std::string message;           // what happened, in words
};

// Writes both tables as FileText through the exporter's safe replace, the
// first save of a session keeping the pair it replaces as player.csv.bak
// and team.csv.bak.  A file changed on disk since it was loaded stops the
// save unless over names it: the user has been told and saves over it.  A
// save whose folder could not be flushed after the moves is saved all the
// same: the files are in place.  The undo history is kept.  Columns of the
// user's that the files had when loaded (league.unkept) stop the save
// unless drop says the user was asked; the .bak pair of that first save
// keeps them.
SaveResult SaveLeague(League& league, std::span<const std::string_view> over = {},
                      bool drop = false);

}  // namespace tarnwick::inspect

#endif
