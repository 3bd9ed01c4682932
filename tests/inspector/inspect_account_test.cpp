// End-to-end runs of build's account of what it changes, each in a fresh
// temporary folder: nothing said of a first set, the account after an edit,
// --changes giving diff's lines of the folders before and after, --dry-run
// leaving every file as it was with its exit status, the warnings of values a
// spreadsheet spoiled, and diff --encoding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "charset_league.h"
#include "files.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

// The strict CSV text with the field at column (from 0) of line (from 1)
// replaced by value.
std::string WithCell(std::string text, int line, int column, const std::string& value) {
    // Works only on strict text, where each field is quoted and holds no quote or line break. The
    // line and column must exist, since no search result is checked. With "A","B" and column 1,
    // begin goes from 1 to 5, end is 6, and B alone is replaced.
    size_t begin = 0;
    for (int l = 1; l < line; ++l) {
        begin = text.find('\n', begin) + 1;
    }
    // Steps over the line's opening quote, so that begin stands on the first character of column
    // 0.
    begin += 1;
    for (int c = 0; c < column; ++c) {
        // The three characters skipped are the closing quote, the comma and the next opening
        // quote. An empty field is passed correctly too, as its closing quote is already at begin.
        begin = text.find("\",\"", begin) + 3;
    }
    // For an empty field end equals begin, and the replacement becomes a plain insertion between
    // the quotes.
    size_t end = text.find('"', begin);
    return text.replace(begin, end - begin, value);
}

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    // Keyed by name and holding the bytes, so comparing two snapshots with == shows a file added,
    // removed or altered.
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFolder(dir)) {
        files[name] = ReadFile(dir + "/" + name);
    }
    return files;
}

// The columns the tests edit, by their place in a player.csv line.
constexpr int kLastName = 0;
constexpr int kExtraName = 3;
constexpr int kFactor = 14;
constexpr int kBatting = 23;
constexpr int kInnings = 53;

// Gives each test a built league of its own: dir_ is edited and built again, while before_ keeps
// the CSVs and data files of the first build to compare with.
class BuildAccount : public ::testing::Test {
   protected:
    // The sample league built once, its files kept in before_.
    void SetUp() override {
        WriteFile(dir_ / "player.csv", SamplePlayers());
        WriteFile(dir_ / "team.csv", SampleTeams());
        first_ = RunInspector({"build"}, dir_.path());
        // A fatal failure here keeps the test body from running, so no test starts from a league
        // that was not built.
        ASSERT_EQ(first_.exit_code, 0) << first_.out << first_.err;
        // Copied after the build, because the tests need its data files as the old side of a diff
        // and as the bytes expected.
        CopyFiles(dir_.path(), before_.path());
    }

    ScratchFolder dir_;
    ScratchFolder before_;
    // The output of the very first build, made when SetUp had written only the two CSV files into
    // the folder.
    RunResult first_;
};

TEST_F(BuildAccount, FirstSetSaysNothingAndAnUnchangedOneSaysSo) {
    EXPECT_EQ(first_.out.find("build: changes"), std::string::npos) << first_.out;
    EXPECT_EQ(first_.out.find("build: no change"), std::string::npos) << first_.out;
    // The CSVs are as SetUp wrote them, but now the folder holds data files to compare with.
    RunResult again = RunInspector({"build"}, dir_.path());
    EXPECT_EQ(again.exit_code, 0);
    // The account stands after the exporter's messages, before the summary.
    EXPECT_NE(again.out.find("Consistency check ok\n"
                             "build: no change to the data files in the folder\n"
                             "build: wrote tarnwickplyr.dat"),
              std::string::npos)
        << again.out;
}

