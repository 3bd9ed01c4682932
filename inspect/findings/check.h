// The check command: the exporter's own loaders and consistency checks run
// on a league folder, with nothing written, their messages printed as the
// exporter prints them but each put at the input line it is about, and with
// a hint after the messages whose common cause can be told from the line.
//
// The message sink and its hints are shared with the build command, which
// loads bytes of its own making and names the lines of the user's files.
#ifndef TARNWICK_INSPECT_CHECK_H
#define TARNWICK_INSPECT_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_io.h"
#include "findings/editor_checks.h"
#include "message_origin.h"
#include "player_database.h"
#include "sheet/charset.h"
#include "sheet/input_stages.h"
#include "sheet/sheet_reader.h"

namespace tarnwick::inspect {

// Checks player.csv and team.csv of folder (null: the current folder) and
// prints the messages on standard output, followed by the editor's checks
// (editor_checks.h).  text_set: the 8-bit set the game stores, which the
// UTF-8 inputs are converted to before they are loaded, a character it
// cannot hold being a finding that stops (null: their bytes as they are).  0 when the only message
// is the summary that all is well and no finding is a stop; 1 for any other message, a stop
// finding, and when a file cannot be opened or read.
int RunCheck(const char* folder, const Charset* text_set = nullptr);

// One report of check or build as it begins: what it is about.  The text
// that follows it, up to the next report, is its line and its hints.
struct CheckReport {
    InputFile file;           // the input it is about; kNone for the run as a whole
    int64_t line;             // the user's line; 0 for the file as a whole
    std::string_view kind;    // "stop" and "warning" (findings), "error" or "summary"
    std::string_view column;  // the name of the column it is about; empty for none
};

// Where check's and build's text goes instead of standard output.
struct CheckCapture {
    void (*begin)(void* context, const CheckReport& report);  // a report begins
    void (*text)(void* context, std::string_view text);       // text, as it would be printed
    void* context;                                            // handed to both
};

// The line of the user's file that a line of the loaded bytes came from.
using LineMapFn = int64_t (*)(const void* context, InputFile file, int64_t line);

// Where a finding is, in the words of the file the user has, when that is
// not FILE:LINE (a workbook's cell, league.xlsx:players!E12): the user's
// line and the column's name (empty for none) put into out; the bytes put,
// 0 for FILE:LINE.
using PlaceFn = size_t (*)(const void* context, InputFile file, int64_t user_line,
                           std::string_view column, char* out, size_t size);

// The bytes a loader reads, for reading its lines again: held in memory,
// or in a file that is read again in pieces.
struct CheckedInput {
    std::string_view bytes;  // the bytes, when path is null
    const char* path;        // the file that holds them; null when they are held
};

// What a line shows of the common ways to spoil the strict form.  Columns
// are counted as normalize counts them, with a comma inside quotes
// belonging to its field.
struct LineShape {
    bool empty;           // nothing but the line end
    bool header;          // the file's first line, and its header row by normalize's rule
    bool cut;             // longer than one read, so its rest is read as a line of its own
    bool lone_cr;         // a CR before a quote: lines ended by CR alone, which ends none
    bool trailing_comma;  // a comma right before the line end makes one more field
    char delimiter;       // ';' or '\t' where those, not commas, separate the fields; else 0
    int unquoted;         // first column without double quotes; -1 for none
    int comma_inside;     // first column with a comma inside its quotes; -1 for none
    int space_before;     // first column with a space before its opening quote; -1 for none
};

// The shapes of the lines that stored records came from, sorted by line.
struct KnownShape {
    int64_t line;     // physical line
    LineShape shape;  // what it shows
};
inline constexpr int kStoredRecords = kTeamCount * kTeamPlayerCapacity + kUnassignedCapacity;
struct StoredShapes {
    bool read;                           // filled, or found unreadable
    int count;                           // entries known
    KnownShape entries[kStoredRecords];  // the first count hold shapes
};

// What the message sink has seen so far.  The origin of the message before
// is kept so that shape hints come once for each run of messages about a
// line.
struct SinkState {
    int diagnostics;  // messages printed, hints not counted
    InputFile file;   // the file of the message before
    int64_t line;     // its line
    bool loading;     // whether it came while that line was loaded
};

// One run of check or build over a league, or one check of the editor's
// league: where its text goes and everything its messages and findings
// keep, owned by the caller (too large for a stack: allocate it) and passed
// to every function that takes part.
struct CheckRun {
    const CheckCapture* capture;   // where the text goes; null: standard output
    bool escape_output;            // standard output is a terminal: control bytes escaped
    LineMapFn line_map;            // the user's line of a loaded line; null: the same line
    const void* line_map_context;  // handed to line_map
    PlaceFn place;                 // a finding's place when not FILE:LINE; null: FILE:LINE
    const void* place_context;     // handed to place
    SinkState sink;                // what the sink has seen
    CheckedInput held_players;     // the bytes player.csv's loader read
    CheckedInput held_teams;       // and team.csv's
    StoredShapes player_shapes;    // the shapes of the lines of stored players
    StoredShapes team_shapes;      // and of stored teams
    SheetRecord shape_record;      // a line's fields as a shape is found from them
    TextInput reread;              // a held input read again, by the loaders' rules
    Bytes player_copy;             // CheckLeagueBytes's copies, converted in place
    Bytes team_copy;               // (released when it ends)
    // The team players as the loaders stored them, before the player checks
    // repaired any (nothing else is repaired).
    PlayerRecord loaded_players[kTeamCount][kTeamPlayerCapacity];
    Findings findings;  // the editor's checks
};

// Checks a league held in memory, the bytes of its player.csv and team.csv,
// as RunCheck checks the files of a folder, with nothing read or locked; the
// messages go where run's text goes (its capture).  True when RunCheck
// would end 0 on these files.
bool CheckLeagueBytes(CheckRun& run, std::string_view players, std::string_view teams,
                      const Charset* text_set = nullptr);

// Tells run's capture that a report begins, before its text is put.
void BeginCheckReport(CheckRun& run, const CheckReport& report);

// From here to EndCheckMessages, the exporter's messages go where run's
// text goes, as check prints them, their lines passed through map (null:
// the loaded lines are the user's).  The refusals held are kept: build
// converts its inputs before.
void StartCheckMessages(CheckRun& run, LineMapFn map, const void* map_context = nullptr);

// Opens input for reading its lines by the loaders' rules; false when its
// file cannot be opened.
bool OpenCheckedInput(TextInput& reader, const CheckedInput& input);

// The bytes that file's loader reads, held by the caller (bytes or file)
// until EndCheckMessages: the lines of the stored records are looked at
// there.
void HoldCheckedInput(CheckRun& run, InputFile file, const CheckedInput& input);

// Keeps the team players as the loaders stored them, links the loaded league's
// rosters, runs the consistency checks and prints their summary; the
// checks' total.
int CheckLoadedLeague(CheckRun& run);

// Puts text where run's text goes: on standard output, on a terminal with
// control bytes other than tab and line end shown escaped; or to the
// capture, when one is set.
void PutCheckText(CheckRun& run, std::string_view text);

// Stops taking the messages; how many were printed, hints not counted.
int EndCheckMessages(CheckRun& run);

// The player.csv line (as loaded) of a stored player record; 0 when it is
// not known.
int64_t LineOfPlayer(const PlayerRecord* record);

}  // namespace tarnwick::inspect

#endif
