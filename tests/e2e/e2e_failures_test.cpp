// End-to-end runs where an input or output file cannot be opened or read:
// the console up to the failure, exit code 255, and what the folder holds
// afterwards: every data file as it was before the run, since the new ones
// are put in place only once all are written, and no temporary file left
// behind.  The failures that only POSIX systems can stage are in
// e2e_posix_failures_test.cpp.
#include <gtest/gtest.h>
#include <filesystem>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

TEST(e2eFailures, MissingPlayerFileStopsAtOnce) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, kBanner + "** Error opening player.csv\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{});
}

TEST(e2eFailures, MissingTeamFileStopsAfterThePlayers) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteFile(dir / "player.csv", Lines(RosterPlayers(1, "LAA")) +
                                                  QuotedLine(PlayerColumns(30, "XYZ", 1))));
    ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older team"));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, kBanner + "Loading player.csv ....\n" +
                           "Error: No Team match for Ren Vale30  team: XYZ\n" +
                           "** Error opening team.csv\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
    EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older team");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "tarnwickplyr.dat", "LAA.DAT"}));
}

TEST(e2eFailures, InputThatCannotBeReadFailsTheRun) {
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(std::filesystem::create_directory(dir / "player.csv"));
        ASSERT_TRUE(WriteFile(dir / "team.csv", MiniLeague().teams));

        const RunResult run = RunExporter(dir.path());

        EXPECT_EQ(run.out, kBanner + "Loading player.csv ....\n** Error reading player.csv\n");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv"}));
    }
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(WriteFile(dir / "player.csv", MiniLeague().players));
        ASSERT_TRUE(std::filesystem::create_directory(dir / "team.csv"));

        const RunResult run = RunExporter(dir.path());

        EXPECT_EQ(run.out, LoadedHead() + "** Error reading team.csv\n");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv"}));
    }
}

TEST(e2eFailures, TeamFileNamedLikeAFolderStopsTheTeamFiles) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older LAA"));
    ASSERT_TRUE(std::filesystem::create_directory(dir / "HOU.DAT"));
    ASSERT_TRUE(WriteFile(dir / "OAK.DAT", "older OAK"));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" +
                           "** Error opening HOU.DAT\n");
    EXPECT_EQ(run.exit_code, 255);
    // The files written before the failure are dropped: the league stays whole.
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
    EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older LAA");
    EXPECT_TRUE(IsDirectory(dir / "HOU.DAT"));
    EXPECT_EQ(ListFolder(dir / "HOU.DAT"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(dir / "OAK.DAT"), "older OAK");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                              "LAA.DAT", "HOU.DAT", "OAK.DAT"}));
}

}  // namespace
}  // namespace tarnwick::test
