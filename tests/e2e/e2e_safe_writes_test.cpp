// End-to-end runs against the ways the data files can be turned against
// their user or a run cut short, staged the POSIX way: links planted by
// another user, previous files with setuid bits, FIFOs with and without a
// reader, SIGTERM at any point of a run and every catchable signal in a
// stalled one, the leftovers of killed runs beside a user's look-alikes, and
// two runs started together in one folder.  Afterwards the folder holds
// the previous league whole or the new one whole, and nothing else.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bytes.h"
#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "posix_runs.h"
#include "test_platform.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Data files of an earlier export, each holding a text of its own.
FileSet OlderFiles(const std::vector<std::string>& names) {
    FileSet files;
    for (const std::string& name : names) {
        files[name] = "older " + name;
    }
    return files;
}

// What an export of MiniLeague writes.
FileSet MiniLeagueFiles() {
    return {{"tarnwickplyr.dat", MiniLeaguePlayerFile()},
            {"LAA.DAT", DefaultTeamFile("LAA", RosterIds(1))},
            {"HOU.DAT", DefaultTeamFile("HOU", RosterIds(26))},
            {"OAK.DAT", DefaultTeamFile("OAK", RosterIds(51))}};
}

// Every team with a full roster, unlike the sample league in every record.
League FullLeague() {
    League league;
    for (size_t t = 0; t < kTeams.size(); ++t) {
        int first_id = 5001 + 25 * static_cast<int>(t);
        league.players += Lines(RosterPlayers(first_id, kTeams[t]));
        league.teams += QuotedLine(TeamColumns(kTeams[t], RosterIds(first_id)));
    }
    return league;
}

League SampleLeague() {
    return {SamplePlayers(), SampleTeams()};
}

// "" when found holds the same files as expected; else the names that differ.
std::string Differences(const FileSet& found, const FileSet& expected) {
    std::string text;
    for (const auto& [name, bytes] : expected) {
        auto it = found.find(name);
        if (it == found.end()) {
            text += name + " missing; ";
        } else if (it->second != bytes) {
            text += name + " differs; ";
        }
    }
    for (const auto& [name, bytes] : found) {
        if (expected.count(name) == 0) {
            text += name + " extra; ";
        }
    }
    return text;
}

// "" when found is one of the two sets whole; else where each file came from.
std::string MixtureOf(const FileSet& found, const FileSet& first, const FileSet& second) {
    if (Differences(found, first).empty() || Differences(found, second).empty()) {
        return "";
    }
    std::string text;
    for (const auto& file : found) {
        auto from = [&file](const FileSet& set) {
            auto it = set.find(file.first);
            return it != set.end() && it->second == file.second;
        };
        text += file.first + (from(first)    ? ": first; "
                              : from(second) ? ": second; "
                                             : ": neither; ");
    }
    return text;
}

// The files and console of a league's export in a folder of its own.
struct Export {
    FileSet files;         // the data files, by name
    std::string console;   // standard output
    microseconds took{0};  // the whole run, the process's start included
};

Export ExportOf(const League& league) {
    Export result;
    ScratchFolder dir;
    EXPECT_TRUE(WriteLeague(dir.path(), league));
    steady_clock::time_point start = steady_clock::now();
    RunResult run = RunExporter(dir.path());
    result.took = std::chrono::duration_cast<microseconds>(steady_clock::now() - start);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    result.files = DataFilesIn(dir.path());
    result.console = run.out;
    return result;
}

unsigned ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// An exporter started in a folder and left to run, its standard output and
// error going to one scratch file.
struct StartedRun {
    pid_t pid = -1;    // the exporter's process
    int console = -1;  // the scratch descriptor that its output goes to
};

