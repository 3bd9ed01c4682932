// The rules by which a column's converted value becomes the stored value,
// each beside its inverse: the column text that stores a given value again;
// and the positions, and which of them each roster slot takes.
//
// The loader applies the rules; the inspector applies the inverses to print
// a record as the input line that gives it back, and the rules once more to
// tell which stored values no line gives back.  The rules the loader runs
// for every line are inline.
#ifndef TARNWICK_COLUMN_RULES_H
#define TARNWICK_COLUMN_RULES_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "player_record.h"
#include "team_record.h"

namespace tarnwick {

// The low 8 or 16 bits of a value, as the record's narrow fields keep it.
constexpr int8_t Low8(int32_t value) {
    return static_cast<int8_t>(value);
}
constexpr int16_t Low16(int32_t value) {
    return static_cast<int16_t>(value);
}

// A 4-bit value into the low or the high half of a byte, the other half kept.
inline void SetLowNibble(uint8_t* byte, int32_t value) {
    *byte = static_cast<uint8_t>((*byte & 0xF0) | (value & 0x0F));
}
inline void SetHighNibble(uint8_t* byte, int32_t value) {
    *byte = static_cast<uint8_t>((*byte & 0x0F) | ((value & 0x0F) << 4));
}
// The value of the low or the high half; either prints as the column text.
inline int LowNibble(uint8_t byte) {
    return byte & 0x0F;
}
inline int HighNibble(uint8_t byte) {
    return byte >> 4;
}

// Position: the column holds the code plus one, so 1 is a pitcher (code 0)
// and an empty column gives kUnsetPosition.
inline constexpr int8_t kUnsetPosition = -1;
constexpr int8_t StorePosition(int32_t value) {
    return Low8(static_cast<int32_t>(static_cast<uint32_t>(value) - 1u));
}
// The column value for a stored code other than kUnsetPosition, which
// prints as an empty column.
constexpr int32_t PositionValue(int8_t stored) {
    return stored + 1;
}

// The positions a player plays, by stored code (the column holds the code
// plus one): a pitcher, a catcher and the fielders.
struct PositionRule {
    int8_t code;                  // the stored code
    std::string_view name;        // "pitcher", "catcher" or "fielder"
    std::string_view short_name;  // how a roster shows it; empty: by its column value
};

inline constexpr int8_t kPitcherCode = 0;
inline constexpr int8_t kCatcherCode = 1;
inline constexpr std::array<PositionRule, 9> kPositionRules = {{
    {kPitcherCode, "pitcher", "P"},
    {kCatcherCode, "catcher", "C"},
    {2, "fielder", {}},
    {3, "fielder", {}},
    {4, "fielder", {}},
    {5, "fielder", {}},
    {6, "fielder", {}},
    {7, "fielder", {}},
    {8, "fielder", {}},
}};

// The position codes a roster slot takes (stored codes, a pitcher 0), and
// the word that names the slots of its kind.
struct SlotRule {
    std::string_view role;  // "catcher", "fielder", "any", "bench" or "pitcher"
    int8_t lowest;          // least code taken
    int8_t highest;         // greatest code taken
};

inline constexpr SlotRule kAnySlot = {"any", std::numeric_limits<int8_t>::min(),
                                      std::numeric_limits<int8_t>::max()};
inline constexpr SlotRule kCatcherSlot = {"catcher", kCatcherCode, kCatcherCode};
inline constexpr SlotRule kFielderSlot = {"fielder", kPositionRules[2].code,
                                          kPositionRules.back().code};
inline constexpr SlotRule kBenchSlot = {"bench", kCatcherCode, kPositionRules.back().code};
inline constexpr SlotRule kPitcherSlot = {"pitcher", kPitcherCode, kPitcherCode};

// Slot by slot, as the roster check holds them and the editor shows them.
inline constexpr std::array<SlotRule, kRosterSlots> kSlotRules = {
    kCatcherSlot, kFielderSlot, kFielderSlot, kFielderSlot, kFielderSlot,
    kFielderSlot, kFielderSlot, kFielderSlot, kAnySlot,     kBenchSlot,
    kBenchSlot,   kBenchSlot,   kBenchSlot,   kBenchSlot,   kPitcherSlot,
    kPitcherSlot, kPitcherSlot, kPitcherSlot, kPitcherSlot, kPitcherSlot,
    kPitcherSlot, kPitcherSlot, kPitcherSlot, kPitcherSlot, kPitcherSlot,
};

// True when a player of this position code may fill the roster slot.
constexpr bool SlotAllowsPosition(int slot, int8_t position) {
    const SlotRule& rule = kSlotRules[static_cast<size_t>(slot)];
    return position >= rule.lowest && position <= rule.highest;
}

// True when the slot takes every code, the unset one included.
constexpr bool SlotTakesAnyPosition(int slot) {
    const SlotRule& rule = kSlotRules[static_cast<size_t>(slot)];
    return rule.lowest == kAnySlot.lowest && rule.highest == kAnySlot.highest;
}

// Factor: a value outside kFactorLowest to kFactorHighest is stored as
// kFactorReplacement.
inline constexpr float kFactorLowest = 0.5f;
inline constexpr float kFactorHighest = 1.5f;
inline constexpr float kFactorReplacement = 0.6f;
inline float StoreFactor(float value) {
    return value < kFactorLowest || value > kFactorHighest ? kFactorReplacement : value;
}
// The shortest column text that reads back to exactly this factor.
void WriteFactorText(float factor, char* out, size_t capacity);

// Innings pitched: stored as thirds of an inning, rounded (times 3 plus
// one half, truncated toward zero); a value beyond 32 bits stores 0.
inline int16_t StoreThirds(float value) {
    double thirds = std::trunc(static_cast<double>(value) * 3.0 + 0.5);
    if (!std::isfinite(thirds) || thirds < -2147483648.0 || thirds > 2147483647.0) {
        return 0;
    }
    return Low16(static_cast<int32_t>(thirds));
}
// The column text for stored thirds; false if there is none.
bool WriteThirdsText(int16_t stored, char* out, size_t capacity);

// Stamina: ten times the value, kept in 16 bits; a value whose tenfold is
// below kStaminaFloor's is replaced by kStaminaReplacement (StaminaDefaults),
// with a warning for a pitcher.
inline constexpr int32_t kStaminaFloor = 40;
inline constexpr int32_t kStaminaReplacement = 50;
constexpr int32_t StaminaTenfold(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) * 10u);
}
constexpr bool StaminaDefaults(int32_t value) {
    return StaminaTenfold(value) < StaminaTenfold(kStaminaFloor);
}
constexpr int16_t StoreStamina(int32_t value) {
    return StaminaDefaults(value) ? static_cast<int16_t>(StaminaTenfold(kStaminaReplacement))
                                  : Low16(StaminaTenfold(value));
}
static_assert(StoreStamina(39) == 500 && StoreStamina(40) == 400);
// The column value for a stored stamina; false when none stores it (an
// odd value), in which case *value is the one that stores the even value
// just below.
bool FindStaminaValue(int16_t stored, int32_t* value);

// The derived batting statistic, stored in batting_stats[2]: the first of
// these elements less the three others, in 16 bits.  No column holds it, so
// a record whose element 2 differs is one that no line gives back.
inline constexpr std::array<int, 4> kDerivedStatSources = {1, 3, 4, 5};
inline int16_t DerivedBattingStat(const PlayerRecord& r) {
    uint32_t value = static_cast<uint32_t>(r.batting_stats[kDerivedStatSources[0]]);
    for (size_t k = 1; k < kDerivedStatSources.size(); ++k) {
        value -= static_cast<uint32_t>(r.batting_stats[kDerivedStatSources[k]]);
    }
    return Low16(static_cast<int32_t>(value));
}

}  // namespace tarnwick

#endif
