// End-to-end runs where an input or output file cannot be opened, read or
// written: the console up to the failure, exit code 255, and what the folder
// holds afterwards (earlier outputs complete, older files intact, no
// temporary file left behind).
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace tarnwick::e2e {
namespace {

// The console once both inputs have been opened. A run prints a Loading line only after the open
// succeeds, so a run that lacks team.csv must not be compared with this text.
const std::string kLoaded = kBanner + "Loading player.csv ....\nLoading team.csv ....\n";

// Returns void because the ASSERT macros leave a function with a plain return. A failure in here
// is recorded but ends only this helper, not the test that called it.
void WriteMiniLeague(const ScratchFolder& dir) {
    const League league = MiniLeague();
    ASSERT_TRUE(WriteFile(dir / "player.csv", league.players));
    ASSERT_TRUE(WriteFile(dir / "team.csv", league.teams));
}

// Builds the expected bytes record by record, teams in league order and 25 roster slots within
// each. Player ids run on without a gap: team 0 has 1 to 25, team 1 has 26 to 50, and the last
// record is 1 + 25 * 2 + 24 = 75. The order matters, since the tests compare the whole file.
std::string MiniLeaguePlayerFile() {
    std::string bytes;
    for (int t = 0; t < 3; ++t) {
        for (int s = 0; s < 25; ++s) {
            bytes += DefaultRecord(1 + 25 * t + s, t, SlotCode(s)).str();
        }
    }
    return bytes;
}

TEST(e2eFailures, MissingPlayerFileStopsAtOnce) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    const RunResult run = RunExporter(dir.path());

    // The error follows the banner directly, with no Loading line, because the open itself failed.
    EXPECT_EQ(run.out, kBanner + "** Error opening player.csv\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{});
}

TEST(e2eFailures, MissingTeamFileStopsAfterThePlayers) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    // Player 30 names the team XYZ, which draws a message during loading but does not stop the
    // run. The expected console therefore shows that message first and the missing team.csv after
    // it.
    ASSERT_TRUE(WriteFile(dir / "player.csv", Lines(RosterPlayers(1, "LAA")) +
                                                  QuotedLine(PlayerColumns(30, "XYZ", 1))));
    ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older team"));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, kBanner + "Loading player.csv ....\n" +
                           "Error: No Team match for Ren Vale30  team: XYZ\n" +
                           "** Error opening team.csv\n");
    EXPECT_EQ(run.exit_code, 255);
    // Both inputs have to be read before an output is touched, so the outputs of an earlier run
    // survive a missing team.csv.
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
    EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older team");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "tarnwickplyr.dat", "LAA.DAT"}));
}

TEST(e2eFailures, InputThatCannotBeReadFailsTheRun) {
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        // A folder can be opened for reading on POSIX systems, and only the read then fails. That
        // is how the test gets past the open, so the Loading line appears and the error says
        // reading, not opening.
        ASSERT_EQ(mkdir((dir / "player.csv").c_str(), 0755), 0);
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
        // The same trick on the second input: player.csv loads normally, so the console holds both
        // Loading lines before the error.
        ASSERT_EQ(mkdir((dir / "team.csv").c_str(), 0755), 0);

        const RunResult run = RunExporter(dir.path());

        EXPECT_EQ(run.out, kLoaded + "** Error reading team.csv\n");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv"}));
    }
}

TEST(e2eFailures, PlayerFileOnAFullDeviceIsAWriteError) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    WriteMiniLeague(dir);
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the Saving line is
    // printed before the error. Compare the read-only folder test, where the open fails and no
    // Saving line appears.
    ASSERT_EQ(symlink("/dev/full", (dir / "tarnwickplyr.dat").c_str()), 0);
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older team"));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueHead() + "Saving  tarnwickplyr.dat ....\n" +
                           "** Error writing tarnwickplyr.dat\n");
    EXPECT_EQ(run.exit_code, 255);
    // The link must still be there and point at the device: a failed run may not swap it for a
    // regular file. LAA.DAT keeps its old bytes because the run stops before the team files.
    EXPECT_TRUE(IsSymlink(dir / "tarnwickplyr.dat"));
    EXPECT_EQ(ReadLink(dir / "tarnwickplyr.dat"), "/dev/full");
    EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older team");
    EXPECT_EQ(ListFolder(dir.path()),
              Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT"}));
}

