// The two loaders: what each column stores and the messages of each line.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "console_capture.h"
#include "csv_import.h"
#include "files.h"
#include "formats.h"
#include "lines.h"
#include "player_database.h"

namespace tarnwick {
namespace {

using test::ConsoleCapture;
using test::PlayerLine;
using test::ScratchDir;
using test::TeamLine;
using test::WriteFile;

// Feeds small CSV files to the player and team loaders and checks two results of each load: the
// records left in the global database and the exact text printed. A test builds lines from column
// numbers that count from 0, hands them to a load helper, and the helper writes the file, runs the
// loader and returns the captured output. The database is shared by the whole program, so it is
// reset before each test. The file name is the same each time, and the tests rely on the scratch
// directory starting out without it.
class Loader : public ::testing::Test {
   protected:
    // Slots and counts from an earlier test would otherwise shift where the first player lands,
    // and the tests read fixed slots such as team_players[0][0].
    void SetUp() override { ResetDatabase(); }

    // Loads player.csv with these bytes and returns what was printed.
    std::string LoadPlayerText(const std::string& bytes) {
        // One test calls this in a loop, so each write has to replace the previous file and not
        // append to it.
        WriteFile("player.csv", bytes);
        // EXPECT and not ASSERT, since a fatal gtest assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(LoadPlayers("player.csv"));
        // Taking the text also empties the capture, so a second load in the same test returns its
        // own messages only.
        return console_.Take();
    }

    std::string LoadTeamText(const std::string& bytes) {
        WriteFile("team.csv", bytes);
        EXPECT_TRUE(LoadTeams("team.csv"));
        return console_.Take();
    }

