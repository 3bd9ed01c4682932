// End-to-end runs of the Windows executables in what only Windows has: a
// data file that another program holds open without sharing it, a data file
// marked read-only, file names outside ASCII given to the inspector through
// the wide-character command line, and the exporter's safe writes as
// Windows makes them (a failed run, leftover temporary files, two runs in
// one folder, Ctrl-C on the exporter's console).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "generated_league.h"
#include "league.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

std::wstring Wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// A file opened by "another program", with the given sharing, while alive.
class HeldFile {
   public:
    HeldFile(const std::string& path, DWORD share)
        : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (ok()) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

   private:
    HANDLE handle_;
};

struct HoldCase {
    const char* name;  // the test's name
    DWORD share;       // what the holder lets others do with the file
};

void PrintTo(const HoldCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldDataFile : public ::testing::TestWithParam<HoldCase> {};

// The exporter needs to write the file and put another in its place; a
// holder that does not share both keeps it from doing so.
TEST_P(HeldDataFile, FailsToOpenAndIsLeftAsItWas) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older LAA"));
    ASSERT_TRUE(WriteFile(dir / "HOU.DAT", "older HOU"));
    HeldFile holder(dir / "HOU.DAT", GetParam().share);
    ASSERT_TRUE(holder.ok());

    const RunResult run = RunExporter(dir.path());
    holder.Release();

    EXPECT_EQ(run.out, MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" +
                           "** Error opening HOU.DAT\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 255);
    // Nothing is put in place: the files written before it are dropped too.
    EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older LAA");
    EXPECT_EQ(ReadFile(dir / "HOU.DAT"), "older HOU");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "LAA.DAT", "HOU.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    e2eWindows, HeldDataFile,
    ::testing::Values(HoldCase{"NotShared", 0}, HoldCase{"SharedForReading", FILE_SHARE_READ},
                      HoldCase{"SharedButNotForDeleting", FILE_SHARE_READ | FILE_SHARE_WRITE}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// The data files of MiniLeague as an earlier run left them, by name.
std::map<std::string, std::string> OlderLeague() {
    return {{"tarnwickplyr.dat", "older players"},
            {"LAA.DAT", "older LAA"},
            {"HOU.DAT", "older HOU"},
            {"OAK.DAT", "older OAK"}};
}

// What is in the way of one data file when the run opens it.
enum class Obstacle { kReadOnly, kFolder };

struct FailureCase {
    const char* name;     // the test's name
    const char* file;     // the data file that cannot be opened
    Obstacle obstacle;    // what is in its way
    std::string console;  // the console up to and including the error
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

// Every data file is written before any is put in place, so a run that
// fails at any of them leaves each file of the league with its old bytes
// and no temporary file behind.
TEST_P(FailedRun, LeavesTheOldLeagueWhole) {
    const FailureCase& c = GetParam();
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    std::map<std::string, std::string> older = OlderLeague();
    if (c.obstacle == Obstacle::kFolder) {
        older.erase(c.file);
        ASSERT_TRUE(std::filesystem::create_directory(dir / c.file));
    }
    for (const auto& [name, bytes] : older) {
        ASSERT_TRUE(WriteFile(dir / name, bytes));
    }
    const std::wstring obstacle = Wide(dir / c.file);
    if (c.obstacle == Obstacle::kReadOnly) {
        ASSERT_TRUE(SetFileAttributesW(obstacle.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    const RunResult run = RunExporter(dir.path());
    if (c.obstacle == Obstacle::kReadOnly) {
        SetFileAttributesW(obstacle.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    EXPECT_EQ(run.out, c.console);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 255);
    std::map<std::string, std::string> expected = older;
    if (c.obstacle == Obstacle::kFolder) {
        expected[c.file] = "<not a regular file>";
        EXPECT_EQ(ListFolder(dir / c.file), std::vector<std::string>{});
    }
    EXPECT_EQ(DataFilesIn(dir.path()), expected);
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                              "LAA.DAT", "HOU.DAT", "OAK.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    e2eWindows, FailedRun,
    ::testing::Values(FailureCase{"ReadOnlyPlayerFile", "tarnwickplyr.dat", Obstacle::kReadOnly,
                                  MiniLeagueHead() + "** Error opening tarnwickplyr.dat\n"},
                      FailureCase{"ReadOnlyLastTeamFile", "OAK.DAT", Obstacle::kReadOnly,
                                  MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" +
                                      "Writing  HOU.DAT \n" + "** Error opening OAK.DAT\n"},
                      FailureCase{"FolderInTheWayOfATeamFile", "HOU.DAT", Obstacle::kFolder,
                                  MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" +
                                      "** Error opening HOU.DAT\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A run removes the temporary files that killed runs left in its folder:
// exactly the names of the exporter's pattern, ".NAME.tarnwick-" and six
// letters or digits after a data file's NAME, of files the user owns, and
// nothing that only looks like them: a user's own files of the form used
// before the marker among them.
TEST(e2eWindows, LeftoverTemporaryFilesAreRemovedAndNearMissesKept) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    const std::vector<std::string> leftovers = {
        ".tarnwickplyr.dat.tarnwick-a1b2c3", ".LAA.DAT.tarnwick-zzzzzz", ".OAK.DAT.tarnwick-000000",
        ".NYY.DAT.tarnwick-q7w8e9",  // a team of the game, though not of this league
    };
    const std::vector<std::string> near_misses = {
        ".LAA.DAT.a1b2c3",
        ".HOU.DAT.backup",
        ".tarnwickplyr.dat.mine12",
        ".LAA.DAT.tarnwick-a1b2c",
        ".LAA.DAT.tarnwick-a1b2c3d",
        ".LAA.DAT.tarnwick-a1-2c3",
        ".LAA.DAT.tarnwick-a1b2c3.bak",
        "LAA.DAT.tarnwick-a1b2c3",
        ".laa.dat.tarnwick-k1k2k3",
        ".XYZ.DAT.tarnwick-a1b2c3",
        ".player.csv.tarnwick-a1b2c3",
        ".LAA.DATtarnwick-a1b2c3",
        "..LAA.DAT.tarnwick-a1b2c3",
        ".LAA.DAT.tarnwik-a1b2c3",
    };
    for (const std::string& name : leftovers) {
        ASSERT_TRUE(WriteFile(dir / name, "left behind"));
    }
    for (const std::string& name : near_misses) {
        ASSERT_TRUE(WriteFile(dir / name, "someone else's"));
    }
    // A folder of that form was not made by the exporter either.
    ASSERT_TRUE(std::filesystem::create_directory(dir / ".HOU.DAT.tarnwick-abcdef"));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueSuccess());
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> expected = {
        "player.csv", "team.csv", "tarnwickplyr.dat",        "LAA.DAT",
        "HOU.DAT",    "OAK.DAT",  ".HOU.DAT.tarnwick-abcdef"};
    expected.insert(expected.end(), near_misses.begin(), near_misses.end());
    EXPECT_EQ(ListFolder(dir.path()), Sorted(expected));
    for (const std::string& name : near_misses) {
        EXPECT_EQ(ReadFile(dir / name), "someone else's") << name;
    }
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(MiniLeaguePlayerFile()));
}

// MiniLeague's team.csv with every team's first text replaced.
std::string TeamsWithText(const std::string& text_a) {
    std::string teams;
    const char* abbreviations[] = {"LAA", "HOU", "OAK"};
    for (int t = 0; t < 3; ++t) {
        Columns columns = TeamColumns(abbreviations[t], RosterIds(1 + 25 * t));
        columns[1] = text_a;
        teams += QuotedLine(columns);
    }
    return teams;
}

// The team files that TeamsWithText(text_a) exports to.
std::map<std::string, std::string> TeamFilesWithText(const std::string& text_a) {
    std::map<std::string, std::string> files;
    const char* abbreviations[] = {"LAA", "HOU", "OAK"};
    for (int t = 0; t < 3; ++t) {
        files[std::string(abbreviations[t]) + ".DAT"] = TeamFile(
            abbreviations[t], text_a, "Larks", {1, 2, 3, 4, 5, 6, 7, 8, 9}, RosterIds(1 + 25 * t));
    }
    return files;
}

// Puts the bytes on path in one step, as an editor saving a file does, so
// that a run reads either the old file or the new one whole.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    std::error_code error;
    if (!WriteFile(path + ".new", bytes)) {
        return false;
    }
    std::filesystem::rename(path + ".new", path, error);
    return !error;
}

// Two runs in one folder, the teams' texts changed between their starts:
// the second waits for the first's lock, so both succeed and the folder
// ends with the team files of one of them, never some of each.
TEST(e2eWindows, TwoRunsInOneFolderNeverMix) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    const std::string texts[] = {"Ardmoor", "Bexley"};
    ASSERT_TRUE(WriteFile(dir / "player.csv", MiniLeague().players));
    const std::map<std::string, std::string> team_files[] = {TeamFilesWithText(texts[0]),
                                                             TeamFilesWithText(texts[1])};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string& first = texts[round % 2];
        const std::string& second = texts[(round + 1) % 2];
        ASSERT_TRUE(ReplaceFile(dir / "team.csv", TeamsWithText(first)));
        RunResult earlier;
        std::thread starter([&] { earlier = RunExporter(dir.path()); });
        ASSERT_TRUE(ReplaceFile(dir / "team.csv", TeamsWithText(second)));
        const RunResult later = RunExporter(dir.path());
        starter.join();

        EXPECT_EQ(earlier.out, MiniLeagueSuccess());
        EXPECT_EQ(earlier.exit_code, 0) << earlier.err;
        EXPECT_EQ(later.out, MiniLeagueSuccess());
        EXPECT_EQ(later.exit_code, 0) << later.err;
        std::map<std::string, std::string> files = DataFilesIn(dir.path());
        EXPECT_EQ(Hex(files["tarnwickplyr.dat"]), Hex(MiniLeaguePlayerFile()));
        files.erase("tarnwickplyr.dat");
        EXPECT_TRUE(files == team_files[0] || files == team_files[1])
            << "the team files are of both runs";
        EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat",
                                                  "LAA.DAT", "HOU.DAT", "OAK.DAT"}));
    }
}

// What the interruption helper saw.
struct Interruption {
    bool sent = false;          // Ctrl-C reached the exporter's console
    std::string reason;         // why not, when it did not
    uint32_t exit_code = 0;     // the exporter's exit code
    bool temp_present = false;  // a temporary file was there when Ctrl-C was sent
};

Interruption InterruptExport(const std::string& dir, long delay_microseconds) {
    RunOptions options;
    options.args = {ExporterPath(), dir, std::to_string(delay_microseconds)};
    const RunResult run = RunTool(TARNWICK_INTERRUPT_RUN_PATH, options);
    Interruption result;
    std::istringstream words(run.out);
    std::string word;
    words >> word;
    int temp = 0;
    if (run.exit_code != 0 || word != "exit" || !(words >> result.exit_code >> word >> temp)) {
        result.reason = run.out + run.err;
        return result;
    }
    result.sent = true;
    result.temp_present = temp == 1;
    return result;
}

// Names that start with a dot: the exporter's temporary files and kept
// copies.
std::vector<std::string> HiddenNames(const std::string& dir) {
    std::vector<std::string> hidden;
    for (const std::string& name : ListFolder(dir)) {
        if (name[0] == '.') {
            hidden.push_back(name);
        }
    }
    return hidden;
}

// Ctrl-C at moments spread over a run's writes and moves: the run ends as
// Ctrl-C ends a program (STATUS_CONTROL_C_EXIT) with no temporary file left,
// and the league is the old one or the new one, whole.
TEST(e2eWindows, CtrlCLeavesNoTemporaryFileAndAWholeLeague) {
    const League older = GenerateLeague(11);
    const League newer = GenerateLeague(12);
    ScratchFolder reference;
    ASSERT_TRUE(reference.ok());
    ASSERT_TRUE(WriteLeague(reference.path(), older));
    ASSERT_EQ(RunExporter(reference.path()).exit_code, 0);
    const std::map<std::string, std::string> older_files = DataFilesIn(reference.path());
    ASSERT_TRUE(WriteLeague(reference.path(), newer));
    ASSERT_EQ(RunExporter(reference.path()).exit_code, 0);
    const std::map<std::string, std::string> newer_files = DataFilesIn(reference.path());
    ASSERT_NE(older_files, newer_files);

    int interrupted_with_temp = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchFolder dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(WriteLeague(dir.path(), older));
        ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
        ASSERT_TRUE(WriteLeague(dir.path(), newer));

        const Interruption stop = InterruptExport(dir.path(), 1000L * (round % 8));
        if (!stop.sent) {
            GTEST_SKIP() << "Ctrl-C could not be sent to the exporter's console: " << stop.reason;
        }
        EXPECT_TRUE(stop.exit_code == STATUS_CONTROL_C_EXIT || stop.exit_code == 0)
            << stop.exit_code;
        if (stop.exit_code == STATUS_CONTROL_C_EXIT && stop.temp_present) {
            ++interrupted_with_temp;
        }
        EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
        const std::map<std::string, std::string> files = DataFilesIn(dir.path());
        EXPECT_TRUE(files == older_files || files == newer_files)
            << "a league of some old and some new files";
        if (stop.exit_code == 0) {
            EXPECT_TRUE(files == newer_files) << "a finished run without the new league";
        }
    }
    // Unless some Ctrl-C came while temporary files were there, the test
    // proved nothing.
    EXPECT_GT(interrupted_with_temp, 0);
}

// Copies a file to a name given in UTF-8.
bool CopyTo(const std::string& from, const std::string& to) {
    return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

TEST(e2eWindows, InspectorTakesNamesOutsideAscii) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
    const std::string team_name =
        "\xC3\x89quipe \xC3\xB1 \xE6\x97\xA5\xE6\x9C\xAC.DAT";  // Équipe ñ 日本
    const std::string folder = "Saison \xC3\xA9t\xC3\xA9";      // Saison été
    ASSERT_TRUE(CopyTo(dir / "LAA.DAT", dir / team_name));
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / folder).c_str(), nullptr));
    for (const char* name : {"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT", "OAK.DAT"}) {
        ASSERT_TRUE(CopyTo(dir / name, dir / folder + "/" + name));
    }

    RunResult by_ascii = RunInspector({"team", "LAA.DAT"}, dir.path());
    RunResult by_name = RunInspector({"team", team_name}, dir.path());
    EXPECT_EQ(by_name.exit_code, 0) << by_name.err;
    EXPECT_EQ(by_name.out, by_ascii.out);
    EXPECT_EQ(by_name.err, "");

    RunResult shown = RunInspector({"show", team_name}, dir.path());
    EXPECT_EQ(shown.out.substr(0, team_name.size() + 1), team_name + ":");

    RunResult same = RunInspector({"diff", ".", folder}, dir.path());
    EXPECT_EQ(same.exit_code, 0) << same.out << same.err;

    const std::string missing = "n\xC3\xB6pe.DAT";  // nöpe.DAT
    RunResult absent = RunInspector({"show", missing}, dir.path());
    EXPECT_EQ(absent.exit_code, 1);
    EXPECT_EQ(absent.err,
              "tarnwick-inspect: " + missing + ": cannot open: No such file or directory\n");
}

}  // namespace
}  // namespace tarnwick::test
