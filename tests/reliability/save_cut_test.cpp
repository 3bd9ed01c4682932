// The editor killed at every operation of a save: the built tarnwick-inspect
// edit, run with the fault shim, is sent an edit and a save, and killed
// (SIGKILL, so nothing of its own runs) before the Nth operation on the
// league's files, for every N the save makes.  The next open of the folder,
// by build and by the editor, each in its own copy, must find the pair it
// had (and no .bak pair) or the pair saved (and the pair it had as .bak),
// byte for byte, with no temporary file or journal left; and a cut late in
// the save must never come back older than one before it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "editor_runs.h"
#include "files.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// A move into full HOU for one it releases, which changes both files, then the save; true when it
// was saved.
bool EditAndSave(const Editor& editor) {
    httplib::Client client = ClientOf(editor);
    httplib::Result moved = client.Post(
        "/api/move", R"({"player": 0, "team": "HOU", "release": 25})", "application/json");
    EXPECT_TRUE(moved && moved->status == 200);
    httplib::Result saved = client.Post("/api/save", "", "application/json");
    return saved && saved->status == 200;
}

size_t LogLines(const std::string& path) {
    return SplitLines(ReadFile(path)).size();
}

// The pairs a save may leave.
struct Pairs {
    std::string old_players, old_teams;  // the sample
    std::string new_players, new_teams;  // what the save writes
};

// Which pair the folder holds whole, with the .bak pair that goes with it:
// 0 for the old one, 1 for the new one, -1 for anything else.  Nothing
// hidden may be left.
int PairIn(const std::string& dir, const Pairs& p) {
    for (const std::string& name : ListFolder(dir)) {
        if (name[0] == '.') {
            ADD_FAILURE() << name << " left in " << dir;
        }
    }
    std::string players = ReadFile(dir + "/player.csv");
    std::string teams = ReadFile(dir + "/team.csv");
    if (players == p.old_players && teams == p.old_teams && !Exists(dir + "/player.csv.bak") &&
        !Exists(dir + "/team.csv.bak")) {
        return 0;
    }
    if (players == p.new_players && teams == p.new_teams &&
        ReadFile(dir + "/player.csv.bak") == p.old_players &&
        ReadFile(dir + "/team.csv.bak") == p.old_teams) {
        return 1;
    }
    return -1;
}

TEST(SaveCutOff, EveryOperationOfTheSaveLeavesOnePairWhole) {
    ScratchFolder logs;
    // A save that runs through: its operations counted, its pair kept.
    ScratchFolder whole;
    ASSERT_TRUE(WriteSampleLeague(whole.path()));
    Editor editor;
    std::string log = logs / "whole.log";
    ASSERT_TRUE(
        StartEditor(whole.path(), FaultShimEnvironment(0, log, "kill"), logs / "err", &editor));
    size_t loaded = LogLines(log);
    ASSERT_TRUE(EditAndSave(editor));
    size_t saved = LogLines(log);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    Pairs p = {SamplePlayers(), SampleTeams(), ReadFile(whole / "player.csv"),
               ReadFile(whole / "team.csv")};
    ASSERT_TRUE(p.new_players != p.old_players && p.new_teams != p.old_teams);
    ASSERT_GT(saved, loaded + 20);

    int last = 0;  // the pair the cut before found
    for (size_t n = loaded + 1; n <= saved; ++n) {
        SCOPED_TRACE("killed at operation " + std::to_string(n));
        ScratchFolder dir;
        ASSERT_TRUE(WriteSampleLeague(dir.path()));
        std::string cut_log = logs / "cut.log";
        ASSERT_TRUE(StartEditor(dir.path(),
                                FaultShimEnvironment(static_cast<long>(n), cut_log, "kill"),
                                logs / "err", &editor));
        EXPECT_FALSE(EditAndSave(editor));
        ASSERT_EQ(WaitForEditor(editor), SIGKILL);
        ScratchFolder copy;
        CopyFiles(dir.path(), copy.path());

        RunInspector({"build"}, dir.path());
        int built = PairIn(dir.path(), p);

        std::string err = logs / "reopened.err";
        ASSERT_TRUE(StartEditor(copy.path(), {}, err, &editor)) << ReadFile(err);
        QuitEditor(editor);
        EXPECT_EQ(WaitForEditor(editor), 0);
        int edited = PairIn(copy.path(), p);

        EXPECT_NE(built, -1);
        EXPECT_EQ(edited, built);
        EXPECT_GE(built, last) << "a later cut came back older";
        last = built;
    }
    EXPECT_EQ(last, 1);
}

// The editor reads the pair while it holds the folder's lock, so that a save
// in another editor (which takes it exclusively) never comes between its
// reads of player.csv and team.csv.
TEST(SaveCutOff, TheEditorLoadsThePairUnderTheFolderLock) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteSampleLeague(dir.path()));
    ScratchFolder logs;
    std::string log = logs / "load.log";
    Editor editor;
    ASSERT_TRUE(
        StartEditor(dir.path(), FaultShimEnvironment(0, log, "kill"), logs / "err", &editor));
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    bool locked = false;
    int reads = 0;
    for (const std::string& line : SplitLines(ReadFile(log))) {
        std::string operation = line.substr(line.find(' ') + 1);
        if (operation == "flock-folder .\n") {
            locked = true;
        } else if (operation == "close-folder .\n") {
            locked = false;
        } else if (operation == "read player.csv\n" || operation == "read team.csv\n") {
            EXPECT_TRUE(locked) << line;
            ++reads;
        }
    }
    EXPECT_GT(reads, 2);
}

}  // namespace
}  // namespace tarnwick::test
