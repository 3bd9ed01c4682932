// End-to-end runs that succeed: the bundled sample league, a small league
// checked byte for byte, empty inputs, and command-line arguments.
#include <gtest/gtest.h>

#include <map>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// Splits a sample line whose fields are all quoted and hold no commas.
Columns SplitSampleLine(std::string line) {
    Columns fields;
    // A line that is too short or not quoted at both ends gives no fields, so the callers' check
    // of the row size reports it.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
        return fields;
    }
    // With the outer quotes gone, only the three-character separator between fields is left to
    // look for: "a","b" becomes a","b, the separator is found at 1, and the second field starts at
    // 1 + 3 = 4.
    line = line.substr(1, line.size() - 2);
    size_t start = 0;
    for (;;) {
        const size_t next = line.find("\",\"", start);
        // For the last field the count is npos, which makes substr take the rest of the line.
        fields.push_back(line.substr(start, next == std::string::npos ? next : next - start));
        if (next == std::string::npos) {
            break;
        }
        start = next + 3;
    }
    return fields;
}

// A newline at the end of the text adds no extra row, and a last line without one still counts. A
// blank line in between becomes a row without fields.
std::vector<Columns> SampleLines(const std::string& text) {
    std::vector<Columns> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        rows.push_back(SplitSampleLine(text.substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

// The position in kTeams is also the number expected in each player record, and -1 marks a word
// that names no team. The match is exact, case included.
int TeamIndexOf(const std::string& word) {
    for (int t = 0; t < 30; ++t) {
        if (word == kTeams[static_cast<size_t>(t)]) {
            return t;
        }
    }
    return -1;
}

// Expectations are worked out from the sample's own text, apart from the exporter, then compared
// with its console and with every file it leaves.
TEST(e2eRun, SampleLeagueExportsCleanly) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    const std::string player_csv = SamplePlayers();
    const std::string team_csv = SampleTeams();
    ASSERT_FALSE(player_csv.empty());
    ASSERT_FALSE(team_csv.empty());
    ASSERT_TRUE(WriteFile(dir / "player.csv", player_csv));
    ASSERT_TRUE(WriteFile(dir / "team.csv", team_csv));

    // What the sample holds: exported players by team in file order, and the
    // free agents whose team word names no team.
    std::array<std::vector<int32_t>, 30> team_ids;
    std::string free_agents;
    int exported = 0;
    for (const Columns& row : SampleLines(player_csv)) {
        EXPECT_EQ(row.size(), 63u);
        // The size is tested first so that a short row is never indexed at 61. Column 61 is the
        // export flag, and a player with 0 there is expected in neither the file nor the messages.
        if (row.size() != 63 || std::atoi(row[61].c_str()) == 0) {
            continue;
        }
        const int t = TeamIndexOf(row[5]);
        if (t < 0) {
            // Messages are gathered in file order because the console is compared as one exact
            // string.
            free_agents +=
                "Error: No Team match for " + row[1] + " " + row[0] + "  team: " + row[5] + "\n";
        } else {
            team_ids[static_cast<size_t>(t)].push_back(std::atoi(row[4].c_str()));
            ++exported;
        }
    }
    // This stops the test early, since the save report and the player file's size below both rest
    // on 750.
    ASSERT_EQ(exported, 750);

    const RunResult run = RunExporter(dir.path());

    std::vector<std::string> all_teams(kTeams.begin(), kTeams.end());
    // The free agents' errors belong between the two loading lines, and any further warning would
    // break the match.
    const std::string expected = kBanner + "Loading player.csv ....\n" + free_agents +
                                 "Loading team.csv ....\n" + Summary(0) +
                                 SaveReport(750, all_teams);
    EXPECT_EQ(run.out, expected);
    // Keeps the sample useful: without free agents the error lines above would go untested.
    EXPECT_EQ(std::count(free_agents.begin(), free_agents.end(), '\n'), 5);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);

    // The player file: 750 records in team order, each team's in file order.
    const std::string players = ReadFile(dir / "tarnwickplyr.dat");
    // A wrong size ends the test here, before records are picked out by index.
    ASSERT_EQ(players.size(), 750u * kPlayerRecordBytes);
    // Runs on across teams without a reset, so team 1's first record follows directly after team
    // 0's last.
    size_t index = 0;
    int previous_team = 0;
    for (size_t t = 0; t < 30; ++t) {
        for (int32_t id : team_ids[t]) {
            const std::string record = RecordAt(players, index++);
            EXPECT_EQ(I32At(record, 0), id) << "record " << index - 1;
            EXPECT_EQ(I8At(record, 110), static_cast<int>(t)) << "record " << index - 1;
            // Team numbers may repeat from one record to the next but never fall, which is what
            // team order means here.
            EXPECT_GE(I8At(record, 110), previous_team);
            previous_team = I8At(record, 110);
        }
    }

    // Each team file: texts, attributes and the roster of its team.csv line.
    std::vector<std::string> expected_names = {"player.csv", "team.csv", "tarnwickplyr.dat"};
    // Of a row's 38 columns, 0 to 2 are texts, 4 to 12 the nine attributes and 13 to 37 the 25
    // roster slots.
    for (const Columns& row : SampleLines(team_csv)) {
        EXPECT_EQ(row.size(), 38u);
        if (row.size() != 38) {
            continue;
        }
        const std::string name = row[0] + ".DAT";
        expected_names.push_back(name);
        const std::string file = ReadFile(dir / name);
        EXPECT_EQ(file.size(), kTeamFileBytes) << name;
        // The substr calls below throw when their offset lies past the end, so a file of the wrong
        // size is reported and passed over.
        if (file.size() != kTeamFileBytes) {
            continue;
        }
        // Whole 32-byte fields are compared, so the bytes after each text are checked as well as
        // the text.
        EXPECT_EQ(file.substr(0, 32), Bytes(32).PutText(0, 32, row[0]).str()) << name;
        EXPECT_EQ(file.substr(32, 32), Bytes(32).PutText(0, 32, row[1]).str()) << name;
        EXPECT_EQ(file.substr(64, 32), Bytes(32).PutText(0, 32, row[2]).str()) << name;
        // This zero stretch reaches exactly to the attributes: 96 + 4176 = 4272.
        EXPECT_EQ(file.substr(96, 4176), std::string(4176, '\0')) << name;
        for (size_t k = 0; k < 9; ++k) {
            EXPECT_EQ(I8At(file, 4272 + k), std::atoi(row[4 + k].c_str()))
                << name << " attribute " << k;
        }
        // Roster ids take four bytes each, in the order of the columns, so slot 2 is read 8 bytes
        // into the roster.
        for (size_t s = 0; s < 25; ++s) {
            EXPECT_EQ(I32At(file, kRosterOffset + 4 * s), std::atoi(row[13 + s].c_str()))
                << name << " slot " << s;
        }
    }
    // The listing must match exactly, so a stray or temporary file fails the test too.
    EXPECT_EQ(ListFolder(dir.path()), Sorted(expected_names));
}

TEST(e2eRun, SmallLeagueFilesMatchByteForByte) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    const League league = MiniLeague();
    ASSERT_TRUE(WriteFile(dir / "player.csv", league.players));
    ASSERT_TRUE(WriteFile(dir / "team.csv", league.teams));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    std::string expected_players;
    for (int t = 0; t < 3; ++t) {
        for (int s = 0; s < 25; ++s) {
            // Ids run on through the teams: team 0 has 1 to 25, team 1 starts at 1 + 25 * 1 + 0 =
            // 26, and the last player of team 2 is 75.
            expected_players += DefaultRecord(1 + 25 * t + s, t, SlotCode(s)).str();
        }
    }
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
    for (int t = 0; t < 3; ++t) {
        const std::string team = kTeams[static_cast<size_t>(t)];
        // Each roster starts from the same first id as that team's player records: 1, 26 and 51.
        EXPECT_EQ(Hex(ReadFile(dir / (team + ".DAT"))),
                  Hex(DefaultTeamFile(team, RosterIds(1 + 25 * t))))
            << team;
    }
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                              "LAA.DAT", "HOU.DAT", "OAK.DAT"}));
}

