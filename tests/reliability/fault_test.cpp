// Faults of the file system, end to end: a full device, a file-size limit,
// a data file name taken by a folder, inputs that are folders, empty,
// unreadable or missing, and outputs the process may not write.  Each run
// must stop with exit code 255 and one error line at the failing file (or
// finish, where nothing failed), leave every data file as it was before the
// run (the new files are put in place only once all are written, so a
// failure replaces none of them), and leave no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "expectations.h"
#include "files.h"
#include "league.h"
#include "lines.h"
#include "output_checks.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

void WriteSample(const ScratchFolder& dir) {
    ASSERT_TRUE(WriteFile(dir / "player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
}

// Gives the folder and everything in it to the unprivileged user, so that a
// run as that user may write there.
void HandOver(const ScratchFolder& dir) {
    if (geteuid() != 0) {
        return;
    }
    ASSERT_EQ(chown(dir.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    for (const std::string& name : ListFolder(dir.path())) {
        ASSERT_EQ(lchown((dir / name).c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
}

// Root passes every permission check, so the permission cases run the
// exporter as an unprivileged user when the tests run as root.
#define SKIP_UNLESS_PERMISSIONS_APPLY()                                            \
    do {                                                                           \
        std::string reason;                                                        \
        if (geteuid() == 0 && !CanRunUnprivileged(&reason)) {                      \
            GTEST_SKIP() << "running as root and " << reason                       \
                         << "; permission checks would not apply to the exporter"; \
        }                                                                          \
    } while (0)

// A league to run, and the console of its clean export.
struct Fixture {
    League league;
    std::string clean_console;
};

Fixture SampleFixture() {
    return {{SamplePlayers(), SampleTeams()}, CleanSampleExport().output};
}

// The small league's clean console is written out by hand, not taken from a
// run.
Fixture MiniFixture() {
    return {MiniLeague(), MiniLeagueSuccess()};
}

// The previous data files of a case: those named, or every one when none is.
FileSet PreviousFilesOf(const std::vector<std::string>& only) {
    FileSet previous = PreviousFiles();
    if (only.empty()) {
        return previous;
    }
    FileSet some;
    for (const std::string& name : only) {
        some[name] = previous[name];
    }
    return some;
}

// A data file linked to the full device: the run fails in writing it.
struct FullDeviceCase {
    const char* name;               // the test's name
    Fixture (*fixture)();           // the league run
    const char* linked;             // the data file linked to /dev/full
    std::vector<std::string> only;  // the previous data files; none named: every other one
};

void PrintTo(const FullDeviceCase& c, std::ostream* out) {
    *out << c.name;
}

class FullDevice : public ::testing::TestWithParam<FullDeviceCase> {};

TEST_P(FullDevice, FailsTheFileLinkedToIt) {
    const FullDeviceCase& c = GetParam();
    const Fixture fixture = c.fixture();
    ScratchFolder dir;
    ASSERT_TRUE(WriteLeague(dir.path(), fixture.league));
    FileSet previous = PreviousFilesOf(c.only);
    previous.erase(c.linked);
    ASSERT_TRUE(WriteFiles(dir.path(), previous));
    ASSERT_EQ(symlink("/dev/full", (dir / c.linked).c_str()), 0);
    RunResult run = RunExporter(InFolder(dir.path()));
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, ConsoleStoppedAt(fixture.clean_console, c.linked, "writing"));
    EXPECT_EQ(run.err, "");
    // The link stays a link, and the files written before it are
    // dropped: every other data file keeps its previous bytes, and none
    // that was not there appears.
    EXPECT_TRUE(IsSymlink(dir / c.linked));
    EXPECT_EQ(ReadLink(dir / c.linked), "/dev/full");
    FileSet found = DataFilesIn(dir.path());
    found.erase(c.linked);
    EXPECT_EQ(found, previous);
    previous[c.linked] = "";
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(previous));
}

INSTANTIATE_TEST_SUITE_P(
    FileSystemFaults, FullDevice,
    ::testing::Values(
        FullDeviceCase{"MiniLeaguePlayerFile", MiniFixture, "tarnwickplyr.dat", {"LAA.DAT"}},
        FullDeviceCase{"SamplePlayerFile", SampleFixture, "tarnwickplyr.dat", {}},
        FullDeviceCase{"SampleFirstTeamFile", SampleFixture, "LAA.DAT", {}},
        FullDeviceCase{"SampleLastTeamFile", SampleFixture, "NYY.DAT", {}}),
    [](const ::testing::TestParamInfo<FullDeviceCase>& info) { return info.param.name; });

TEST(FileSystemFaults, FileSizeLimitKeepsThePreviousFiles) {
    // The sample's player file is 150,000 bytes; a small league's is 600,
    // so there the first team file (4,381 bytes) is the one that fails.
    std::string small_players = QuotedLine(DefaultPlayer(1, "LAA")) +
                                QuotedLine(DefaultPlayer(2, "LAA")) +
                                QuotedLine(DefaultPlayer(3, "HOU"));
    std::string small_teams = QuotedLine(DefaultTeam("LAA")) + QuotedLine(DefaultTeam("HOU"));
    struct Case {
        const char* name;
        std::string players;
        std::string teams;
        int64_t limit;
        const char* failing;
    } cases[] = {
        {"sample league", SamplePlayers(), SampleTeams(), 100000, "tarnwickplyr.dat"},
        {"small league", small_players, small_teams, 4096, "LAA.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reference clean = CleanExport(c.players, c.teams);
        EXPECT_EQ(clean.exit_code, 0);
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "player.csv", c.players));
        ASSERT_TRUE(WriteFile(dir / "team.csv", c.teams));
        FileSet previous = PreviousFiles();
        ASSERT_TRUE(WriteFiles(dir.path(), previous));
        RunOptions options = InFolder(dir.path());
        options.file_size_limit = c.limit;
        RunResult run = RunExporter(options);
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.out, ConsoleStoppedAt(clean.output, c.failing, "writing"));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(DataFilesIn(dir.path()), previous);
        EXPECT_EQ(ListFolder(dir.path()), ListingWith(previous));
    }
}

TEST(FileSystemFaults, TeamFileNameTakenByAFolder) {
    const Reference& clean = CleanSampleExport();
    ScratchFolder dir;
    WriteSample(dir);
    FileSet previous = PreviousFiles();
    previous.erase("BOS.DAT");
    ASSERT_TRUE(WriteFiles(dir.path(), previous));
    ASSERT_EQ(mkdir((dir / "BOS.DAT").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir / "BOS.DAT/kept", "kept"));

    RunResult run = RunExporter(InFolder(dir.path()));
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, ConsoleStoppedAt(clean.output, "BOS.DAT", "opening"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dir / "BOS.DAT/kept"), "kept");
    EXPECT_EQ(ListFolder(dir / "BOS.DAT"), std::vector<std::string>{"kept"});
    FileSet found = DataFilesIn(dir.path());
    found.erase("BOS.DAT");
    EXPECT_EQ(found, previous);
    previous["BOS.DAT"] = "";
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(previous));
}

// An input that cannot be read: the run stops at that input, with the
// data files of an earlier export untouched.
struct InputCase {
    const char* name;
    std::function<void(const ScratchFolder&)> spoil;
    const char* file;
    const char* word;
};

void ExpectStopAtInput(const InputCase& c, bool unprivileged) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    std::string other = std::string(c.file) == "player.csv" ? "team.csv" : "player.csv";
    ASSERT_TRUE(WriteFile(dir / other, other == "team.csv" ? SampleTeams() : SamplePlayers()));
    c.spoil(dir);
    FileSet previous = PreviousFiles();
    ASSERT_TRUE(WriteFiles(dir.path(), previous));
    std::vector<std::string> listing = ListFolder(dir.path());
    RunOptions options = InFolder(dir.path());
    options.unprivileged = unprivileged;
    RunResult run = RunExporter(options);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, ConsoleStoppedAt(CleanSampleExport().output, c.file, c.word));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(DataFilesIn(dir.path()), previous);
    EXPECT_EQ(ListFolder(dir.path()), listing);
}

