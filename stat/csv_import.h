// Reading the two quoted CSV files into the league store.
//
// Each line of player.csv becomes a player record in its team's list, in
// the unassigned list or nowhere; each line of team.csv becomes the team
// record of the team it names.  Malformed lines are reported and the load
// goes on; only a file that cannot be opened or read fails it.
#ifndef TARNWICK_CSV_IMPORT_H
#define TARNWICK_CSV_IMPORT_H

#include <cstddef>
#include <string_view>

#include "columns.h"
#include "csv_line.h"

namespace tarnwick {

inline constexpr int kPlayerFields = static_cast<int>(kPlayerColumns.size());
inline constexpr int kTeamFields = static_cast<int>(kTeamColumns.size());
inline constexpr size_t kTeamWordMax = 15;

// True when the file was read to its end, false when it cannot be opened
// or reading it fails.
bool LoadPlayers(const char* path);
bool LoadTeams(const char* path);

// The same for a file whose raw bytes a tool holds already: they are read in
// its place, path naming it in the messages, so only its lines can fail.
bool LoadPlayersFromBytes(const char* path, const char* bytes, size_t size);
bool LoadTeamsFromBytes(const char* path, const char* bytes, size_t size);

// The text of the line being converted, as it was split: up to its first
// NUL and at most kLineMax characters, with its line end when it has one.
// Meant for a message sink (console.h) while the message's origin is the
// line being loaded (message_origin.h); at other times it is stale.
std::string_view LoadingLineText();

}  // namespace tarnwick

#endif