// A device cannot be replaced by a finished file as a regular output can, so the bytes have to go
// through the link into it. The link surviving a successful run is the proof, as nothing can be
// read back from /dev/null.
TEST(e2eFailures, PlayerFileOnTheNullDeviceIsWrittenInPlace) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    WriteMiniLeague(dir);
    ASSERT_EQ(symlink("/dev/null", (dir / "tarnwickplyr.dat").c_str()), 0);

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(IsSymlink(dir / "tarnwickplyr.dat"));
    EXPECT_EQ(ReadLink(dir / "tarnwickplyr.dat"), "/dev/null");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                              "LAA.DAT", "HOU.DAT", "OAK.DAT"}));
}

TEST(e2eFailures, FifoWhoseReaderLeavesIsAWriteError) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    // The sample league's 150000 bytes are more than a pipe holds.
    ASSERT_TRUE(WriteFile(dir / "player.csv", ReadFile(TARNWICK_EXAMPLES_DIR "/player.csv")));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ReadFile(TARNWICK_EXAMPLES_DIR "/team.csv")));
    const std::string fifo = dir / "tarnwickplyr.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A reader that takes a few bytes and goes away, as `head -c 10` would.
    const pid_t reader = fork();
    if (reader == 0) {
        int fd = open(fifo.c_str(), O_RDONLY);
        char bytes[10];
        if (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {
            close(fd);
        }
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program, which would otherwise run or be printed twice.
        _exit(0);
    }
    ASSERT_GT(reader, 0);

    // Once the reader is gone, a write to the pipe raises SIGPIPE or fails with EPIPE. The
    // exporter has to outlive the signal to print its error line.
    const RunResult run = RunExporter(dir.path());
    waitpid(reader, nullptr, 0);

    const std::string tail =
        "Consistency check ok\nSaving  tarnwickplyr.dat ....\n** Error writing tarnwickplyr.dat\n";
    // Guards the subtraction below: with output shorter than the tail, the unsigned difference
    // would wrap round and substr would throw.
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
    EXPECT_EQ(run.exit_code, 255);
    struct stat st;
    // lstat looks at the name itself, so this shows that the FIFO was not replaced by a regular
    // file.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
}

TEST(e2eFailures, ClosedStandardOutputNeverReachesADataFile) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    // Enough messages that the console is flushed while the player file is
    // open; with standard output closed, that file could otherwise be given
    // descriptor 1.
    std::string lines;
    for (int i = 0; i < 1249; ++i) {
        lines += "x\n";
    }
    ASSERT_TRUE(WriteFile(dir / "player.csv", lines));
    ASSERT_TRUE(WriteFile(dir / "team.csv", "\"Z\"\n"));

    RunOptions options;
    // POSIX gives a newly opened file the lowest free descriptor, which is 1 when standard output
    // is closed.
    options.close_stdout = true;
    const RunResult run = RunExporter(dir.path(), options);

    EXPECT_EQ(run.exit_code, 0);
    // These input lines yield no player records, so the right file is empty and a single byte in
    // it would be stray console text.
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
}

TEST(e2eFailures, TeamFileNamedLikeAFolderStopsTheTeamFiles) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    WriteMiniLeague(dir);
    ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older LAA"));
    // A folder can be neither opened for writing nor replaced by a file. HOU.DAT is second of the
    // three teams, so one team file comes before the failure and one after it. No Writing line is
    // expected for it, as that line follows a successful open.
    ASSERT_EQ(mkdir((dir / "HOU.DAT").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir / "OAK.DAT", "older OAK"));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" +
                           "** Error opening HOU.DAT\n");
    EXPECT_EQ(run.exit_code, 255);
    // Files finished before the failure are complete; the ones after it untouched.
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(MiniLeaguePlayerFile()));
    EXPECT_EQ(Hex(ReadFile(dir / "LAA.DAT")), Hex(DefaultTeamFile("LAA", RosterIds(1))));
    EXPECT_TRUE(IsDirectory(dir / "HOU.DAT"));
    EXPECT_EQ(ListFolder(dir / "HOU.DAT"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(dir / "OAK.DAT"), "older OAK");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                              "LAA.DAT", "HOU.DAT", "OAK.DAT"}));
}

