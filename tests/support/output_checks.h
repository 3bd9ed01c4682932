// What holds after every export, whatever its input: the shape of the
// console output and of every data file in the folder.  Shared by the
// hostile-input tests and the whole-run fuzzer, which check each run
// against it.  The offsets here are the file formats' own, written down
// independently of the exporter's record headers.
#ifndef TARNWICK_TEST_SUPPORT_OUTPUT_CHECKS_H
#define TARNWICK_TEST_SUPPORT_OUTPUT_CHECKS_H

#include <string>
#include <string_view>

#include "formats.h"

namespace tarnwick::test {

// Checks the bytes of a player data file; an empty string when they hold,
// else what broke.
std::string CheckPlayerFile(std::string_view bytes);

// Checks the bytes of the team data file of team index t.
std::string CheckTeamFile(std::string_view bytes, int t);

// Checks the console output of a run on its own: the banner first, every
// line complete, no NUL, and the last line fitting the status (0 or -1).
std::string CheckConsole(std::string_view output, int status);

// Checks a folder after a run that started with only the two inputs (or
// fewer) in it: nothing but the inputs and data files, no temporary file,
// every data file well formed, one "Writing" line per team file in team
// order when status is 0, and no data file at all when it is -1.  When
// output is null the console is not compared with the files.
std::string CheckExportFolder(const std::string& dir, const std::string_view* output, int status);

}  // namespace tarnwick::test

#endif