TEST_F(BuildAccount, DataFilesThatCannotBeReadAreSaidAndReplaced) {
    // Damages one data file and leaves the CSVs alone, so the build must restore exactly the bytes
    // kept in before_.
    WriteFile(dir_ / "tarnwickplyr.dat", "not whole records");
    RunResult run = RunInspector({"build"}, dir_.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // The notice goes to the error output and the build still returns 0: being unable to compare
    // does not stop the writing.
    EXPECT_NE(run.err.find("tarnwick-inspect: the data files in the folder cannot be read, so "
                           "build does not say what it changes\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("build: changes"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir_ / "tarnwickplyr.dat"), ReadFile(before_ / "tarnwickplyr.dat"));
}

TEST_F(BuildAccount, AnEditIsAccountedAndListedAsDiffListsIt) {
    // The edits can be chained because WithCell finds its place afresh in the text it is given,
    // whatever length the earlier edit left.
    std::string players = WithCell(SamplePlayers(), 1, kLastName, "Brindgates");
    players = WithCell(players, 3, kBatting, "70");
    players = WithCell(players, 3, kExtraName, "Gunner");
    WriteFile(dir_ / "player.csv", players);
    std::string teams = SampleTeams();
    // The lengths count the quotes: 10 for "Lanterns" with its two, and 9 for the two quoted slot
    // numbers with their comma. Each search takes the first match in the file.
    teams.replace(teams.find("\"Lanterns\""), 10, "\"Lamps\"");
    // HOU's first two roster slots swapped.
    teams.replace(teams.find("\"26\",\"27\""), 9, "\"27\",\"26\"");
    WriteFile(dir_ / "team.csv", teams);

    RunResult run = RunInspector({"build", "--changes"}, dir_.path());
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    RunResult diff = RunInspector({"diff", before_.path(), dir_.path()}, dir_.path());
    EXPECT_EQ(diff.exit_code, 1);
    // Fields come in column order, not in the order edited: extra_name (3) stands before batting
    // (23). Players come before teams.
    EXPECT_EQ(diff.out,
              "player 1 (Ulel Brindgate): last_name: \"Brindgate\" -> \"Brindgates\"\n"
              "player 3 (Alley Harlthorpe): extra_name: \"Cannon\" -> \"Gunner\"\n"
              "player 3 (Alley Harlthorpe): batting: 69 -> 70\n"
              "team LAA: text_b: \"Lanterns\" -> \"Lamps\"\n"
              "team HOU: slot_0: 26 -> 27\n"
              "team HOU: slot_1: 27 -> 26\n");
    const std::string account =
        "build: changes to the data files in the folder: 2 players changed (3 fields: "
        "last_name, extra_name, batting), 0 added, 0 removed\n"
        "build: teams changed: LAA (fields), HOU (roster)\n";
    // One search for the joined text proves the order as well: the exporter's last message, the
    // account, diff's lines, then the summary.
    EXPECT_NE(run.out.find("consistency errors\n" + account + diff.out + "build: wrote"),
              std::string::npos)
        << run.out;
    // Without --changes, the account alone.
    for (const auto& [name, bytes] : Snapshot(before_.path())) {
        // Puts the first build's data files back. Without this the next build would compare the
        // edit with itself and find no change.
        WriteFile(dir_ / name, bytes);
    }
    // The copy above also brought back the unedited CSVs, so the edits are written again.
    WriteFile(dir_ / "player.csv", players);
    WriteFile(dir_ / "team.csv", teams);
    RunResult plain = RunInspector({"build"}, dir_.path());
    EXPECT_NE(plain.out.find("consistency errors\n" + account + "build: wrote"), std::string::npos)
        << plain.out;
}

TEST_F(BuildAccount, DryRunLeavesEveryFileAndSaysWhetherItWouldWrite) {
    struct Case {
        const char* name;
        std::string players;
        std::vector<std::string> options;
        int status;  // 0: would write
    };
    // A player who is in no team's roster any more stops the build.
    std::string removed = SamplePlayers();
    // The last name is column 0, so erasing from its opening quote through the line break removes
    // the player's whole line.
    removed.erase(removed.find("\"Tarning\""), removed.find('\n', removed.find("\"Tarning\"")) -
                                                   removed.find("\"Tarning\"") + 1);
    const Case cases[] = {
        {"an edit", WithCell(SamplePlayers(), 1, kBatting, "63"), {}, 0},
        {"an edit, pruning", WithCell(SamplePlayers(), 1, kBatting, "63"), {"--prune"}, 0},
        {"a stop", removed, {}, 1},
        {"a stop, forced", removed, {"--force"}, 0},
    };
    // A stale team file and an earlier run's temporary file are left alone too.
    WriteFile(dir_ / "XYZ.DAT", "stale");
    WriteFile(dir_ / ".LAA.DAT.tarnwick-abc123", "an earlier run's");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ / "player.csv", c.players);
        // Taken after the case's player.csv is written, so a difference can only come from the run
        // itself.
        const std::map<std::string, std::string> files = Snapshot(dir_.path());
        std::vector<std::string> args = {"build", "--dry-run"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult run = RunInspector(args, dir_.path());
        EXPECT_EQ(run.exit_code, c.status) << run.out << run.err;
        EXPECT_EQ(Snapshot(dir_.path()), files);
        if (c.status == 0) {
            EXPECT_NE(run.out.find("build: would write (--dry-run) tarnwickplyr.dat"),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find("build: changes to the data files in the folder: "),
                      std::string::npos)
                << run.out;
        }
        EXPECT_EQ(run.out.find("build: wrote"), std::string::npos) << run.out;
    }
    // The same edit written: the files differ from what the dry run left.
    WriteFile(dir_ / "player.csv", cases[0].players);
    EXPECT_EQ(RunInspector({"build"}, dir_.path()).exit_code, 0);
    EXPECT_NE(ReadFile(dir_ / "tarnwickplyr.dat"), ReadFile(before_ / "tarnwickplyr.dat"));
}

// Each case builds twice: the first build puts the typed value into the data files, and the second
// compares the saved value with them.
TEST_F(BuildAccount, ValuesASpreadsheetSpoilsAreWarnedOf) {
    // The values as typed first, built; then as a spreadsheet gives them back.
    struct Case {
        const char* name;
        int line;
        int column;
        const char* typed;
        const char* saved;
        const char* warning;  // the finding, or "" for none
    };
    // The cases with no warning each miss one condition of a warned one: 154.67 saved as 155 is
    // its rounding but 157 is not, and 0123 without its zero is 123, not 124.
    const Case cases[] = {
        {"a text read as a date", 3, kExtraName, "Mar 5", "46451",
         "player.csv:3: warning: player 3 (Alley Harlthorpe): was \"Mar 5\", now \"46451\": a "
         "date's day number, as a spreadsheet stores a text it reads as a date (extra_name)\n"},
        {"a number's leading zeros", 2, kExtraName, "0123", "123",
         "player.csv:2: warning: player 2 (Yoran Tarning): was \"0123\", now \"123\": the "
         "leading zeros are lost, as a spreadsheet drops them from a number (extra_name)\n"},
        {"a real's decimals", 15, kInnings, "154.67", "155",
         "player.csv:15: warning: player 15 (Marby Brindhurst): was 154.7, now 155: the "
         "decimals are lost, as a spreadsheet saves a number as it shows it "
         "(innings_pitched)\n"},
        {"a factor's decimals", 1, kFactor, "1.21", "1",
         "player.csv:1: warning: player 1 (Ulel Brindgate): was 1.21, now 1: the decimals are "
         "lost, as a spreadsheet saves a number as it shows it (factor)\n"},
        {"a number that was a number", 3, kExtraName, "12", "46451", ""},
        {"a text changed to another", 3, kExtraName, "Cannon", "Gunner", ""},
        {"zeros and another number", 2, kExtraName, "0123", "124", ""},
        {"a real changed by more", 15, kInnings, "154.67", "157", ""},
        {"a day number out of range", 3, kExtraName, "Mar 5", "99999", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ / "player.csv", WithCell(SamplePlayers(), c.line, c.column, c.typed));
        // This build also replaces what the case before left, so the cases do not depend on their
        // order.
        ASSERT_EQ(RunInspector({"build"}, dir_.path()).exit_code, 0);
        WriteFile(dir_ / "player.csv", WithCell(SamplePlayers(), c.line, c.column, c.saved));
        RunResult run = RunInspector({"build"}, dir_.path());
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        // Looks for a warning of any kind, so a case that expects none fails on an unrelated one
        // too.
        size_t at = run.out.find(": warning: ");
        if (c.warning[0] == '\0') {
            EXPECT_EQ(at, std::string::npos) << run.out;
            continue;
        }
        // After the account, before the summary.
        EXPECT_NE(run.out.find(" removed\n" + std::string(c.warning) + "build: wrote"),
                  std::string::npos)
            << run.out;
    }
}

TEST(DiffEncoding, NamesInAnEightBitSetShowInUtf8) {
    ScratchFolder old_export;
    ScratchFolder new_export;
    const std::string players = WithStored(SamplePlayers(), kPlayerTexts);
    WriteFile(old_export / "player.csv", players);
    WriteFile(old_export / "team.csv", SampleTeams());
    ASSERT_EQ(RunExporter(old_export.path()).exit_code, 0);
    // The two exports differ in one field, player 1's batting, so diff prints a single line and
    // the name's bytes are what the test is about.
    WriteFile(new_export / "player.csv", WithCell(players, 1, kBatting, "63"));
    WriteFile(new_export / "team.csv", SampleTeams());
    ASSERT_EQ(RunExporter(new_export.path()).exit_code, 0);

    const std::string tail = "): batting: 62 -> 63\n";
    RunResult bytes = RunInspector({"diff", old_export.path(), new_export.path()}, ".");
    // Without --encoding the name comes out in its stored bytes, which are not UTF-8.
    EXPECT_EQ(bytes.out, "player 1 (J\xE9r\xF4me\x81 M\xFCller" + tail);
    // Both sets must give the same text: E9, F4 and FC are the same letters in each, and 81 is
    // expected as the control character U+0081, written C2 81.
    for (const char* set : {"windows-1252", "iso-8859-1"}) {
        SCOPED_TRACE(set);
        RunResult shown =
            RunInspector({"diff", "--encoding", set, old_export.path(), new_export.path()}, ".");
        EXPECT_EQ(shown.exit_code, 1) << shown.err;
        EXPECT_EQ(shown.out, "player 1 (J\xC3\xA9r\xC3\xB4me\xC2\x81 M\xC3\xBCller" + tail);
    }
}

}  // namespace
}  // namespace tarnwick::inspect
