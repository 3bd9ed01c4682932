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

#include "charset.h"
#include "file_io.h"
#include "message_origin.h"

namespace tarnwick::inspect {

// Checks player.csv and team.csv of folder (null: the current folder) and
// prints the messages on standard output, followed by the editor's checks
// (editor_checks.h).  text_set: the 8-bit set the game stores, which the
// UTF-8 inputs are converted to before they are loaded, a character it
// cannot hold being a finding that stops (null: their bytes as they are).  0 when the only message
// is the summary that all is well and no finding is a stop; 1 for any other message, a stop
// finding, and when a file cannot be opened or read.
int RunCheck(const char* folder, const Charset* text_set = nullptr);

// Checks a league held in memory, the bytes of its player.csv and team.csv,
// as RunCheck checks the files of a folder, with nothing read or locked; the
// messages go where check's text goes (SetCheckCapture).  True when RunCheck
// would end 0 on these files.
bool CheckLeagueBytes(std::string_view players, std::string_view teams,
                      const Charset* text_set = nullptr);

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

// From here on, check's and build's text goes to capture, its bytes as they
// are; null: to standard output again.
void SetCheckCapture(const CheckCapture* capture);

// Tells the capture that a report begins, before its text is put.
void BeginCheckReport(const CheckReport& report);

// The line of the user's file that a line of the loaded bytes came from.
using LineMapFn = int64_t (*)(InputFile file, int64_t line);

// From here to EndCheckMessages, the exporter's messages go to standard
// output as check prints them, their lines passed through map (null: the
// loaded lines are the user's).
void StartCheckMessages(LineMapFn map);

// The bytes a loader reads, for reading its lines again: held in memory,
// or in a file that is read again in pieces.
struct CheckedInput {
    std::string_view bytes;  // the bytes, when path is null
    const char* path;        // the file that holds them; null when they are held
};

// Opens input for reading its lines by the loaders' rules; false when its
// file cannot be opened.
bool OpenCheckedInput(TextInput& reader, const CheckedInput& input);

// The bytes that file's loader reads, held by the caller (bytes or file)
// until EndCheckMessages: the lines of the stored records are looked at
// there.
void HoldCheckedInput(InputFile file, const CheckedInput& input);

// Links the loaded league's rosters, runs the consistency checks and prints
// their summary; the checks' total.
int CheckLoadedLeague();

// Puts text on standard output as the messages go there: on a terminal,
// control bytes other than tab and line end shown escaped; or to the
// capture, when one is set.
void PutCheckText(std::string_view text);

// Stops taking the messages; how many were printed, hints not counted.
int EndCheckMessages();

}  // namespace tarnwick::inspect

#endif
