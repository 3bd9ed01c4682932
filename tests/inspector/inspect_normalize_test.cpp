// End-to-end runs of `tarnwick-inspect normalize` and of the header rows of
// `players` and `team`, each in a fresh temporary folder: OUT replaced only
// when complete (also when it is IN), problems located on standard error
// with nothing written, failures to read or write, and usage errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "files.h"
#include "sheet/normalize.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

// A team.csv row in a spreadsheet's style: bare fields, the texts given.
std::string SheetTeamRow(const std::string& team, const std::string& text, char delimiter = ',') {
    // Columns 0 and 1 come from the arguments and the loop adds columns 2 to 37, each holding its
    // own number, so a row has 38 fields. The text goes in raw: a caller who wants a quoted field
    // passes the quotes along with it.
    std::string row = team + delimiter + text;
    for (int k = 2; k < 38; ++k) {
        // The number is turned into text before the delimiter is joined to it, because a char plus
        // an int would be added as numbers.
        row += delimiter + std::to_string(k);
    }
    return row + "\r\n";
}

// The line normalize is expected to write for the same team and text: 38 fields, each in quotes,
// with commas between them and a bare line feed at the end. Nothing is escaped here, so quotes
// inside the text must be given as they should appear in the output.
std::string StrictTeamRow(const std::string& team, const std::string& text) {
    std::string row = "\"" + team + "\",\"" + text + "\"";
    for (int k = 2; k < 38; ++k) {
        row += ",\"" + std::to_string(k) + "\"";
    }
    return row + "\n";
}

TEST(InspectNormalize, RewritesInPlaceAndLeavesNothingElse) {
    ScratchFolder dir;
    // The input starts with a UTF-8 byte order mark and its rows end in CR LF; the expected output
    // has neither. The doubled quotes stand inside a bare field, so they are plain characters
    // there and come out as they went in, neither halved nor doubled again.
    WriteFile(dir / "team.csv", "\xEF\xBB\xBF" + SheetTeamRow("LAA", "Arden \"\"x\"\"") +
                                    SheetTeamRow("HOU", "Brackwater"));
    // Both names are the same file, so emptying OUT before IN has been read would lose the rows.
    RunResult run = RunInspector({"normalize", "team.csv", "team.csv"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dir / "team.csv"),
              StrictTeamRow("LAA", "Arden \"\"x\"\"") + StrictTeamRow("HOU", "Brackwater"));
    // A temporary file left over from the replacement would show up in this listing.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"team.csv"});
}

TEST(InspectNormalize, AFirstRecordLongerThanTheWindowIsRefusedForWhatItIs) {
    // Its fields are counted in the window alone, wherever the record starts
    // in it, so the file cannot be told and is refused, saying why.
    const std::string long_text(1 << 20, 'x');
    // After the long record come a good row and a short one. The expected errors speak of the
    // first record alone, so the short row must not be reported once the file is refused.
    const std::string rest = SheetTeamRow("HOU", "ok") + "OAK,short\r\n";
    // The messages are put together from parts: the window is 1 << 20 = 1048576 bytes, each case
    // adds its own field counts, and the tail gives the two record widths that would have been
    // accepted.
    const std::string past = "the first record goes on past the 1048576 bytes read to ";
    const std::string tail = "; a player.csv record has 63 and a team.csv record 38 (column 0)\n";
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> options;
        std::string error;
    };
    const Case cases[] = {
        {"a long second field after a byte order mark",
         "\xEF\xBB\xBF" + SheetTeamRow("LAA", long_text) + rest,
         {},
         "in.csv:1: " + past +
             "find its delimiter, where it has 2 fields with a comma as the delimiter, 1 with a "
             "semicolon, 1 with a tab" +
             tail},
        {"a long first field",
         SheetTeamRow(long_text, "x") + rest,
         {},
         "in.csv:1: " + past +
             "find its delimiter, where it has 1 field with a comma as the delimiter, 1 with a "
             "semicolon, 1 with a tab" +
             tail},
        {"after an empty row",
         "\r\n" + SheetTeamRow("LAA", long_text) + rest,
         {},
         "in.csv:2: " + past +
             "find its delimiter, where it has 2 fields with a comma as the delimiter, 1 with a "
             "semicolon, 1 with a tab" +
             tail},
        {"with the delimiter given",
         SheetTeamRow("LAA", long_text, ';') + rest,
         {"--delimiter", ";"},
         "in.csv:1: " + past +
             "count its fields, where it has 2 fields with a semicolon as the "
             "delimiter" +
             tail},
        {"no record in the window",
         std::string(1 << 20, '\n') + rest,
         {},
         "in.csv:1: nothing but empty rows in the 1048576 bytes read to find the first record" +
             tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case keeps the last check exact: in.csv alone means that
        // neither out.csv nor a temporary file was left.
        ScratchFolder dir;
        WriteFile(dir / "in.csv", c.input);
        std::vector<std::string> args = {"normalize"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"in.csv", "out.csv"});
        RunResult run = RunInspector(args, dir.path());
        EXPECT_EQ(run.exit_code, 1);
        // The whole of standard error is compared: a refused file gives this one line, without the
        // closing count of problems that the next test expects.
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"in.csv"});
    }
}

