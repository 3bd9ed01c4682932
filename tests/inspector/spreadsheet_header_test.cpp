// build reading Calc's CSV by its header row, LibreOffice Calc run headless:
// the sample league printed with header rows, a column added, one moved,
// one deleted and one renamed, and a column added without the header row,
// each opened and saved as CSV by Calc.  A league whose columns are all
// named gives the data files of the unchanged league, byte for byte; one
// that lacks a column stops at its header row, once, and writes nothing.
// Every run's output is compared whole.  Skipped where Calc is not
// installed (.ci/run installs it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

constexpr const char* kSoffice = "/usr/bin/soffice";

// Calc with a profile of its own in home, converting files into out_dir.
RunResult Convert(const std::string& home, const std::string& filter, const std::string& out_dir,
                  const std::vector<std::string>& files, const std::string& cwd) {
    // The file names go last, after the options, and are relative, so they are looked up in cwd,
    // while filter and out_dir decide what is written and where.
    RunOptions options;
    options.dir = cwd;
    options.env = {"HOME=" + home};
    options.args = {"--headless", "--norestore", "--convert-to", filter, "--outdir", out_dir};
    options.args.insert(options.args.end(), files.begin(), files.end());
    return RunTool(kSoffice, options);
}

// Tells the league's data files from the CSV files beside them: the one long name, or seven
// characters ending in ".DAT", such as "ABC.DAT". The length is tested first because compare
// throws when its start, 3, lies past the end of a shorter name.
bool IsDataFile(const std::string& name) {
    return name == "tarnwickplyr.dat" || (name.size() == 7 && name.compare(3, 4, ".DAT") == 0);
}

// The rows of a CSV in the strict form, its header row first, each edited.
template <typename Edit>
std::string Edited(const std::string& strict, Edit edit) {
    // Each line is split into fields, changed in place by edit and quoted again, so a comma that
    // edit puts into a field stays inside it. Row 0 is the header row, which lets an edit treat
    // names and data differently.
    std::string out;
    size_t row = 0;
    for (const std::string& line : SplitLines(strict)) {
        Columns fields = SplitQuotedLine(line);
        edit(fields, row++);
        out += QuotedLine(fields);
    }
    return out;
}

