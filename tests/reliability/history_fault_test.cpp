// A build whose move of a data file fails and whose putting back of a file
// moved before it fails too: the folder is left with a mix of the old and
// the new data files, so the set kept in the history is the only whole copy
// of the old one.  tarnwick-inspect, run with the fault shim, must keep
// that entry, say so, and restore it whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// The numbers of the shim's log's renames after operation from, in order,
// from the first one that follows a link: the history's copies are renamed
// too, and only the move of a data file keeps a second name first.
std::vector<long> MovesAfter(const std::string& log, long from) {
    std::vector<long> renames;
    bool linked = false;
    for (const std::string& line : SplitLines(ReadFile(log))) {
        long number = std::stol(line);
        linked = linked || (number > from && line.find(" link ") != std::string::npos);
        if (linked && number > from && line.find(" rename ") != std::string::npos) {
            renames.push_back(number);
        }
    }
    return renames;
}

RunResult BuildWithFaults(const std::string& dir, std::vector<long> faults,
                          const std::string& log) {
    RunOptions options = InFolder(dir, FaultShimEnvironment(faults, log));
    options.args = {"build"};
    return RunTool(InspectorPath(), options);
}

TEST(HistoryFaults, AFolderLeftMixedKeepsTheSetItReplaced) {
    ScratchFolder logs;
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    ASSERT_EQ(RunInspector({"build"}, dir.path()).exit_code, 0);
    const FileSet old_set = DataFilesIn(dir.path());
    std::string renamed = SamplePlayers();
    renamed.replace(renamed.find("\"Brindgate\""), 11, "\"Brindgale\"");
    ASSERT_TRUE(WriteFile(dir / "player.csv", renamed));

    // A dry run of the faults in a copy: the second move of a data file,
    // then the first rename after it, which puts the first file back.
    ScratchFolder copy;
    auto fill_copy = [&] {
        ASSERT_TRUE(WriteFile(copy / "player.csv", renamed));
        ASSERT_TRUE(WriteFile(copy / "team.csv", SampleTeams()));
        for (const auto& [name, bytes] : old_set) {
            ASSERT_TRUE(WriteFile(copy / name, bytes));
        }
    };
    fill_copy();
    ASSERT_EQ(BuildWithFaults(copy.path(), {0}, logs / "whole.log").exit_code, 0);
    std::vector<long> moves = MovesAfter(logs / "whole.log", 0);
    ASSERT_GE(moves.size(), 2u);
    std::filesystem::remove_all(copy / "tarnwick-history");
    fill_copy();
    BuildWithFaults(copy.path(), {moves[1]}, logs / "one.log");
    std::vector<long> put_back;
    for (const std::string& line : SplitLines(ReadFile(logs / "one.log"))) {
        if (std::stol(line) > moves[1] && line.find(" rename ") != std::string::npos) {
            put_back.push_back(std::stol(line));
        }
    }
    ASSERT_FALSE(put_back.empty());

    RunResult mixed = BuildWithFaults(dir.path(), {moves[1], put_back[0]}, logs / "two.log");
    EXPECT_NE(mixed.exit_code, 0);
    EXPECT_NE(DataFilesIn(dir.path()), old_set) << "the put-back was not faulted";
    EXPECT_NE(mixed.err.find("tarnwick-inspect: the folder's data files are a mix of the set "
                             "they replaced and the new one: the set they replaced is kept "
                             "whole as set 1 (restore 1 puts it back)\n"),
              std::string::npos)
        << mixed.err;
    RunResult restored = RunInspector({"restore", "1"}, dir.path());
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(DataFilesIn(dir.path()), old_set);
}

}  // namespace
}  // namespace tarnwick::test
