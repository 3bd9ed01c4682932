// Large hostile inputs, made at test time: a single line of 100 MB, a
// million empty lines, 100,000 players of one team.  Each run must end with
// status 0, print exactly the messages its input calls for, and stay within
// the same small peak memory as a run on a small league.
#include <gtest/gtest.h>

#include "files.h"
#include "hostile_support.h"
#include "league.h"
#include "lines.h"
#include "output_checks.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

TEST(BigInput, SingleLineOfHundredMegabytes) {
    // One field of 100 MB and a line end, read 4094 characters at a time:
    // each piece is a line of one field, too long for the last name.
    constexpr uint64_t kLine = 100000000 + 1;
    const uint64_t pieces = (kLine + 4093) / 4094;
    const uint64_t last = kLine - 4094 * (pieces - 1);  // LF included
    ScratchFolder dir;
    ASSERT_TRUE(WriteRepeated(dir / "player.csv", "x", kLine - 1, "\n"));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));
    RunOptions options = InFolder(dir.path());
    const std::string mismatch = "Error: Mismatch in number of fields 1 vs. 63\n";
    const std::string cut =
        "Warning: Text too long in column 0, cut to 19 characters: " + std::string(19, 'x') + "\n";
    options.count_lines = {mismatch, cut};
    RunResult run = RunExporter(options);
    ExpectSoundRun(dir, run);
    EXPECT_EQ(run.counts[mismatch], pieces);
    EXPECT_EQ(run.counts[cut], pieces - (last - 2 > 19 ? 0 : 1));
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
}

TEST(BigInput, MillionEmptyLines) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteRepeated(dir / "player.csv", "\n", 1000000));
    ASSERT_TRUE(WriteRepeated(dir / "team.csv", "\n", 1000000));
    RunOptions options = InFolder(dir.path());
    options.count_lines = {"Error: Mismatch in number of fields 1 vs. 63\n",
                           "Error: Mismatch in number of fields 1 vs. 38\n",
                           "Error: No Team match for team record: \n"};
    RunResult run = RunExporter(options);
    ExpectSoundRun(dir, run);
    for (const std::string& line : options.count_lines) {
        EXPECT_EQ(run.counts[line], 1000000u) << line;
    }
    // Banner, two Loading lines, 3 million messages, 30 team counts,
    // summary, Saving, Wrote out, success.
    EXPECT_EQ(run.out_lines, 2u + 2u + 3000000u + 30u + 4u);
}

TEST(BigInput, HundredThousandPlayersOfOneTeam) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteLines(dir / "player.csv", 100000, [](uint64_t i) {
        return QuotedLine(DefaultPlayer(static_cast<int32_t>(i + 1), "LAA"));
    }));
    ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(DefaultTeam("LAA"))));
    RunOptions options = InFolder(dir.path());
    const std::string overflow = "Error: Team size overflow : LAA     Players : 25 \n";
    options.count_lines = {overflow};
    RunResult run = RunExporter(options);
    ExpectSoundRun(dir, run);
    EXPECT_EQ(run.counts[overflow], 100000u - 25u);
    // The team keeps its first 25 players, in file order.
    std::string player_file = ReadFile(dir / "tarnwickplyr.dat");
    ASSERT_EQ(player_file.size(), 25 * kPlayerRecordBytes);
    for (uint32_t p = 0; p < 25; ++p) {
        EXPECT_EQ(U32At(player_file, p * kPlayerRecordBytes), p + 1);
    }
}

}  // namespace
}  // namespace tarnwick::test
