// What a run that stops at a failing file should leave: the console of a
// clean run of the same league up to the failure, then one error line; every
// data file as it was before the run, since the new ones are put in place
// only once all are written.
#ifndef TARNWICK_TEST_RELIABILITY_EXPECTATIONS_H
#define TARNWICK_TEST_RELIABILITY_EXPECTATIONS_H

#include <string>
#include <vector>

#include "league.h"

namespace tarnwick::test {

// A clean export of a league in a fresh folder: its console and data files.
struct Reference {
    int exit_code = -1;
    std::string output;
    FileSet files;
};
Reference CleanExport(const std::string& players, const std::string& teams);
// The same for the sample league, made once.
const Reference& CleanSampleExport();

bool IsInput(const std::string& file);

// The line that announces a data file once it is open.
std::string Announcement(const std::string& file);

// The console of a run that stops when `file` fails: word is "opening",
// "reading" or "writing".  For a data file the clean console goes on up to
// its announcement (included when the failure is in writing); for an input
// up to its Loading line (included when it is in reading, which is then
// taken to fail at the first read).
std::string ConsoleStoppedAt(const std::string& clean, const std::string& file,
                             const std::string& word);

// The console of a run that wrote every data file and then failed to put
// `file` in place (or to make the moves durable): the clean console without
// its closing line, then the error line for writing `file`.
std::string ConsoleFailedAfterWriting(const std::string& clean, const std::string& file);

// Previous data files for every name, bytes that no export writes.
FileSet PreviousFiles();

}  // namespace tarnwick::test

#endif