StartedRun StartExporter(const std::string& dir) {
    StartedRun run;
    run.console = OpenScratchDescriptor();
    fcntl(run.console, F_SETFD, FD_CLOEXEC);  // not handed on to runs started later
    run.pid = fork();
    if (run.pid < 0) {
        ADD_FAILURE() << "fork failed";
    }
    if (run.pid == 0) {
        int null_in = open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) == 0 && dup2(null_in, STDIN_FILENO) >= 0 &&
            dup2(run.console, STDOUT_FILENO) >= 0 && dup2(run.console, STDERR_FILENO) >= 0) {
            execl(ExporterPath(), ExporterPath(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return run;
}

struct EndedRun {
    int status = 0;       // as waitpid gives it
    bool killed = false;  // still running at the limit, and killed then
    std::string console;  // standard output and error together
};

// Waits for the run to end; one still running after the limit is killed.
EndedRun WaitForRun(const StartedRun& run, std::chrono::seconds limit) {
    EndedRun ended;
    steady_clock::time_point deadline = steady_clock::now() + limit;
    while (waitpid(run.pid, &ended.status, WNOHANG) == 0) {
        if (steady_clock::now() > deadline) {
            ended.killed = true;
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &ended.status, 0);
            break;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    ended.console = TakeDescriptorContents(run.console);
    CloseDescriptor(run.console);
    return ended;
}

bool ExitedWith(const EndedRun& run, int code) {
    return !run.killed && WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

// A link planted as one of MiniLeague's data files, pointing to a file in
// another folder.
struct LinkCase {
    const char* name;     // what the case stages
    const char* linked;   // the data file that is a link
    uid_t link_owner;     // root (who runs the tests and owns the folder) or kUnprivilegedId
    bool run_as_nobody;   // the exporter runs as kUnprivilegedId, not as the folder's owner
    std::string console;  // the run's whole console
    bool followed;        // its target replaced, not the run stopped at it
};

TEST(e2eSafeWrites, LinksAreFollowedOnlyWhenTheUserOrTheFolderOwnerMadeThem) {
    std::string reason;
    if (!CanRunUnprivileged(&reason)) {
        GTEST_SKIP() << reason << ": no link can be given to another user or run by one";
    }
    const uid_t nobody = kUnprivilegedId;
    const std::vector<LinkCase> cases = {
        {"another user's link as the player file", "tarnwickplyr.dat", nobody, false,
         MiniLeagueHead() + "** Error opening tarnwickplyr.dat\n", false},
        {"another user's link as a team file", "HOU.DAT", nobody, false,
         MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" + "** Error opening HOU.DAT\n",
         false},
        {"the user's own link", "tarnwickplyr.dat", 0, false, MiniLeagueSuccess(), true},
        {"the folder owner's link, the run by another user", "LAA.DAT", 0, true,
         MiniLeagueSuccess(), true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        ScratchFolder outside;
        ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
        FileSet older = OlderFiles({"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT", "OAK.DAT"});
        older.erase(c.linked);
        ASSERT_TRUE(WriteFiles(dir.path(), older));
        const std::string target = outside / "target";
        ASSERT_TRUE(WriteFile(target, "older target"));
        ASSERT_EQ(symlink(target.c_str(), (dir / c.linked).c_str()), 0);
        ASSERT_EQ(lchown((dir / c.linked).c_str(), c.link_owner, c.link_owner), 0);
        if (c.run_as_nobody) {
            // The folder is root's and open to all; what the run replaces is nobody's.
            ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
            for (const auto& [name, bytes] : older) {
                ASSERT_EQ(chown((dir / name).c_str(), nobody, nobody), 0);
            }
            ASSERT_EQ(chown(outside.path().c_str(), nobody, nobody), 0);
            ASSERT_EQ(chown(target.c_str(), nobody, nobody), 0);
        }
        ASSERT_EQ(chmod(target.c_str(), 06755), 0);

        RunOptions options;
        options.dir = dir.path();
        options.unprivileged = c.run_as_nobody;
        const RunResult run = RunExporter(options);

        EXPECT_EQ(run.out, c.console);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, c.followed ? 0 : 255);
        EXPECT_TRUE(IsSymlink(dir / c.linked));
        EXPECT_EQ(ReadLink(dir / c.linked), target);
        FileSet expected = c.followed ? MiniLeagueFiles() : older;
        if (c.followed) {
            EXPECT_EQ(Hex(ReadFile(target)), Hex(expected[c.linked]));
            EXPECT_EQ(ModeOf(target), 0755u);
            expected.erase(c.linked);
        } else {
            EXPECT_EQ(ReadFile(target), "older target");
            EXPECT_EQ(ModeOf(target), 06755u);
        }
        FileSet found = DataFilesIn(dir.path());
        found.erase(c.linked);
        EXPECT_EQ(Differences(found, expected), "");
        expected[c.linked] = "";
        EXPECT_EQ(ListFolder(dir.path()), ListingWith(expected));
        EXPECT_EQ(ListFolder(outside.path()), std::vector<std::string>{"target"});
    }
}

TEST(e2eSafeWrites, ReplacedFilesKeepOnlyTheirPermissionBits) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_TRUE(
        WriteFiles(dir.path(), OlderFiles({"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT", "OAK.DAT"})));
    // Setuid, setgid and sticky, alone and together.
    const std::map<std::string, unsigned> modes = {
        {"tarnwickplyr.dat", 06755}, {"LAA.DAT", 04711}, {"HOU.DAT", 02640}, {"OAK.DAT", 01600}};
    for (const auto& [name, mode] : modes) {
        ASSERT_EQ(chmod((dir / name).c_str(), mode), 0);
        ASSERT_EQ(ModeOf(dir / name), mode) << name;
    }

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(Differences(DataFilesIn(dir.path()), MiniLeagueFiles()), "");
    for (const auto& [name, mode] : modes) {
        EXPECT_EQ(ModeOf(dir / name), mode & 0777u) << name;
    }
}

TEST(e2eSafeWrites, FifoWithoutAReaderIsAnOpenErrorAtOnce) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    const FileSet older = OlderFiles({"tarnwickplyr.dat", "HOU.DAT", "OAK.DAT"});
    ASSERT_TRUE(WriteFiles(dir.path(), older));
    ASSERT_EQ(mkfifo((dir / "LAA.DAT").c_str(), 0644), 0);

    const EndedRun run = WaitForRun(StartExporter(dir.path()), std::chrono::seconds(10));

    ASSERT_FALSE(run.killed) << "still waiting for a reader after 10 s";
    EXPECT_EQ(run.console, MiniLeagueHead() + SavingLines(75) + "** Error opening LAA.DAT\n");
    EXPECT_TRUE(ExitedWith(run, 255));
    struct stat st;
    ASSERT_EQ(lstat((dir / "LAA.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    FileSet found = DataFilesIn(dir.path());
    found.erase("LAA.DAT");
    EXPECT_EQ(Differences(found, older), "");
    FileSet listed = older;
    listed["LAA.DAT"] = "";
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(listed));
}

TEST(e2eSafeWrites, FifoThatIsReadIsWrittenInPlace) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    const std::string fifo = dir / "LAA.DAT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Open for reading before the run starts, so the run finds its reader
    // however quickly it gets there.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    const StartedRun started = StartExporter(dir.path());
    std::string received;
    std::thread read_all([&] {
        struct pollfd p = {reader, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1 || fcntl(reader, F_SETFL, 0) != 0) {
            return;  // no writer came
        }
        char chunk[4096];
        ssize_t n;
        while ((n = read(reader, chunk, sizeof chunk)) > 0) {
            received.append(chunk, static_cast<size_t>(n));
        }
    });
    const EndedRun run = WaitForRun(started, std::chrono::seconds(10));
    read_all.join();
    close(reader);

    ASSERT_FALSE(run.killed);
    EXPECT_EQ(run.console, MiniLeagueSuccess());
    EXPECT_TRUE(ExitedWith(run, 0));
    FileSet expected = MiniLeagueFiles();
    EXPECT_EQ(Hex(received), Hex(expected["LAA.DAT"]));
    expected.erase("LAA.DAT");
    FileSet found = DataFilesIn(dir.path());
    found.erase("LAA.DAT");
    EXPECT_EQ(Differences(found, expected), "");
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(MiniLeagueFiles()));
}

// SIGTERM at points spread over a whole run, from before the first file is
// opened to after the last is in place.
TEST(e2eSafeWrites, SigtermAtAnyPointLeavesOneWholeLeagueAndNoTemporaryFile) {
    const Export previous = ExportOf(FullLeague());
    const Export fresh = ExportOf(SampleLeague());
    ASSERT_EQ(ListingWith(previous.files), ListingWith(fresh.files));
    const int rounds = 30;
    const microseconds span = fresh.took * 5 / 4;
    for (int round = 0; round < rounds; ++round) {
        const microseconds delay = span * round / (rounds - 1);
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay.count()) + " us");
        ScratchFolder dir;
        ASSERT_TRUE(WriteLeague(dir.path(), SampleLeague()));
        ASSERT_TRUE(WriteFiles(dir.path(), previous.files));

        const StartedRun started = StartExporter(dir.path());
        std::this_thread::sleep_for(delay);
        kill(started.pid, SIGTERM);
        const EndedRun run = WaitForRun(started, std::chrono::seconds(30));

        ASSERT_FALSE(run.killed);
        EXPECT_TRUE((WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) ||
                    ExitedWith(run, 0))
            << "wait status " << run.status << ", console:\n"
            << run.console;
        EXPECT_EQ(ListFolder(dir.path()), ListingWith(previous.files));
        EXPECT_EQ(MixtureOf(DataFilesIn(dir.path()), previous.files, fresh.files), "");
    }
}