TEST(InspectNormalize, ProblemsAreLocatedAndNothingIsWritten) {
    ScratchFolder dir;
    const std::string input = SheetTeamRow("LAA", "ok") + SheetTeamRow("HOU", "\"a,b\"") +
                              SheetTeamRow("OAK", "\"two\nlines\"") + "TOR,short\r\n";
    WriteFile(dir / "in.csv", input);
    WriteFile(dir / "out.csv", "previous");
    RunResult run = RunInspector({"normalize", "in.csv", "out.csv"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    // The run goes on after a problem, so one pass reports all three, in file order, before the
    // closing count.
    EXPECT_EQ(run.err,
              "in.csv:2: a comma in the field, which the strict form cannot carry (text_a)\n"
              "in.csv:3: a line break in the field, which the strict form cannot carry "
              "(text_a)\n"
              "in.csv:5: 2 fields, not 38: the record ends before this column (text_b)\n"
              "tarnwick-inspect: in.csv: 3 problems; out.csv is not written\n");
    // The old content would be gone if OUT were opened for writing before the input had been
    // checked to its end.
    EXPECT_EQ(ReadFile(dir / "out.csv"), "previous");
    EXPECT_EQ(ReadFile(dir / "in.csv"), input);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"in.csv", "out.csv"}));
}

// A header row's columns read by name: one of the user's is said once on
// standard error and left out; a column missing is a problem and nothing is
// written.
TEST(InspectNormalize, AHeaderRowIsReadByItsNames) {
    ScratchFolder dir;
    // The header differs from the table in three ways: Text_A is in another case, it stands before
    // team, and notes is unknown. The comma inside the notes value would be a problem in a column
    // that is read, but here it goes away with its column.
    std::string names = "Text_A,notes,team";
    std::string row = "ok,\"a, b\",LAA";
    for (int k = 2; k < 38; ++k) {
        names += "," + std::string(kTeamColumns[static_cast<size_t>(k)].name);
        row += "," + std::to_string(k);
    }
    // The same record twice shows that the warning belongs to the header row and is not repeated
    // for each record, while both records are written.
    WriteFile(dir / "in.csv", names + "\r\n" + row + "\r\n" + row + "\r\n");
    RunResult run = RunInspector({"normalize", "in.csv", "out.csv"}, dir.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err,
              "in.csv:1: warning: \"notes\" is none of the columns of team.csv, and not read\n");
    EXPECT_EQ(ReadFile(dir / "out.csv"), StrictTeamRow("LAA", "ok") + StrictTeamRow("LAA", "ok"));

    // Cuts attribute_2 out by joining what stands before it to what starts at attribute_3, so the
    // two must be neighbours in the table. The data row keeps its 39 fields under 38 names, yet 1
    // problem is expected: with a column missing, the row adds none of its own.
    std::string without =
        names.substr(0, names.find(",attribute_2")) + names.substr(names.find(",attribute_3"));
    WriteFile(dir / "gone.csv", without + "\n" + row + "\n");
    RunResult gone = RunInspector({"normalize", "gone.csv", "gone.out"}, dir.path());
    EXPECT_EQ(gone.exit_code, 1);
    EXPECT_EQ(gone.err,
              "gone.csv:1: warning: \"notes\" is none of the columns of team.csv, and not read\n"
              "gone.csv:1: the header row names no column attribute_2\n"
              "tarnwick-inspect: gone.csv: 1 problem; gone.out is not written\n");
    EXPECT_FALSE(Exists(dir / "gone.out"));
}

