// The whole loop through a real spreadsheet, LibreOffice Calc run headless:
// the sample league exported, printed with header rows, opened as ODS and as
// XLSX and saved back as CSV with Calc's defaults, with semicolons and with
// every text cell quoted, normalized and exported again, and built from
// Calc's files as they are.  The data files must come out byte for byte as
// they went in, both ways.  Skipped where Calc is not
// installed (.ci/run installs it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

constexpr const char* kSoffice = "/usr/bin/soffice";

struct SheetCase {
    const char* name;    // for the test's name
    const char* format;  // what Calc saves the CSV as first
    const char* filter;  // how Calc saves it back as CSV
};

// Calc's CSV export options: delimiter, text quote, character set (76 is
// UTF-8), first line; then "quote all text cells".
const SheetCase kCases[] = {
    {"OdsDefaults", "ods", "csv"},
    {"OdsSemicolon", "ods", "csv:Text - txt - csv (StarCalc):59,34,76,1"},
    {"OdsQuoteAllText", "ods", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true"},
    {"XlsxDefaults", "xlsx", "csv"},
    {"XlsxSemicolon", "xlsx", "csv:Text - txt - csv (StarCalc):59,34,76,1"},
    {"XlsxQuoteAllText", "xlsx", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true"},
};

void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

class CalcRoundTrip : public ::testing::TestWithParam<SheetCase> {};

// Calc with a profile of its own in home, converting files into out_dir.
RunResult Convert(const std::string& home, const std::string& filter, const std::string& out_dir,
                  const std::vector<std::string>& files, const std::string& cwd) {
    RunOptions options;
    options.dir = cwd;
    options.env = {"HOME=" + home};
    options.args = {"--headless", "--norestore", "--convert-to", filter, "--outdir", out_dir};
    options.args.insert(options.args.end(), files.begin(), files.end());
    return RunTool(kSoffice, options);
}

bool IsDataFile(const std::string& name) {
    return name == "tarnwickplyr.dat" || (name.size() == 7 && name.compare(3, 4, ".DAT") == 0);
}

TEST_P(CalcRoundTrip, DataFilesComeBackIdentical) {
    if (access(kSoffice, X_OK) != 0) {
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
    }
    const SheetCase& c = GetParam();
    ScratchFolder work;
    for (const char* folder : {"original", "sheet", "saved", "back", "home"}) {
        ASSERT_EQ(mkdir((work / folder).c_str(), 0755), 0);
    }
    const std::string original = work / "original";
    WriteFile(original + "/player.csv", ReadFile(std::string(ExamplesDir()) + "/player.csv"));
    WriteFile(original + "/team.csv", ReadFile(std::string(ExamplesDir()) + "/team.csv"));
    ASSERT_EQ(RunExporter(original).exit_code, 0);

    std::vector<std::string> team_args = {"team", "--header"};
    for (const std::string& name : ListFolder(original)) {
        if (IsDataFile(name) && name != "tarnwickplyr.dat") {
            team_args.push_back(name);
        }
    }
    RunResult players = RunInspector({"players", "--header", "tarnwickplyr.dat"}, original);
    RunResult teams = RunInspector(team_args, original);
    ASSERT_EQ(players.exit_code, 0) << players.err;
    ASSERT_EQ(teams.exit_code, 0) << teams.err;
    ASSERT_EQ(players.out.rfind("\"last_name\",\"first_name\",", 0), 0u);
    WriteFile(work / "sheet/player.csv", players.out);
    WriteFile(work / "sheet/team.csv", teams.out);

    RunResult opened = Convert(work / "home", c.format, work / "sheet", {"player.csv", "team.csv"},
                               work / "sheet");
    ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
    const std::string ext = std::string(".") + c.format;
    RunResult saved = Convert(work / "home", c.filter, work / "saved",
                              {"player" + ext, "team" + ext}, work / "sheet");
    ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
    const std::string saved_players = ReadFile(work / "saved/player.csv");
    ASSERT_FALSE(saved_players.empty()) << saved.out << saved.err;
    EXPECT_NE(saved_players, players.out) << "Calc wrote the strict form itself";

    for (const char* file : {"player.csv", "team.csv"}) {
        RunResult normalized = RunInspector(
            {"normalize", "saved/" + std::string(file), "back/" + std::string(file)}, work.path());
        EXPECT_EQ(normalized.exit_code, 0) << file << ": " << normalized.err;
        EXPECT_EQ(normalized.err, "");
    }
    EXPECT_EQ(ReadFile(work / "back/player.csv"), players.out.substr(players.out.find('\n') + 1))
        << "the printed lines come back as they were";
    ASSERT_EQ(RunExporter(work / "back").exit_code, 0);
    // build takes Calc's files as saved, and rewrites neither.
    RunResult built = RunInspector({"build"}, work / "saved");
    EXPECT_EQ(built.exit_code, 0) << built.out << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(ReadFile(work / "saved/player.csv"), saved_players);

    std::vector<std::string> expected;
    for (const std::string& name : ListFolder(original)) {
        if (IsDataFile(name)) {
            expected.push_back(name);
        }
    }
    ASSERT_EQ(expected.size(), 31u);
    for (const std::string& name : expected) {
        EXPECT_TRUE(ReadFile(original + "/" + name) == ReadFile(work / ("back/" + name)))
            << name << " differs after the round trip";
        EXPECT_TRUE(ReadFile(original + "/" + name) == ReadFile(work / ("saved/" + name)))
            << name << " differs when built from Calc's files";
    }
}

INSTANTIATE_TEST_SUITE_P(InspectSpreadsheet, CalcRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarnwick::inspect
