// The loaders against the reference loader, which converts every column of
// every line with no shortcut: the same console text and the same store,
// byte for byte, on the cases where the loaders take shortcuts or meet
// their limits, on the sample league, on the benchmark's generated inputs
// and on random leagues.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console_capture.h"
#include "csv_import.h"
#include "files.h"
#include "formats.h"
#include "generated_league.h"
#include "league.h"
#include "lines.h"
#include "player_database.h"
#include "reference_loader.h"
#include "kernels.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// Loads the two files both ways in a scratch folder; an empty string when
// console and store agree, else where they first differ.
std::string CompareLoads(const std::string& players, const std::string& teams) {
    // Both files live in a fresh folder for each comparison, so nothing carries over from one case
    // to the next.
    ScratchDir dir;
    WriteFile("player.csv", players);
    WriteFile("team.csv", teams);
    // The reference gets the file texts directly and fills its own league, console text included.
    // It runs before the capture starts, so the capture holds only what the loaders print.
    ReferenceLeague expected = EmptyReferenceLeague();
    ReferenceLoadPlayers("player.csv", players, &expected);
    ReferenceLoadTeams("team.csv", teams, &expected);

    ConsoleCapture console;
    // The store is global and still holds the league of the previous comparison.
    ResetDatabase();
    // Players are loaded before teams, as on the reference side, because the console texts are
    // compared as one string. A failed load returns a message, which no caller can mistake for
    // agreement.
    if (!LoadPlayers("player.csv") || !LoadTeams("team.csv")) {
        return "a load failed";
    }
    ReferenceLeague got = LeagueInStore(database);
    got.console = console.Take();
    return DescribeDifference(expected, got);
}

// A valid player line of team `team` with some columns changed.
std::string Player(int id, const std::string& team, int code, FieldTexts changes = {},
                   std::string_view end = "\n") {
    // The changes are pairs of column number and new text, applied before the line is quoted. The
    // end is added as it stands, so ",\n" after the 63 columns gives a line of 64 fields, the last
    // one empty.
    return QuotedLine(WithFields(PlayerColumns(id, team, code), changes), end);
}

// Joins the lines made for 0 up to count - 1. The index lets the caller vary ids and columns from
// line to line.
std::string Repeat(int count, const std::function<std::string(int)>& line) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line(i);
    }
    return text;
}

// Works on its own copy and needs at least one column.
Columns WithoutLast(Columns columns) {
    columns.pop_back();
    return columns;
}

struct LoadCase {
    const char* name;     // what the case shows
    std::string players;  // player.csv
    std::string teams;    // team.csv
};

