// An Export of the editor whose flush of the folder fails after every data
// file is in place: the built editor, run with the fault shim, answers that
// the files were written, with the status and the output that say what
// failed after.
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

void WriteSample(const std::string& dir) {
    ASSERT_TRUE(WriteFile(dir + "/player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir + "/team.csv", SampleTeams()));
}

TEST(ExportFaults, AFolderFlushThatFailsStillAnswersTheFilesWritten) {
    ScratchFolder logs;
    // An Export that runs through, for the number of its flush of the folder.
    ScratchFolder whole;
    WriteSample(whole.path());
    Editor editor;
    std::string log = logs / "whole.log";
    ASSERT_TRUE(StartEditor(whole.path(), FaultShimEnvironment(0, log), logs / "err", &editor));
    size_t loaded = SplitLines(ReadFile(log)).size();
    httplib::Result exported = Export(editor);
    ASSERT_TRUE(exported && exported->status == 200);
    QuitEditor(editor);
    ASSERT_EQ(WaitForEditor(editor), 0);
    long flush = 0;
    std::vector<std::string> lines = SplitLines(ReadFile(log));
    for (size_t k = loaded; k < lines.size() && flush == 0; ++k) {
        if (lines[k].find(" fsync-folder ") != std::string::npos) {
            flush = std::stol(lines[k]);
        }
    }
    ASSERT_NE(flush, 0) << "no flush of the folder in the Export";

    ScratchFolder dir;
    WriteSample(dir.path());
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

}  // namespace
}  // namespace tarnwick::test
