// The inverses of the storing rules: searches for a column text that the
// loader reads back to a given stored value; and the column table's stored
// ranges held to the storing rules when compiling.
#include "column_rules.h"

#include <cstdio>
#include <cstring>

#include "columns.h"
#include "csv_line.h"

namespace tarnwick {

namespace {

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A kind's stored range is where its rule keeps the value: its ends come
// back as they are and the values just outside do not.
constexpr bool KeepsPositionRange() {
    StoredRange range = StoredRangeOf(ColumnKind::kPosition);
    auto kept = [](int64_t value) {
        return PositionValue(StorePosition(static_cast<int32_t>(value))) == value;
    };
    return kept(range.lowest) && kept(range.highest) && !kept(range.lowest - 1) &&
           !kept(range.highest + 1);
}
static_assert(KeepsPositionRange());

constexpr bool KeepsStaminaRange() {
    StoredRange range = StoredRangeOf(ColumnKind::kStamina);
    auto kept = [](int64_t value) {
        auto v = static_cast<int32_t>(value);
        return StaminaDefaults(v) || StoreStamina(v) == StaminaTenfold(v);
    };
    return kept(range.lowest) && kept(range.highest) && !kept(range.lowest - 1) &&
           !kept(range.highest + 1);
}
static_assert(KeepsStaminaRange());

// The positions by code, from the pitcher's on, each code once.
constexpr bool ListsPositionsInOrder() {
    for (size_t k = 0; k < kPositionRules.size(); ++k) {
        if (kPositionRules[k].code != kPitcherCode + static_cast<int>(k)) {
            return false;
        }
    }
    return kPositionRules[kCatcherCode].name == "catcher" &&
           kPositionRules[kPitcherCode].name == "pitcher";
}
static_assert(ListsPositionsInOrder());

}  // namespace

void WriteFactorText(float factor, char* out, size_t capacity) {
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(out, capacity, "%.*g", digits, static_cast<double>(factor));
        if (FloatBits(ConvertReal(out)) == FloatBits(factor)) {
            return;
        }
    }
    std::snprintf(out, capacity, "%.9g", static_cast<double>(factor));
}

bool WriteThirdsText(int16_t stored, char* out, size_t capacity) {
    // The middle of the interval of values that truncate to the stored
    // number: truncation goes toward zero, so negative numbers sit lower.
    double middle = stored > 0 ? stored / 3.0 : stored < 0 ? (stored - 1) / 3.0 : 0.0;
    for (int digits = 0; digits <= 9; ++digits) {
        std::snprintf(out, capacity, "%.*f", digits, middle);
        if (StoreThirds(ConvertReal(out)) == stored) {
            return true;
        }
    }
    return false;
}

bool FindStaminaValue(int16_t stored, int32_t* value) {
    // The product value * 10 keeps its low 16 bits, so any even number can
    // be reached by a product that is 65536 * k above it; the smallest k
    // giving a multiple of 10 of at least 400 gives the plainest value
    // (stored itself / 10 where that works).
    uint32_t low = static_cast<uint16_t>(stored);
    bool even = (low & 1u) == 0;
    if (!even) {
        low -= 1;
    }
    for (uint32_t k = 0; k < 10; ++k) {
        uint32_t product = low + 65536u * k;
        if (product % 10u == 0 && product >= 400) {
            *value = static_cast<int32_t>(product / 10u);
            break;
        }
    }
    return even;
}

}  // namespace tarnwick