TEST(InputFaults, MissingOrFolderInputStopsTheRun) {
    const InputCase cases[] = {
        {"player.csv is a folder",
         [](const ScratchFolder& d) { mkdir((d / "player.csv").c_str(), 0755); }, "player.csv",
         "reading"},
        {"team.csv is a folder",
         [](const ScratchFolder& d) { mkdir((d / "team.csv").c_str(), 0755); }, "team.csv",
         "reading"},
        {"player.csv is missing", [](const ScratchFolder&) {}, "player.csv", "opening"},
        {"team.csv is missing", [](const ScratchFolder&) {}, "team.csv", "opening"},
        {"player.csv is a dangling link",
         [](const ScratchFolder& d) { symlink("nowhere.csv", (d / "player.csv").c_str()); },
         "player.csv", "opening"},
    };
    for (const InputCase& c : cases) {
        ExpectStopAtInput(c, false);
    }
}

TEST(InputFaults, UnreadableInputStopsTheRun) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    const InputCase cases[] = {
        {"player.csv is unreadable",
         [](const ScratchFolder& d) {
             WriteFile(d / "player.csv", SamplePlayers());
             chmod((d / "player.csv").c_str(), 0);
         },
         "player.csv", "opening"},
        {"team.csv is unreadable",
         [](const ScratchFolder& d) {
             WriteFile(d / "team.csv", SampleTeams());
             chmod((d / "team.csv").c_str(), 0);
         },
         "team.csv", "opening"},
    };
    for (const InputCase& c : cases) {
        ExpectStopAtInput(c, true);
    }
}

