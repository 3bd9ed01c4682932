// The league store and its lookups by team abbreviation and by player ID.
// Lookups are linear scans: at most 1750 records, searched a few thousand
// times per run.
#include "player_database.h"

#include <cstring>

namespace tarnwick {

PlayerDatabase database;

void ResetDatabase() {
    std::memset(&database, 0, sizeof database);
}

namespace {

// Three letters as one number, so that an abbreviation is matched in one
// comparison.
constexpr uint32_t PackLetters(std::string_view three) {
    return static_cast<uint32_t>(static_cast<unsigned char>(three[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(three[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(three[2])) << 16;
}

// Team indexes by a hash of the packed letters: a slot holds the index of
// the one abbreviation that lands there, or -1.  The multiplier is one under
// which no two abbreviations share a slot, which is checked when compiling.
constexpr size_t kTeamSlots = 256;
constexpr uint32_t kTeamHash = 0x9E3779B5u;

constexpr size_t TeamSlot(uint32_t packed) {
    return (packed * kTeamHash) >> 24;
}

constexpr std::array<int8_t, kTeamSlots> MakeTeamSlots() {
    std::array<int8_t, kTeamSlots> slots = {};
    for (int8_t& slot : slots) {
        slot = -1;
    }
    for (int t = 0; t < kTeamCount; ++t) {
        slots[TeamSlot(PackLetters(TeamAbbreviations[t]))] = static_cast<int8_t>(t);
    }
    return slots;
}

constexpr std::array<int8_t, kTeamSlots> kTeamSlotTable = MakeTeamSlots();

constexpr bool EveryTeamHasItsOwnSlot() {
    for (int t = 0; t < kTeamCount; ++t) {
        if (kTeamSlotTable[TeamSlot(PackLetters(TeamAbbreviations[t]))] != t) {
            return false;
        }
    }
    return true;
}
static_assert(EveryTeamHasItsOwnSlot(), "pick another kTeamHash");

}  // namespace

int FindTeamIndex(std::string_view text) {
    if (text.size() != 3) {
        return -1;  // every abbreviation has three letters
    }
    const uint32_t key = PackLetters(text);
    int t = kTeamSlotTable[TeamSlot(key)];
    if (t < 0) {
        return -1;
    }
    return PackLetters(TeamAbbreviations[t]) == key ? t : -1;
}

PlayerRecord* FindPlayer(int32_t id) {
    for (int t = 0; t < kTeamCount; ++t) {
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            if (database.team_players[t][i].id == id) {
                return &database.team_players[t][i];
            }
        }
    }
    for (int i = 0; i < database.unassigned_count; ++i) {
        if (database.unassigned_players[i].id == id) {
            return &database.unassigned_players[i];
        }
    }
    return nullptr;
}

bool AppendTeamPlayer(int t, const PlayerRecord& record, int64_t line) {
    int32_t& count = database.team_player_count[t];
    if (count >= kTeamPlayerCapacity) {
        return false;
    }
    database.team_player_lines[t][count] = line;
    database.team_players[t][count++] = record;
    return true;
}

bool AppendUnassignedPlayer(const PlayerRecord& record, int64_t line) {
    if (database.unassigned_count >= kUnassignedCapacity) {
        return false;
    }
    database.unassigned_lines[database.unassigned_count] = line;
    database.unassigned_players[database.unassigned_count++] = record;
    return true;
}

void StoreTeam(int t, const TeamRecord& record, int64_t line) {
    database.teams[t] = record;
    database.team_lines[t] = line;
}

}  // namespace tarnwick