TEST(e2eFailures, SymlinkedOutputsStayLinksAndTheirTargetsAreReplaced) {
    ScratchFolder dir;
    ScratchFolder elsewhere;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(elsewhere.ok());
    WriteMiniLeague(dir);
    ASSERT_EQ(mkdir((dir / "store").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir / "store/players.bin", "older players"));
    // A relative target is resolved from the folder holding the link, here dir. The LAA.DAT link
    // below uses an absolute path into another scratch folder, so both kinds are covered.
    ASSERT_EQ(symlink("store/players.bin", (dir / "tarnwickplyr.dat").c_str()), 0);
    ASSERT_TRUE(WriteFile(elsewhere / "laa.bin", "older LAA"));
    ASSERT_EQ(symlink((elsewhere / "laa.bin").c_str(), (dir / "LAA.DAT").c_str()), 0);

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(IsSymlink(dir / "tarnwickplyr.dat"));
    EXPECT_EQ(ReadLink(dir / "tarnwickplyr.dat"), "store/players.bin");
    EXPECT_EQ(Hex(ReadFile(dir / "store/players.bin")), Hex(MiniLeaguePlayerFile()));
    EXPECT_TRUE(IsSymlink(dir / "LAA.DAT"));
    EXPECT_EQ(ReadLink(dir / "LAA.DAT"), elsewhere / "laa.bin");
    EXPECT_EQ(Hex(ReadFile(elsewhere / "laa.bin")), Hex(DefaultTeamFile("LAA", RosterIds(1))));
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                              "LAA.DAT", "HOU.DAT", "OAK.DAT", "store"}));
    // The folders holding the targets are listed too, since a temporary file could be left beside
    // a target as well as beside its link.
    EXPECT_EQ(ListFolder(dir / "store"), std::vector<std::string>{"players.bin"});
    EXPECT_EQ(ListFolder(elsewhere.path()), std::vector<std::string>{"laa.bin"});
}

// A file size limit makes a write fail part-way through a data file.
TEST(e2eFailures, FailedWriteKeepsThePreviousFile) {
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        WriteMiniLeague(dir);  // a 15000-byte player file
        ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));

        // The braces fill RunOptions by position: the first member stays empty and the second is
        // the size limit, so the order of its members matters here. With 15000 bytes for 75
        // players, a record takes 200, and the limit is reached after five of them.
        const RunResult run = RunExporter(dir.path(), {{}, 1000});

        EXPECT_EQ(run.out, MiniLeagueHead() + "Saving  tarnwickplyr.dat ....\n" +
                               "** Error writing tarnwickplyr.dat\n");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
        EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
    }
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        // No players: the player file is empty and fits, the 4381-byte team file does not.
        ASSERT_TRUE(WriteFile(dir / "player.csv", ""));
        ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(TeamColumns("LAA", Roster{}))));
        ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
        ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older LAA"));

        const RunResult run = RunExporter(dir.path(), {{}, 1000});

        EXPECT_EQ(run.out, kLoaded + TeamCountReport({{0, 1}}) + EmptyRosterWarnings("LAA") +
                               Summary(0) + SavingLines(0) + "Writing  LAA.DAT \n" +
                               "** Error writing LAA.DAT\n");
        EXPECT_EQ(run.exit_code, 255);
        // The player file was finished before the team file failed, so it is already the new,
        // empty one. Its type is checked as well because empty contents alone say little.
        EXPECT_TRUE(IsRegularFile(dir / "tarnwickplyr.dat"));
        EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
        EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older LAA");
        EXPECT_EQ(ListFolder(dir.path()),
                  Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT"}));
    }
}

TEST(e2eFailures, ReadOnlyFolderIsAnOpenError) {
    // Root is not bound by permission bits, so the open would succeed and the expected error would
    // not come.
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, which may write into a read-only folder";
    }
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    WriteMiniLeague(dir);
    ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
    // This takes away the right to create or rename entries in the folder, while the mode of the
    // old data file stays as it was. The open error therefore comes from needing a new file beside
    // the old one.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);

    const RunResult run = RunExporter(dir.path());

    // Restored before the checks, since entries cannot be deleted from the folder without write
    // permission on it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(run.out, MiniLeagueHead() + "** Error opening tarnwickplyr.dat\n");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
}

}  // namespace
}  // namespace tarnwick::e2e
