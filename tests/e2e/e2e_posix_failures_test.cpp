// End-to-end runs where a data file cannot be written, staged the POSIX
// way: the null device, a fifo whose reader leaves, a closed standard
// output, symbolic links and a file size limit.  The console up to the
// failure, exit code 255, and what the folder holds afterwards: every data
// file as it was before the run.  A full device and a read-only folder are
// among the reliability tests' file-system faults.  Then FIFOs in place
// of the inputs and data files that the tools read, with and without a
// program that writes them: no tool waits for a writer that may never come.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "posix_runs.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// A run in dir where no file may grow past limit bytes.
RunOptions WithFileSizeLimit(const std::string& dir, int64_t limit) {
    RunOptions options;
    options.dir = dir;
    options.file_size_limit = limit;
    return options;
}

TEST(e2eFailures, PlayerFileOnTheNullDeviceIsWrittenInPlace) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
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
    ASSERT_TRUE(WriteFile(dir / "player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    const std::string fifo = dir / "tarnwickplyr.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A reader that takes a few bytes and goes away, as `head -c 10` would.
    // It is there before the run starts, since the exporter's open does not
    // wait for one: it opens its end for reading and writing, which never
    // waits, and says so through a pipe.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        close(ready[0]);
        int fd = open(fifo.c_str(), O_RDWR);
        char bytes[10];
        if (fd >= 0 && write(ready[1], "r", 1) == 1 && read(fd, bytes, sizeof bytes) > 0) {
            close(fd);
        }
        _exit(0);
    }
    ASSERT_GT(reader, 0);
    close(ready[1]);
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    close(ready[0]);

    const RunResult run = RunExporter(dir.path());
    waitpid(reader, nullptr, 0);

    const std::string tail =
        "Consistency check ok\nSaving  tarnwickplyr.dat ....\n** Error writing tarnwickplyr.dat\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
    EXPECT_EQ(run.exit_code, 255);
    struct stat st;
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
    options.dir = dir.path();
    options.close_stdout = true;
    const RunResult run = RunExporter(options);

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
}

TEST(e2eFailures, SymlinkedOutputsStayLinksAndTheirTargetsAreReplaced) {
    ScratchFolder dir;
    ScratchFolder elsewhere;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(elsewhere.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_TRUE(std::filesystem::create_directory(dir / "store"));
    ASSERT_TRUE(WriteFile(dir / "store/players.bin", "older players"));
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
    EXPECT_EQ(ListFolder(dir / "store"), std::vector<std::string>{"players.bin"});
    EXPECT_EQ(ListFolder(elsewhere.path()), std::vector<std::string>{"laa.bin"});
}

// A file size limit makes a write fail part-way through a data file.
TEST(e2eFailures, FailedWriteKeepsThePreviousFile) {
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));  // a 15000-byte player file
        ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));

        const RunResult run = RunExporter(WithFileSizeLimit(dir.path(), 1000));

        EXPECT_EQ(run.out, MiniLeagueHead() + "Saving  tarnwickplyr.dat ....\n" +
                               "** Error writing tarnwickplyr.dat\n");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
        EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
    }
    {
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        // No players: the player file is empty and fits, the 4381-byte team file does not,
        // and the player file is put in place only with the team files.
        ASSERT_TRUE(WriteFile(dir / "player.csv", ""));
        ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(TeamColumns("LAA", Roster{}))));
        ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
        ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older LAA"));

        const RunResult run = RunExporter(WithFileSizeLimit(dir.path(), 1000));

        EXPECT_EQ(run.out, LoadedHead() + TeamCountReport({{0, 1}}) + EmptyRosterWarnings("LAA") +
                               Summary(0) + SavingLines(0) + "Writing  LAA.DAT \n" +
                               "** Error writing LAA.DAT\n");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
        EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older LAA");
        EXPECT_EQ(ListFolder(dir.path()),
                  Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT"}));
    }
}

constexpr std::chrono::milliseconds kHangLimit{10000};

// The exporter with player.csv a FIFO: one that a program writes is read
// as the file it writes would be; one that none writes is the open error
// of a missing player.csv.
TEST(e2eFailures, FifoPlayerFileIsReadWhenWrittenAndAnOpenErrorWhenNot) {
    ScratchFolder regular;
    ASSERT_TRUE(WriteLeague(regular.path(), MiniLeague()));
    const RunResult reference = RunExporter(regular.path());
    ASSERT_EQ(reference.exit_code, 0);
    ScratchFolder missing;
    ASSERT_TRUE(WriteFile(missing / "team.csv", ReadFile(regular / "team.csv")));
    const RunResult refused = RunExporter(missing.path());
    ASSERT_EQ(refused.exit_code, 255);
    for (bool written : {true, false}) {
        SCOPED_TRACE(written ? "with a writer" : "without a writer");
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "team.csv", ReadFile(regular / "team.csv")));
        ASSERT_EQ(mkfifo((dir / "player.csv").c_str(), 0644), 0);
        // Started just before the run, as `cat league.csv > player.csv &`.
        std::unique_ptr<FifoFeeder> feeder;
        if (written) {
            feeder =
                std::make_unique<FifoFeeder>(dir / "player.csv", ReadFile(regular / "player.csv"));
            ASSERT_TRUE(feeder->ok());
        }

        const GuardedRun run = RunGuarded(ExporterPath(), {}, dir.path(), kHangLimit);

        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.out, written ? reference.out : refused.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, written ? 0 : 255);
        FileSet expected = written ? DataFilesIn(regular.path()) : FileSet{};
        EXPECT_EQ(DataFilesIn(dir.path()), expected);
    }
}

