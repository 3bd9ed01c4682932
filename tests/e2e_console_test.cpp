// End-to-end runs of the exporter whose standard output is not the usual
// pipe: a full device, whose failed writes fail the run once the data files
// are done with.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files.h"
#include "league.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// Inputs (and whatever else is in the way) for a run in a fresh folder.
struct Staging {
    const char* name;                              // what the case shows
    std::function<bool(const std::string&)> make;  // fills the folder
    int exit_code;                                 // of the run to a pipe
};

bool ManyMessages(const std::string& dir) {
    // Each line draws a message: far more than the console's buffer, so the
    // writes fail all through the run, not only at its end.
    std::string lines;
    for (int i = 0; i < 5000; ++i) {
        lines += "x\n";
    }
    return WriteFile(dir + "/player.csv", lines) && WriteFile(dir + "/team.csv", "\"Z\"\n");
}

TEST(e2eConsole, StandardOutputOnAFullDeviceFailsTheRunAndSaysSoOnce) {
    const Staging stagings[] = {
        {"mini league", [](const std::string& dir) { return WriteLeague(dir, MiniLeague()); }, 0},
        {"many messages", ManyMessages, 0},
        {"a data file that fails to open",
         [](const std::string& dir) {
             return WriteLeague(dir, MiniLeague()) && WriteFile(dir + "/LAA.DAT", "older team") &&
                    mkdir((dir + "/HOU.DAT").c_str(), 0755) == 0;
         },
         255},
    };
    for (const Staging& staging : stagings) {
        SCOPED_TRACE(staging.name);
        ScratchFolder piped;
        ScratchFolder full;
        ASSERT_TRUE(piped.ok() && full.ok());
        ASSERT_TRUE(staging.make(piped.path()) && staging.make(full.path()));

        const RunResult usual = RunExporter(piped.path());
        RunOptions options;
        options.dir = full.path();
        options.stdout_path = "/dev/full";
        const RunResult run = RunExporter(options);

        EXPECT_EQ(usual.exit_code, staging.exit_code) << usual.out;
        EXPECT_EQ(usual.err, "");
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "tarnwick-export: cannot write the messages to standard output: No space left "
                  "on device\n");
        // The data files are written, or kept, as in the run whose messages
        // arrived.
        EXPECT_EQ(ListFolder(full.path()), ListFolder(piped.path()));
        EXPECT_EQ(DataFilesIn(full.path()), DataFilesIn(piped.path()));
    }
}

}  // namespace
}  // namespace tarnwick::test
