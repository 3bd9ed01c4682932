// What a real spreadsheet, LibreOffice Calc run headless, does to values
// typed in it, and build's warnings of it: a league built, its player.csv
// opened in Calc with special numbers detected (as a user ticks it), two
// cells given the number formats a user gives them (the date shown as a
// number, a real shown without decimals), saved back as CSV as shown, and
// built again.  Skipped where Calc is not installed (.ci/run installs it).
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

// Gives cells of a workbook's first sheet a built-in number format, as the
// format dialog does: python3 -c SCRIPT BOOK CELL=FORMAT...  (0 is General,
// 1 is "0").
constexpr const char* kFormatCells = R"py(
import re, sys, zipfile
book = sys.argv[1]
with zipfile.ZipFile(book) as z:
    parts = {n: z.read(n) for n in z.namelist()}
styles = parts['xl/styles.xml'].decode()
m = re.search(r'<cellXfs count="(\d+)">(.*?)</cellXfs>', styles, re.S)
count = int(m.group(1))
sheet = parts['xl/worksheets/sheet1.xml'].decode()
added = ''
for k, arg in enumerate(sys.argv[2:]):
    cell, number_format = arg.split('=')
    added += ('<xf numFmtId="%s" fontId="0" fillId="0" borderId="0" xfId="0" '
              'applyNumberFormat="1"/>' % number_format)
    sheet, n = re.subn(r'<c r="%s"( s="\d+")?' % cell, '<c r="%s" s="%d"' % (cell, count + k),
                       sheet)
    assert n == 1, cell
styles = (styles[:m.start()] + '<cellXfs count="%d">%s%s</cellXfs>'
          % (count + len(sys.argv) - 2, m.group(2), added) + styles[m.end():])
parts['xl/styles.xml'] = styles.encode()
parts['xl/worksheets/sheet1.xml'] = sheet.encode()
with zipfile.ZipFile(book, 'w', zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
)py";

// Calc with a profile of its own in home, converting files into out_dir.
RunResult Convert(const std::string& home, const std::vector<std::string>& how,
                  const std::string& file, const std::string& out_dir) {
    RunOptions options;
    options.dir = out_dir;
    options.env = {"HOME=" + home};
    options.args = {"--headless", "--norestore"};
    options.args.insert(options.args.end(), how.begin(), how.end());
    options.args.insert(options.args.end(), {"--outdir", out_dir, file});
    return RunTool(kSoffice, options);
}

// The strict CSV text with the field at column (from 0) of line (from 1)
// replaced by value.
std::string WithCell(std::string text, int line, int column, const std::string& value) {
    size_t begin = 0;
    for (int l = 1; l < line; ++l) {
        begin = text.find('\n', begin) + 1;
    }
    begin += 1;
    for (int c = 0; c < column; ++c) {
        begin = text.find("\",\"", begin) + 3;
    }
    size_t end = text.find('"', begin);
    return text.replace(begin, end - begin, value);
}

TEST(CalcSpoils, BuildWarnsOfWhatCalcDidToTheValues) {
    if (access(kSoffice, X_OK) != 0) {
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
    }
    ScratchFolder work;
    for (const char* folder : {"league", "sheet", "home"}) {
        ASSERT_EQ(mkdir((work / folder).c_str(), 0755), 0);
    }
    const std::string league = work / "league";
    // extra_name (D) of lines 2 and 3, innings_pitched (BB) of line 15.
    std::string players = WithCell(SamplePlayers(), 2, 3, "0123");
    players = WithCell(players, 3, 3, "Mar 5");
    players = WithCell(players, 15, 53, "154.67");
    WriteFile(league + "/player.csv", players);
    WriteFile(league + "/team.csv", SampleTeams());
    RunResult first = RunInspector({"build"}, league);
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;

    RunResult opened = Convert(
        work / "home", {"--infilter=CSV:44,34,76,1,,1033,false,true", "--convert-to", "xlsx"},
        league + "/player.csv", work / "sheet");
    ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
    RunOptions format;
    format.args = {"-c", kFormatCells, work / "sheet/player.xlsx", "D3=0", "BB15=1"};
    RunResult formatted = RunTool("/usr/bin/python3", format);
    ASSERT_EQ(formatted.exit_code, 0) << formatted.err;
    RunResult saved =
        Convert(work / "home",
                {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"},
                work / "sheet/player.xlsx", league);
    ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;

    RunResult built = RunInspector({"build"}, league);
    EXPECT_EQ(built.exit_code, 0) << built.out << built.err;
    const std::string warnings =
        "player.csv:2: warning: player 2 (Yoran Tarning): was \"0123\", now \"123\": the leading "
        "zeros are lost, as a spreadsheet drops them from a number (extra_name)\n"
        "player.csv:3: warning: player 3 (Alley Harlthorpe): was \"Mar 5\", now \"46451\": a "
        "date's day number, as a spreadsheet stores a text it reads as a date (extra_name)\n"
        "player.csv:15: warning: player 15 (Marby Brindhurst): was 154.7, now 155: the decimals "
        "are lost, as a spreadsheet saves a number as it shows it (innings_pitched)\n";
    EXPECT_NE(built.out.find(warnings), std::string::npos) << built.out;
}

}  // namespace
}  // namespace tarnwick::inspect