// Each way of ending a run that can be caught, sent while the run waits in
// its write of OAK.DAT with the temporary files of the files before it in
// place: the run ends by that signal, with no temporary file left and the
// previous files as they were.
TEST(e2eSafeWrites, EveryCatchableEndOfAStalledRunLeavesNoTemporaryFile) {
    NoCoreFiles no_cores;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal_number));
        ScratchFolder dir;
        ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
        const FileSet older = OlderFiles({"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT"});
        ASSERT_TRUE(WriteFiles(dir.path(), older));
        StalledFifo stalled(dir / "OAK.DAT");
        ASSERT_TRUE(stalled.ok()) << std::strerror(errno);

        const StartedRun started = StartExporter(dir.path());
        const bool stalled_in_write = stalled.WaitUntilFull(milliseconds(10000));
        const size_t hidden = ListFolder(dir.path()).size() - ListingWith(older).size() - 1;
        kill(started.pid, signal_number);
        const EndedRun run = WaitForRun(started, std::chrono::seconds(10));

        ASSERT_TRUE(stalled_in_write) << run.console;
        EXPECT_EQ(hidden, 3u) << "the temporary files of the three files before OAK.DAT";
        ASSERT_FALSE(run.killed);
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal_number)
            << "wait status " << run.status;
        FileSet listed = older;
        listed["OAK.DAT"] = "";
        EXPECT_EQ(ListFolder(dir.path()), ListingWith(listed));
        FileSet found = DataFilesIn(dir.path());
        found.erase("OAK.DAT");
        EXPECT_EQ(Differences(found, older), "");
    }
}

