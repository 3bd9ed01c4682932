// The checks every hostile-input run must pass.
#include "hostile_support.h"

#include <gtest/gtest.h>

#include "output_checks.h"

namespace tarnwick::test {

// Every check is an EXPECT, so a failed one stops neither the later ones nor the caller.
void ExpectSoundRun(const ScratchFolder& dir, const RunResult& run) {
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out_ends_with_line_end);
    EXPECT_FALSE(run.out_has_nul);
    EXPECT_EQ(run.last_line, "Sucess!\n");
    // A peak left at 0 would pass the limit below unmeasured.
    EXPECT_GT(run.peak_rss_kb, 0);
    EXPECT_LT(run.peak_rss_kb, kPeakRssLimitKb);
    ::testing::Test::RecordProperty("peak_rss_kb", static_cast<int>(run.peak_rss_kb));
    // Console text is checked only when run.out holds all out_bytes; otherwise the folder is
    // checked without it.
    if (run.out.size() == run.out_bytes) {
        EXPECT_EQ(CheckConsole(run.out, 0), "");
        std::string_view output = run.out;
        EXPECT_EQ(CheckExportFolder(dir.path(), &output, 0), "");
    } else {
        EXPECT_EQ(CheckExportFolder(dir.path(), nullptr, 0), "");
    }
}

}  // namespace tarnwick::test
