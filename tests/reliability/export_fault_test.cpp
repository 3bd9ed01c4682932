// An Export and a restore of the editor whose flush of the folder fails
// after every data file is in place: the built editor, run with the fault
// shim, answers that the files were written or the set put back, with the
// status and the words that say what failed after.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "editor_runs.h"
#include "files.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

httplib::Result Export(const Editor& editor) {
    return ClientOf(editor).Post("/api/export", "{}", "application/json");
}

TEST(ExportFaults, AFolderFlushThatFailsStillAnswersTheFilesWritten) {
    ScratchFolder logs;
    // An Export that runs through, for the number of its flush of the folder.
    ScratchFolder whole;
    ASSERT_TRUE(WriteSampleLeague(whole.path()));
    Editor editor;
    std::string log = logs / "whole.log";
    ASSERT_TRUE(StartEditor(whole.path(), FaultShimEnvironment(0, log), logs / "err", &editor));
    size_t loaded = SplitLines(ReadFile(log)).size();
    httplib::Result exported = Export(editor);
    ASSERT_TRUE(exported && exported->status == 200);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    long flush = FindLoggedOperation(log, loaded, " fsync-folder ");
    ASSERT_NE(flush, 0) << "no flush of the folder in the Export";

    ScratchFolder dir;
    ASSERT_TRUE(WriteSampleLeague(dir.path()));
    ASSERT_TRUE(StartEditor(dir.path(), FaultShimEnvironment(flush, logs / "faulted.log"),
                            logs / "err", &editor));
    exported = Export(editor);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    ASSERT_TRUE(exported);
    nlohmann::json answer = nlohmann::json::parse(exported->body, nullptr, false);
    EXPECT_EQ(answer["status"], 1) << exported->body;
    EXPECT_EQ(answer["written"], true);
    EXPECT_NE(answer["output"].get<std::string>().find("** Error"), std::string::npos)
        << answer["output"];
    EXPECT_EQ(DataFilesIn(dir.path()), DataFilesIn(whole.path()));
}

// Two Exports of different names, so that the history holds set 1.
void ExportTwice(const Editor& editor) {
    httplib::Client client = ClientOf(editor);
    for (const char* name : {"Olen", "Abel"}) {
        std::string edit = std::string(R"({"first_name": ")") + name + "\"}";
        ASSERT_TRUE(client.Put("/api/players/0", edit, "application/json"));
        ASSERT_TRUE(client.Post("/api/save", "", "application/json"));
        httplib::Result exported = Export(editor);
        ASSERT_TRUE(exported && exported->status == 200);
    }
}

httplib::Result RestoreFirst(const Editor& editor) {
    return ClientOf(editor).Post("/api/restore", R"({"set": 1})", "application/json");
}

TEST(ExportFaults, ARestoreWhoseFlushFailsIsAnsweredAsPutBack) {
    ScratchFolder logs;
    ScratchFolder whole;
    ASSERT_TRUE(WriteSampleLeague(whole.path()));
    Editor editor;
    std::string log = logs / "whole.log";
    ASSERT_TRUE(StartEditor(whole.path(), FaultShimEnvironment(0, log), logs / "err", &editor));
    ExportTwice(editor);
    size_t before = SplitLines(ReadFile(log)).size();
    httplib::Result restored = RestoreFirst(editor);
    ASSERT_TRUE(restored && restored->status == 200);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    // The flush after the moves, which begin with a link: the history's
    // own flushes come before.
    long flush = FindLoggedOperation(log, before, " fsync-folder ", " link ");
    ASSERT_NE(flush, 0) << "no flush of the folder in the restore";

    ScratchFolder dir;
    ASSERT_TRUE(WriteSampleLeague(dir.path()));
    ASSERT_TRUE(StartEditor(dir.path(), FaultShimEnvironment(flush, logs / "faulted.log"),
                            logs / "err", &editor));
    ExportTwice(editor);
    restored = RestoreFirst(editor);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->status, 200) << restored->body;
    nlohmann::json answer = nlohmann::json::parse(restored->body, nullptr, false);
    EXPECT_EQ(answer["restored"], true);
    EXPECT_EQ(answer["status"], 1);
    EXPECT_EQ(answer["output"].get<std::string>().rfind("restore: put back set 1 (", 0), 0u)
        << answer["output"];
    EXPECT_NE(answer["error"].get<std::string>().find("cannot be flushed to disk"),
              std::string::npos)
        << restored->body;
    EXPECT_EQ(DataFilesIn(dir.path()), DataFilesIn(whole.path()));
}

}  // namespace
}  // namespace tarnwick::test