// The position of a name in the header row, counted from 0. A name that is not there gives
// header.size(), which must not be used as an index.
size_t Find(const Columns& header, const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// The last line build prints for each variant it refuses: deleted, renamed and headless.
constexpr const char* kUntold =
    "build: 1 finding stops the build; nothing written (a file whose columns cannot be told is "
    "not read)\n";

TEST(InspectSpreadsheet, BuildReadsCalcsCsvByItsHeaderRow) {
    if (access(kSoffice, X_OK) != 0) {
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
    }
    ScratchFolder work;
    // "original" holds the reference league, "sheet" the CSV files given to Calc and the .ods
    // files made of them, "saved" the CSV files Calc writes back, and "home" Calc's profile.
    for (const char* folder : {"original", "sheet", "saved", "home"}) {
        ASSERT_EQ(mkdir((work / folder).c_str(), 0755), 0);
    }
    const std::string original = work / "original";
    const std::string teams = ReadFile(std::string(ExamplesDir()) + "/team.csv");
    WriteFile(original + "/player.csv", ReadFile(std::string(ExamplesDir()) + "/player.csv"));
    WriteFile(original + "/team.csv", teams);
    // The exporter's data files are the reference for every later comparison, and the players
    // printed below come from them.
    ASSERT_EQ(RunExporter(original).exit_code, 0);
    RunResult printed = RunInspector({"players", "--header", "tarnwickplyr.dat"}, original);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    const std::string players = printed.out;
    const Columns header = SplitQuotedLine(players.substr(0, players.find('\n') + 1));
    const size_t team = Find(header, "team");
    const size_t speed = Find(header, "speed");
    const size_t batting = Find(header, "batting");
    // Erasing at header.size() would be undefined, so a missing speed column has to end the test
    // before the edits run.
    ASSERT_LT(speed, header.size());

    // A column of the user's, with a comma in its notes, after first_name.
    const auto add_notes = [](Columns& f, size_t row) {
        // Row 0 gets the column's name, rows 3, 6, 9 and so on get the text with the comma, and
        // the rest stay empty.
        f.insert(f.begin() + 2, row == 0 ? "notes" : row % 3 == 0 ? "met at camp, 2026" : "");
    };
    const std::string added = Edited(players, add_notes);
    struct Variant {
        const char* name;
        std::string csv;
    };
    // "unchanged" has to stay first: its output is what the later variants' expected output is
    // built from.
    const std::vector<Variant> variants = {
        {"unchanged", players},
        {"added", added},
        {"moved", Edited(players,
                         [&](Columns& f, size_t) {
                             // The value is copied out before the erase, which shifts the fields
                             // after it; team then becomes the first column in the header row and
                             // the data alike.
                             std::string value = f[team];
                             f.erase(f.begin() + static_cast<long>(team));
                             f.insert(f.begin(), value);
                         })},
        {"deleted",
         Edited(players,
                [&](Columns& f, size_t) { f.erase(f.begin() + static_cast<long>(speed)); })},
        {"renamed", Edited(players,
                           [&](Columns& f, size_t row) {
                               if (row == 0) {
                                   f[batting] = "Batting avg";
                               }
                           })},
        {"headless", added.substr(added.find('\n') + 1)},
    };
    std::vector<std::string> sheets;
    for (const Variant& v : variants) {
        WriteFile(work / ("sheet/" + std::string(v.name) + ".csv"), v.csv);
        sheets.push_back(std::string(v.name) + ".csv");
    }
    // The first run puts added.ods beside added.csv in "sheet"; the second turns it into
    // saved/added.csv, so the CSV given to Calc is not overwritten.
    RunResult opened = Convert(work / "home", "ods", work / "sheet", sheets, work / "sheet");
    ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
    std::vector<std::string> books;
    for (const Variant& v : variants) {
        books.push_back(std::string(v.name) + ".ods");
    }
    RunResult saved = Convert(work / "home", "csv", work / "saved", books, work / "sheet");
    ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;

    std::vector<std::string> data_files;
    for (const std::string& name : ListFolder(original)) {
        if (IsDataFile(name)) {
            data_files.push_back(name);
        }
    }
    // A fixed count keeps the comparisons below from passing because the list was empty or short.
    ASSERT_EQ(data_files.size(), 31u);
    std::string unchanged_out;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string league = work / v.name;
        ASSERT_EQ(mkdir(league.c_str(), 0755), 0);
        const std::string calc = ReadFile(work / ("saved/" + std::string(v.name) + ".csv"));
        ASSERT_FALSE(calc.empty());
        // The printed header row was quoted and Calc's is bare, so build is tested here on names
        // without quotes.
        ASSERT_EQ(calc.find("\"last_name\""), std::string::npos) << "Calc quoted the header";
        WriteFile(league + "/player.csv", calc);
        WriteFile(league + "/team.csv", teams);
        RunResult built = RunInspector({"build"}, league);
        EXPECT_EQ(built.err, "");
        const std::string name = v.name;
        if (name == "unchanged") {
            unchanged_out = built.out;
        }
        // Stands as it is for "unchanged", where it matches by definition, and for "moved", whose
        // output must not differ from it; the other variants replace it.
        std::string expected = unchanged_out;
        if (name == "added") {
            expected =
                "player.csv:1: warning: \"notes\" is none of the columns of player.csv, "
                "and not read\n" +
                unchanged_out;
        } else if (name == "deleted") {
            expected =
                "player.csv:1: stop: the header row names no column speed\n" + std::string(kUntold);
        } else if (name == "renamed") {
            // The renamed column gives two findings, a warning for the unknown name and a stop for
            // the missing one. The number expected is batting as Find returned it, counted from 0.
            expected =
                "player.csv:1: warning: \"Batting avg\" is none of the columns of player.csv, and "
                "not read\n"
                "player.csv:1: stop: the header row names no column batting; its column " +
                std::to_string(batting) + ", \"Batting avg\", may be it renamed\n" + kUntold;
        } else if (name == "headless") {
            // The added column makes 64 fields of the 63. A delimiter that does not occur in the
            // line leaves it as 1 field, hence the counts for semicolon and tab.
            expected =
                "player.csv:1: stop: 64 fields with a comma as the delimiter, 1 with a semicolon, "
                "1 with a tab; a record of player.csv has 63\n"
                "  without a header row the fields are read by their place; a header row naming "
                "the columns (the first line of `tarnwick-inspect players --header`) lets build "
                "read them by name, in any order, and leave out the others\n" +
                std::string(kUntold);
        }
        EXPECT_EQ(built.out, expected);
        bool writes = name == "unchanged" || name == "added" || name == "moved";
        EXPECT_EQ(built.exit_code, writes ? 0 : 1);
        for (const std::string& file : data_files) {
            if (writes) {
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing the binary contents
                // of both files.
                EXPECT_TRUE(ReadFile(original + "/" + file) == ReadFile(league + "/" + file))
                    << file << " differs from the unchanged league's";
            } else {
                EXPECT_FALSE(Exists(league + "/" + file)) << file;
            }
        }
        EXPECT_EQ(ReadFile(league + "/player.csv"), calc) << "build rewrote Calc's file";
    }
    // Checks the baseline itself, since the loop compared the unchanged league's output only with
    // itself.
    EXPECT_NE(unchanged_out.find("build: wrote tarnwickplyr.dat"), std::string::npos)
        << unchanged_out;
}

}  // namespace
}  // namespace tarnwick::inspect