TEST(InspectNormalize, DelimiterFoundOrGiven) {
    ScratchFolder dir;
    WriteFile(dir / "semi.csv", SheetTeamRow("LAA", "x y", ';'));
    // The semicolon inside the text splits this row into 2 fields, while comma and tab leave it as
    // 1. The vertical bar is not among the delimiters tried, so the row's real width of 38 goes
    // unseen until the option names it.
    WriteFile(dir / "pipe.csv", SheetTeamRow("LAA", "x;y", '|'));
    RunResult found = RunInspector({"normalize", "semi.csv", "a.csv"}, dir.path());
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_EQ(ReadFile(dir / "a.csv"), StrictTeamRow("LAA", "x y"));

    RunResult unknown = RunInspector({"normalize", "pipe.csv", "b.csv"}, dir.path());
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.err,
              "pipe.csv:1: 1 field with a comma as the delimiter, 2 with a semicolon, 1 with a "
              "tab; a player.csv record has 63 and a team.csv record 38 (column 0)\n");
    // With the delimiter given, the semicolon is ordinary text and stays in the field.
    RunResult given =
        RunInspector({"normalize", "--delimiter", "|", "pipe.csv", "b.csv"}, dir.path());
    EXPECT_EQ(given.exit_code, 0) << given.err;
    EXPECT_EQ(ReadFile(dir / "b.csv"), StrictTeamRow("LAA", "x;y"));
}

