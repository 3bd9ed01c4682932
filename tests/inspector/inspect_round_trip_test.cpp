// The inspector's record printing against the exporter's own loader: every
// record the exporter can build prints as a line that loads back to the same
// 200 bytes, and every record it cannot build is named as an issue.  The
// inspector's field tables against the data files' layout as the tests
// write it down.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "console.h"
#include "csv_import.h"
#include "datafiles/data_files.h"
#include "datafiles/fields.h"
#include "datafiles/round_trip.h"
#include "export.h"
#include "files.h"
#include "formats.h"
#include "platform.h"
#include "player_database.h"
#include "random.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using test::Random;

// The field must be zeroed beforehand: at most width - 1 bytes are written and no NUL is added, so
// the terminator is a zero that was already there. Commas, line feeds and Ctrl-Z are drawn again
// because a player.csv field cannot carry them; quotes and bytes above 127 are left in.
void FillText(Random& random, char* field, size_t width) {
    size_t length = static_cast<size_t>(random.Between(0, static_cast<int>(width) - 1));
    for (size_t i = 0; i < length; ++i) {
        char c;
        do {
            c = static_cast<char>(random.Between(1, 255));
        } while (c == ',' || c == '\n' || c == '\x1A');
        field[i] = c;
    }
}

// A record that some player.csv line builds: texts without separators,
// factor within 0.5 to 1.5, an even stamina, position_copy equal to
// position, the derived batting element consistent, reserved bytes zero.
PlayerRecord MakeLoadableRecord(Random& random, int team) {
    PlayerRecord r;
    // Gives the texts their NUL and clears the reserved bytes, which the code below leaves
    // untouched.
    std::memset(&r, 0, sizeof r);
    r.id = static_cast<int32_t>(random.Next());
    FillText(random, r.last_name, sizeof r.last_name);
    FillText(random, r.first_name, sizeof r.first_name);
    FillText(random, r.specific_name, sizeof r.specific_name);
    FillText(random, r.extra_name, sizeof r.extra_name);
    // Positive floats sort in the same order as their bit patterns, and these two are 0.5 and 1.5.
    // A random pattern between them is therefore a float within the range, with low bits that a
    // short decimal would seldom reach.
    uint32_t bits = static_cast<uint32_t>(random.Between(0x3F000000, 0x3FC00000));
    std::memcpy(&r.factor, &bits, sizeof bits);
    r.position = static_cast<int8_t>(random.Next());
    r.position_copy = r.position;
    int8_t* bytes[] = {&r.attribute_a, &r.attribute_b, &r.attribute_c, &r.attribute_d,
                       &r.batting,     &r.power,       &r.speed,       &r.fielding,
                       &r.arm,         &r.stretch,     &r.delivery,    &r.windup};
    for (int8_t* byte : bytes) {
        *byte = static_cast<int8_t>(random.Next());
    }
    for (int k = 0; k < 4; ++k) {
        r.pitch_kind[k] = static_cast<int8_t>(random.Next());
        r.pitch_rating[k] = static_cast<int8_t>(random.Next());
        r.nibbles[k] = static_cast<uint8_t>(random.Next());
        r.skin_color[k] = static_cast<uint8_t>(random.Next());
    }
    // Column 62 is stored as ten times a whole number cut to 16 bits, which is even, so the lowest
    // bit is cleared.
    r.stamina = static_cast<int16_t>(random.Next() & ~1ull);
    for (int16_t& stat : r.batting_stats) {
        stat = static_cast<int16_t>(random.Next());
    }
    // The element is derived as [1] - [3] - [4] - [5]; with 10, 2, 1 and 3 it is 4. The unsigned
    // arithmetic wraps, and the result is cut to 16 bits, so random values that go out of range
    // are still consistent.
    r.batting_stats[2] = static_cast<int16_t>(
        static_cast<uint32_t>(r.batting_stats[1]) - static_cast<uint32_t>(r.batting_stats[3]) -
        static_cast<uint32_t>(r.batting_stats[4]) - static_cast<uint32_t>(r.batting_stats[5]));
    for (int16_t& stat : r.pitching_stats) {
        stat = static_cast<int16_t>(random.Next());
    }
    r.team_index = static_cast<int8_t>(team);
    return r;
}

