// End-to-end runs of `tarnwick-inspect show` on files of the wrong kind: a
// file is a player data file by its name alone, so a cut or empty team file
// is an error naming it, never a player file of no records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

TEST(InspectShow, APlayerFileIsKnownByItsNameAndAWrongSizeIsAnError) {
    // Built once by the exporter and only read afterwards; the cases take whole files, or the
    // first bytes of them, from here.
    ScratchFolder league;
    WriteFile(league / "player.csv", SamplePlayers());
    WriteFile(league / "team.csv", SampleTeams());
    ASSERT_EQ(RunExporter(league.path()).exit_code, 0);
    const std::string players = ReadFile(league / "tarnwickplyr.dat");
    const std::string team = ReadFile(league / "LAA.DAT");
    // The size that the messages below quote. It is also no multiple of 200 (21 records and 181
    // bytes over), which the team file under the player file's name depends on.
    ASSERT_EQ(team.size(), 4381u);

    struct Case {
        const char* what;
        std::string name;   // the file written, beside a whole tarnwickplyr.dat and HOU.DAT
        std::string bytes;  // its bytes
        std::vector<std::string> args;
        std::string error;  // standard error after the tool's name; "" when shown
    };
    const std::string cut = "0 bytes; a team data file has 4381\n";
    // Several wrong files have sizes that would suit a player file: 0, 200 and 400 bytes are whole
    // numbers of 200-byte records. The tool must still go by the name and call them bad team
    // files.
    const Case cases[] = {
        {"an empty LAA.DAT", "LAA.DAT", "", {"show", "LAA.DAT"}, "LAA.DAT: " + cut},
        {"an empty LAA.DAT from a folder", "LAA.DAT", "", {"show", "."}, "./LAA.DAT: " + cut},
        {"LAA.DAT cut to two records",
         "LAA.DAT",
         players.substr(0, 400),
         {"show", "HOU.DAT", "LAA.DAT"},
         "LAA.DAT: 400 bytes; a team data file has 4381\n"},
        {"player records under another name",
         "players.dat",
         players.substr(0, 200),
         {"show", "players.dat"},
         "players.dat: 200 bytes; a team data file has 4381\n"},
        {"a team file under the player file's name",
         "tarnwickplyr.dat",
         team,
         {"show", "tarnwickplyr.dat"},
         "tarnwickplyr.dat: 4381 bytes is not a whole number of 200-byte player records (it has "
         "the size of a team data file)\n"},
        {"an empty player file", "tarnwickplyr.dat", "", {"show", "sub/tarnwickplyr.dat"}, ""},
        {"the player file in a folder of its own",
         "tarnwickplyr.dat",
         players.substr(0, 400),
         {"show", "sub/tarnwickplyr.dat"},
         ""},
#if defined(_WIN32)
        {"the player file's name in capitals",
         "TARNWICKPLYR.DAT",
         players.substr(0, 400),
         {"show", "sub/TARNWICKPLYR.DAT"},
         ""},
#else
        {"the player file's name in capitals",
         "TARNWICKPLYR.DAT",
         players.substr(0, 400),
         {"show", "TARNWICKPLYR.DAT"},
         "TARNWICKPLYR.DAT: 400 bytes; a team data file has 4381\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        // Whole files go in first and the case's file is written over them or beside them, so in
        // each run the file of the case is the one at fault.
        WriteFile(dir / "tarnwickplyr.dat", players);
        WriteFile(dir / "HOU.DAT", ReadFile(league / "HOU.DAT"));
        ASSERT_TRUE(std::filesystem::create_directory(dir / "sub"));
        // An argument that starts with "sub/" puts the file in the subfolder, which leaves the
        // whole tarnwickplyr.dat in the main folder untouched.
        std::string folder = c.args[1].rfind("sub/", 0) == 0 ? dir / "sub" : dir.path();
        WriteFile(folder + "/" + c.name, c.bytes);
        RunResult result = RunInspector(c.args, dir.path());
        if (!c.error.empty()) {
            EXPECT_EQ(result.exit_code, 1);
            // Nothing is printed even when a whole HOU.DAT comes before the bad LAA.DAT, so the
            // files are checked before the first one is shown.
            EXPECT_TRUE(result.out.empty()) << result.out.substr(0, 200);
            EXPECT_EQ(result.err, "tarnwick-inspect: " + c.error);
            continue;
        }
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "");
        // The files shown with success hold either no bytes or 400, which is two records, hence "1
        // of 2".
        std::string head =
            c.args[1] + (c.bytes.empty() ? ": player data file, no records\n"
                                         : ": player record 1 of 2, file offset 0\n");
        EXPECT_EQ(result.out.rfind(head, 0), 0u) << result.out.substr(0, 200);
    }
}

}  // namespace
}  // namespace tarnwick::inspect