TEST(InspectNormalize, FilesThatCannotBeReadOrWritten) {
    ScratchFolder dir;
    WriteFile(dir / "team.csv", SheetTeamRow("LAA", "x"));
    // The wording tells which step failed: cannot open or cannot read for IN, cannot create or
    // cannot write for OUT.
    RunResult missing = RunInspector({"normalize", "nothing.csv", "out.csv"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err,
              "tarnwick-inspect: nothing.csv: cannot open: No such file or directory\n");
    RunResult folder = RunInspector({"normalize", ".", "out.csv"}, dir.path());
    EXPECT_EQ(folder.exit_code, 1);
    // The system's reason after this prefix is left open, so the text is searched for and not
    // compared as a whole like its neighbours.
    EXPECT_NE(folder.err.find("tarnwick-inspect: .: cannot read: "), std::string::npos);
    RunResult no_dir = RunInspector({"normalize", "team.csv", "no/out.csv"}, dir.path());
    EXPECT_EQ(no_dir.exit_code, 1);
    EXPECT_EQ(no_dir.err,
              "tarnwick-inspect: no/out.csv: cannot create: No such file or directory\n");
    // On Linux /dev/full can be opened but answers writes with "no space left", which reaches the
    // write failure without filling a disk. Systems that lack it skip this part.
    if (access("/dev/full", W_OK) == 0) {
        RunResult full = RunInspector({"normalize", "team.csv", "/dev/full"}, dir.path());
        EXPECT_EQ(full.exit_code, 1);
        EXPECT_EQ(full.err, "tarnwick-inspect: /dev/full: cannot write: No space left on device\n");
    }
    // One listing covers the failed runs above: none may leave an out.csv or a temporary file.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"team.csv"});
}

TEST(InspectNormalize, WindowsDeviceNamesAreKnownInEveryForm) {
    // The name counts in upper or lower case, behind a folder or drive, and with whatever follows
    // the first dot, even after a space as in "NUL .csv". The bytes C2 B9 and C2 B3 are the
    // superscript digits one and three in UTF-8, which stand for a port number just like 1 and 3.
    const char* const kDevices[] = {
        "NUL",
        "nul",
        "Nul.csv",
        "CON",
        "con.txt",
        "PRN",
        "AUX.dat",
        "COM1",
        "com9.csv",
        "LPT1",
        "lpt9",
        "out/NUL",
        "C:NUL",
        "NUL .csv",
        "NUL.",
        "nul.tar.gz",
        "C:\\league\\Lpt3.csv",
        "CONOUT$",
        "conin$.txt",
        "COM\xC2\xB9",
        "lpt\xC2\xB3.csv",
    };
    for (const char* name : kDevices) {
        EXPECT_TRUE(IsWindowsDeviceName(name)) << name;
    }
    // Near misses that must stay usable as files: longer words, port numbers 0 and 10, a device
    // name as a folder, an empty name and one with nothing before its dot. C2 B4 is an accent, not
    // a superscript digit.
    const char* const kFiles[] = {
        "NULL",     "nul_file.csv", "COM0",     "COM10",        "LPT",  "CONSOLE.csv",
        "team.csv", "NUL/out.csv",  "null.csv", "aux-data.csv", "xNUL", "",
        "COM1x",    "COM\xC2\xB4",  ".nul",
    };
    for (const char* name : kFiles) {
        EXPECT_FALSE(IsWindowsDeviceName(name)) << name;
    }
}

#if !defined(_WIN32)
// OUT a symbolic link: followed, so that its target is replaced, when the
// user made it; not followed when another user did, in a folder of neither.
TEST(InspectNormalize, AnOutputLinkOfTheUserIsFollowed) {
    ScratchFolder dir;
    ScratchFolder elsewhere;
    WriteFile(dir / "team.csv", SheetTeamRow("LAA", "x"));
    WriteFile(elsewhere / "target.csv", "old\n");
    ASSERT_EQ(symlink((elsewhere / "target.csv").c_str(), (dir / "out.csv").c_str()), 0);
    RunResult run = RunInspector({"normalize", "team.csv", "out.csv"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(elsewhere / "target.csv"), StrictTeamRow("LAA", "x"));
    // Replacing the link itself would also give out.csv the right content, so the link is checked
    // to be still there and to point to the same place.
    EXPECT_EQ(ReadLink(dir / "out.csv"), elsewhere / "target.csv");
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"out.csv", "team.csv"}));
    EXPECT_EQ(ListFolder(elsewhere.path()), std::vector<std::string>{"target.csv"});
}

TEST(InspectNormalize, AnOutputLinkOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a link to another user needs root";
    }
    ScratchFolder dir;
    ScratchFolder elsewhere;
    WriteFile(dir / "team.csv", SheetTeamRow("LAA", "x"));
    WriteFile(elsewhere / "target.csv", "old\n");
    ASSERT_EQ(symlink((elsewhere / "target.csv").c_str(), (dir / "out.csv").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target
    // instead.
    ASSERT_EQ(lchown((dir / "out.csv").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    RunResult run = RunInspector({"normalize", "team.csv", "out.csv"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tarnwick-inspect: out.csv: cannot create: Permission denied\n");
    // Neither the target nor the link may change when the run is refused.
    EXPECT_EQ(ReadFile(elsewhere / "target.csv"), "old\n");
    EXPECT_EQ(ReadLink(dir / "out.csv"), elsewhere / "target.csv");
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"out.csv", "team.csv"}));
    EXPECT_EQ(ListFolder(elsewhere.path()), std::vector<std::string>{"target.csv"});
}
#endif

#if defined(_WIN32)
TEST(InspectNormalize, ADeviceAsOutputIsRefused) {
    ScratchFolder dir;
    WriteFile(dir / "team.csv", SheetTeamRow("LAA", "x"));
    for (const char* out : {"NUL", "con.csv", "sub\\COM1", "lpt2.txt"}) {
        RunResult run = RunInspector({"normalize", "team.csv", out}, dir.path());
        EXPECT_EQ(run.exit_code, 1) << out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("tarnwick-inspect: ") + out +
                               ": names a device on Windows, not a file; give normalize a file "
                               "to write\n");
    }
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"team.csv"});
}
#endif

