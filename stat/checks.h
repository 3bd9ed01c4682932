// Consistency checks of the loaded league.
//
// LinkRosters reports roster IDs that name no player and counts nothing.
// The counted checks return the number of problems they printed; the
// validation also repairs bad ratings and unset skin colours in place, so
// the data files carry the repaired values.
#ifndef TARNWICK_CHECKS_H
#define TARNWICK_CHECKS_H

#include "column_rules.h"  // SlotAllowsPosition, which the roster check applies
#include "player_record.h"

namespace tarnwick {

inline constexpr int kMaxPitchers = 11;

void LinkRosters();

// Slot rules, listings of one player in several slots, and IDs without a player.
int CheckTeamPlayers();

// Player records that share an ID with an earlier record.
int CheckDuplicateID();

// Pitcher counts per team, then every player of an acceptable team.
int ValidatePlayers();

// Checks and repairs one player.  A bad windup, stretch or delivery ends the
// check at once with the result 1, before the ratings are looked at.
int ValidatePlayer(PlayerRecord& record);

}  // namespace tarnwick

#endif
