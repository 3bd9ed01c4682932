// End-to-end runs of `tarnwick-inspect` with standard output or standard
// error on a pseudo-terminal (POSIX only): every command shows the names and
// paths it takes from files with their control characters escaped, by the
// exporter's rule, while a pipe gets every byte as it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "league.h"
#include "lines.h"
#include "terminal.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// MiniLeague with the name as the last name of LAA's first player, as the
// city of HOU, and as the last name and the team word of a player of no
// team, who draws a message from the exporter's checks.
League LeagueNamed(const std::string& name) {
    League league;
    const char* const teams[] = {"LAA", "HOU", "OAK"};
    for (int t = 0; t < 3; ++t) {
        std::vector<Columns> players = RosterPlayers(1 + 25 * t, teams[t]);
        if (t == 0) {
            players[0][0] = name;
        }
        league.players += Lines(players);
        Columns team = TeamColumns(teams[t], RosterIds(1 + 25 * t));
        if (t == 1) {
            team[1] = name;
        }
        league.teams += QuotedLine(team);
    }
    Columns stray = PlayerColumns(90, name, 1);
    stray[0] = name;
    league.players += QuotedLine(stray);
    return league;
}

// A run of the inspector with standard output (or standard error) on a
// pseudo-terminal.
TerminalRun RunInspectorOnTerminal(const std::string& dir, std::vector<std::string> args,
                                   bool standard_error = false) {
    TerminalRun result = RunOnTerminal(InspectorPath(), dir, std::move(args), standard_error);
    EXPECT_TRUE(result.ok);
    return result;
}

// Where two texts part, for a failure message shorter than either.
std::string Parting(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    const size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": ..." + a.substr(from, 80) + "\nagainst ..." +
           b.substr(from, 80);
}

class InspectTerminal : public ::testing::Test {
   protected:
    void SetUp() override {
        TerminalCapture probe;
        if (!probe.available()) {
            GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
        }
    }
};

// check and build print the exporter's messages and their own findings
// with the name in them; a terminal is shown it escaped, and build's data
// files are the same either way.
TEST_F(InspectTerminal, CheckAndBuildShowNamesEscaped) {
    for (const HostileName& name : HostileNames()) {
        SCOPED_TRACE(name.what);
        for (const char* command : {"check", "build"}) {
            SCOPED_TRACE(command);
            ScratchFolder piped;
            ScratchFolder dir;
            ASSERT_TRUE(WriteLeague(piped.path(), LeagueNamed(name.raw)));
            ASSERT_TRUE(WriteLeague(dir.path(), LeagueNamed(name.raw)));
            const RunResult to_pipe = RunInspector({command}, piped.path());
            EXPECT_NE(to_pipe.out.find("No Team match for "), std::string::npos) << to_pipe.out;
            EXPECT_NE(to_pipe.out.find(name.raw), std::string::npos) << to_pipe.out;

            const TerminalRun run = RunInspectorOnTerminal(dir.path(), {command});
            const std::string expected = ShownOnATerminal(to_pipe.out, name);
            EXPECT_TRUE(run.shown == expected) << Parting(run.shown, expected);
            EXPECT_EQ(run.run.err, to_pipe.err);
            EXPECT_EQ(run.run.exit_code, to_pipe.exit_code);
            EXPECT_EQ(DataFilesIn(dir.path()), DataFilesIn(piped.path()));
        }
    }
}

// players and team print the strict lines of the data files: to a pipe the
// name's very bytes, to a terminal its shown form.
TEST_F(InspectTerminal, PlayersAndTeamShowStoredNamesEscaped) {
    for (const HostileName& name : HostileNames()) {
        SCOPED_TRACE(name.what);
        ScratchFolder dir;
        ASSERT_TRUE(WriteLeague(dir.path(), LeagueNamed(name.raw)));
        ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
        struct Printed {
            std::vector<std::string> args;  // the command
            size_t line;                    // the line that holds the name
            size_t field;                   // and its field
        };
        const Printed printed[] = {
            {{"players", "tarnwickplyr.dat"}, 0, 0},
            {{"team", "."}, 1, 1},
        };
        for (const Printed& p : printed) {
            SCOPED_TRACE(p.args[0]);
            const RunResult piped = RunInspector(p.args, dir.path());
            EXPECT_EQ(piped.exit_code, 0) << piped.err;
            EXPECT_EQ(piped.err, "");
            const std::vector<std::string> lines = SplitLines(piped.out);
            ASSERT_GT(lines.size(), p.line);
            EXPECT_EQ(SplitQuotedLine(lines[p.line])[p.field], name.raw);

            const TerminalRun run = RunInspectorOnTerminal(dir.path(), p.args);
            const std::string expected = ShownOnATerminal(piped.out, name);
            EXPECT_TRUE(run.shown == expected) << Parting(run.shown, expected);
            EXPECT_EQ(run.run.exit_code, 0);
        }
    }
}

// Paths named after the names: in diff's lines on standard output, and in
// the messages of players, normalize and edit on standard error.
TEST_F(InspectTerminal, PathsInLinesAndMessagesAreShownEscaped) {
    for (const HostileName& name : HostileNames()) {
        SCOPED_TRACE(name.what);
        ScratchFolder dir;
        ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
        ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
        ASSERT_TRUE(std::filesystem::create_directory(dir / name.raw));
        for (const char* file : {"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT"}) {
            ASSERT_TRUE(WriteFile(dir / (name.raw + "/" + file), ReadFile(dir / file)));
        }
        ASSERT_TRUE(WriteFile(dir / (name.raw + ".csv"), "\"a\",\"b\"\n"));

        const std::vector<std::vector<std::string>> commands = {
            {"diff", ".", name.raw},
            {"players", name.raw + "/none.dat"},
            {"normalize", name.raw + ".csv", "out.csv"},
            {"edit", "--no-browser", name.raw + "/none"},
        };
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(args[0]);
            const RunResult piped = RunInspector(args, dir.path());
            const bool on_stderr = args[0] != "diff";
            const std::string& raw = on_stderr ? piped.err : piped.out;
            EXPECT_NE(raw.find(name.raw), std::string::npos) << raw;
            const TerminalRun run = RunInspectorOnTerminal(dir.path(), args, on_stderr);
            EXPECT_EQ(run.shown, ShownOnATerminal(raw, name));
            EXPECT_EQ(on_stderr ? run.run.out : run.run.err, on_stderr ? piped.out : piped.err);
            EXPECT_EQ(run.run.exit_code, piped.exit_code);
        }
    }
}

}  // namespace
}  // namespace tarnwick::test
