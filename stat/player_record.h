// The player record: one player of the league, 200 bytes.
//
// The same layout is the in-memory record and the record of the player data
// file, so every offset below is a file format and is pinned at compile time.
// Multi-byte fields are little-endian in the file; the writer puts them byte
// by byte, so the host's byte order does not matter.  Text fields are
// NUL-terminated and zero-filled.  Reserved bytes are never written and stay
// zero because every record starts from all zeros.
#ifndef TARNWICK_PLAYER_RECORD_H
#define TARNWICK_PLAYER_RECORD_H

#include <cstddef>
#include <cstdint>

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

static_assert(sizeof(PlayerRecord) == kPlayerRecordSize);
static_assert(offsetof(PlayerRecord, id) == 0);
static_assert(offsetof(PlayerRecord, last_name) == 4);
static_assert(offsetof(PlayerRecord, first_name) == 24);
static_assert(offsetof(PlayerRecord, attribute_a) == 36);
static_assert(offsetof(PlayerRecord, specific_name) == 37);
static_assert(offsetof(PlayerRecord, extra_name) == 46);
static_assert(offsetof(PlayerRecord, factor) == 64);
static_assert(offsetof(PlayerRecord, reserved_68) == 68);
static_assert(offsetof(PlayerRecord, position) == 71);
static_assert(offsetof(PlayerRecord, position_copy) == 72);
static_assert(offsetof(PlayerRecord, reserved_73) == 73);
static_assert(offsetof(PlayerRecord, attribute_b) == 76);
static_assert(offsetof(PlayerRecord, attribute_c) == 77);
static_assert(offsetof(PlayerRecord, stamina) == 78);
static_assert(offsetof(PlayerRecord, pitch_kind) == 80);
static_assert(offsetof(PlayerRecord, pitch_rating) == 84);
static_assert(offsetof(PlayerRecord, batting) == 88);
static_assert(offsetof(PlayerRecord, power) == 89);
static_assert(offsetof(PlayerRecord, speed) == 90);
static_assert(offsetof(PlayerRecord, fielding) == 91);
static_assert(offsetof(PlayerRecord, arm) == 92);
static_assert(offsetof(PlayerRecord, stretch) == 93);
static_assert(offsetof(PlayerRecord, delivery) == 94);
static_assert(offsetof(PlayerRecord, windup) == 95);
static_assert(offsetof(PlayerRecord, attribute_d) == 96);
static_assert(offsetof(PlayerRecord, reserved_97) == 97);
static_assert(offsetof(PlayerRecord, nibbles) == 102);
static_assert(offsetof(PlayerRecord, skin_color) == 106);
static_assert(offsetof(PlayerRecord, team_index) == 110);
static_assert(offsetof(PlayerRecord, reserved_111) == 111);
static_assert(offsetof(PlayerRecord, batting_stats) == 144);
static_assert(offsetof(PlayerRecord, reserved_168) == 168);
static_assert(offsetof(PlayerRecord, pitching_stats) == 184);
static_assert(sizeof(float) == 4, "factor is an IEEE 754 single");

}  // namespace tarnwick

#endif
