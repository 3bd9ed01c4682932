// The inspector's commands on data files: players, team, show and diff (check
// and normalize have files of their own).  Each returns the process exit status: 0 on
// success, 1 when a file is bad, a record cannot be reproduced or (diff)
// the two exports differ.
//
// A command first checks every file it was given; if one is bad it says why
// on standard error and prints nothing on standard output.
#ifndef TARNWICK_INSPECT_COMMANDS_H
#define TARNWICK_INSPECT_COMMANDS_H

#include "sheet/charset.h"

namespace tarnwick::inspect {

// players and team print the data files' text in UTF-8 when text_set names
// the 8-bit set it is stored in; null: as its bytes are stored.

// The player data file as player.csv lines; header: the column names first.
int RunPlayers(const char* path, bool header, const Charset* text_set = nullptr);

// An argument that names a folder stands for the export's files in it (their
// names as the exporter writes them): for team, the team data files there in
// team order; for show, the player data file, if there is one, and then
// those.  A folder with none of them is an error.

// Team data files as team.csv lines, one per file, in the order given;
// header: the column names first.
int RunTeams(const char* const* args, int count, bool header, const Charset* text_set = nullptr);

// Data files as tables of named fields.  A file named tarnwickplyr.dat is a
// player data file, any other a team data file; a file whose size is not
// that of its kind is bad.
int RunShow(const char* const* args, int count);

// Compares the data files of two export folders, old and new; text_set as
// for players.
int RunDiff(const char* old_dir, const char* new_dir, const Charset* text_set = nullptr);

}  // namespace tarnwick::inspect

#endif
