// The comparison of two sets of game data files, old and new: which players
// were added, removed or changed and in which columns, and which team files
// changed in which fields or roster slots.  diff prints it line by line;
// build compares the set it is about to write with the one in the folder,
// says a short account of it, and reads from it what a spreadsheet did to
// values that were typed in it.
//
// Players are paired by ID, the k-th record of an ID in the old set with the
// k-th of that ID in the new one; the rest were removed or added.  A change
// is named by the input column that fills it, its values as typed (as show
// prints them), and by the stored field where no column holds it or the
// typed values do not show what changed.
#ifndef TARNWICK_INSPECT_CHANGES_H
#define TARNWICK_INSPECT_CHANGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/fields.h"
#include "player_database.h"
#include "player_record.h"
#include "sheet/charset.h"
#include "team_record.h"

namespace tarnwick::inspect {

// The most records an export writes: 30 teams of 25 players.
inline constexpr int kExportRecordCapacity = kTeamCount * kTeamPlayerCapacity;

// One set of data files as bytes: the player data file's records and the
// team data files there are.
struct DataFileSet {
    bool has_players;                                           // a player data file is there
    int player_count;                                           // of records
    uint8_t players[kExportRecordCapacity][kPlayerRecordSize];  // in file order
    bool has_team[kTeamCount];                                  // by team index: its file is there
    uint8_t teams[kTeamCount][kTeamFileSize];                   // by team index, where there
};

// Reads the data files of an export folder into set, checking each as diff
// does, with the reader's messages on standard error; false when one is bad,
// or when the player data file is missing and players_required.
bool LoadDataFileSet(const char* dir, bool players_required, DataFileSet* set);

// Its two parts: the player data file, and the team data file of team t.
bool LoadSetPlayers(const char* dir, bool players_required, DataFileSet* set);
bool LoadSetTeam(const char* dir, int t, DataFileSet* set);

// The set the exporter's writers would write from the loaded league, byte
// for byte: the team players in team order and one file per loaded team.
void EncodeLoadedLeague(DataFileSet* set);

// True when the set holds no data file at all.
bool IsEmptySet(const DataFileSet& set);

enum class ChangeKind : uint8_t {
    kField,        // a column or a stored field of a player or team changed
    kAdded,        // a player, or a team's file, only in the new set
    kRemoved,      // only in the old set
    kPlayerOrder,  // the paired players stand in a different order
};

// One change, as diff says it: "LABEL: COLUMN: OLD -> NEW NOTE".
struct Change {
    ChangeKind kind;        // what changed
    bool team;              // a team data file's, else a player's
    int team_index;         // the team: of the team file, or the player's team
    int32_t id;             // the player's ID; 0 for a team
    std::string label;      // "player 17 (Ann Miller)", "team ABC"
    std::string name;       // the player's name, "Ann Miller"; the team's abbreviation
    std::string column;     // the column, or the stored field no column holds
    std::string old_value;  // as typed (or stored, where no column holds it)
    std::string new_value;  // likewise
    std::string note;       // what follows the values: the stored bytes, when shown
    bool stored;            // the values are the stored field's, not the column's
    bool roster;            // a team's roster slot (slot_0 to slot_24)
    std::string line;       // the line diff prints, line end included
    int new_record;         // the player's record in the new set, -1 for none
};

struct Changes {
    std::vector<Change> list;  // in diff's order: players, the order, then teams
};

// "Ann Miller": the first and last name of a player record, control bytes
// escaped, in out.
inline constexpr size_t kPlayerLabelCapacity = 2 * kValueCapacity + 32;
void NamePlayer(const uint8_t* bytes, char* out, size_t capacity);

// Whether t names a team.
inline bool IsTeamIndex(int t) {
    return t >= 0 && t < kTeamCount;
}

// A team's abbreviation, or "none" for an index that names no team.
const char* TeamName(int t);

// The changes from old_set to new_set; a team file only in one of them is
// said to be missing from the folder of the other, old_name or new_name.
// text_set: the 8-bit set the texts are stored in, shown in UTF-8; null:
// their bytes as they are.
void CompareDataFileSets(const DataFileSet& old_set, const DataFileSet& new_set,
                         const char* old_name, const char* new_name, const Charset* text_set,
                         Changes* changes);

// The short account of the changes, as build prints it: players changed
// (with the columns), added and removed, and the teams whose fields or
// roster changed; a line saying nothing changed when none did.
std::string FormatAccount(const Changes& changes);

// What a spreadsheet does to a value typed in it, seen in a change of a
// column whose old value it would not have been typed as.
enum class SpoilKind : uint8_t {
    kDate,          // a text that was no number became a date's serial day number
    kLeadingZeros,  // a number text lost its leading zeros
    kDecimals,      // a real lost its decimals, rounded
};

struct SpoiledValue {
    SpoilKind kind;        // what happened to it
    const Change* change;  // the change that shows it, in the Changes looked at
};

// The serial day numbers that a spreadsheet's date of 1960 to 2100 is stored
// as (days from the end of 1899, as Calc and Excel count them).
inline constexpr long kFirstSerialDay = 21916;
inline constexpr long kLastSerialDay = 73415;

// The changes that look like a spreadsheet's doing, in their order.
std::vector<SpoiledValue> FindSpoiledValues(const Changes& changes);

}  // namespace tarnwick::inspect

#endif
