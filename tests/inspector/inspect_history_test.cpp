// End-to-end runs of the history of the data files, each in a fresh
// temporary folder: build keeps the set it replaces, restore puts a set
// back byte for byte and keeps what it replaces, so that it can be undone;
// the history is bounded, a stopped build keeps nothing, a cut-off entry
// passes for none, a damaged set is refused, and the usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "league.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

const std::string kHistory = "tarnwick-history";

// The sample league (edition 0) or an edition of it with its first player's
// last name made the edition's own: each edition's data files differ from
// every other's, since a build that changes nothing keeps no set.
std::string EditedPlayers(int edition) {
    std::string players = SamplePlayers();
    if (edition > 0) {
        std::string name = "Brindga";
        name += static_cast<char>('a' + edition / 26);
        name += static_cast<char>('a' + edition % 26);
        players.replace(players.find("\"Brindgate\""), 11, "\"" + name + "\"");
    }
    return players;
}

// A league folder holding the inputs of an edition of the sample league.
void WriteLeague(const ScratchFolder& dir, int edition) {
    WriteFile(dir / "player.csv", EditedPlayers(edition));
    WriteFile(dir / "team.csv", SampleTeams());
}

// Builds the folder and expects the build to write.
FileSet Build(const ScratchFolder& dir, std::vector<std::string> options = {}) {
    options.insert(options.begin(), "build");
    RunResult run = RunInspector(options, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return DataFilesIn(dir.path());
}

// How history lists the account of a set that a build of another edition
// replaced.
const std::string kEditionAccount =
    "      changes to the data files in the folder: 1 player changed (1 field: last_name), 0 "
    "added, 0 removed\n";

// Builds an edition of the league in the folder.
FileSet BuildEdition(const ScratchFolder& dir, int edition, std::vector<std::string> options = {}) {
    WriteLeague(dir, edition);
    return Build(dir, std::move(options));
}

// team.csv without its first team's line: that team's file in the folder
// is stale, and a build without --force stops.
std::string TeamsWithoutTheFirst() {
    std::string teams = SampleTeams();
    return teams.substr(teams.find('\n') + 1);
}

// Output with each kept time, "YYYY-MM-DD HH:MM:SS UTC", as TIME.
std::string WithoutTimes(const std::string& text) {
    const std::string shape = "0000-00-00 00:00:00 UTC";
    auto fits = [&](size_t at) {
        for (size_t k = 0; k < shape.size(); ++k) {
            char c = text[at + k];
            if (shape[k] == '0' ? c < '0' || c > '9' : c != shape[k]) {
                return false;
            }
        }
        return true;
    };
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (at + shape.size() <= text.size() && fits(at)) {
            out += "TIME";
            at += shape.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// The entries' folders in the history, by name.
std::vector<std::string> Entries(const ScratchFolder& dir) {
    return IsDirectory(dir / kHistory) ? ListFolder(dir / kHistory) : std::vector<std::string>{};
}

TEST(InspectHistory, RestorePutsTheFirstBuildBackAndIsUndoneTheSameWay) {
    ScratchFolder dir;
    const FileSet first = BuildEdition(dir, 0);
    ASSERT_EQ(first.size(), 31u);
    RunResult none = RunInspector({"history"}, dir.path());
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.out, "tarnwick-history holds no replaced set of data files\n");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{}) << "no data files before: no entry";

    const FileSet second = BuildEdition(dir, 1);
    ASSERT_NE(second, first);
    EXPECT_EQ(DataFilesIn(dir / kHistory + "/000001"), first);

    RunResult restored = RunInspector({"restore", "1"}, dir.path());
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(restored.err, "");
    EXPECT_EQ(WithoutTimes(restored.out),
              "restore: put back set 1 (TIME): tarnwickplyr.dat and 30 team files\n"
              "restore: the set it replaced is kept as set 2 (restore 2 puts it back)\n");
    EXPECT_EQ(DataFilesIn(dir.path()), first);
    EXPECT_EQ(ReadFile(dir / "player.csv"), EditedPlayers(1)) << "the inputs stay as they are";

    RunResult listed = RunInspector({"history", dir.path()}, dir.path());
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(WithoutTimes(listed.out), "   1  TIME  tarnwickplyr.dat and 30 team files\n" +
                                            kEditionAccount +
                                            "   2  TIME  tarnwickplyr.dat and 30 team files\n"
                                            "      replaced by the restore of set 1 (TIME)\n");

    // The restore undone: the set it made put back.
    RunResult undone = RunInspector({"restore", dir.path(), "2"}, dir.path());
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(DataFilesIn(dir.path()), second);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"000001", "000002", "000003"}));
}

