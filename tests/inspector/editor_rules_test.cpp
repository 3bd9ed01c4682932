// The rules the editor's page is sent, against the checks that apply them:
// the page decides what fits a roster slot from them alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "column_rules.h"
#include "columns.h"
#include "editor/editor_rules.h"

namespace tarnwick::inspect {
namespace {

using Json = nlohmann::ordered_json;

// The rules as the page reads them: the members the league's answer gets,
// in an object of their own.
Json ColumnRulesJson() {
    JsonWriter json;
    OpenJsonObject(json);
    PutColumnRules(json);
    CloseJsonObject(json);
    return Json::parse(json.text);
}

// Whether the page takes a typed position for the slot, as it reads the
// slot's entry: null ends take any position, an unset one too.
bool PageFits(const Json& slot, int typed) {
    if (slot["lowest"].is_null()) {
        return true;
    }
    return typed >= slot["lowest"].get<int>() && typed <= slot["highest"].get<int>();
}

TEST(EditorRules, EachSlotTakesOnThePageWhatTheRosterCheckTakes) {
    const Json slots = ColumnRulesJson()["slots"];
    ASSERT_EQ(slots.size(), static_cast<size_t>(kRosterSlots));
    for (int s = 0; s < kRosterSlots; ++s) {
        const Json& slot = slots[static_cast<size_t>(s)];
        EXPECT_EQ(slot["column"], "slot_" + std::to_string(s));
        for (int code = -128; code <= 127; ++code) {
            auto position = static_cast<int8_t>(code);
            EXPECT_EQ(PageFits(slot, PositionValue(position)), SlotAllowsPosition(s, position))
                << "slot " << s << ", position code " << code;
        }
    }
    EXPECT_EQ(slots[0]["role"], "catcher");
    EXPECT_EQ(slots[8]["role"], "any");
    EXPECT_EQ(slots[24]["role"], "pitcher");
}

TEST(EditorRules, RatingsCarryTheirRangeAndTheirRuleSaysIt) {
    const Json columns = ColumnRulesJson()["columns"];
    std::string rated;
    for (const Json& column : columns["player"]) {
        if (column["rating"].is_null()) {
            continue;
        }
        rated += column["name"].get<std::string>() + " ";
        EXPECT_EQ(column["rating"], (Json{{"lowest", 50}, {"highest", 100}, {"repaired", 75}}));
        EXPECT_NE(column["rule"].get<std::string>().find("50 to 100"), std::string::npos);
        EXPECT_EQ(column["lowest"], -128);
        EXPECT_EQ(column["highest"], 127);
    }
    EXPECT_EQ(rated, "batting power speed fielding arm ");
    for (const Json& column : columns["team"]) {
        EXPECT_TRUE(column["rating"].is_null()) << column["name"];
    }
}

// Every column has a rule, none cut to its room.
TEST(EditorRules, EveryColumnHasItsWholeRule) {
    const Json columns = ColumnRulesJson()["columns"];
    for (const char* table : {"player", "team"}) {
        for (const Json& column : columns[table]) {
            size_t length = column["rule"].get<std::string>().size();
            EXPECT_GT(length, 0u) << column["name"];
            EXPECT_LT(length + 1, kColumnRuleCapacity) << column["name"];
        }
    }
}

// The positions as typed: the stored code plus one.
TEST(EditorRules, PositionsAreNamedByTheirTypedValue) {
    const Json positions = ColumnRulesJson()["positions"];
    ASSERT_EQ(positions.size(), 9u);
    EXPECT_EQ(positions[0], (Json{{"value", "1"}, {"name", "pitcher"}, {"short", "P"}}));
    EXPECT_EQ(positions[1], (Json{{"value", "2"}, {"name", "catcher"}, {"short", "C"}}));
    EXPECT_EQ(positions[8], (Json{{"value", "9"}, {"name", "fielder"}, {"short", nullptr}}));
}

// The ranges of the kinds whose ends are not those of a C++ type.
TEST(EditorRules, StoredRangesAreThoseTheKindsKeep) {
    const Json columns = ColumnRulesJson()["columns"];
    struct Case {
        const char* table;
        size_t column;
        Json lowest;
        Json highest;
    };
    const Case cases[] = {
        {"player", 13, -127, 128},                   // position, stored one less in 8 bits
        {"player", 62, -214748364, 3276},            // stamina, stored ten times in 16 bits
        {"player", 15, 0, 15},                       // a nibble
        {"player", 56, 0, 255},                      // a skin colour
        {"player", 4, -2147483648LL, 2147483647LL},  // the ID
        {"player", 14, nullptr, nullptr},            // the factor, a real
        {"player", 61, nullptr, nullptr},            // the export flag, not stored
        {"team", 0, nullptr, nullptr},               // a text
    };
    for (const Case& c : cases) {
        const Json& column = columns[c.table][c.column];
        EXPECT_EQ(column["lowest"], c.lowest) << column["name"];
        EXPECT_EQ(column["highest"], c.highest) << column["name"];
    }
}

}  // namespace
}  // namespace tarnwick::inspect
