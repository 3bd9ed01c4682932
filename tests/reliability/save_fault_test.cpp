// A save that fails after its files are in place: the built editor, run
// with the fault shim, is sent an edit and a save whose flush of the folder
// fails.  The pair and the .bak pair are in place, and the answer says so
// from what the save did, not from its words.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "editor_runs.h"
#include "files.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// A move into full HOU for one it releases, which changes both files, then the save's answer.
httplib::Result EditAndSave(const Editor& editor) {
    httplib::Client client = ClientOf(editor);
    httplib::Result moved = client.Post(
        "/api/move", R"({"player": 0, "team": "HOU", "release": 25})", "application/json");
    EXPECT_TRUE(moved && moved->status == 200);
    return client.Post("/api/save", "", "application/json");
}

TEST(SaveFaults, AFolderFlushThatFailsStillAnswersThePairKept) {
    ScratchFolder logs;
    // A save that runs through, for the number of its flush of the folder
    // after the pair is moved in (the journal's own flush comes before).
    ScratchFolder whole;
    ASSERT_TRUE(WriteSampleLeague(whole.path()));
    Editor editor;
    std::string log = logs / "whole.log";
    ASSERT_TRUE(StartEditor(whole.path(), FaultShimEnvironment(0, log), logs / "err", &editor));
    size_t loaded = SplitLines(ReadFile(log)).size();
    httplib::Result saved = EditAndSave(editor);
    ASSERT_TRUE(saved && saved->status == 200);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    long flush = FindLoggedOperation(log, loaded, " fsync-folder team.csv");
    ASSERT_NE(flush, 0) << "no flush of the folder in the save";

    ScratchFolder dir;
    ASSERT_TRUE(WriteSampleLeague(dir.path()));
    ASSERT_TRUE(StartEditor(dir.path(), FaultShimEnvironment(flush, logs / "faulted.log"),
                            logs / "err", &editor));
    saved = EditAndSave(editor);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    nlohmann::json answer = nlohmann::json::parse(saved->body, nullptr, false);
    EXPECT_EQ(answer["kept"], nlohmann::json({"player.csv.bak", "team.csv.bak"})) << saved->body;
    EXPECT_EQ(answer["written"], nlohmann::json({"player.csv", "team.csv"}));
    EXPECT_EQ(answer["message"], "the folder could not be flushed to disk after the save");
    EXPECT_EQ(answer["saved"], true);
    EXPECT_TRUE(ReadFile(dir / "player.csv.bak") == SamplePlayers());
    EXPECT_TRUE(ReadFile(dir / "team.csv.bak") == SampleTeams());
    EXPECT_TRUE(ReadFile(dir / "player.csv") == ReadFile(whole / "player.csv"));
    EXPECT_TRUE(ReadFile(dir / "team.csv") == ReadFile(whole / "team.csv"));
}

}  // namespace
}  // namespace tarnwick::test