// Names of the fields in which two records differ, for failure messages.
std::string DifferingFields(const uint8_t* a, const uint8_t* b) {
    // Both arguments are encoded records, compared field by field through the inspector's own
    // table. The result is a list such as "power, speed", and empty when no field differs.
    std::string names;
    for (int f = 0; f < kPlayerFieldCount; ++f) {
        if (!SameField(kPlayerFieldTable[f], a, b)) {
            names += std::string(names.empty() ? "" : ", ") + kPlayerFieldTable[f].name;
        }
    }
    return names;
}

class InspectRoundTripLoads : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        // The loader reports on the exporter's console; none of it matters here.
        SetConsoleDescriptor(OpenNullDevice());
    }

    // Prints the records (25 per team, in team order), loads the lines with
    // the exporter's loader and expects every stored record to be the
    // original, byte for byte.
    void ExpectLoadedBack(const std::vector<PlayerRecord>& records) {
        // The ASSERT macros below leave this function, not the test that called it, so a caller
        // with several files goes on to the next one after a failure.
        std::string csv;
        char line[kLineCapacity];
        for (const PlayerRecord& r : records) {
            // FormatPlayerLine returns the length of what it wrote, and that length sets what is
            // appended.
            csv.append(line, FormatPlayerLine(r, line, sizeof line));
        }
        test::WriteFile(dir_ / "player.csv", csv);
        // The database is a global that outlives the call, so it is reset to make the counts below
        // belong to this file alone.
        ResetDatabase();
        ASSERT_TRUE(LoadPlayers((dir_ / "player.csv").c_str()));
        // An unassigned player would be missing from the team slots that the loop reads.
        ASSERT_EQ(database.unassigned_count, 0);
        for (size_t i = 0; i < records.size(); ++i) {
            // The position in the list gives the place: with 25 players to a team, record 27 is
            // slot 2 of team 1. Callers must set the team index by the same division.
            int t = static_cast<int>(i) / kTeamPlayerCapacity;
            int k = static_cast<int>(i) % kTeamPlayerCapacity;
            // Checked before the slot is read, so that a player who was not loaded is reported as
            // such.
            ASSERT_GT(database.team_player_count[t], k);
            uint8_t expected[kPlayerRecordSize];
            uint8_t loaded[kPlayerRecordSize];
            // Encoded bytes are compared, not the structs, whose padding could differ without
            // meaning.
            EncodePlayerRecord(records[i], expected);
            EncodePlayerRecord(database.team_players[t][k], loaded);
            ASSERT_EQ(std::memcmp(expected, loaded, sizeof expected), 0)
                << "fields " << DifferingFields(expected, loaded) << " of the line "
                << std::string(line, FormatPlayerLine(records[i], line, sizeof line));
        }
    }

    test::ScratchFolder dir_;
};

// Thirty teams of 25 players make 750 records, the most that one file can place.
constexpr int kLeagueCapacity = kTeamCount * kTeamPlayerCapacity;

TEST_F(InspectRoundTripLoads, EveryThirdsAndStaminaValueLoadsBackExactly) {
    // All 65536 stored thirds and all 32768 even staminas, the rest of each
    // record random, one league-sized file at a time.
    Random random{1};
    // 65536 values at 750 a file take 88 files, the last with 286 records. The team number starts
    // again at 0 in each.
    for (int start = 0; start < 65536; start += kLeagueCapacity) {
        std::vector<PlayerRecord> records;
        for (int i = 0; i < kLeagueCapacity && start + i < 65536; ++i) {
            PlayerRecord r = MakeLoadableRecord(random, i / kTeamPlayerCapacity);
            // Values from 32768 up turn negative in the cast, so the count covers the whole 16-bit
            // range: 32768 becomes -32768 and 65535 becomes -1.
            r.pitching_stats[3] = static_cast<int16_t>(start + i);
            // Clearing the lowest bit makes neighbours share a value, so an even stamina is met
            // twice, with different random data around it.
            r.stamina = static_cast<int16_t>((start + i) & ~1);
            records.push_back(r);
        }
        ExpectLoadedBack(records);
    }
}