// Each case aims at one shortcut or limit of the loaders and holds no expected result, since the
// reference supplies it. A new case therefore needs only a name and two texts. In the cases about
// dropped lines, column 61 is set to 0 to get the line dropped, and column 62 carries the stamina.
std::vector<LoadCase> LoadCases() {
    const std::string league_teams = MiniLeague().teams;
    // Forty characters for the cases about names too long for their fields.
    const std::string long_name(40, 'N');
    // More than the 4094 characters one read returns, so a line holding this text arrives in
    // pieces.
    const std::string long_text(4200, 'x');
    std::string long_line = Player(1, "LAA", 1);
    long_line.insert(10, 4100, 'y');  // a line longer than one read
    return {
        {"a dropped pitcher with the stamina warning",
         Player(1, "LAA", 0, {{61, "0"}, {62, "39"}}) + Player(2, "LAA", 0, {{62, "39"}}),
         league_teams},
        {"a dropped line without messages, one that warns only of long names",
         Player(1, "LAA", 1, {{61, "0"}}) +
             Player(2, "LAA", 1, {{61, "0"}, {0, long_name}, {3, long_name}}),
         league_teams},
        {"long texts in stored, unassigned and dropped lines",
         Player(1, "LAA", 0,
                {{0, long_name}, {1, long_name}, {2, long_name}, {3, long_name}, {62, "1"}}) +
             Player(2, "ZZZ", 0, {{1, long_name}, {2, long_name}, {62, "1"}}) +
             Player(3, "LAA", 0, {{61, "0"}, {0, long_name}, {1, long_name}, {62, "1"}}),
         QuotedLine(TeamColumns(long_name + long_name, RosterIds(1))) +
             QuotedLine(TeamColumns("LAA", RosterIds(1))) +
             QuotedLine({"HOU", long_name, long_name + "x", "Field"})},
        {"unknown teams, a team word too long, one in lower case",
         Player(1, "ZZZ", 1) + Player(2, "LAAAAAAAAAAAAAAAAAAAA", 1) + Player(3, "laa", 1) +
             Player(4, " LAA ", 1),
         league_teams},
        {"a full team: the twenty-sixth player is dropped",
         Repeat(27,
                [&](int i) {
                    // Ids 100 to 126 go to one team of 25 slots, so 125 and 126 find it full.
                    // Stamina alternates with the index, so one of those two has 1 and the other
                    // 50, and both kinds are seen on a dropped player.
                    return Player(100 + i, "HOU", 0,
                                  {{2, long_name}, {3, long_name}, {62, i % 2 ? "1" : "50"}});
                }),
         league_teams},
        {"the unassigned list full",
         Repeat(1003,
                [&](int i) {
                    // Ids 2000 to 3002 all go to the unassigned list, and the codes cycle through
                    // 0, 1 and 2, so different kinds of player meet the full list.
                    return Player(2000 + i, "FA", i % 3, {{3, long_name}, {62, "20"}});
                }),
         league_teams},
        {"62, 63 and 64 fields, and many more",
         Player(1, "LAA", 1).substr(0, Player(1, "LAA", 1).rfind(',')) + "\n" +
             Player(2, "LAA", 0, {}, ",\n") + Player(3, "LAA", 0, {}, ",\"\",\"\",\"\"\n") +
             Player(4, "LAA", 1, {{61, "0"}}, ",\n"),
         league_teams},
        {"fewer than 62 fields: always dropped", "\"Vale\",\"Ren\",\"7\",\"LAA\"\n\n\"\"\n",
         league_teams},
        {"CR LF, a lone CR, and a last line without its end",
         Player(1, "LAA", 1, {}, "\r\n") + Player(2, "LAA", 0, {{1, "R\ren"}}, "\r\r\n") +
             Player(3, "LAA", 1, {}, ""),
         QuotedLine(TeamColumns("LAA", RosterIds(1)), "\r\n")},
        {"lines over 4094 characters are continued as lines of their own",
         long_line + Player(2, "LAA", 1, {{0, long_text}}) + Player(3, "LAA", 1),
         QuotedLine({"OAK", long_text}) + league_teams},
        {"NULs end a line's text",
         Player(1, "LAA", 1) + std::string("\"a\0\",\"b\"\n", 9) +
             Player(2, "LAA", 1, {{0, std::string("Va\0le", 5)}}),
         league_teams + std::string("\"HOU\0\",\"x\"\n", 11)},
        {"Ctrl-Z ends the file", Player(1, "LAA", 1) + "\x1a" + Player(2, "LAA", 1), league_teams},
        {"runs of commas, unquoted fields, a space after a comma",
         ",," + Player(1, "LAA", 1) + Player(2, "LAA", 1, {{14, "\",,\""}}) +
             "25,\"Ren\",\"x\",\"\",\"7\",\"LAA\"\n" +
             Player(3, "LAA", 1).replace(Player(3, "LAA", 1).find(",\"7") + 1, 0, " "),
         league_teams},
        {"a header line of column names",
         Repeat(1,
                [](int) {
                    // The header has the full 63 fields, so it is not set aside for being short.
                    // Its words stand where numbers are expected, and both loaders must treat them
                    // alike.
                    Columns names;
                    for (int c = 0; c < 63; ++c) {
                        names.push_back("column_" + std::to_string(c));
                    }
                    return QuotedLine(names);
                }) +
             Player(1, "LAA", 1),
         QuotedLine({"abbreviation", "city"}) + league_teams},
        {"numbers at their edges",
         Player(1, "LAA", 1,
                {{4, "4294967297"},
                 {6, "-129"},
                 {13, "0"},
                 {14, "1.e3"},
                 {15, "31"},
                 {16, "-1"},
                 {37, "70000"},
                 {40, "-5"},
                 {53, "1e30"},
                 {62, "429496730"}}) +
             Player(2, "LAA", 1, {{14, "0.5"}, {53, "-0.1"}, {62, "40"}}) +
             Player(3, "LAA", 1, {{14, "1.5000001"}, {53, "6.1"}, {62, "  +44x"}}) +
             Player(4, "LAA", 1, {{14, " -.5e1"}, {53, "21845.4"}, {13, "x"}}),
         QuotedLine({"LAA", "a", "b", "c", "300", "-1", "x", "", "1", "2", "3", "4", "5",
                     "99999999999", "-1"})},
        {"team lines: repeated, unknown, 37 and 39 fields", league_teams,
         league_teams + QuotedLine(TeamColumns("HOU", RosterIds(900))) +
             QuotedLine(TeamColumns("XYZ", RosterIds(1))) +
             QuotedLine(WithoutLast(TeamColumns("OAK", RosterIds(5)))) +
             QuotedLine(TeamColumns("TOR", RosterIds(7)), ",\n") + "\n"},
        {"empty files", "", ""},
    };
}

