// Large hostile inputs, made at test time: a single line of 100 MB, a
// million empty lines, 100,000 players of one team.  Each run must end with
// status 0, print exactly the messages its input calls for, and stay within
// the same small peak memory as a run on a small league.  tarnwick-inspect
// check, on a line of 100 MB and on a league of 100 MB, must stay within it
// too, and leave the folder as it was.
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

// check's run on a big input: what it printed, within the memory of a
// small run, with nothing left in the folder.
RunResult CheckBigInput(const ScratchFolder& dir, std::vector<std::string> count_lines) {
    RunOptions options = InFolder(dir.path());
    options.args = {"check"};
    options.count_lines = std::move(count_lines);
    RunResult run = RunTool(InspectorPath(), options);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_GT(run.peak_rss_kb, 0);
    EXPECT_LT(run.peak_rss_kb, kPeakRssLimitKb);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"player.csv", "team.csv"}));
    return run;
}

// One line of 100 MB, read a piece at a time: each piece's messages, and
// the line's hints after the first message alone.
TEST(BigInput, CheckOnASingleLineOfHundredMegabytes) {
    constexpr uint64_t kLine = 100000000 + 1;
    const uint64_t pieces = (kLine + 4093) / 4094;
    ScratchFolder dir;
    ASSERT_TRUE(WriteRepeated(dir / "player.csv", "x", kLine - 1, "\n"));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));
    const std::string mismatch = "player.csv:1: Error: Mismatch in number of fields 1 vs. 63\n";
    const std::string cut =
        "player.csv:1: Warning: Text too long in column 0, cut to 19 "
        "characters: " +
        std::string(19, 'x') + "\n";
    RunResult run = CheckBigInput(dir, {mismatch, cut, "  "});
    EXPECT_EQ(run.counts[mismatch], pieces);
    EXPECT_EQ(run.counts[cut], pieces);
    EXPECT_EQ(run.counts["  "], 2u);
    EXPECT_EQ(run.out.substr(0, cut.size()), cut);
}

// A league of 100 MB whose players are left out by their export flag:
// the messages of the same league of three such lines.
TEST(BigInput, CheckOnALeagueOfHundredMegabytes) {
    std::string line = SamplePlayers().substr(0, SamplePlayers().find('\n') + 1);
    Columns fields = SplitQuotedLine(line);
    fields[61] = "0";
    line = QuotedLine(fields);
    ScratchFolder small;
    ASSERT_TRUE(WriteFile(small / "player.csv", line + line + line));
    ASSERT_TRUE(WriteFile(small / "team.csv", SampleTeams()));
    ScratchFolder dir;
    ASSERT_TRUE(WriteRepeated(dir / "player.csv", line, 100000000 / line.size() * line.size()));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    RunResult expected = RunInspector({"check"}, small.path());
    RunResult run = CheckBigInput(dir, {});
    EXPECT_EQ(run.out, expected.out);
}

}  // namespace
}  // namespace tarnwick::test