TEST(InspectHistory, ATeamFileTheSetDoesNotHoldIsKeptAndRemoved) {
    ScratchFolder dir;
    const FileSet all = BuildEdition(dir, 0);
    ASSERT_TRUE(std::filesystem::remove(dir / "SEA.DAT"));
    Build(dir);  // set 1: the folder without SEA.DAT
    RunResult restored = RunInspector({"restore", "1"}, dir.path());
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(WithoutTimes(restored.out),
              "restore: put back set 1 (TIME): tarnwickplyr.dat and 29 team files\n"
              "restore: removed SEA.DAT, which set 1 does not hold\n"
              "restore: the set it replaced is kept as set 2 (restore 2 puts it back)\n");
    FileSet without = all;
    without.erase("SEA.DAT");
    EXPECT_EQ(DataFilesIn(dir.path()), without);
    EXPECT_EQ(DataFilesIn(dir / kHistory + "/000002"), all);
}

TEST(InspectHistory, TheNewestSetsAreKept) {
    ScratchFolder dir;
    // The first build replaces nothing; the 21 after it keep a set each.
    for (int k = 0; k < 22; ++k) {
        BuildEdition(dir, k);
    }
    std::vector<std::string> entries = Entries(dir);
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries.front(), "000002");
    EXPECT_EQ(entries.back(), "000021");

    BuildEdition(dir, 22, {"--keep-history", "2"});
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"000021", "000022"}));
    RunResult restored = RunInspector({"restore", "--keep-history=1", "21"}, dir.path());
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"000023"});
    // 0 keeps none: nothing kept, and the sets there go.
    BuildEdition(dir, 23, {"--keep-history", "0"});
    EXPECT_EQ(Entries(dir), std::vector<std::string>{});
}

// Files replaced by the same bytes are no set: twenty such builds would
// push every set that differs out of the history.  Pruning a stale team
// file changes the set, so that build keeps it.
TEST(InspectHistory, ABuildThatChangesNoByteKeepsNoSet) {
    ScratchFolder dir;
    BuildEdition(dir, 0);
    BuildEdition(dir, 1);
    for (int k = 0; k < 3; ++k) {
        Build(dir);
    }
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"000001"});
    RunResult listed = RunInspector({"history"}, dir.path());
    EXPECT_EQ(WithoutTimes(listed.out),
              "   1  TIME  tarnwickplyr.dat and 30 team files\n" + kEditionAccount);

    // A stale team file that stays is no change; one pruned is.
    WriteFile(dir / "team.csv", TeamsWithoutTheFirst());
    const FileSet before = DataFilesIn(dir.path());
    Build(dir, {"--force"});
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"000001"});
    Build(dir, {"--force", "--prune"});
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"000001", "000002"}));
    EXPECT_EQ(DataFilesIn(dir / kHistory + "/000002"), before);
    EXPECT_EQ(DataFilesIn(dir.path()).size(), 30u);
}

// A run given no number keeps the default, or as many as the history holds
// when a larger number given before kept more; a number given cuts it.
TEST(InspectHistory, ALargerNumberHoldsUntilARunIsGivenOne) {
    ScratchFolder dir;
    WriteLeague(dir, false);
    // Each build with a new name, so that each replaces a different set.
    std::string players = SamplePlayers();
    const size_t at = players.find("\"Brindgate\"");
    auto rename = [&](int k) {
        WriteFile(dir / "player.csv",
                  std::string(players).replace(at, 11, "\"Name" + std::to_string(100 + k) + "\""));
    };
    for (int k = 0; k < 23; ++k) {
        rename(k);
        Build(dir, {"--keep-history", "30"});
    }
    ASSERT_EQ(Entries(dir).size(), 22u);
    rename(23);
    Build(dir);
    std::vector<std::string> entries = Entries(dir);
    ASSERT_EQ(entries.size(), 22u);
    EXPECT_EQ(entries.front(), "000002");
    RunResult restored = RunInspector({"restore", "10"}, dir.path());
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(Entries(dir).size(), 22u);
    rename(24);
    Build(dir, {"--keep-history", "20"});
    EXPECT_EQ(Entries(dir).size(), 20u);
}

