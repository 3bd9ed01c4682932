// A test-only loader of player.csv and team.csv that takes no shortcut:
// every line is read by the plain text-mode rules, split by the plain
// split, and every column of it converted, whether the line is stored or
// not, into a store and a console text of its own.  Tests load the same
// bytes with the exporter's loaders and compare both, byte for byte.
#ifndef TARNWICK_TEST_SUPPORT_REFERENCE_LOADER_H
#define TARNWICK_TEST_SUPPORT_REFERENCE_LOADER_H

#include <array>
#include <string>
#include <string_view>

namespace tarnwick {
struct PlayerDatabase;
}

namespace tarnwick::test {

inline constexpr int kReferenceTeams = 30;

// What the two loads leave: the records as bytes, the console as text.
struct ReferenceLeague {
    std::array<std::string, kReferenceTeams> team_players;  // each team's 200-byte records
    std::string unassigned;                                 // 200-byte records, file order
    // Each slot's team record laid out as its team data file (4381 bytes);
    // all zero while no line has named the team.
    std::array<std::string, kReferenceTeams> teams;
    std::string console;  // every message, in order
};

// An empty store: no players, every team slot zero.
ReferenceLeague EmptyReferenceLeague();

// Loads the bytes of player.csv (named path in the messages) into league.
void ReferenceLoadPlayers(std::string_view path, std::string_view bytes, ReferenceLeague* league);
// Loads the bytes of team.csv into league, then reports the line counts.
void ReferenceLoadTeams(std::string_view path, std::string_view bytes, ReferenceLeague* league);

// The exporter's store in the same form (console left empty): player
// records byte for byte, team records field by field.
ReferenceLeague LeagueInStore(const PlayerDatabase& store);

// Where two leagues differ first, in words; empty when they are the same.
std::string DescribeDifference(const ReferenceLeague& expected, const ReferenceLeague& got);

}  // namespace tarnwick::test

#endif
