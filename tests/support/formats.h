// What the tests know of the exporter's files and console, written down
// independently of the exporter's own record headers, so that a change of
// layout there shows up here as a failing test.
#ifndef TARNWICK_TEST_SUPPORT_FORMATS_H
#define TARNWICK_TEST_SUPPORT_FORMATS_H

#include <array>
#include <cstddef>
#include <string>

namespace tarnwick::test {

// The fixed team table; a team index is a position in it.
inline constexpr std::array<const char*, 30> kTeams = {
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY"};

inline constexpr size_t kPlayerRecordBytes = 200;
inline constexpr size_t kTeamFileBytes = 4381;
// Where a team file's 25 roster IDs start, four bytes each.
inline constexpr size_t kRosterOffset = 4281;
inline constexpr size_t kMaxTeamPlayers = 25;

// A player line's and a team line's number of fields.
inline constexpr size_t kPlayerColumns = 63;
inline constexpr size_t kTeamColumns = 38;

inline const std::string kBanner =
    "Tarnwick Player Database Exporter\n"
    "---------------------------------\n";

}  // namespace tarnwick::test

#endif