TEST(InspectHistory, OnlyABuildThatReplacesTheFilesKeepsThem) {
    ScratchFolder dir;
    const FileSet first = BuildEdition(dir, 0);
    WriteLeague(dir, 1);
    WriteFile(dir / "team.csv", TeamsWithoutTheFirst());
    RunResult stopped = RunInspector({"build"}, dir.path());
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_EQ(DataFilesIn(dir.path()), first);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{});

    RunResult forced = RunInspector({"build", "--force"}, dir.path());
    EXPECT_EQ(forced.exit_code, 0) << forced.out << forced.err;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"000001"});
    EXPECT_EQ(DataFilesIn(dir / kHistory + "/000001"), first);
}

TEST(InspectHistory, ACutOffEntryPassesForNoneAndGoesAtTheNextKeep) {
    ScratchFolder dir;
    BuildEdition(dir, 0);
    BuildEdition(dir, 1);
    // An entry cut off while it was written: its files, no move onto its name.
    ASSERT_TRUE(std::filesystem::create_directory(dir / kHistory + "/000002.incomplete"));
    CopyFiles(dir / kHistory + "/000001", dir / kHistory + "/000002.incomplete");
    RunResult listed = RunInspector({"history"}, dir.path());
    EXPECT_EQ(WithoutTimes(listed.out),
              "   1  TIME  tarnwickplyr.dat and 30 team files\n" + kEditionAccount);
    RunResult missing = RunInspector({"restore", "2"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err,
              "tarnwick-inspect: tarnwick-history holds no set 2 (tarnwick-inspect history lists "
              "its sets)\n");
    BuildEdition(dir, 2);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"000001", "000003"}));
}

TEST(InspectHistory, ADamagedSetIsRefusedAndNothingReplaced) {
    ScratchFolder dir;
    BuildEdition(dir, 0);
    const FileSet second = BuildEdition(dir, 1);
    const std::string team = dir / kHistory + "/000001/LAA.DAT";
    WriteFile(team, ReadFile(team).substr(1));
    RunResult refused = RunInspector({"restore", "1"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "tarnwick-inspect: set 1 of tarnwick-history cannot be put back: LAA.DAT: not a "
              "whole data file; nothing is replaced\n");
    EXPECT_EQ(DataFilesIn(dir.path()), second);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"000001"});
}

TEST(InspectHistory, ASetThatCannotBeKeptReplacesNothing) {
    ScratchFolder dir;
    const FileSet first = BuildEdition(dir, 0);
    ASSERT_TRUE(WriteFile(dir / kHistory, "not a folder"));
    WriteLeague(dir, 1);
    RunResult refused = RunInspector({"build"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("tarnwick-inspect: cannot keep the data files this run replaces in "
                               "tarnwick-history: tarnwick-history: "),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(DataFilesIn(dir.path()), first);
    // Told to keep none, the build replaces them.
    Build(dir, {"--keep-history", "0"});
    EXPECT_NE(DataFilesIn(dir.path()), first);
}

TEST(InspectHistory, UsageErrors) {
    ScratchFolder dir;
    const std::string try_help = "Try 'tarnwick-inspect --help' for more information.\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"restore"}, "restore takes a set number, after at most one league folder"},
        {{"restore", "a", "b", "1"}, "restore takes a set number, after at most one league folder"},
        {{"restore", "x"},
         "'x' is not a set number: give a number that tarnwick-inspect history lists"},
        {{"restore", "0"},
         "'0' is not a set number: give a number that tarnwick-inspect history lists"},
        {{"restore", "-1"}, "unknown option '-1'"},
        {{"history", "a", "b"}, "history takes at most one league folder"},
        {{"build", "--keep-history", "-1"},
         "'-1' is not a number of sets: give a number from 0 to 9999"},
        {{"build", "--keep-history=10000"},
         "'10000' is not a number of sets: give a number from 0 to 9999"},
        {{"history", "--keep-history", "3"},
         "--keep-history goes with build, restore and edit only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        RunResult run = RunInspector(c.args, dir.path());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarnwick-inspect: " + c.message + "\n" + try_help);
    }
}

}  // namespace
}  // namespace tarnwick::inspect
