// The character-set round trip through a real spreadsheet, LibreOffice Calc
// run headless: data files whose names hold windows-1252 bytes, printed as
// UTF-8 with --encoding, opened by Calc as UTF-8, saved back as UTF-8 CSV and
// built with --encoding: the same data files, byte for byte.  Skipped where
// Calc is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "charset_league.h"
#include "files.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

constexpr const char* kSoffice = "/usr/bin/soffice";

// Calc with a profile of its own in home, converting files into out_dir;
// extra: options before --convert-to.
RunResult Convert(const std::string& home, const std::vector<std::string>& extra,
                  const std::string& filter, const std::string& out_dir,
                  const std::vector<std::string>& files, const std::string& cwd) {
    RunOptions options;
    options.dir = cwd;
    options.env = {"HOME=" + home};
    options.args = {"--headless", "--norestore"};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    options.args.insert(options.args.end(), {"--convert-to", filter, "--outdir", out_dir});
    options.args.insert(options.args.end(), files.begin(), files.end());
    return RunTool(kSoffice, options);
}

TEST(InspectSpreadsheetCharset, Windows1252NamesComeBackThroughCalc) {
    if (access(kSoffice, X_OK) != 0) {
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
    }
    ScratchFolder game;
    ScratchFolder work;
    for (const char* folder : {"sheet", "saved", "home"}) {
        ASSERT_EQ(mkdir((work / folder).c_str(), 0755), 0);
    }
    ExportLeague(game);
    RunResult players;
    RunResult teams;
    ASSERT_NO_FATAL_FAILURE(PrintForSheet(game, &players, &teams));
    WriteFile(work / "sheet/player.csv", players.out);
    WriteFile(work / "sheet/team.csv", teams.out);

    // Opened as UTF-8 (comma, double quote, UTF-8, from line 1), saved as
    // UTF-8 CSV.
    RunResult opened = Convert(work / "home", {"--infilter=CSV:44,34,76,1"}, "ods", work / "sheet",
                               {"player.csv", "team.csv"}, work / "sheet");
    ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
    RunResult saved = Convert(work / "home", {}, "csv:Text - txt - csv (StarCalc):44,34,76,1",
                              work / "saved", {"player.ods", "team.ods"}, work / "sheet");
    ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
    const std::string saved_players = ReadFile(work / "saved/player.csv");
    ASSERT_NE(saved_players.find("M\xC3\xBCller"), std::string::npos)
        << saved_players.substr(0, 400);

    RunResult built = RunInspector({"build", "--encoding", "windows-1252"}, work / "saved");
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    EXPECT_EQ(built.err, "");
    int compared = 0;
    for (const std::string& name : ListFolder(game.path())) {
        if (IsDataFile(name)) {
            EXPECT_TRUE(ReadFile(game / name) == ReadFile(work / ("saved/" + name)))
                << name << " differs after the round trip through Calc";
            ++compared;
        }
    }
    EXPECT_EQ(compared, 31);
}

}  // namespace
}  // namespace tarnwick::inspect
