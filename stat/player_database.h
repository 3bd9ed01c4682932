// The league store: every record the run loads, in fixed-capacity tables.
//
// The store is one global, cleared once at the start of a run and never
// freed.  Team indexes are positions in TeamAbbreviations, which fixes the
// order of the player data file and of the team slots.
#ifndef TARNWICK_PLAYER_DATABASE_H
#define TARNWICK_PLAYER_DATABASE_H

#include <array>
#include <cstdint>
#include <string_view>

#include "player_record.h"
#include "team_record.h"

namespace tarnwick {

inline constexpr int kTeamCount = 30;
inline constexpr int kTeamPlayerCapacity = 25;
inline constexpr int kUnassignedCapacity = 1000;

// Every entry has three letters, which FindTeamIndex relies on.
inline constexpr std::array<std::string_view, kTeamCount> TeamAbbreviations = {
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY",
};

static_assert([] {
    for (std::string_view entry : TeamAbbreviations) {
        if (entry.size() != 3) {
            return false;
        }
    }
    return true;
}());

struct PlayerDatabase {
    PlayerRecord team_players[kTeamCount][kTeamPlayerCapacity];  // in file order
    int32_t team_player_count[kTeamCount];                       // 0 to 25 each
    PlayerRecord unassigned_players[kUnassignedCapacity];        // team matched nothing
    int32_t unassigned_count;                                    // 0 to 1000
    TeamRecord teams[kTeamCount];                                // empty abbreviation: not loaded
    // The input line each stored record came from, parallel to the lists
    // above, so that a message about a record can say where it is; 0 when
    // the record came from no line.
    int64_t team_player_lines[kTeamCount][kTeamPlayerCapacity];  // player.csv line
    int64_t unassigned_lines[kUnassignedCapacity];               // player.csv line
    int64_t team_lines[kTeamCount];  // team.csv line whose values the slot holds
};

extern PlayerDatabase database;

// Zeroes every member of the store.
void ResetDatabase();

// Index of the abbreviation that equals text exactly, or -1.
int FindTeamIndex(std::string_view text);

// First record with this ID: team lists in index order, then the unassigned
// list; null when there is none.
PlayerRecord* FindPlayer(int32_t id);

// Appends a copy of the record, from this input line, to team t's list, or
// to the unassigned list; false when the list is full.
bool AppendTeamPlayer(int t, const PlayerRecord& record, int64_t line = 0);
bool AppendUnassignedPlayer(const PlayerRecord& record, int64_t line = 0);

// Replaces whatever slot t held, and the line it came from.
void StoreTeam(int t, const TeamRecord& record, int64_t line = 0);

inline bool IsTeamLoaded(int t) {
    return database.teams[t].abbreviation[0] != '\0';
}

}  // namespace tarnwick

#endif
