// The column tables against the records they fill, and each storing rule
// against its inverse over every stored value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "column_rules.h"
#include "columns.h"
#include "csv_line.h"

namespace tarnwick {
namespace {

// How many columns write each byte of a record, nibble halves counted as
// halves, so a byte filled once reads 2.
template <size_t N>
std::vector<int> CountWriters(const std::array<Column, N>& columns, size_t size) {
    // Counting in halves lets two nibble columns share a byte: 1 for the low half and 1 for the
    // high half make 2, the same as one whole-byte column. A byte with just one nibble filled
    // reads 1, and a byte written by two whole columns reads 4.
    std::vector<int> halves(size, 0);
    for (const Column& column : columns) {
        // Columns that are read but not stored have no bytes in the record to count.
        if (!IsStoredColumn(column)) {
            continue;
        }
        bool nibble =
            column.kind == ColumnKind::kNibbleLow || column.kind == ColumnKind::kNibbleHigh;
        for (int b = column.offset; b < column.offset + column.width; ++b) {
            // The checked at() throws if a column reaches past the end of the record, so a wrong
            // offset or width fails the test instead of writing outside the vector.
            halves.at(static_cast<size_t>(b)) += nibble ? 1 : 2;
        }
    }
    return halves;
}

// Bytes at offset to offset + width marked as written by no column.
void MarkUnwritten(std::vector<int>& halves, size_t offset, size_t width) {
    for (size_t b = offset; b < offset + width; ++b) {
        // Adds to the count and does not set it, so a column that writes into a reserved range
        // brings the byte to 4 and fails the test.
        halves.at(b) += 2;
    }
}

// Each byte must end at exactly 2, either from the columns or from being marked as unwritten. A
// new record field therefore needs a column or a MarkUnwritten line here, and a column with a
// wrong offset shows up twice: as a byte filled too often and as a gap where it belonged.
TEST(ColumnTables, FillEveryByteOfTheRecordOnceBesidesReservedAndDerived) {
    std::vector<int> player = CountWriters(kPlayerColumns, sizeof(PlayerRecord));
    MarkUnwritten(player, offsetof(PlayerRecord, reserved_68), sizeof(PlayerRecord::reserved_68));
    MarkUnwritten(player, offsetof(PlayerRecord, reserved_73), sizeof(PlayerRecord::reserved_73));
    MarkUnwritten(player, offsetof(PlayerRecord, reserved_97), sizeof(PlayerRecord::reserved_97));
    MarkUnwritten(player, offsetof(PlayerRecord, reserved_111), sizeof(PlayerRecord::reserved_111));
    MarkUnwritten(player, offsetof(PlayerRecord, reserved_168), sizeof(PlayerRecord::reserved_168));
    // The derived stat is not filled straight from a column, so its bytes are marked like the
    // reserved ones.
    MarkUnwritten(player, static_cast<size_t>(kDerivedStatOffset), kDerivedStatWidth);
    for (size_t b = 0; b < player.size(); ++b) {
        EXPECT_EQ(player[b], 2) << "player record byte " << b;
    }

    std::vector<int> team = CountWriters(kTeamColumns, sizeof(TeamRecord));
    MarkUnwritten(team, offsetof(TeamRecord, reserved_a), sizeof(TeamRecord::reserved_a));
    MarkUnwritten(team, offsetof(TeamRecord, reserved_b), sizeof(TeamRecord::reserved_b));
    MarkUnwritten(team, offsetof(TeamRecord, reserved_c), sizeof(TeamRecord::reserved_c));
    // The padding between the attributes and the aligned roster.
    size_t attributes_end = offsetof(TeamRecord, attributes) + sizeof(TeamRecord::attributes);
    // Takes the width from the two offsets, so it follows the layout and marks nothing if there is
    // no padding.
    MarkUnwritten(team, attributes_end, offsetof(TeamRecord, roster) - attributes_end);
    for (size_t b = 0; b < team.size(); ++b) {
        EXPECT_EQ(team[b], 2) << "team record byte " << b;
    }
}

bool IsSnakeCase(std::string_view name) {
    // The empty test must come first, since front() and back() need at least one character.
    if (name.empty() || name.front() == '_' || name.back() == '_' ||
        !(name.front() >= 'a' && name.front() <= 'z')) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        // Looking at name[i + 1] stays inside the name, because a trailing underscore was refused
        // above. "slot_0" passes, while "slot__0" fails at i = 4.
        if (!allowed || (c == '_' && name[i + 1] == '_')) {
            return false;
        }
    }
    return true;
}

TEST(ColumnTables, NamesAreUniqueSnakeCaseAndFoundByName) {
    std::set<std::string_view> seen;
    for (const Column& column : kPlayerColumns) {
        EXPECT_TRUE(IsSnakeCase(column.name)) << column.name;
        EXPECT_TRUE(seen.insert(column.name).second) << "player.csv repeats " << column.name;
        // Compares addresses, so the lookup must return the table's own entry and not an equal one
        // elsewhere. This is also why the loop takes each column by reference.
        EXPECT_EQ(FindPlayerColumn(column.name), &column) << column.name;
    }
    // Names need to be unique within one file, not across both.
    seen.clear();
    for (const Column& column : kTeamColumns) {
        EXPECT_TRUE(IsSnakeCase(column.name)) << column.name;
        EXPECT_TRUE(seen.insert(column.name).second) << "team.csv repeats " << column.name;
        EXPECT_EQ(FindTeamColumn(column.name), &column) << column.name;
    }
    EXPECT_EQ(FindPlayerColumn("slot_0"), nullptr);
    EXPECT_EQ(FindTeamColumn("stamina"), nullptr);
    EXPECT_EQ(FindPlayerColumn(""), nullptr);
}

// Collecting the names in a set compares them whatever their order in the table, and fails both
// for a missing real column and for an unexpected one.
TEST(ColumnTables, OnlyFactorAndInningsPitchedHoldReals) {
    std::set<std::string_view> reals;
    for (const Column& column : kPlayerColumns) {
        if (IsRealColumn(column)) {
            reals.insert(column.name);
        }
    }
    for (const Column& column : kTeamColumns) {
        EXPECT_FALSE(IsRealColumn(column)) << column.name;
    }
    EXPECT_EQ(reals, (std::set<std::string_view>{"factor", "innings_pitched"}));
}

TEST(ColumnRules, EveryThirdsValueHasATextThatStoresItAgain) {
    char text[64];
    // The counter is an int because an int16_t could not pass 32767 to end the loop.
    for (int stored = -32768; stored <= 32767; ++stored) {
        auto value = static_cast<int16_t>(stored);
        // Stops at the first failure, since the text would be of no use to the conversion that
        // follows.
        ASSERT_TRUE(WriteThirdsText(value, text, sizeof text)) << stored;
        EXPECT_EQ(StoreThirds(ConvertReal(text)), value) << stored << " as " << text;
    }
}

// A stamina is stored as ten times its value, cut to 16 bits, so the result is even. Wrapping
// still lets each even number be reached: 19701 gives 197010, and 197010 - 3 * 65536 = 402. An odd
// number has no such value, and the search then reports false but still gives one that stores the
// number just below.
TEST(ColumnRules, EveryEvenStaminaHasAValueThatStoresItAgain) {
    for (int stored = -32768; stored <= 32767; ++stored) {
        auto value = static_cast<int16_t>(stored);
        // Starting from 0 exposes a search that leaves the result untouched, because 0 is a value
        // for which the default is stored.
        int32_t found = 0;
        bool even = stored % 2 == 0;
        EXPECT_EQ(FindStaminaValue(value, &found), even) << stored;
        EXPECT_FALSE(StaminaDefaults(found)) << stored << " from " << found;
        // Subtracting 1 stays in range, since the lowest number, -32768, is even and takes the
        // other branch.
        EXPECT_EQ(StoreStamina(found), even ? value : static_cast<int16_t>(stored - 1)) << stored;
    }
    // A tenfold below 400, wrapped ones included, stores 500.
    EXPECT_EQ(StoreStamina(39), 500);
    EXPECT_EQ(StoreStamina(-5), 500);
    EXPECT_EQ(StoreStamina(214748365), 500);  // 2147483650 wraps below zero
    EXPECT_EQ(StoreStamina(40), 400);
}

TEST(ColumnRules, FactorTextsReadBackToTheSameBits) {
    char text[64];
    // Every 1001st single from below 0.5 to above 1.5: the range edges and
    // values of every length of shortest text.
    for (float factor = 0.49f; factor < 1.51f;) {
        WriteFactorText(factor, text, sizeof text);
        float again = ConvertReal(text);
        // Compares bits and not values, so the text has to carry the factor without the smallest
        // rounding.
        EXPECT_EQ(std::memcmp(&again, &factor, sizeof factor), 0) << factor << " as " << text;
        for (int k = 0; k < 1001; ++k) {
            // Steps through neighbouring singles and not by a fixed amount, since their spacing
            // changes at 0.5 and 1. The fixed count of steps gives the texts many different
            // endings.
            factor = std::nextafter(factor, 2.0f);
        }
    }
    EXPECT_EQ(StoreFactor(0.5f), 0.5f);
    EXPECT_EQ(StoreFactor(1.5f), 1.5f);
    // The nearest singles outside the range already store 0.6, so both ends belong to the range.
    EXPECT_EQ(StoreFactor(std::nextafter(0.5f, 0.0f)), 0.6f);
    EXPECT_EQ(StoreFactor(std::nextafter(1.5f, 2.0f)), 0.6f);
}

TEST(ColumnRules, PositionAndNibblesKeepWhatTheirTextsGive) {
    EXPECT_EQ(StorePosition(0), kUnsetPosition);  // an empty column
    for (int value = 1; value <= 128; ++value) {
        // The 128 values tried are as many as the non-negative numbers an int8_t holds, so each
        // needs a stored number of its own, apart from the unset one.
        EXPECT_EQ(PositionValue(StorePosition(value)), value) << value;
    }
    uint8_t byte = 0;
    SetLowNibble(&byte, 0x1A);   // only the low 4 bits count
    SetHighNibble(&byte, 0x27);  // and leave the other half alone
    // The byte goes from 0x00 to 0x0A, then to 0x7A: the 1 of 0x1A and the 2 of 0x27 are dropped.
    EXPECT_EQ(byte, 0x7A);
    EXPECT_EQ(LowNibble(byte), 0xA);
    EXPECT_EQ(HighNibble(byte), 0x7);
}

}  // namespace
}  // namespace tarnwick
