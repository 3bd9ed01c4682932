// The column table's rules for the editor's page, written once when the
// page asks for the league.
#include "editor/editor_rules.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "column_rules.h"
#include "columns.h"

namespace tarnwick::inspect {

namespace {

// The word the page knows a kind by.
const char* KindName(ColumnKind kind) {
    // A kind with no case of its own goes out as "integer", so a new kind that holds anything else
    // needs its own case here, and one in DecimalsOf, whose default of 0 decimals matches.
    switch (kind) {
        case ColumnKind::kText:
            return "text";
        case ColumnKind::kFactor:
        case ColumnKind::kThirds:
            return "real";
        case ColumnKind::kTeamWord:
            return "team";
        case ColumnKind::kExportFlag:
            return "export_flag";
        case ColumnKind::kNotStored:
            return "not_stored";
        default:
            return "integer";
    }
}

// The decimals a number of the kind is written with when the editor works
// it out (a bulk edit's sum or product): the league's reals keep two, as
// its files have them; -1 for a kind that holds no number.
int DecimalsOf(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::kFactor:
        case ColumnKind::kThirds:
            return 2;
        case ColumnKind::kText:
        case ColumnKind::kTeamWord:
        case ColumnKind::kNotStored:
            return -1;
        default:
            return 0;
    }
}

// Writes one column as an object that has the same keys whatever the kind; a key that doesn't
// apply holds null rather than being left out.
void PutColumn(JsonWriter& json, const Column& c) {
    bool ranged = HasStoredRange(c.kind);
    std::array<char, kColumnRuleCapacity> rule{};
    // The rule's text is taken by the length returned here, not by looking for an end mark in the
    // buffer.
    size_t length = FormatColumnRule(c, rule.data(), rule.size());
    OpenJsonObject(json);
    PutJsonKey(json, "name");
    PutJsonString(json, c.name);
    PutJsonKey(json, "kind");
    PutJsonString(json, KindName(c.kind));
    PutJsonKey(json, "lowest");
    // The range is looked up even when ranged is false, as arguments are evaluated before the
    // call, so StoredRangeOf has to accept every kind.
    PutJsonNumberOrNull(json, ranged, StoredRangeOf(c.kind).lowest);
    PutJsonKey(json, "highest");
    PutJsonNumberOrNull(json, ranged, StoredRangeOf(c.kind).highest);
    PutJsonKey(json, "rule");
    PutJsonString(json, std::string_view(rule.data(), length));
    PutJsonKey(json, "width");
    // One less than the table's width: a text column of width 16 is sent as 15. Other kinds get
    // null.
    PutJsonNumberOrNull(json, c.kind == ColumnKind::kText, c.width - 1);
    PutJsonKey(json, "decimals");
    // The -1 of a kind without numbers becomes null here and never reaches the page.
    PutJsonNumberOrNull(json, DecimalsOf(c.kind) >= 0, DecimalsOf(c.kind));
    PutJsonKey(json, "rating");
    if (HoldsRating(c)) {
        OpenJsonObject(json);
        PutJsonKey(json, "lowest");
        PutJsonNumber(json, kRatingRange.lowest);
        PutJsonKey(json, "highest");
        PutJsonNumber(json, kRatingRange.highest);
        PutJsonKey(json, "repaired");
        PutJsonNumber(json, kRepairedRating);
        CloseJsonObject(json);
    } else {
        PutJsonNull(json);
    }
    CloseJsonObject(json);
}

void PutColumns(JsonWriter& json, std::span<const Column> columns) {
    OpenJsonArray(json);
    for (const Column& c : columns) {
        PutColumn(json, c);
    }
    CloseJsonArray(json);
}

// Pairs the roster slot columns with kSlotRules by order alone: s moves on only at a slot column,
// so if the first two slots stand at columns 5 and 6, they take rules 0 and 1. Reordering either
// table without the other would give slots the wrong role and positions, and kSlotRules needs an
// entry for each slot column.
void PutSlots(JsonWriter& json) {
    OpenJsonArray(json);
    int s = 0;
    for (const Column& c : kTeamColumns) {
        if (c.role != ColumnRole::kRosterSlot) {
            continue;
        }
        const SlotRule& rule = kSlotRules[static_cast<size_t>(s)];
        bool any = SlotTakesAnyPosition(s);
        OpenJsonObject(json);
        PutJsonKey(json, "column");
        PutJsonString(json, c.name);
        PutJsonKey(json, "role");
        PutJsonString(json, rule.role);
        PutJsonKey(json, "lowest");
        // A slot open to any position has null for both bounds.
        PutJsonNumberOrNull(json, !any, PositionValue(rule.lowest));
        PutJsonKey(json, "highest");
        PutJsonNumberOrNull(json, !any, PositionValue(rule.highest));
        CloseJsonObject(json);
        ++s;
    }
    CloseJsonArray(json);
}

void PutPositions(JsonWriter& json) {
    OpenJsonArray(json);
    for (const PositionRule& rule : kPositionRules) {
        OpenJsonObject(json);
        PutJsonKey(json, "value");
        // The value is sent as a string, while the slots' lowest and highest are numbers, so a
        // strict comparison between them needs a conversion first.
        PutJsonString(json, std::to_string(PositionValue(rule.code)));
        PutJsonKey(json, "name");
        PutJsonString(json, rule.name);
        PutJsonKey(json, "short");
        PutJsonStringOrNull(json, !rule.short_name.empty(), rule.short_name);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
}

}  // namespace

// Adds three keys to an object the caller has already opened and must close itself.
void PutColumnRules(JsonWriter& json) {
    PutJsonKey(json, "columns");
    OpenJsonObject(json);
    PutJsonKey(json, "player");
    PutColumns(json, kPlayerColumns);
    PutJsonKey(json, "team");
    PutColumns(json, kTeamColumns);
    CloseJsonObject(json);
    PutJsonKey(json, "slots");
    PutSlots(json);
    PutJsonKey(json, "positions");
    PutPositions(json);
}

}  // namespace tarnwick::inspect
