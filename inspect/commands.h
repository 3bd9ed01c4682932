// The inspector's commands.  Each returns the process exit status: 0 on
// success, 1 when a file is bad, a record cannot be reproduced or (diff)
// the two exports differ.
//
// A command first checks every file it was given; if one is bad it says why
// on standard error and prints nothing on standard output.
#ifndef TARNWICK_INSPECT_COMMANDS_H
#define TARNWICK_INSPECT_COMMANDS_H

namespace tarnwick::inspect {

// The player data file as player.csv lines; header: the column names first.
int RunPlayers(const char* path, bool header);

// Team data files as team.csv lines, one per file, in the order given;
// header: the column names first.
int RunTeams(const char* const* paths, int count, bool header);

// Data files as tables of named fields; the size tells the two kinds apart.
int RunShow(const char* const* paths, int count);

// Compares the data files of two export folders, old and new.
int RunDiff(const char* old_dir, const char* new_dir);

}  // namespace tarnwick::inspect

#endif