TEST_F(InspectRoundTripLoads, FactorsAndPositionsAtTheirEdgesLoadBackExactly) {
    // The limits themselves, their nearest neighbours inside the range and the float just below 1,
    // where a text with too few digits would load back as the round number.
    const float factors[] = {
        0.5f,  1.5f,        0.6f, 1.0f, std::nextafter(0.5f, 1.0f), std::nextafter(1.5f, 1.0f),
        1.21f, 0.999999940f};
    const int8_t positions[] = {-128, -2, -1, 0, 1, 8, 126, 127};
    Random random{2};
    std::vector<PlayerRecord> records;
    for (float factor : factors) {
        for (int8_t position : positions) {
            // The size before the push is the index of the new record, which gives the team that
            // ExpectLoadedBack looks in. The 8 by 8 combinations make 64 records: teams 0 and 1
            // full, team 2 with 14.
            PlayerRecord r = MakeLoadableRecord(random, static_cast<int>(records.size()) / 25);
            r.factor = factor;
            r.position = position;
            r.position_copy = position;
            records.push_back(r);
        }
    }
    ExpectLoadedBack(records);
}

TEST(InspectRoundTripValues, ChosenColumnTexts) {
    struct Stamina {
        int16_t stored;
        bool reachable;
        int32_t value;
    };
    // The column value times ten, cut to 16 bits, gives the stored number: 32768 * 10 = 327680 is
    // 5 * 65536 and stores 0, and 6594 * 10 = 65940 stores 404. An odd number cannot be reached;
    // it still gets the value for the even one below it, so 501 gives 50 like 500.
    const Stamina staminas[] = {
        {500, true, 50},    {400, true, 40},     {650, true, 65},   {0, true, 32768},
        {100, true, 32778}, {-100, true, 32758}, {404, true, 6594}, {32766, true, 29491},
        {501, false, 50},   {1, false, 32768},
    };
    for (const Stamina& s : staminas) {
        // Starts at -1, which none of the cases expects, so a call that leaves the value unset is
        // noticed.
        int32_t value = -1;
        EXPECT_EQ(FindStaminaValue(s.stored, &value), s.reachable) << s.stored;
        EXPECT_EQ(value, s.value) << s.stored;
        if (s.reachable) {
            EXPECT_EQ(StoreStamina(value), s.stored);
        }
    }
    struct Thirds {
        int16_t stored;
        const char* text;
    };
    // From zero up the text is a third of the stored number to one decimal: 20 / 3 gives 6.7.
    // Below zero it lies a third lower: -1 prints as -0.7, which is near -2/3, and -32768 as
    // -10923, which is -32769/3.
    const Thirds thirds[] = {{18, "6"},  {19, "6.3"},  {20, "6.7"},        {0, "0"},
                             {-2, "-1"}, {-1, "-0.7"}, {32767, "10922.3"}, {-32768, "-10923"}};
    for (const Thirds& t : thirds) {
        char text[64];
        ASSERT_TRUE(WriteThirdsText(t.stored, text, sizeof text));
        EXPECT_STREQ(text, t.text) << t.stored;
    }
    char text[64];
    WriteFactorText(1.21f, text, sizeof text);
    EXPECT_STREQ(text, "1.21");
    // The float just below 1.5 is about 1.49999988. The text has just enough digits to be nearer
    // to it than to 1.5, so it reads back as the same float.
    WriteFactorText(std::nextafter(1.5f, 1.0f), text, sizeof text);
    EXPECT_STREQ(text, "1.4999999");
}

// How the inspector reads a field's bytes, in the tests' own terms.
test::FileValue ValueOf(FieldKind kind) {
    // The signed integer kinds share one result because ExpectFieldsAre compares the width
    // separately. There is no default, so a compiler that warns about switches can point out a
    // kind added later; the reserved kind leaves through the break.
    switch (kind) {
        case FieldKind::kInt32:
        case FieldKind::kInt16:
        case FieldKind::kInt8:
            return test::FileValue::kSigned;
        case FieldKind::kUint8:
            return test::FileValue::kUnsigned;
        case FieldKind::kFloat:
            return test::FileValue::kFloat;
        case FieldKind::kText:
            return test::FileValue::kText;
        case FieldKind::kNibbles:
            return test::FileValue::kNibbles;
        case FieldKind::kTeamIndex:
            return test::FileValue::kTeamIndex;
        case FieldKind::kReserved:
            break;
    }
    return test::FileValue::kReserved;
}

