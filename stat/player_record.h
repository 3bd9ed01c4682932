// The player record: one player of the league, 200 bytes.
//
// The same layout is the in-memory record and the record of the player data
// file, so the struct's layout is a file format: its member table below
// describes it once, and the checks after it hold the struct to it when
// compiling.  Multi-byte fields are little-endian in the file; the writer
// puts them byte by byte, so the host's byte order does not matter.  Text fields are
// NUL-terminated and zero-filled.  Reserved bytes are never written and stay
// zero because every record starts from all zeros.
#ifndef TARNWICK_PLAYER_RECORD_H
#define TARNWICK_PLAYER_RECORD_H

#include <cstddef>
#include <cstdint>

#include "record_layout.h"

namespace tarnwick {

inline constexpr int kPlayerRecordSize = 200;

struct PlayerRecord {
    int32_t id;                 // player ID, the key of FindPlayer
    char last_name[20];         // at most 19 characters
    char first_name[12];        // at most 11 characters
    int8_t attribute_a;         //
    char specific_name[9];      // at most 8 characters; empty draws a warning
    char extra_name[18];        // at most 17 characters
    float factor;               // 0.5 to 1.5 once loaded
    uint8_t reserved_68[3];     //
    int8_t position;            // position code; 0 is a pitcher, -1 unset
    int8_t position_copy;       // always equal to position
    uint8_t reserved_73[3];     //
    int8_t attribute_b;         //
    int8_t attribute_c;         //
    int16_t stamina;            // ten times the input, or 500
    int8_t pitch_kind[4];       //
    int8_t pitch_rating[4];     //
    int8_t batting;             // rating, 50 to 100
    int8_t power;               // rating, 50 to 100
    int8_t speed;               // rating, 50 to 100
    int8_t fielding;            // rating, 50 to 100
    int8_t arm;                 // rating, 50 to 100
    int8_t stretch;             // pitchers: 0 to 3
    int8_t delivery;            // pitchers: 0 to 3
    int8_t windup;              // pitchers: 0 to 4
    int8_t attribute_d;         //
    uint8_t reserved_97[5];     //
    uint8_t nibbles[4];         // two 4-bit values per byte
    uint8_t skin_color[4];      // red, green, blue, alpha; alpha 0 is unset
    int8_t team_index;          // index into TeamAbbreviations
    uint8_t reserved_111[33];   //
    int16_t batting_stats[12];  // season batting statistics
    uint8_t reserved_168[16];   //
    int16_t pitching_stats[8];  // season pitching statistics
};

// The player record's members in file order; the data file's record is the
// in-memory one, byte for byte.
inline constexpr std::array kPlayerMembers = PackMembers(std::array{
    TARNWICK_RECORD_MEMBER(PlayerRecord, id, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, last_name, kText),
    TARNWICK_RECORD_MEMBER(PlayerRecord, first_name, kText),
    TARNWICK_RECORD_MEMBER(PlayerRecord, attribute_a, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, specific_name, kText),
    TARNWICK_RECORD_MEMBER(PlayerRecord, extra_name, kText),
    TARNWICK_RECORD_MEMBER(PlayerRecord, factor, kFloat),
    TARNWICK_RECORD_MEMBER(PlayerRecord, reserved_68, kReserved),
    TARNWICK_RECORD_MEMBER(PlayerRecord, position, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, position_copy, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, reserved_73, kReserved),
    TARNWICK_RECORD_MEMBER(PlayerRecord, attribute_b, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, attribute_c, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, stamina, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, pitch_kind, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, pitch_rating, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, batting, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, power, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, speed, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, fielding, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, arm, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, stretch, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, delivery, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, windup, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, attribute_d, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, reserved_97, kReserved),
    TARNWICK_RECORD_MEMBER(PlayerRecord, nibbles, kUnsigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, skin_color, kUnsigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, team_index, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, reserved_111, kReserved),
    TARNWICK_RECORD_MEMBER(PlayerRecord, batting_stats, kSigned),
    TARNWICK_RECORD_MEMBER(PlayerRecord, reserved_168, kReserved),
    TARNWICK_RECORD_MEMBER(PlayerRecord, pitching_stats, kSigned),
});

static_assert(sizeof(PlayerRecord) == kPlayerRecordSize);
static_assert(IsSoundLayout(kPlayerMembers, sizeof(PlayerRecord)));
static_assert(IsSameInFile(kPlayerMembers, sizeof(PlayerRecord)));
static_assert(sizeof(float) == 4, "factor is an IEEE 754 single");

}  // namespace tarnwick

#endif