TEST(InputFaults, EmptyInputsExportAnEmptyLeague) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", ""));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));
    FileSet previous = PreviousFiles();
    ASSERT_TRUE(WriteFiles(dir.path(), previous));
    RunResult run = RunExporter(InFolder(dir.path()));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, LoadedHead() + TeamCountReport({}) + Summary(0) + SaveReport(0, {}));
    EXPECT_EQ(run.err, "");
    // No team is loaded, so no team file is written and the old ones stay.
    FileSet after = previous;
    after["tarnwickplyr.dat"] = "";
    EXPECT_EQ(DataFilesIn(dir.path()), after);
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(after));
}

TEST(InputFaults, EmptyPlayerFileStillWritesTheTeams) {
    const Reference& clean = CleanSampleExport();
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", ""));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    RunResult run = RunExporter(InFolder(dir.path()));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(CheckConsole(run.out, 0), "");
    std::string_view output = run.out;
    EXPECT_EQ(CheckExportFolder(dir.path(), &output, 0), "");
    // Team files hold only what team.csv says.
    FileSet expected = clean.files;
    expected["tarnwickplyr.dat"] = "";
    EXPECT_EQ(DataFilesIn(dir.path()), expected);
}

// Outputs the exporter may not write: it reports the first one it cannot
// open and leaves everything as it was, no temporary file included.
struct UnwritableCase {
    const char* name;               // the test's name
    Fixture (*fixture)();           // the league run
    const char* read_only;          // a data file made read-only, or null
    bool folder_read_only;          // the folder without write right
    const char* failing;            // the file the run stops at
    std::vector<std::string> only;  // the previous data files; none named: every one
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableOutput : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableOutput, StopsTheRun) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    const UnwritableCase& c = GetParam();
    const Fixture fixture = c.fixture();
    ScratchFolder dir;
    ASSERT_TRUE(WriteLeague(dir.path(), fixture.league));
    FileSet previous = PreviousFilesOf(c.only);
    ASSERT_TRUE(WriteFiles(dir.path(), previous));
    HandOver(dir);
    if (c.read_only != nullptr) {
        ASSERT_EQ(chmod((dir / c.read_only).c_str(), 0444), 0);
    }
    if (c.folder_read_only) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    RunOptions options = InFolder(dir.path());
    options.unprivileged = true;
    RunResult run = RunExporter(options);
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, ConsoleStoppedAt(fixture.clean_console, c.failing, "opening"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(DataFilesIn(dir.path()), previous);
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(previous));
}

INSTANTIATE_TEST_SUITE_P(
    OutputFaults, UnwritableOutput,
    ::testing::Values(
        UnwritableCase{"MiniLeagueReadOnlyFolder",
                       MiniFixture,
                       nullptr,
                       true,
                       "tarnwickplyr.dat",
                       {"tarnwickplyr.dat"}},
        UnwritableCase{
            "SampleReadOnlyFolder", SampleFixture, nullptr, true, "tarnwickplyr.dat", {}},
        UnwritableCase{"SampleReadOnlyPlayerFile",
                       SampleFixture,
                       "tarnwickplyr.dat",
                       false,
                       "tarnwickplyr.dat",
                       {}},
        UnwritableCase{"SampleReadOnlyTeamFile", SampleFixture, "LAA.DAT", false, "LAA.DAT", {}}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarnwick::test