// The inspector's fields, one by one, against the layout the tests write
// down on their own: the names show and diff print, where each field is,
// its width and how its bytes read.
template <size_t N>
void ExpectFieldsAre(const FieldLayout* fields, int count,
                     const std::array<test::FileField, N>& layout) {
    // Walks the inspector's flat table while the layout holds arrays as one entry. An entry with a
    // count above 1 is spread out as name[0], name[1] and so on, each one width further: width 2
    // at offset 40 gives 40, 42, 44.
    int f = 0;
    for (const test::FileField& expected : layout) {
        for (size_t k = 0; k < expected.count; ++k, ++f) {
            const std::string name =
                expected.count == 1 ? std::string(expected.name)
                                    : std::string(expected.name) + "[" + std::to_string(k) + "]";
            // Stops before a read past the end of a table that is too short.
            ASSERT_LT(f, count) << "no field " << name;
            const FieldLayout& field = fields[f];
            EXPECT_EQ(field.name, name);
            EXPECT_EQ(field.offset, static_cast<int>(expected.offset + k * expected.width)) << name;
            EXPECT_EQ(field.width, static_cast<int>(expected.width)) << name;
            EXPECT_EQ(ValueOf(field.kind), expected.value) << name;
        }
    }
    // Catches the opposite case, a table with extra fields after the last one of the layout.
    EXPECT_EQ(count, f);
}

TEST(InspectRoundTripLayout, FieldTablesMatchTheFileLayout) {
    ExpectFieldsAre(kPlayerFieldTable, kPlayerFieldCount, test::kPlayerFileFields);
    ExpectFieldsAre(kTeamFieldTable, kTeamFieldCount, test::kTeamFileFields);
}

TEST(InspectRoundTripLayout, DecodingUndoesTheWritersEncoding) {
    Random random{3};
    for (int n = 0; n < 200; ++n) {
        // One buffer of random bytes serves both formats; the player record is read from its
        // start. Raw bytes, unlike loadable records, also fill reserved areas, put data after a
        // text's NUL and give odd floats, and all of it must come back unchanged.
        uint8_t bytes[kTeamFileSize];
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(random.Next());
        }
        PlayerRecord player;
        uint8_t player_again[kPlayerRecordSize];
        DecodePlayerRecord(bytes, &player);
        EncodePlayerRecord(player, player_again);
        EXPECT_EQ(std::memcmp(bytes, player_again, kPlayerRecordSize), 0)
            << DifferingFields(bytes, player_again);
        TeamRecord team;
        uint8_t team_again[kTeamFileSize];
        DecodeTeamFile(bytes, &team);
        EncodeTeamFile(team, team_again);
        EXPECT_EQ(std::memcmp(bytes, team_again, kTeamFileSize), 0);
    }
}

// The list is static and reused, so its count is set back to 0 to keep issues of the last call
// out. The returned strings are copies and stay valid after the next call.
std::vector<std::string> PlayerIssues(const PlayerRecord& r) {
    static IssueList issues;
    issues.count = 0;
    FindPlayerIssues(r, &issues);
    return {issues.text, issues.text + issues.count};
}

TEST(InspectRoundTripIssues, EachUnreproducibleFieldIsNamed) {
    struct Case {
        const char* what;
        std::function<void(PlayerRecord&)> change;
        const char* issue;
    };
    // A change must break one rule and no other, since the test expects exactly one issue. The
    // issue texts are beginnings, so parts that depend on random values, such as the derived
    // element's numbers, can be left off.
    const Case cases[] = {
        {"derived element", [](PlayerRecord& r) { r.batting_stats[2] += 1; }, "batting_stats[2] "},
        {"odd stamina", [](PlayerRecord& r) { r.stamina = 501; },
         "stamina 501 is odd; column 62 stores ten times a whole number, which is even (printed "
         "50, which stores 500)"},
        {"factor low", [](PlayerRecord& r) { r.factor = 0.4f; },
         "factor 0.400000006 is outside 0.5 to 1.5; the exporter stores 0.6 for it"},
        {"factor nan", [](PlayerRecord& r) { r.factor = std::nanf(""); }, "factor nan"},
        {"position copy",
         [](PlayerRecord& r) { r.position_copy = static_cast<int8_t>(r.position + 1); },
         "position_copy "},
        {"no team", [](PlayerRecord& r) { r.team_index = 30; }, "team_index 30 names no team"},
        {"reserved", [](PlayerRecord& r) { r.reserved_111[5] = 1; },
         "reserved_111 holds non-zero bytes"},
        {"comma", [](PlayerRecord& r) { std::strcpy(r.last_name, "Ash,ford"); },
         "last_name holds a comma, which a player.csv field cannot carry"},
        {"line end", [](PlayerRecord& r) { std::strcpy(r.extra_name, "Two\nlines"); },
         "extra_name holds a line end"},
        {"Ctrl-Z", [](PlayerRecord& r) { std::strcpy(r.specific_name, "Z\x1A"); },
         "specific_name holds a Ctrl-Z byte"},
        {"after NUL", [](PlayerRecord& r) { r.first_name[11] = 'x'; },
         "first_name has non-zero bytes after its NUL"},
    };
    Random random{4};
    PlayerRecord clean = MakeLoadableRecord(random, 7);
    std::strcpy(clean.last_name, "Ashford");
    // An empty name makes byte 0 the NUL, so the 'x' that a case puts at index 11 is a non-zero
    // byte after it.
    std::memset(clean.first_name, 0, sizeof clean.first_name);
    // The starting record has no issues, so one found later comes from the change made to it.
    EXPECT_TRUE(PlayerIssues(clean).empty());
    for (const Case& c : cases) {
        PlayerRecord r = clean;
        c.change(r);
        std::vector<std::string> issues = PlayerIssues(r);
        EXPECT_EQ(issues.size(), 1u) << c.what;
        // Keeps the index valid when the count check above has failed without ending the test.
        if (issues.size() == 1) {
            EXPECT_EQ(issues[0].rfind(c.issue, 0), 0u) << c.what << ": " << issues[0];
        }
    }
}

