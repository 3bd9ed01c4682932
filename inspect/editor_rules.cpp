// The column table's rules for the editor's page, written once when the
// page asks for the league.
#include "editor_rules.h"

#include <array>
#include <span>
#include <string>

#include "column_rules.h"
#include "columns.h"

namespace tarnwick::inspect {

namespace {

using Json = nlohmann::ordered_json;

// The word the page knows a kind by.
const char* KindName(ColumnKind kind) {
    // A kind without a case of its own falls to "integer", so a new ColumnKind is shown as a whole
    // number until it is listed here.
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

// Each column gets the same keys in the same order. A limit that does not apply to it stays null,
// so a reader tests for null and not for a missing key.
Json ColumnJson(const Column& c) {
    Json lowest = nullptr;
    Json highest = nullptr;
    if (HasStoredRange(c.kind)) {
        lowest = StoredRangeOf(c.kind).lowest;
        highest = StoredRangeOf(c.kind).highest;
    }
    // The text is taken by the returned length, not up to a NUL, so that length must stay within
    // the array.
    std::array<char, kColumnRuleCapacity> rule{};
    size_t length = FormatColumnRule(c, rule.data(), rule.size());
    Json column = {{"name", c.name},
                   {"kind", KindName(c.kind)},
                   {"lowest", lowest},
                   {"highest", highest},
                   {"rule", std::string(rule.data(), length)},
                   {"width", nullptr},
                   {"rating", nullptr}};
    if (c.kind == ColumnKind::kText) {
        // One byte of the column is kept for the NUL that ends the stored text: a width of 20 is
        // given as 19.
        column["width"] = c.width - 1;
    }
    if (HoldsRating(c)) {
        column["rating"] = {{"lowest", kRatingRange.lowest},
                            {"highest", kRatingRange.highest},
                            {"repaired", kRepairedRating}};
    }
    return column;
}

Json ColumnsJson(std::span<const Column> columns) {
    Json list = Json::array();
    for (const Column& c : columns) {
        list.push_back(ColumnJson(c));
    }
    return list;
}

Json SlotsJson() {
    Json slots = Json::array();
    for (const Column& c : kTeamColumns) {
        if (c.role != ColumnRole::kRosterSlot) {
            continue;
        }
        // The slots gathered so far number the next one, so kSlotRules is matched by the order of
        // the roster columns alone. It needs a rule for each of them, since the index is not
        // checked.
        int s = static_cast<int>(slots.size());
        const SlotRule& rule = kSlotRules[static_cast<size_t>(s)];
        Json slot = {
            {"column", c.name}, {"role", rule.role}, {"lowest", nullptr}, {"highest", nullptr}};
        // Null bounds mean that the slot takes any position.
        if (!SlotTakesAnyPosition(s)) {
            slot["lowest"] = PositionValue(rule.lowest);
            slot["highest"] = PositionValue(rule.highest);
        }
        slots.push_back(std::move(slot));
    }
    return slots;
}

Json PositionsJson() {
    Json positions = Json::array();
    for (const PositionRule& rule : kPositionRules) {
        // The value is written as text here, while SlotsJson gives its bounds as numbers.
        Json position = {{"value", std::to_string(PositionValue(rule.code))},
                         {"name", rule.name},
                         {"short", nullptr}};
        if (!rule.short_name.empty()) {
            position["short"] = rule.short_name;
        }
        positions.push_back(std::move(position));
    }
    return positions;
}

}  // namespace

// The JSON library makes a braced list an object only when each element is a pair that starts with
// a string. An element of another shape would turn the whole list into an array.
Json ColumnRulesJson() {
    return {
        {"columns", {{"player", ColumnsJson(kPlayerColumns)}, {"team", ColumnsJson(kTeamColumns)}}},
        {"slots", SlotsJson()},
        {"positions", PositionsJson()}};
}

}  // namespace tarnwick::inspect