TEST(e2eRun, EmptyInputsWriteAnEmptyPlayerFileAndNoTeamFiles) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteFile(dir / "player.csv", ""));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, LoadedHead() + TeamCountReport({}) + Summary(0) + SaveReport(0, {}));
    EXPECT_EQ(run.exit_code, 0);
    // Checked apart from the contents, because the file has to be created even though nothing goes
    // into it.
    EXPECT_TRUE(IsRegularFile(dir / "tarnwickplyr.dat"));
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
}

// Each argument set gets a fresh folder with the same inputs, so any difference in output can only
// come from the arguments.
TEST(e2eRun, CommandLineArgumentsChangeNothing) {
    const League league = MiniLeague();
    const std::vector<std::vector<std::string>> argument_sets = {
        {}, {"--help"}, {"-o", "other.dat", "player.csv"}, {"team.csv", "", "-"}};
    std::map<std::string, std::string> first_files;
    for (const auto& args : argument_sets) {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(WriteFile(dir / "player.csv", league.players));
        ASSERT_TRUE(WriteFile(dir / "team.csv", league.teams));

        const RunResult run = RunExporter(dir.path(), args);

        const std::string what = args.empty() ? "no arguments" : args.front();
        EXPECT_EQ(run.out, MiniLeagueSuccess()) << what;
        EXPECT_EQ(run.exit_code, 0) << what;
        const std::vector<std::string> names = ListFolder(dir.path());
        // Also shows that "-o other.dat" creates no file of that name.
        EXPECT_EQ(names, Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT", "HOU.DAT",
                                 "OAK.DAT"}))
            << what;
        for (const std::string& name : names) {
            const std::string bytes = ReadFile(dir / name);
            // The run without arguments comes first and fills the map; later runs are compared
            // with it byte for byte, the two input files included.
            if (first_files.count(name) == 0) {
                first_files[name] = bytes;
            } else {
                EXPECT_EQ(bytes, first_files[name]) << what << ": " << name;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick::test
