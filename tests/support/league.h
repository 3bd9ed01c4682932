// Fixture leagues and what their export should give: valid players in
// full rosters, the records and team files they load into, the console
// lines of a run, and the data files an export leaves in a folder.
#ifndef TARNWICK_TEST_SUPPORT_LEAGUE_H
#define TARNWICK_TEST_SUPPORT_LEAGUE_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "lines.h"

namespace tarnwick::test {

std::string LastName(int id);

// How the exporter names a player in its validation messages.
std::string Label(int id);

// A valid player line: every check passes for it. `code` is the position code
// (column 13 holds code + 1; code 0 is a pitcher).
Columns PlayerColumns(int id, const std::string& team, int code);

// The record that PlayerColumns(id, team, code) loads into, in team `team_index`.
Bytes DefaultRecord(int id, int team_index, int code);

// The position code that fits roster slot s: 1 in slot 0, 2 to 8 in slots 1
// to 7, 1 in slot 8, 1 to 5 in slots 9 to 13, pitchers in slots 14 to 24.
int SlotCode(int slot);

using Roster = std::array<int64_t, 25>;

// IDs first_id to first_id + 24 in slots 0 to 24.
Roster RosterIds(int first_id);

// The 25 players of a full, valid team, in slot order.
std::vector<Columns> RosterPlayers(int first_id, const std::string& team);

// A team line of 38 columns: abbreviation, two texts, an ignored column, nine
// attributes 1 to 9 and the roster.
Columns TeamColumns(const std::string& abbreviation, const Roster& roster);

// The team data file of a team line.
std::string TeamFile(const std::string& abbreviation, const std::string& text_a,
                     const std::string& text_b, const std::array<int, 9>& attributes,
                     const Roster& roster);
std::string DefaultTeamFile(const std::string& abbreviation, const Roster& roster);

// The per-team count report after team.csv: every team whose line count
// (given as {index, count}; unlisted teams have 0) is not 1.
std::string TeamCountReport(std::initializer_list<std::pair<int, int>> counts);
std::string EmptyRosterWarnings(const std::string& team, int from_slot = 0);
std::string SavingLines(int players);
// Everything from the player file to the success line.
std::string SaveReport(int players, const std::vector<std::string>& teams);
std::string Summary(int total);

// The record at `index` of a player data file; empty past its end.
std::string RecordAt(const std::string& file, size_t index);

// A small league: LAA (IDs 1-25), HOU (26-50) and OAK (51-75), full valid
// rosters, every other team without a line.
struct League {
    std::string players;  // player.csv
    std::string teams;    // team.csv
};
League MiniLeague();
// Writes the league's player.csv and team.csv into dir.
bool WriteLeague(const std::string& dir, const League& league);
// The player data file of MiniLeague.
std::string MiniLeaguePlayerFile();
// A run's console up to and including its two Loading lines.
std::string LoadedHead();
// MiniLeague's console up to and including the consistency summary, and whole.
std::string MiniLeagueHead();
std::string MiniLeagueSuccess();

// The names of the data files an export writes, in the order it writes them.
std::vector<std::string> DataFileNames();

using FileSet = std::map<std::string, std::string>;  // data file name -> bytes

// The data files in a folder, by name, with their bytes ("<not a regular
// file>" for a link, folder or device of that name).
FileSet DataFilesIn(const std::string& dir);
// Writes each file into dir; false when one cannot be written.
bool WriteFiles(const std::string& dir, const FileSet& files);
// The sorted folder listing that holds the two inputs and these files.
std::vector<std::string> ListingWith(const FileSet& files);

}  // namespace tarnwick::test

#endif