TEST(ReferenceLoader, LoadersAgreeOnEveryCase) {
    for (const LoadCase& c : LoadCases()) {
        // An empty string means agreement. Otherwise the failure shows the first difference and
        // the name of the case, and the remaining cases still run.
        EXPECT_EQ(CompareLoads(c.players, c.teams), "") << c.name;
    }
}

// Every kernel of the split on the sample league, generated leagues and two
// of the benchmark's inputs.
class ReferenceLoaderKernels : public ::testing::TestWithParam<Kernel> {};

TEST_P(ReferenceLoaderKernels, LoadersAgreeOnGeneratedLeagues) {
    // The scope holds the kernel for the whole test and puts the former one back at the end. The
    // loaders run under it in every comparison below.
    KernelScope kernel(GetParam());
    // Without this a kernel the processor lacks would leave the former one active, and the test
    // would pass under the wrong name.
    if (!kernel.ok()) {
        GTEST_SKIP() << "this processor does not run the " << KernelName(GetParam())
                     << " kernel";
    }
    EXPECT_EQ(CompareLoads(SamplePlayers(), SampleTeams()), "") << "the sample league";
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        const League league = GenerateLeague(seed);
        EXPECT_EQ(CompareLoads(league.players, league.teams), "") << "generated league " << seed;
    }
    for (const char* input : {"dropped-10mb", "diagnostics-10mb"}) {
        const std::string folder = std::string(TARNWICK_GENERATED_INPUTS) + "/" + input;
        const std::string players = ReadFile(folder + "/player.csv");
        // Guards against a missing or cut-down input: two empty texts would agree and prove
        // nothing.
        EXPECT_GT(players.size(), 1000000u) << input;
        EXPECT_EQ(CompareLoads(players, ReadFile(folder + "/team.csv")), "") << input;
    }
}

// Makes one test per known kernel, supported or not, so a kernel that cannot run here shows up as
// skipped.
INSTANTIATE_TEST_SUITE_P(ReferenceLoader, ReferenceLoaderKernels,
                         ::testing::ValuesIn(kAllKernels),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores, so the kernel's name is supplied in a form that fits.
                             return KernelTestName(info.param);
                         });

// Random leagues of valid, broken and hostile lines.
TEST(ReferenceLoader, LoadersAgreeOnRandomLeagues) {
    // The seed is fixed, so a failing league can be produced again by running the test again.
    std::mt19937 random(20261224);
    // The pieces are what the parsers treat specially: quotes, separators, line ends, NUL, Ctrl-Z,
    // signs and parts of numbers. Put in at random places, they split or join fields and lines and
    // spoil numbers. The thirty letters lengthen whatever text they land in.
    const std::vector<std::string> pieces = {"\"",
                                             ",",
                                             ",,",
                                             "\r",
                                             "\r\n",
                                             "\n",
                                             " ",
                                             "\t",
                                             "0",
                                             "1",
                                             "-",
                                             "+",
                                             ".",
                                             "e",
                                             "9",
                                             "LAA",
                                             "HOU",
                                             "FA",
                                             std::string(1, '\0'),
                                             "\x1a",
                                             std::string(30, 'n'),
                                             "1.e3",
                                             "39"};
    for (int league = 0; league < 40; ++league) {
        std::string players;
        for (int line = 0; line < 300; ++line) {
            // Values 0 to 2 pick one of the first three teams and 3 the unassigned word, so about
            // a quarter of the lines start without a team.
            const int team = static_cast<int>(random() % 4);
            std::string text = Player(line, team == 3 ? "FA" : kTeams[static_cast<size_t>(team)],
                                      static_cast<int>(random() % 9));
            // A few random edits per line: a piece put in or a byte taken out.
            for (int edit = static_cast<int>(random() % 4); edit > 0; --edit) {
                // The text cannot be empty here: a full player line is far longer than the three
                // bytes that at most three edits can remove. So the remainder is defined and the
                // position lies inside the text.
                const size_t at = random() % text.size();
                if (random() % 2 == 0) {
                    text.insert(at, pieces[random() % pieces.size()]);
                } else {
                    // The byte taken out may be the newline, which joins this line to the next.
                    text.erase(at, 1);
                }
            }
            players += text;
        }
        std::string teams = MiniLeague().teams;
        // The team file gets a single piece, so most of it stays valid. A Ctrl-Z put in here hides
        // all the team lines after it from both loaders.
        teams.insert(random() % teams.size(), pieces[random() % pieces.size()]);
        // Even a badly broken league must load: the loaders may drop or warn about its lines, but
        // a false return counts as a difference.
        EXPECT_EQ(CompareLoads(players, teams), "") << "league " << league;
    }
}

}  // namespace
}  // namespace tarnwick::test
