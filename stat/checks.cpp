// Roster cross-checks and player validation.
#include "checks.h"

#include <iterator>
#include <string_view>

#include "columns.h"
#include "console.h"
#include "message_origin.h"
#include "player_database.h"

namespace tarnwick {

namespace {

// How often each player ID has been listed so far in one call.  A call
// sees at most 30 teams of 25 slots, so every ID fits, whatever its value.
struct Listing {
    int32_t id;
    int32_t count;
};

Listing listings[kTeamCount * kRosterSlots];
int listing_count = 0;

// A linear search through the IDs seen so far; the result is 1 for a first listing, 2 for the
// second. The caller must zero listing_count before a new pass, else old listings would count as
// repeats and the array's bound of one entry per slot would no longer hold.
int CountListing(int32_t id) {
    for (int i = 0; i < listing_count; ++i) {
        if (listings[i].id == id) {
            return ++listings[i].count;
        }
    }
    listings[listing_count] = {id, 1};
    ++listing_count;
    return 1;
}

// Both ends are included.
bool InRange(int8_t value, int lowest, int highest) {
    return value >= lowest && value <= highest;
}

// The messages that follow are about team t's line of team.csv, or about a
// player's line of player.csv.
void AboutTeam(int t) {
    // The origin stays set until the next call replaces it, so a check calls this before it
    // prints.
    message_origin = {InputFile::kTeams, database.team_lines[t], false};
}
void AboutPlayer(int64_t line) {
    message_origin = {InputFile::kPlayers, line, false};
}

// Team t as the checks' messages name it.
MessageTeam TeamOf(int t) {
    return {t, database.teams[t].abbreviation};
}

}  // namespace

void LinkRosters() {
    for (int t = 0; t < kTeamCount; ++t) {
        if (!IsTeamLoaded(t)) {
            continue;
        }
        const TeamRecord& team = database.teams[t];
        AboutTeam(t);
        for (int s = 0; s < kRosterSlots; ++s) {
            // ID 0 marks an empty slot and is passed over without a message here; CheckTeamPlayers
            // reports it.
            if (team.roster[s] != 0 && FindPlayer(team.roster[s]) == nullptr) {
                Print(MessageId::kRosterIdUnknown, TeamOf(t), s, team.roster[s]);
            }
        }
    }
}

int CheckTeamPlayers() {
    int errors = 0;
    // Reset once per call, not per team, so a player listed by two different teams is found as
    // well.
    listing_count = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        if (!IsTeamLoaded(t)) {
            continue;
        }
        const TeamRecord& team = database.teams[t];
        AboutTeam(t);
        for (int s = 0; s < kRosterSlots; ++s) {
            int32_t id = team.roster[s];
            if (id == 0) {
                // An empty slot is reported but does not add to the errors.
                Print(MessageId::kRosterSlotEmpty, TeamOf(t), s);
                continue;
            }
            const PlayerRecord* player = FindPlayer(id);
            if (player == nullptr) {
                Print(MessageId::kRosterPlayerMissing, TeamOf(t), s, id);
                ++errors;
                // The two checks below read the player's record, so an ID without one ends the
                // slot here and never enters the listings.
                continue;
            }
            // No continue follows a mismatch, so one slot can count twice. A pitcher (code 0) in
            // slot 9, which takes codes 1 to 8, is an error, and a second one if an earlier slot
            // already listed him.
            if (!SlotAllowsPosition(s, player->position)) {
                Print(MessageId::kRosterPositionMismatch, TeamOf(t), s, id);
                ++errors;
            }
            // The first listing passes and each later one counts: an ID in three slots gives two
            // errors, each naming the team of the later slot.
            if (CountListing(player->id) > 1) {
                Print(MessageId::kRosterIdRepeated, player->id, TeamOf(t));
                ++errors;
            }
        }
    }
    return errors;
}

int CheckDuplicateID() {
    int errors = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            const PlayerRecord& record = database.team_players[t][i];
            // Compares addresses, not contents: a record is a duplicate when the lookup of its own
            // ID leads to some other record. This needs record to be a reference into the
            // database, since a copy would never match.
            if (FindPlayer(record.id) != &record) {
                AboutPlayer(database.team_player_lines[t][i]);
                Print(MessageId::kDuplicateTeamPlayerId, record.id);
                ++errors;
            }
        }
    }
    for (int i = 0; i < database.unassigned_count; ++i) {
        const PlayerRecord& record = database.unassigned_players[i];
        if (FindPlayer(record.id) != &record) {
            AboutPlayer(database.unassigned_lines[i]);
            Print(MessageId::kDuplicateUnassignedId, record.id);
            ++errors;
        }
    }
    return errors;
}