// The descriptor that holds the lease of the test below, for its signal.
int leased_fd = -1;

void ReleaseLease(int) {
    fcntl(leased_fd, F_SETLEASE, F_UNLCK);
}

// A regular input that another program holds a write lease on (a file
// server does) is read once the lease is given up, as it always was: opened
// without waiting, it would be an open error at once.
TEST(e2eFailures, LeasedPlayerFileIsReadOnceTheLeaseIsGivenUp) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    leased_fd = open((dir / "player.csv").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(leased_fd, 0);
    struct sigaction action = {};
    struct sigaction before = {};
    action.sa_handler = ReleaseLease;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGIO, &action, &before), 0);
    if (fcntl(leased_fd, F_SETLEASE, F_WRLCK) != 0) {
        sigaction(SIGIO, &before, nullptr);
        close(leased_fd);
        GTEST_SKIP() << "no leases here: " << std::strerror(errno);
    }

    const RunResult run = RunExporter(dir.path());

    sigaction(SIGIO, &before, nullptr);
    close(leased_fd);
    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.exit_code, 0);
}

// A FIFO that a command of the inspector reads is refused at once with the
// command's open error, whether or not a program writes it: an input as
// player.csv (check, build, normalize, edit), a data file as LAA.DAT
// (team, show, diff).
struct FifoInputCase {
    const char* name;
    std::vector<std::string> args;  // run in the league folder
    const char* fifo;               // the file of the league folder that is a FIFO
    std::string out;                // the whole of standard output
    std::string err;                // the whole of standard error
};

TEST(e2eFailures, InspectorCommandsRefuseAFifoAtOnce) {
    const std::string refused_input =
        "tarnwick-inspect: player.csv: cannot open: not a regular file\n";
    const std::string refused_team =
        "tarnwick-inspect: ./LAA.DAT: not a data file: not a regular file\n";
    const std::vector<FifoInputCase> cases = {
        {"check", {"check"}, "player.csv", "** Error opening player.csv\n", ""},
        {"build", {"build"}, "player.csv", "", refused_input},
        {"normalize", {"normalize", "player.csv", "out.csv"}, "player.csv", "", refused_input},
        {"edit",
         {"edit", "--no-browser"},
         "player.csv",
         "",
         "tarnwick-inspect: player.csv: cannot read: not a regular file\n"},
        {"team",
         {"team", "LAA.DAT"},
         "LAA.DAT",
         "",
         "tarnwick-inspect: LAA.DAT: not a data file: not a regular file\n"},
        {"show", {"show", "."}, "LAA.DAT", "", refused_team},
        {"diff", {"diff", "previous", "."}, "LAA.DAT", "", refused_team},
    };
    ScratchFolder exported;
    ASSERT_TRUE(WriteLeague(exported.path(), MiniLeague()));
    ASSERT_EQ(RunExporter(exported.path()).exit_code, 0);
    for (const FifoInputCase& c : cases) {
        for (bool written : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (written ? ", with a writer" : ", without a writer"));
            ScratchFolder dir;
            FileSet files = DataFilesIn(exported.path());
            ASSERT_TRUE(WriteFiles(dir.path(), files));
            ASSERT_EQ(mkdir((dir / "previous").c_str(), 0755), 0);
            ASSERT_TRUE(WriteFiles(dir / "previous", files));
            for (const char* input : {"player.csv", "team.csv"}) {
                ASSERT_TRUE(WriteFile(dir / input, ReadFile(exported / input)));
            }
            const std::string fifo = dir / c.fifo;
            const std::string bytes = ReadFile(fifo);
            ASSERT_EQ(unlink(fifo.c_str()), 0);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
            std::unique_ptr<FifoFeeder> feeder;
            if (written) {
                feeder = std::make_unique<FifoFeeder>(fifo, bytes);
                ASSERT_TRUE(feeder->ok());
            }

            const GuardedRun run = RunGuarded(InspectorPath(), c.args, dir.path(), kHangLimit);

            ASSERT_FALSE(run.hung);
            EXPECT_EQ(run.out, c.out);
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(run.exit_code, 1);
        }
    }
}

}  // namespace
}  // namespace tarnwick::test