TEST(InspectNormalize, UsageErrors) {
    ScratchFolder dir;
    // The folder is empty, so these runs also show that arguments are judged before files are
    // opened: a missing in.csv would end with 1, not 2. The last two rows give an option to a
    // command that does not take it.
    const std::vector<std::vector<std::string>> cases = {
        {"normalize", "in.csv"},
        {"normalize", "a", "b", "c"},
        {"normalize", "--delimiter"},
        {"normalize", "--delimiter", "ab", "in.csv", "out.csv"},
        {"normalize", "--delimiter=\"", "in.csv", "out.csv"},
        {"normalize", "--header", "in.csv", "out.csv"},
        {"players", "--delimiter", ";", "tarnwickplyr.dat"},
    };
    for (const auto& args : cases) {
        RunResult run = RunInspector(args, dir.path());
        EXPECT_EQ(run.exit_code, 2) << args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Try 'tarnwick-inspect --help'"), std::string::npos);
    }
}

TEST(InspectNormalize, HeaderRowsComeFirstAndChangeNothingElse) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", ReadFile(std::string(ExamplesDir()) + "/player.csv"));
    WriteFile(dir / "team.csv", ReadFile(std::string(ExamplesDir()) + "/team.csv"));
    // The exporter turns the two copied CSV files into the data files that the commands below
    // read.
    ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
    RunResult plain = RunInspector({"players", "tarnwickplyr.dat"}, dir.path());
    RunResult headed = RunInspector({"players", "tarnwickplyr.dat", "--header"}, dir.path());
    ASSERT_EQ(headed.exit_code, 0);
    // One past the first line feed, so the header keeps its line end and the rest starts exactly
    // at the first record.
    size_t end = headed.out.find('\n') + 1;
    EXPECT_EQ(headed.out.substr(end), plain.out);
    std::string header = headed.out.substr(0, end);
    // A reverse search limited to position 0 is a test for a prefix.
    EXPECT_EQ(header.rfind("\"last_name\",\"first_name\",\"specific_name\",\"extra_name\","
                           "\"player_id\",\"team\",\"attribute_a\",",
                           0),
              0u);
    EXPECT_NE(header.find(",\"factor\",\"nibble_1\","), std::string::npos);
    EXPECT_NE(header.find(",\"pitching_stat_6\",\"innings_pitched\",\"pitching_stat_7\","),
              std::string::npos);

    RunResult teams = RunInspector({"team", "--header", "LAA.DAT", "HOU.DAT"}, dir.path());
    ASSERT_EQ(teams.exit_code, 0);
    EXPECT_EQ(teams.out.rfind("\"team\",\"text_a\",\"text_b\",\"unused_3\",\"attribute_1\",", 0),
              0u);
    // One header row and two teams: the header is not repeated for the second file.
    EXPECT_EQ(std::count(teams.out.begin(), teams.out.end(), '\n'), 3);

    // The header row is what normalize leaves out again.
    WriteFile(dir / "headed.csv", headed.out);
    RunResult normalized = RunInspector({"normalize", "headed.csv", "back.csv"}, dir.path());
    EXPECT_EQ(normalized.exit_code, 0) << normalized.err;
    EXPECT_EQ(ReadFile(dir / "back.csv"), plain.out);

    // A first row that only starts with the column names is a record.
    std::string first_row = plain.out.substr(0, plain.out.find('\n') + 1);
    // The inner search finds the separator before column 1 and the outer one, starting a character
    // later, the separator before column 2. The first two fields are thus swapped for column names
    // and the rest of the record is kept. Strict fields hold no commas, so a comma followed by a
    // quote is a separator.
    std::string named = "\"last_name\",\"first_name\"" +
                        first_row.substr(first_row.find(",\"", first_row.find(",\"") + 1));
    WriteFile(dir / "named.csv", named + plain.out);
    RunResult kept = RunInspector({"normalize", "named.csv", "kept.csv"}, dir.path());
    EXPECT_EQ(kept.exit_code, 0) << kept.err;
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(ReadFile(dir / "kept.csv"), named + plain.out);
}

}  // namespace
}  // namespace tarnwick::inspect
