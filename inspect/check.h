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

// The line of the user's file that a line of the loaded bytes came from.
using LineMapFn = int64_t (*)(InputFile file, int64_t line);

// From here to EndCheckMessages, the exporter's messages go to standard
// output as check prints them, their lines passed through map (null: the
// loaded lines are the user's).
void StartCheckMessages(LineMapFn map);

// The bytes that file's loader reads, held by the caller until
// EndCheckMessages: the lines of the stored records are looked at there.
void HoldCheckedInput(InputFile file, const char* bytes, size_t size);

// Links the loaded league's rosters, runs the consistency checks and prints
// their summary; the checks' total.
int CheckLoadedLeague();

// Puts text on standard output as the messages go there: on a terminal,
// control bytes other than tab and line end shown escaped.
void PutCheckText(std::string_view text);

// Stops taking the messages; how many were printed, hints not counted.
int EndCheckMessages();

}  // namespace tarnwick::inspect

#endif