namespace {

// The ratings in the order they are checked, by the words the messages
// name them with; the column table says which columns are ratings.
struct Rating {
    // A pointer to member, so that one loop can both read and repair the field in any record.
    int8_t PlayerRecord::*field;
    std::string_view column;
    const char* name;
};

constexpr Rating kRatings[] = {
    {&PlayerRecord::batting, "batting", "Batting"},
    {&PlayerRecord::power, "power", "Power"},
    {&PlayerRecord::fielding, "fielding", "Fielding"},
    {&PlayerRecord::speed, "speed", "Speed"},
    {&PlayerRecord::arm, "arm", "Arm"},
};

// Every rating of the column table is checked once, at its own field.
constexpr bool ChecksEveryRating() {
    size_t ratings = 0;
    for (const Column& column : kPlayerColumns) {
        // Adds 1 for a rating column and 0 for another. With the name search below, a rating
        // column added to the table without an entry in kRatings stops the build.
        ratings += HoldsRating(column);
    }
    if (ratings != std::size(kRatings)) {
        return false;
    }
    for (const Rating& rating : kRatings) {
        bool found = false;
        for (const Column& column : kPlayerColumns) {
            found = found || (column.name == rating.column && HoldsRating(column));
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
static_assert(ChecksEveryRating());

// The pitcher checks; false when a bad windup, stretch or delivery ends the
// player's validation.
bool CheckPitcher(const PlayerRecord& r, int* problems) {
    // Each pitch rating out of range counts by itself and is left as it is, unlike the ratings
    // ValidatePlayer repairs.
    for (int k = 0; k < 4; ++k) {
        if (!IsRatingInRange(r.pitch_rating[k])) {
            Print(MessageId::kPitchesUnset, r.first_name, r.last_name, r.id);
            ++*problems;
        }
    }
    int unset_kinds = 0;
    for (int k = 0; k < 4; ++k) {
        unset_kinds += r.pitch_kind[k] == 0;
    }
    // One pitch of kind 0 is accepted; two or more add a single problem, however many there are.
    if (unset_kinds > 1) {
        Print(MessageId::kPitchesUnset, r.first_name, r.last_name, r.id);
        ++*problems;
    }
    if (!InRange(r.windup, 0, 4)) {
        Print(MessageId::kWindupUnset, r.first_name, r.last_name, r.id);
        return false;
    }
    if (!InRange(r.stretch, 0, 3)) {
        Print(MessageId::kStretchUnset, r.first_name, r.last_name, r.id);
        return false;
    }
    if (!InRange(r.delivery, 0, 3)) {
        Print(MessageId::kDeliveryUnset, r.first_name, r.last_name, r.id);
        return false;
    }
    return true;
}

// A team with too many pitchers: about its team line, or, for a team that
// has none, about the line of the pitcher one too many.
void AboutPitchers(int t) {
    if (IsTeamLoaded(t)) {
        AboutTeam(t);
        return;
    }
    // Recounts in record order up to the pitcher that passes the limit, the 12th with kMaxPitchers
    // at 11. The caller has already found the team over the limit, so the loop reaches him.
    int pitchers = 0;
    for (int i = 0; i < database.team_player_count[t]; ++i) {
        pitchers += database.team_players[t][i].position == kPitcherCode;
        if (pitchers > kMaxPitchers) {
            AboutPlayer(database.team_player_lines[t][i]);
            return;
        }
    }
}

}  // namespace

int ValidatePlayer(PlayerRecord& r) {
    int problems = 0;
    if (r.specific_name[0] == '\0') {
        // Reported only; a missing specific name does not add to the problems.
        Print(MessageId::kSpecificNameUnset, r.first_name, r.last_name, r.id);
    }
    if (r.position < 0) {
        Print(MessageId::kPositionUnset, r.first_name, r.last_name, r.id);
        ++problems;
    }
    // A fourth component of 0 marks the colour as unset. The repair sets it to 255, so a second
    // validation finds nothing to report. It comes before the pitcher checks, so a pitcher whose
    // validation ends early still gets his colour.
    if (r.skin_color[3] == 0) {
        r.skin_color[0] = 128;
        r.skin_color[1] = 128;
        r.skin_color[2] = 128;
        r.skin_color[3] = 255;
        Print(MessageId::kSkinColorUnset, r.first_name, r.last_name, r.id);
        ++problems;
    }
    if (r.position == kPitcherCode && !CheckPitcher(r, &problems)) {
        // The result is 1 whatever was counted before, and the ratings below stay unrepaired.
        return 1;
    }
    for (const Rating& rating : kRatings) {
        // A reference into the record, so the assignment below changes the stored rating itself.
        int8_t& value = r.*rating.field;
        if (!IsRatingInRange(value)) {
            Print(MessageId::kRatingOutOfRange, rating.name, r.first_name, r.last_name, r.id);
            value = kRepairedRating;
            ++problems;
        }
    }
    return problems;
}

int ValidatePlayers() {
    int total = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        int count = database.team_player_count[t];
        if (count == 0) {
            continue;
        }
        int pitchers = 0;
        for (int i = 0; i < count; ++i) {
            pitchers += database.team_players[t][i].position == kPitcherCode;
        }
        // The whole team is counted before any player is validated: with 12 pitchers it adds one
        // problem to the total, and none of its players is checked or repaired.
        if (pitchers > kMaxPitchers) {
            AboutPitchers(t);
            Print(MessageId::kTooManyPitchers, TeamOf(t), pitchers);
            ++total;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            // ValidatePlayer sets no origin itself, so the player's line must be set before each
            // call.
            AboutPlayer(database.team_player_lines[t][i]);
            total += ValidatePlayer(database.team_players[t][i]);
        }
    }
    return total;
}

}  // namespace tarnwick
