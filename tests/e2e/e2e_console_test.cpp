// End-to-end runs of the exporter whose standard output is not the usual
// pipe: a full device, whose failed writes fail the run once the data files
// are done with, and a terminal, which is shown the control bytes of names
// escaped while a pipe and a file get them as they are.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "terminal.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// Inputs (and whatever else is in the way) for a run in a fresh folder.
struct Staging {
    const char* name;                              // what the case shows
    std::function<bool(const std::string&)> make;  // fills the folder
    int exit_code;                                 // of the run to a pipe
};

bool ManyMessages(const std::string& dir) {
    // Each line draws a message: far more than the console's buffer, so the
    // writes fail all through the run, not only at its end.
    std::string lines;
    for (int i = 0; i < 5000; ++i) {
        lines += "x\n";
    }
    return WriteFile(dir + "/player.csv", lines) && WriteFile(dir + "/team.csv", "\"Z\"\n");
}

TEST(e2eConsole, StandardOutputOnAFullDeviceFailsTheRunAndSaysSoOnce) {
    const Staging stagings[] = {
        {"mini league", [](const std::string& dir) { return WriteLeague(dir, MiniLeague()); }, 0},
        {"many messages", ManyMessages, 0},
        {"a data file that fails to open",
         [](const std::string& dir) {
             return WriteLeague(dir, MiniLeague()) && WriteFile(dir + "/LAA.DAT", "older team") &&
                    mkdir((dir + "/HOU.DAT").c_str(), 0755) == 0;
         },
         255},
    };
    for (const Staging& staging : stagings) {
        SCOPED_TRACE(staging.name);
        ScratchFolder piped;
        ScratchFolder full;
        ASSERT_TRUE(piped.ok() && full.ok());
        ASSERT_TRUE(staging.make(piped.path()) && staging.make(full.path()));

        const RunResult usual = RunExporter(piped.path());
        RunOptions options;
        options.dir = full.path();
        options.stdout_path = "/dev/full";
        const RunResult run = RunExporter(options);

        EXPECT_EQ(usual.exit_code, staging.exit_code) << usual.out;
        EXPECT_EQ(usual.err, "");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "tarnwick-export: cannot write the messages to standard output: No space left "
                  "on device\n");
        // The data files are written, or kept, as in the run whose messages
        // arrived.
        EXPECT_EQ(ListFolder(full.path()), ListFolder(piped.path()));
        EXPECT_EQ(DataFilesIn(full.path()), DataFilesIn(piped.path()));
    }
}

// MiniLeague and a player of no team whose last name retitles a terminal
// and whose team word clears it.
League LeagueWithEscapes() {
    League league = MiniLeague();
    Columns player = PlayerColumns(90, "\x1b[2J", 1);
    player[0] = "\x1b]0;owned\x07";
    league.players += QuotedLine(player);
    return league;
}

// Its console, the bytes of the names shown as given.
std::string ConsoleWithEscapes(const std::string& last_name, const std::string& team) {
    return kBanner + "Loading player.csv ....\n" + "Error: No Team match for Ren " + last_name +
           "  team: " + team + "\n" + "Loading team.csv ....\n" +
           TeamCountReport({{0, 1}, {1, 1}, {2, 1}}) + Summary(0) +
           SaveReport(75, {"LAA", "HOU", "OAK"});
}

TEST(e2eConsole, ATerminalIsShownControlBytesEscapedAPipeAndAFileTheRawBytes) {
    const std::string raw = ConsoleWithEscapes("\x1b]0;owned\x07", "\x1b[2J");

    ScratchFolder piped;
    ASSERT_TRUE(piped.ok());
    ASSERT_TRUE(WriteLeague(piped.path(), LeagueWithEscapes()));
    const RunResult to_pipe = RunExporter(piped.path());
    EXPECT_EQ(to_pipe.out, raw);
    EXPECT_EQ(to_pipe.exit_code, 0);

    ScratchFolder filed;
    ASSERT_TRUE(filed.ok());
    ASSERT_TRUE(WriteLeague(filed.path(), LeagueWithEscapes()));
    ScratchFolder elsewhere;
    ASSERT_TRUE(elsewhere.ok());
    const std::string file = elsewhere / "console.txt";
    ASSERT_TRUE(WriteFile(file, ""));
    RunOptions to_file;
    to_file.dir = filed.path();
    to_file.stdout_path = file;
    EXPECT_EQ(RunExporter(to_file).exit_code, 0);
    EXPECT_EQ(ReadFile(file), raw);

    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), LeagueWithEscapes()));
    if (!TerminalCapture().available()) {
        GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    }
    const TerminalRun run = RunOnTerminal(ExporterPath(), dir.path(), {});
    ASSERT_TRUE(run.ok);

    EXPECT_EQ(run.shown, ConsoleWithEscapes("\\x1B]0;owned\\x07", "\\x1B[2J"));
    EXPECT_EQ(run.run.err, "");
    EXPECT_EQ(run.run.exit_code, 0);
    EXPECT_EQ(DataFilesIn(dir.path()), DataFilesIn(piped.path()));
    EXPECT_EQ(DataFilesIn(filed.path()), DataFilesIn(piped.path()));
}

// Each hostile name as the last name and the team word of a player of no
// team: a pipe gets its bytes, a terminal its shown form, and the data
// files are the same either way.
TEST(e2eConsole, ATerminalIsShownEveryHostileNameEscaped) {
    for (const HostileName& name : HostileNames()) {
        SCOPED_TRACE(name.what);
        League league = MiniLeague();
        Columns player = PlayerColumns(90, name.raw, 1);
        player[0] = name.raw;
        league.players += QuotedLine(player);

        ScratchFolder piped;
        ScratchFolder dir;
        ASSERT_TRUE(piped.ok() && dir.ok());
        ASSERT_TRUE(WriteLeague(piped.path(), league) && WriteLeague(dir.path(), league));
        const RunResult to_pipe = RunExporter(piped.path());
        EXPECT_EQ(to_pipe.out, ConsoleWithEscapes(name.raw, name.raw));

        if (!TerminalCapture().available()) {
            GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
        }
        const TerminalRun run = RunOnTerminal(ExporterPath(), dir.path(), {});
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.shown, ConsoleWithEscapes(name.shown, name.shown));
        EXPECT_EQ(run.run.exit_code, 0);
        EXPECT_EQ(DataFilesIn(dir.path()), DataFilesIn(piped.path()));
    }
}

}  // namespace
}  // namespace tarnwick::test
