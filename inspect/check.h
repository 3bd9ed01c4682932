// The check command: the exporter's own loaders and consistency checks run
// on a league folder, with nothing written, their messages printed as the
// exporter prints them but each put at the input line it is about, and with
// a hint after the messages whose common cause can be told from the line.
#ifndef TARNWICK_INSPECT_CHECK_H
#define TARNWICK_INSPECT_CHECK_H

namespace tarnwick::inspect {

// Checks player.csv and team.csv of folder (null: the current folder) and
// prints the messages on standard output.  0 when the only message is the
// summary that all is well; 1 for any other message, and when a file cannot
// be opened or read.
int RunCheck(const char* folder);

}  // namespace tarnwick::inspect

#endif