// The sweep at a run's start takes the temporary files that killed runs
// left, and nothing of the user's: names of the form used before the
// marker (a hand-made backup looks just like one), near misses of the
// marked form, a folder, a link, and (as root) another user's leftover.
TEST(e2eSafeWrites, TheSweepRemovesOnlyTheUsersOwnLeftovers) {
    ScratchFolder dir;
    ScratchFolder outside;
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    // Whether or not team.csv has the team.
    const std::vector<std::string> leftovers = {".ATL.DAT.tarnwick-Ab3dE9",
                                                ".tarnwickplyr.dat.tarnwick-x1Y2z3",
                                                ".LAA.DAT.tarnwick-000000"};
    const std::vector<std::string> kept = {
        // A user's own files of the old temporary form.
        ".LAA.DAT.backup", ".HOU.DAT.mine12", ".ATL.DAT.Ab3dE9", ".tarnwickplyr.dat.x1Y2z3",
        // Another length, a character mkstemp never uses, no leading dot,
        // another marker, a team the tool does not know, an input's name.
        ".ATL.DAT.tarnwick-abcde", ".ATL.DAT.tarnwick-abcdefg", ".ATL.DAT.tarnwick-ab-def",
        "ATL.DAT.tarnwick-abcdef", ".ATL.DAT.tarnwik-abcdef", ".ATL.DAT.Tarnwick-abcdef",
        ".ATL.DATtarnwick-abcdef", ".XYZ.DAT.tarnwick-abcdef", ".player.csv.tarnwick-abcdef",
        ".team.csv.tarnwick-abcdef"};
    for (const std::vector<std::string>* names : {&leftovers, &kept}) {
        for (const std::string& name : *names) {
            ASSERT_TRUE(WriteFile(dir / name, "bytes of " + name));
        }
    }
    const std::string folder = ".HOU.DAT.tarnwick-folder";
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
    const std::string link = ".OAK.DAT.tarnwick-linked";
    ASSERT_TRUE(WriteFile(outside / "target", "linked"));
    ASSERT_EQ(symlink((outside / "target").c_str(), (dir / link).c_str()), 0);
    std::vector<std::string> others;  // leftovers of the marked form that are not the user's
    if (geteuid() == 0) {
        others.push_back(".LAA.DAT.tarnwick-nobody");
        ASSERT_TRUE(WriteFile(dir / others[0], "bytes of " + others[0]));
        ASSERT_EQ(chown((dir / others[0]).c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(Differences(DataFilesIn(dir.path()), MiniLeagueFiles()), "");
    FileSet listed = MiniLeagueFiles();
    std::vector<std::string> untouched = kept;
    untouched.insert(untouched.end(), others.begin(), others.end());
    for (const std::string& name : untouched) {
        EXPECT_EQ(ReadFile(dir / name), "bytes of " + name);
        listed[name] = "";
    }
    listed[folder] = "";
    listed[link] = "";
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(listed));
    EXPECT_EQ(ReadFile(dir / link), "linked");
}

// Run A starts on a league that is slow to load, the inputs are swapped
// for the sample league's (each by one rename) after a delay spread over
// A's run, and run B starts: at some delay both would write at once.  B
// waits for A, so the files are one league's export whole, and B's console
// is a plain run's.
TEST(e2eSafeWrites, TwoRunsInOneFolderNeverMixTheirFiles) {
    League slow = FullLeague();
    slow.players += Lines(std::vector<Columns>(20000, [] {
        Columns left_out = PlayerColumns(99999, "LAA", 2);
        left_out[61] = "0";  // the export flag
        return left_out;
    }()));
    ScratchFolder inputs;
    ASSERT_TRUE(WriteLeague(inputs.path(), slow));
    ASSERT_TRUE(WriteFile(inputs / "next-player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(inputs / "next-team.csv", SampleTeams()));
    const Export first = ExportOf(slow);
    const Export second = ExportOf(SampleLeague());
    ASSERT_EQ(ListingWith(first.files), ListingWith(second.files));
    const int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        const microseconds delay = first.took * round / (rounds - 1);
        SCOPED_TRACE("inputs swapped after " + std::to_string(delay.count()) + " us");
        ScratchFolder dir;
        for (const char* name : {"player.csv", "team.csv", "next-player.csv", "next-team.csv"}) {
            ASSERT_EQ(link((inputs / name).c_str(), (dir / name).c_str()), 0) << name;
        }

        const StartedRun a = StartExporter(dir.path());
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(rename((dir / "next-player.csv").c_str(), (dir / "player.csv").c_str()), 0);
        ASSERT_EQ(rename((dir / "next-team.csv").c_str(), (dir / "team.csv").c_str()), 0);
        const StartedRun b = StartExporter(dir.path());
        const EndedRun ended_a = WaitForRun(a, std::chrono::seconds(30));
        const EndedRun ended_b = WaitForRun(b, std::chrono::seconds(30));

        EXPECT_TRUE(ExitedWith(ended_a, 0)) << ended_a.console;
        EXPECT_TRUE(ExitedWith(ended_b, 0)) << ended_b.console;
        EXPECT_EQ(ended_b.console, second.console);
        EXPECT_EQ(MixtureOf(DataFilesIn(dir.path()), first.files, second.files), "");
        EXPECT_EQ(ListFolder(dir.path()), ListingWith(first.files));
    }
}

}  // namespace
}  // namespace tarnwick::test