    // Members are destroyed in reverse order, so the console capture ends before the scratch
    // directory does.
    ScratchDir dir_;
    ConsoleCapture console_;
};

// A line that is stored in team LAA, with extra columns.
std::string StoredLine(test::FieldTexts extra) {
    // Column 4 is the id, column 5 the team word and column 61 the flag that lets a line be
    // stored. The remaining columns stay empty.
    const test::Columns stored =
        test::WithFields(test::Columns(test::kPlayerColumns), {{4, "7"}, {5, "LAA"}, {61, "1"}});
    // The extra fields are applied last, so a caller can replace the defaults: {61, "0"} turns the
    // line into one that is dropped, and {5, "HOU"} moves the player to another team.
    return test::QuotedLine(test::WithFields(stored, extra));
}

TEST_F(Loader, MostlyEmptyLineStoresDefaults) {
    // The empty stamina falls back to 500 without a warning because the empty position does not
    // make this player a pitcher.
    EXPECT_EQ(LoadPlayerText(StoredLine({})), "Loading player.csv ....\n");
    ASSERT_EQ(database.team_player_count[0], 1);
    PlayerRecord expected{};
    expected.id = 7;
    expected.factor = 0.6f;
    // Positions are stored one lower than the file has them, so an empty column, read as 0,
    // becomes -1.
    expected.position = -1;
    expected.position_copy = -1;
    expected.stamina = 500;
    const PlayerRecord& got = database.team_players[0][0];
    // Comparing the whole record also catches a field that is not listed above but was changed by
    // the load.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
}

// One row of the conversion table: the columns to set, how to read the result and what it should
// be. The columns member only refers to an array that lives as long as the table it is written in,
// so rows copied into a container that outlives the table would dangle. Results are widened to
// int64_t so that signed, unsigned and packed fields share one comparison.
struct ColumnCase {
    std::string name;
    std::initializer_list<std::pair<int, std::string>> columns;
    std::function<int64_t(const PlayerRecord&)> field;
    int64_t expected;
};

TEST_F(Loader, EachColumnConvertsIntoItsField) {
    // Factors are compared by bit pattern, which asks for the exact float and lets them share the
    // integer column of the table.
    auto factor_bits = [](const PlayerRecord& r) { return std::bit_cast<uint32_t>(r.factor); };
    auto bits = [](float f) { return static_cast<int64_t>(std::bit_cast<uint32_t>(f)); };
    // Narrow fields keep their low bits: 300 - 256 = 44 and 70000 - 65536 = 4464. The thirds fit x
    // * 3 + 0.5 cut toward zero: 6.1 gives 18.8, so 18, and -1.0 gives -2.5, so -2. Stamina is ten
    // times the column, and a product below 400 becomes 500. That test sees the 32-bit product:
    // 429496730 * 10 wraps to 4 and defaults, while 6554 * 10 = 65540 passes and is then stored in
    // 16 bits as 4.
    const ColumnCase cases[] = {
        {"id is 32 bits", {{4, "70000"}}, [](auto& r) { return r.id; }, 70000},
        {"attribute keeps low 8 bits", {{6, "300"}}, [](auto& r) { return r.attribute_a; }, 44},
        {"attribute d", {{9, "-3"}}, [](auto& r) { return r.attribute_d; }, -3},
        {"windup", {{10, "2"}}, [](auto& r) { return r.windup; }, 2},
        {"delivery", {{11, "3"}}, [](auto& r) { return r.delivery; }, 3},
        {"stretch", {{12, "1"}}, [](auto& r) { return r.stretch; }, 1},
        {"position 1 is a pitcher", {{13, "1"}}, [](auto& r) { return r.position; }, 0},
        {"position copy", {{13, "9"}}, [](auto& r) { return r.position_copy; }, 8},
        {"position 0 is unset", {{13, "0"}}, [](auto& r) { return r.position; }, -1},
        {"position wraps in 8 bits", {{13, "257"}}, [](auto& r) { return r.position; }, 0},
        {"factor below range", {{14, "0.4"}}, factor_bits, bits(0.6f)},
        {"factor above range", {{14, "1.51"}}, factor_bits, bits(0.6f)},
        {"factor upper bound", {{14, "1.5"}}, factor_bits, bits(1.5f)},
        {"factor lower bound", {{14, "0.5"}}, factor_bits, bits(0.5f)},
        {"factor rounding to bound", {{14, "1.50000001"}}, factor_bits, bits(1.5f)},
        {"factor in range", {{14, "0.85"}}, factor_bits, bits(0.85f)},
        {"factor infinite", {{14, "1e39"}}, factor_bits, bits(0.6f)},
        {"nibbles",
         {{15, "1"}, {16, "2"}, {17, "3"}, {18, "4"}, {19, "5"}, {20, "6"}, {21, "7"}, {22, "8"}},
         [](auto& r) {
             // Two columns share a byte, but not in plain column order. Byte 0 is 0x21 from
             // columns 16 and 15, byte 1 is 0x35 from 17 and 19, byte 2 is 0x86 from 22 and 20,
             // and byte 3 is 0x47 from 18 and 21, the high half named first.
             return int64_t{r.nibbles[0]} | r.nibbles[1] << 8 | r.nibbles[2] << 16 |
                    int64_t{r.nibbles[3]} << 24;
         },
         0x47863521},
        {"nibble keeps low 4 bits",
         {{15, "31"}, {16, "-1"}},
         [](auto& r) { return r.nibbles[0]; },
         0xFF},
        {"ratings",
         {{23, "50"}, {27, "100"}},
         [](auto& r) { return r.batting * 1000 + r.arm; },
         50100},
        {"pitch kind", {{31, "4"}}, [](auto& r) { return r.pitch_kind[3]; }, 4},
        {"pitch rating", {{32, "77"}}, [](auto& r) { return r.pitch_rating[0]; }, 77},
        {"batting stat keeps low 16 bits",
         {{36, "70000"}},
         [](auto& r) { return r.batting_stats[10]; },
         4464},
        {"derived batting stat",
         {{37, "150"}, {38, "30"}, {39, "2"}, {40, "20"}},
         [](auto& r) { return r.batting_stats[2]; },
         98},
        {"derived batting stat wraps",
         {{37, "0"}, {40, "1"}},
         [](auto& r) { return r.batting_stats[2]; },
         -1},
        {"batting stat order",
         {{41, "1"}, {42, "2"}, {43, "3"}, {44, "4"}, {45, "5"}, {46, "6"}},
         [](auto& r) {
             // Each column holds a different digit and each array slot a different decimal place,
             // so two swapped slots change the number. Column 41 goes to slot 7, 42 to slot 11,
             // and so on down to 46 in slot 6.
             return r.batting_stats[7] * 100000 + r.batting_stats[11] * 10000 +
                    r.batting_stats[8] * 1000 + r.batting_stats[9] * 100 + r.batting_stats[0] * 10 +
                    r.batting_stats[6];
         },
         123456},
        {"pitching stat order",
         {{47, "1"}, {48, "2"}, {49, "3"}, {50, "4"}, {51, "5"}, {52, "6"}, {54, "7"}},
         [](auto& r) {
             // Column 53 is left out here because it is converted as thirds into slot 3, which has
             // its own cases.
             return r.pitching_stats[4] * 1000000 + r.pitching_stats[5] * 100000 +
                    r.pitching_stats[6] * 10000 + r.pitching_stats[2] * 1000 +
                    r.pitching_stats[1] * 100 + r.pitching_stats[0] * 10 + r.pitching_stats[7];
         },
         1234567},
        {"thirds 6.1", {{53, "6.1"}}, [](auto& r) { return r.pitching_stats[3]; }, 18},
        {"thirds 0.2", {{53, "0.2"}}, [](auto& r) { return r.pitching_stats[3]; }, 1},
        {"thirds -1.0", {{53, "-1.0"}}, [](auto& r) { return r.pitching_stats[3]; }, -2},
        {"thirds -0.1", {{53, "-0.1"}}, [](auto& r) { return r.pitching_stats[3]; }, 0},
        {"thirds infinite", {{53, "1e39"}}, [](auto& r) { return r.pitching_stats[3]; }, 0},
        {"thirds beyond 32 bits", {{53, "1e10"}}, [](auto& r) { return r.pitching_stats[3]; }, 0},
        {"thirds low 16 bits",
         {{53, "10923"}},
         [](auto& r) { return r.pitching_stats[3]; },
         -32767},
        {"skin colour",
         {{56, "1"}, {57, "2"}, {58, "3"}, {59, "260"}},
         [](auto& r) {
             // The last column is 260, of which the low 8 bits are 4, so nothing spills into the
             // neighbouring byte.
             return r.skin_color[0] << 24 | r.skin_color[1] << 16 | r.skin_color[2] << 8 |
                    r.skin_color[3];
         },
         0x01020304},
        {"stamina 40", {{62, "40"}}, [](auto& r) { return r.stamina; }, 400},
        {"stamina 39 defaults", {{62, "39"}}, [](auto& r) { return r.stamina; }, 500},
        {"stamina negative", {{62, "-5"}}, [](auto& r) { return r.stamina; }, 500},
        {"stamina product wraps below 400",
         {{62, "429496730"}},
         [](auto& r) { return r.stamina; },
         500},
        {"stamina keeps low 16 bits", {{62, "6554"}}, [](auto& r) { return r.stamina; }, 4},
    };
    for (const ColumnCase& c : cases) {
        // Without this the second case would be stored behind the first, and both the count and
        // slot 0 would be wrong for it.
        ResetDatabase();
        LoadPlayerText(StoredLine(c.columns));
        EXPECT_EQ(database.team_player_count[0], 1) << c.name;
        // A case that stored nothing is reported by the count above and skipped here, so the
        // remaining cases still run.
        if (database.team_player_count[0] == 1) {
            EXPECT_EQ(c.field(database.team_players[0][0]), c.expected) << c.name;
        }
    }
}

TEST_F(Loader, LineMessagesComeInOrder) {
    std::string file;
    // A header line of 63 names is read as a player and dropped silently.
    std::string header;
    // With exactly 63 names the header passes the field count, so the missing message comes from
    // its flag column, where "col61" does not count as set.
    for (int i = 0; i < 63; ++i) {
        header += (i ? ",\"col" : "\"col") + std::to_string(i) + "\"";
    }
    file += header + "\n";
    // 64 fields: a pitcher whose stamina defaults, then the extra field.
    std::string pitcher = StoredLine({{0, "Ashgrove"}, {1, "Pell"}, {13, "1"}, {62, "39"}});
    // The line ends in a newline, so the extra field goes in just before it.
    pitcher.insert(pitcher.size() - 1, ",\"extra\"");
    file += pitcher;
    // A position player's default stamina draws no warning.
    file += StoredLine({{0, "Brindle"}, {1, "Oro"}, {13, "3"}, {62, "1"}});
    // 62 fields with the flag set: stored, with stamina 0.
    std::string short_line = StoredLine({{0, "Corr"}, {1, "Ivo"}, {5, "HOU"}});
    // Removes the last field, which is empty and so takes three characters: a comma and two
    // quotes. That is column 62, the stamina. The default of 500 is applied when that column is
    // read, so this player keeps 0.
    short_line.erase(short_line.rfind(",\""), 3);
    file += short_line;
    file += StoredLine({{0, "Dunmere"}, {1, "Tal"}, {5, "ZZZ"}});
    file += StoredLine({{0, "Evenlow"}, {1, "Sia"}, {61, "0"}});
    // An empty line still counts as one field, hence the final "1 vs. 63".
    file += "\n";

    const std::string expected =
        "Loading player.csv ....\n"
        "Warning: Defaulting Stamina : Pell Ashgrove \n"
        "Unhandled field\n"
        "Error: Mismatch in number of fields 64 vs. 63\n"
        "Error: Mismatch in number of fields 62 vs. 63\n"
        "Error: No Team match for Tal Dunmere  team: ZZZ\n"
        "Error: Mismatch in number of fields 1 vs. 63\n";
    EXPECT_EQ(LoadPlayerText(file), expected);
    // The pitcher with 64 fields and the position player: a wrong field count is reported but does
    // not keep a line from being stored.
    EXPECT_EQ(database.team_player_count[0], 2);
    ASSERT_EQ(database.team_player_count[1], 1);
    EXPECT_EQ(database.team_players[1][0].stamina, 0);
    EXPECT_EQ(database.team_players[1][0].team_index, 1);
    ASSERT_EQ(database.unassigned_count, 1);
    // An unassigned player has the same team_index as a player of team 0, so the list a record is
    // in tells them apart, not the index.
    EXPECT_EQ(database.unassigned_players[0].team_index, 0);
}

TEST_F(Loader, FullTeamDropsTheTwentySixthPlayer) {
    std::string file;
    for (int i = 1; i <= 26; ++i) {
        file += StoredLine({{4, std::to_string(i)}, {5, "NYY"}});
    }
    // The message gives the 25 players already held, not the 26 that were offered.
    EXPECT_EQ(LoadPlayerText(file),
              "Loading player.csv ....\nError: Team size overflow : NYY     Players : 25 \n");
    EXPECT_EQ(database.team_player_count[29], 25);
    EXPECT_EQ(database.team_players[29][24].id, 25);
    // A player refused by a full team is dropped, not moved to the unassigned list.
    EXPECT_EQ(database.unassigned_count, 0);
}

TEST_F(Loader, FullUnassignedListDropsWithAMessage) {
    std::string file;
    // One more than the list holds. Each line draws the message about its unknown team, and only
    // the last one adds the message about the full list, so comparing the tail is enough.
    for (int i = 1; i <= 1001; ++i) {
        file += StoredLine({{1, "Ned"}, {0, "Vale"}, {4, std::to_string(i)}, {5, "FA"}});
    }
    std::string text = LoadPlayerText(file);
    const std::string tail =
        "Error: No Team match for Ned Vale  team: FA\n"
        "Error: Unassigned list full, player dropped: Ned Vale  team: FA\n";
    // Stops the test if the output is too short, since the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(database.unassigned_count, 1000);
    EXPECT_EQ(database.unassigned_players[999].id, 1000);
}

TEST_F(Loader, LongTextsAreCutWithAWarning) {
    std::string text = LoadPlayerText(StoredLine({{0, std::string(25, 'L')},
                                                  {1, "Firstnamelong"},
                                                  {2, "Specific9"},
                                                  {3, std::string(17, 'E')},
                                                  {5, "ABCDEFGHIJKLMNOPQRST"}}));
    // The 17 characters of column 3 fit exactly and draw no warning. The team word is cut from 20
    // to 15 characters without one.
    EXPECT_EQ(text,
              "Loading player.csv ....\n"
              "Warning: Text too long in column 0, cut to 19 characters: " +
                  std::string(19, 'L') +
                  "\n"
                  "Warning: Text too long in column 1, cut to 11 characters: Firstnamelo\n"
                  "Warning: Text too long in column 2, cut to 8 characters: Specific\n"
                  "Error: No Team match for Firstnamelo " +
                  std::string(19, 'L') + "  team: ABCDEFGHIJKLMNO\n");
    ASSERT_EQ(database.unassigned_count, 1);
    const PlayerRecord& r = database.unassigned_players[0];
    EXPECT_EQ(std::string(r.extra_name), std::string(17, 'E'));
    EXPECT_EQ(r.attribute_a, 0);  // the byte after first_name is untouched
    // Eight characters are kept and the ninth byte ends the text.
    EXPECT_EQ(r.specific_name[8], '\0');
}

// A line that is not stored converts only what its messages need, yet
// warns as a stored line would, in column order, and shows its own names
// and team word, not those of the line before it.
TEST_F(Loader, LinesNotStoredWarnAsStoredLinesDo) {
    std::string file;
    // Fills the team, so that the next NYY line takes the overflow path.
    for (int i = 1; i <= 25; ++i) {
        file += StoredLine({{0, "Full"}, {1, "Roster"}, {4, std::to_string(i)}, {5, "NYY"}});
    }
    // A 26th for a full team: long extra and specific names, a pitcher
    // without stamina.
    file += StoredLine({{0, "Overton"},
                        {1, "Abe"},
                        {2, "Specifics"},
                        {3, std::string(18, 'X')},
                        {5, "NYY"},
                        {13, "1"},
                        {62, "3"}});
    // Dropped lines: a pitcher without stamina and a long last name, and a
    // position player whose long first name still warns.
    file += StoredLine({{0, std::string(20, 'D')}, {1, "Bo"}, {13, "1"}, {61, "0"}, {62, ""}});
    // Stamina is empty here too, but position 4 is not a pitcher, so only the long first name is
    // reported.
    file += StoredLine({{0, "Quill"}, {1, "Longfirstname"}, {13, "4"}, {61, "0"}});
    const std::string expected =
        "Loading player.csv ....\n"
        "Warning: Text too long in column 2, cut to 8 characters: Specific\n"
        "Warning: Text too long in column 3, cut to 17 characters: " +
        std::string(17, 'X') +
        "\n"
        "Warning: Defaulting Stamina : Abe Overton \n"
        "Error: Team size overflow : NYY     Players : 25 \n"
        "Warning: Text too long in column 0, cut to 19 characters: " +
        std::string(19, 'D') +
        "\n"
        "Warning: Defaulting Stamina : Bo " +
        std::string(19, 'D') +
        " \n"
        "Warning: Text too long in column 1, cut to 11 characters: Longfirstna\n";
    EXPECT_EQ(LoadPlayerText(file), expected);
    EXPECT_EQ(database.team_player_count[29], 25);
    EXPECT_EQ(database.unassigned_count, 0);
}

TEST_F(Loader, BytesAboveAsciiPassThroughTexts) {
    // The first two bytes form a UTF-8 character, while 0xFF and 0x80 are not valid UTF-8, so the
    // text has to be copied byte by byte. 0xFF as a signed char is also -1, the usual value of
    // EOF, and must not end the reading.
    LoadPlayerText(StoredLine({{0, "\xC3\xA9\xFF\x80"}}));
    EXPECT_STREQ(database.team_players[0][0].last_name, "\xC3\xA9\xFF\x80");
}

// Builds the closing report for the case where all teams have the same wrong count. The loader
// reports in slot order and leaves out teams with exactly one record, so this does not describe a
// count of 1.
std::string AllTeamCounts(int count) {
    std::string text;
    for (std::string_view name : TeamAbbreviations) {
        text +=
            "Error:  " + std::to_string(count) + " team records for " + std::string(name) + "\n";
    }
    return text;
}

TEST_F(Loader, OneCharacterFieldsConvertAsEmpty) {
    // Both lines stop well before the flag column, so they give a count message and no team
    // message.
    EXPECT_EQ(LoadPlayerText("x,\"b\"\n\"a\",\"b\",\"c\",\"d\",\"1\",x,\"1\"\n"),
              "Loading player.csv ....\n"
              "Error: Mismatch in number of fields 2 vs. 63\n"
              "Error: Mismatch in number of fields 7 vs. 63\n");
    // The message ends with an empty team word where the unquoted x stood. A line without a team
    // adds to no count, so all teams report 0.
    EXPECT_EQ(LoadTeamText("x,\"b\"\n"),
              "Loading team.csv ....\n"
              "Error: Mismatch in number of fields 2 vs. 38\n"
              "Error: No Team match for team record: \n" +
                  AllTeamCounts(0));
}

TEST_F(Loader, ReadErrorFailsTheLoad) {
    // On Linux a directory can be opened for reading but reading from it fails, which leads to the
    // read error after the "Loading" line and not to the open error.
    ASSERT_TRUE(std::filesystem::create_directory("player.csv"));
    EXPECT_FALSE(LoadPlayers("player.csv"));
    EXPECT_EQ(console_.Take(), "Loading player.csv ....\n** Error reading player.csv\n");
}

TEST_F(Loader, MissingFileFailsTheLoad) {
    EXPECT_FALSE(LoadPlayers("player.csv"));
    EXPECT_FALSE(LoadTeams("team.csv"));
    // There is no "Loading" line here, as it is printed only once the file is open.
    EXPECT_EQ(console_.Take(), "** Error opening player.csv\n** Error opening team.csv\n");
}

TEST_F(Loader, EmptyTeamFileReportsEveryTeam) {
    // A file without lines is still a successful load; the missing teams show only in the closing
    // report.
    EXPECT_EQ(LoadTeamText(""), "Loading team.csv ....\n" + AllTeamCounts(0));
    for (int t = 0; t < kTeamCount; ++t) {
        EXPECT_FALSE(IsTeamLoaded(t));
    }
}

TEST_F(Loader, TeamLinesStoreTheirSlotAndCount) {
    std::string file;
    for (std::string_view name : TeamAbbreviations) {
        file += TeamLine(name, {1, 2});
    }
    file += TeamLine("BOS", {70000, -3, 4});  // replaces the first BOS line
    file += "\"abbr\",\"name\"\n";            // a header line has no slot
    std::string short_line = TeamLine("TEX", {5});
    // The last field is "0" with its comma, four characters. It is the last roster column, and the
    // line is still stored and counted without it.
    short_line.erase(short_line.rfind(",\""), 4);  // 37 fields
    file += short_line;
    std::string long_text = TeamLine("OAK", {});
    // The first empty text is column 1. Its 40 characters are cut to 31, and text_b, checked
    // below, must stay empty.
    long_text.replace(long_text.find("\"\""), 2, "\"" + std::string(40, 'c') + "\"");
    file += long_text;
    // Messages about lines come first, in file order. The counts follow in slot order: OAK is 2,
    // TEX 21 and BOS 23.
    EXPECT_EQ(LoadTeamText(file),
              "Loading team.csv ....\n"
              "Error: Mismatch in number of fields 2 vs. 38\n"
              "Error: No Team match for team record: abbr\n"
              "Error: Mismatch in number of fields 37 vs. 38\n"
              "Warning: Text too long in column 1, cut to 31 characters: " +
                  std::string(31, 'c') +
                  "\n"
                  "Error:  2 team records for OAK\n"
                  "Error:  2 team records for TEX\n"
                  "Error:  2 team records for BOS\n");
    const TeamRecord& bos = database.teams[23];
    // Roster ids are kept wider than 16 bits, and the later BOS line wins over the first one.
    EXPECT_EQ(bos.roster[0], 70000);
    EXPECT_EQ(bos.roster[1], -3);
    EXPECT_EQ(bos.roster[2], 4);
    EXPECT_EQ(database.teams[21].roster[0], 5);
    EXPECT_EQ(database.teams[21].roster[24], 0);
    EXPECT_EQ(std::string(database.teams[2].text_a), std::string(31, 'c'));
    EXPECT_EQ(database.teams[2].text_b[0], '\0');
}

TEST_F(Loader, TeamAttributesKeepTheirOwnLowByte) {
    std::string line = TeamLine("LAA", {});
    std::string attrs;
    for (int k = 0; k < 9; ++k) {
        // Gives the values 300, -1, 2, 3 and so on up to 8, so that each attribute can be told
        // from its neighbours.
        attrs += ",\"" + std::to_string(k == 0 ? 300 : (k == 1 ? -1 : k)) + "\"";
    }
    // Columns 4 to 12 follow the three texts and the ignored column 3.
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        start = line.find("\",\"", start) + 1;
    }
    size_t end = start;
    for (int i = 0; i < 9; ++i) {
        end = line.find("\",\"", end) + 1;
    }
    line.replace(start - 1, end - start, attrs);
    LoadTeamText(line);
    const TeamRecord& laa = database.teams[0];
    // 300 keeps its low byte, 300 - 256 = 44, and the excess does not reach the next attribute,
    // which is still -1.
    EXPECT_EQ(laa.attributes[0], 44);
    EXPECT_EQ(laa.attributes[1], -1);
    EXPECT_EQ(laa.attributes[8], 8);
    // The roster starts right after the nine attributes, so a 0 here shows that none of them moved
    // into it.
    EXPECT_EQ(laa.roster[0], 0);
}

}  // namespace
}  // namespace tarnwick
