// The team record: one team's texts, attributes and 25-slot roster.
//
// In memory the roster is aligned; the team data file packs the same fields
// into 4381 bytes with the roster unaligned, so the file offsets are kept as
// constants of their own and the writer puts every field byte by byte.
#ifndef TARNWICK_TEAM_RECORD_H
#define TARNWICK_TEAM_RECORD_H

#include <cstddef>
#include <cstdint>

namespace tarnwick {

inline constexpr int kRosterSlots = 25;
inline constexpr int kTeamAttributes = 9;

struct TeamRecord {
    char abbreviation[32];               // equals its slot's table entry once stored
    char text_a[32];                     // team text, at most 31 characters
    char text_b[32];                     // team text, at most 31 characters
    uint8_t reserved_a[16];              // zero
    uint8_t reserved_b[64];              // zero
    uint8_t reserved_c[4096];            // zero
    int8_t attributes[kTeamAttributes];  // team attribute bytes
    int32_t roster[kRosterSlots];        // player ID per slot, 0 for an empty slot
};

static_assert(offsetof(TeamRecord, abbreviation) == 0);
static_assert(offsetof(TeamRecord, text_a) == 32);
static_assert(offsetof(TeamRecord, text_b) == 64);
static_assert(offsetof(TeamRecord, reserved_a) == 96);
static_assert(offsetof(TeamRecord, reserved_b) == 112);
static_assert(offsetof(TeamRecord, reserved_c) == 176);
static_assert(offsetof(TeamRecord, attributes) == 4272);
static_assert(offsetof(TeamRecord, roster) == 4284);
static_assert(sizeof(TeamRecord) == 4384);

// Layout of a team data file.
inline constexpr int kTeamFileAbbreviation = 0;
inline constexpr int kTeamFileTextA = 32;
inline constexpr int kTeamFileTextB = 64;
inline constexpr int kTeamFileReservedA = 96;
inline constexpr int kTeamFileReservedB = 112;
inline constexpr int kTeamFileReservedC = 176;
inline constexpr int kTeamFileAttributes = 4272;
inline constexpr int kTeamFileRoster = 4281;
inline constexpr int kTeamFileSize = 4381;
static_assert(kTeamFileRoster == kTeamFileAttributes + kTeamAttributes);
static_assert(kTeamFileSize == kTeamFileRoster + 4 * kRosterSlots);

}  // namespace tarnwick

#endif
