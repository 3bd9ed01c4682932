// The team record: one team's texts, attributes and 25-slot roster.
//
// In memory the roster is aligned; the team data file packs the same fields
// with the roster unaligned.  The member table below gives both places of
// every member, and the writer puts every field byte by byte.
#ifndef TARNWICK_TEAM_RECORD_H
#define TARNWICK_TEAM_RECORD_H

#include <cstddef>
#include <cstdint>

#include "record_layout.h"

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

// The team record's members in file order.  The data file packs them
// without the padding before the roster, so its roster is unaligned.
inline constexpr std::array kTeamMembers = PackMembers(std::array{
    TARNWICK_RECORD_MEMBER(TeamRecord, abbreviation, kText),
    TARNWICK_RECORD_MEMBER(TeamRecord, text_a, kText),
    TARNWICK_RECORD_MEMBER(TeamRecord, text_b, kText),
    TARNWICK_RECORD_MEMBER(TeamRecord, reserved_a, kReserved),
    TARNWICK_RECORD_MEMBER(TeamRecord, reserved_b, kReserved),
    TARNWICK_RECORD_MEMBER(TeamRecord, reserved_c, kReserved),
    TARNWICK_RECORD_MEMBER(TeamRecord, attributes, kSigned),
    TARNWICK_RECORD_MEMBER(TeamRecord, roster, kSigned),
});

// The size of a team data file.
inline constexpr int kTeamFileSize = PackedSize(kTeamMembers);

static_assert(IsSoundLayout(kTeamMembers, sizeof(TeamRecord)));

}  // namespace tarnwick

#endif
