// The header row of an input file and the rule a user is shown for a
// column, from its column table.
#include "columns.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "column_rules.h"

namespace tarnwick {

size_t FormatHeaderLine(const Column* columns, int count, char* out, size_t capacity) {
    size_t used = 0;
    for (int k = 0; k < count; ++k) {
        int written =
            std::snprintf(out + used, capacity - used, "%s\"%.*s\"", k == 0 ? "" : ",",
                          static_cast<int>(columns[k].name.size()), columns[k].name.data());
        if (written < 0 || used + static_cast<size_t>(written) + 2 > capacity) {
            break;
        }
        used += static_cast<size_t>(written);
    }
    out[used++] = '\n';
    out[used] = '\0';
    return used;
}

namespace {

// The rule of a column of this kind and role, but for the rules that name
// a number of the table's (FormatColumnRule).
constexpr std::string_view RuleOf(ColumnKind kind, ColumnRole role) {
    switch (role) {
        case ColumnRole::kPlayerId:
            return "a whole number of 32 bits; unique per player";
        case ColumnRole::kRosterSlot:
            return "a player's ID, or 0 for an empty slot; the slot's player must be exported on "
                   "this team";
        case ColumnRole::kRating:
        case ColumnRole::kPlain:
            break;
    }
    switch (kind) {
        case ColumnKind::kInt32:
            return "a whole number of 32 bits";
        case ColumnKind::kInt16:
            return "a whole number of 16 bits; a larger one is stored wrapped";
        case ColumnKind::kDerivingStat:
            return "a whole number of 16 bits, from which the exporter also derives a batting "
                   "statistic";
        case ColumnKind::kInt8:
            return "a whole number of 8 bits; a larger one is stored wrapped";
        case ColumnKind::kThirds:
            return "innings, stored as whole thirds of an inning in 16 bits";
        case ColumnKind::kPosition:
            return "1 pitcher, 2 catcher, 3 to 9 the fielders; stored one less, and the roster "
                   "slot must take it";
        case ColumnKind::kTeamWord:
            return "one of the 30 team abbreviations, in capitals; any other word makes a free "
                   "agent, in no data file";
        case ColumnKind::kExportFlag:
            return "0 leaves the line out of the data files; any other number exports it";
        case ColumnKind::kFactor:
        case ColumnKind::kStamina:
        case ColumnKind::kText:
        case ColumnKind::kUint8:
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
        case ColumnKind::kNotStored:
            break;
    }
    return "not stored by the game";
}

}  // namespace

size_t FormatColumnRule(const Column& column, char* out, size_t capacity) {
    StoredRange stored = StoredRangeOf(column.kind);
    int written = 0;
    if (HoldsRating(column)) {
        written = std::snprintf(out, capacity,
                                "a rating: the player checks hold it to %lld to %lld and repair a "
                                "value outside; stored in 8 bits",
                                static_cast<long long>(kRatingRange.lowest),
                                static_cast<long long>(kRatingRange.highest));
    } else if (column.kind == ColumnKind::kFactor) {
        written =
            std::snprintf(out, capacity, "a real number from %g to %g; outside it the game gets %g",
                          static_cast<double>(kFactorLowest), static_cast<double>(kFactorHighest),
                          static_cast<double>(kFactorReplacement));
    } else if (column.kind == ColumnKind::kStamina) {
        written = std::snprintf(
            out, capacity,
            "%d or more, stored ten times; under %d the exporter puts %d (stored %d)",
            kStaminaFloor, kStaminaFloor, kStaminaReplacement, StaminaTenfold(kStaminaReplacement));
    } else if (column.kind == ColumnKind::kText) {
        written = std::snprintf(
            out, capacity, "text of up to %d bytes of the game's 8-bit set; longer text is cut",
            column.width - 1);
    } else if (column.kind == ColumnKind::kUint8 || column.kind == ColumnKind::kNibbleLow ||
               column.kind == ColumnKind::kNibbleHigh) {
        written = std::snprintf(out, capacity, "%lld to %lld, stored in %s",
                                static_cast<long long>(stored.lowest),
                                static_cast<long long>(stored.highest),
                                column.kind == ColumnKind::kUint8 ? "one byte" : "half a byte");
    } else {
        std::string_view rule = RuleOf(column.kind, column.role);
        written = std::snprintf(out, capacity, "%.*s", static_cast<int>(rule.size()), rule.data());
    }
    return written < 0 ? 0 : std::min(static_cast<size_t>(written), capacity - 1);
}

}  // namespace tarnwick