TEST(InspectRoundTripIssues, TeamFieldsThatCannotBeReproduced) {
    TeamRecord team;
    std::memset(&team, 0, sizeof team);
    std::strcpy(team.abbreviation, "LAA");
    std::strcpy(team.text_a, "Ardenmoor");
    IssueList issues{};
    FindTeamIssues(team, &issues);
    EXPECT_EQ(issues.count, 0);

    // Three faults are set at once. The expected list does not follow the order in which they are
    // made: the text comes first, then the abbreviation, then the reserved bytes.
    std::strcpy(team.abbreviation, "XYZ");
    std::strcpy(team.text_b, "Gulls, Inc");
    team.reserved_c[4000] = 7;
    FindTeamIssues(team, &issues);
    // Ends the test on a wrong count, so that no entry beyond the list is compared.
    ASSERT_EQ(issues.count, 3);
    EXPECT_STREQ(issues.text[0], "text_b holds a comma, which a team.csv field cannot carry");
    EXPECT_STREQ(issues.text[1],
                 "abbreviation \"XYZ\" is none of the 30 team abbreviations; the exporter stores "
                 "no such team");
    EXPECT_STREQ(issues.text[2],
                 "reserved_c holds non-zero bytes; the exporter writes zeros there");
}

TEST(InspectRoundTripIssues, RepairsOfThePlayerChecksAreNamed) {
    Random random{5};
    PlayerRecord r = MakeLoadableRecord(random, 0);
    r.position = r.position_copy = 3;
    r.batting = 40;
    r.power = r.speed = r.fielding = r.arm = 60;
    // With this byte at 255 the skin colour is left as it is, and the batting repair is the sole
    // change reported. The second half sets it to 0 to get the opposite.
    r.skin_color[3] = 255;
    IssueList issues{};
    RepairCheck check{};
    ASSERT_TRUE(FindRepairs(check, r, &issues));
    ASSERT_EQ(issues.count, 1);
    EXPECT_STREQ(issues.text[0], "the exporter's player checks would change batting 40 -> 75");

    // A pitcher with a bad windup stops the checks before the ratings, so
    // only the unset skin colour is repaired.
    r.position = r.position_copy = 0;
    // Batting is still 40 from above, so its absence from the second message shows that the
    // ratings were not reached.
    r.windup = 9;
    r.skin_color[0] = 1;
    r.skin_color[1] = 2;
    r.skin_color[2] = 3;
    r.skin_color[3] = 0;
    // The list is used again, and without this the first repair would still be counted.
    issues.count = 0;
    ASSERT_TRUE(FindRepairs(check, r, &issues));
    // Four bytes change but the count is 1: the repairs of a record are joined into a single
    // issue.
    ASSERT_EQ(issues.count, 1);
    EXPECT_STREQ(issues.text[0],
                 "the exporter's player checks would change skin_color[0] 1 -> 128, "
                 "skin_color[1] 2 -> 128, skin_color[2] 3 -> 128, skin_color[3] 0 -> 255");
}

}  // namespace
}  // namespace tarnwick::inspect
