// End-to-end runs of `tarnwick-inspect build`, each in a fresh temporary
// folder: the sample league in the forms a spreadsheet saves gives the
// exporter's data files byte for byte, a record normalize refuses stops the
// build with every file as it was (and --force writes what the exporter
// writes), stale team files are named and pruned, and usage errors.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#endif

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "columns.h"
#include "files.h"
#include "league.h"
#include "lines.h"
#if !defined(_WIN32)
#include "posix_runs.h"
#endif
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

// How a spreadsheet saves a strict file.
struct SheetForm {
    const char* name;  // for the failure messages
    char delimiter;    // between the fields
    bool quoted;       // every field in double quotes
    bool header;       // a header row of the column names first
    bool crlf;         // lines end with CR LF
    bool bom;          // a UTF-8 byte order mark first
    bool empty_rows;   // a row of delimiters only before every 250th record
};

// A strict file of these columns in the spreadsheet's form; a decimal point
// in a real column becomes a comma where the delimiter is not one.
std::string InSheetForm(const std::string& strict, std::span<const Column> columns,
                        const SheetForm& form) {
    const std::string end = form.crlf ? "\r\n" : "\n";
    auto field = [&](std::string text) { return form.quoted ? "\"" + text + "\"" : text; };
    std::string out = form.bom ? "\xEF\xBB\xBF" : "";
    if (form.header) {
        for (size_t k = 0; k < columns.size(); ++k) {
            out += (k == 0 ? "" : std::string(1, form.delimiter)) +
                   field(std::string(columns[k].name));
        }
        out += end;
    }
    for (size_t start = 0, record = 1; start < strict.size(); ++record) {
        if (form.empty_rows && record % 250 == 0) {
            out += std::string(columns.size() - 1, form.delimiter) + end;
        }
        size_t stop = strict.find('\n', start) + 1;
        std::vector<std::string> fields = SplitQuotedLine(strict.substr(start, stop - start));
        start = stop;
        for (size_t k = 0; k < fields.size(); ++k) {
            std::string text = fields[k];
            if (form.delimiter != ',' && IsRealColumn(columns[k])) {
                size_t point = text.find('.');
                if (point != std::string::npos) {
                    text[point] = ',';
                }
            }
            out += (k == 0 ? "" : std::string(1, form.delimiter)) + field(text);
        }
        out += end;
    }
    return out;
}

// The data files that the exporter writes from these strict inputs.
FileSet ExportedFiles(const std::string& players, const std::string& teams) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", players);
    WriteFile(dir / "team.csv", teams);
    RunResult run = RunExporter(dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return DataFilesIn(dir.path());
}

// Every file in the folder, by name, with its bytes.
FileSet AllFilesIn(const std::string& dir) {
    FileSet files;
    for (const std::string& name : ListFolder(dir)) {
        files[name] = ReadFile(dir + "/" + name);
    }
    return files;
}

TEST(InspectBuild, SpreadsheetFormsOfTheSampleGiveTheExportersFiles) {
    const FileSet expected = ExportedFiles(SamplePlayers(), SampleTeams());
    ASSERT_EQ(expected.size(), 31u);
    const SheetForm forms[] = {
        {"strict", ',', true, false, false, false, false},
        {"header row, unquoted, CR LF, BOM", ',', false, true, true, true, false},
        {"semicolons, decimal commas, header row", ';', false, true, false, false, false},
        {"tabs, quoted, CR LF, empty rows", '\t', true, false, true, false, true},
        {"header row, empty rows", ',', true, true, false, false, true},
    };
    for (const SheetForm& form : forms) {
        ScratchFolder dir;
        const std::string players = InSheetForm(SamplePlayers(), kPlayerColumns, form);
        const std::string teams = InSheetForm(SampleTeams(), kTeamColumns, form);
        WriteFile(dir / "player.csv", players);
        WriteFile(dir / "team.csv", teams);
        RunResult run = RunInspector({"build"}, dir.path());
        EXPECT_EQ(run.exit_code, 0) << form.name << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, "") << form.name;
        EXPECT_EQ(DataFilesIn(dir.path()), expected) << form.name;
        EXPECT_EQ(ReadFile(dir / "player.csv"), players) << form.name;
        EXPECT_EQ(ReadFile(dir / "team.csv"), teams) << form.name;
        // The free agent is at the line the user has him, header row and
        // empty rows counted.
        const std::string q = form.quoted ? "\"" : "";
        size_t his = players.find(q + "Hollowshaw" + q + form.delimiter + q + "Fenvin" + q);
        const std::string at =
            "player.csv:" +
            std::to_string(std::count(players.begin(), players.begin() + his, '\n') + 1) +
            ": Error: No Team match for Fenvin Hollowshaw  team: FA\n";
        EXPECT_NE(run.out.find(at), std::string::npos) << form.name << "\n" << at << run.out;
        EXPECT_NE(run.out.find("Consistency check ok\n"
                               "build: wrote tarnwickplyr.dat (750 players) and 30 team files\n"
                               "  LAA: 25 players\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("  NYY: 25 players\n"
                               "build: 5 free agents (team matches none; in no data file)\n"
                               "build: 1 line left out by export flag 0\n"),
                  std::string::npos)
            << run.out;
    }
}

TEST(InspectBuild, TheDelimiterCanBeGivenAndTheFolderNamed) {
    ScratchFolder dir;
    const SheetForm pipes = {"pipes", '|', false, true, false, false, false};
    WriteFile(dir / "player.csv", InSheetForm(SamplePlayers(), kPlayerColumns, pipes));
    WriteFile(dir / "team.csv", InSheetForm(SampleTeams(), kTeamColumns, pipes));
    RunResult run = RunInspector({"build", "--delimiter", "|", dir.path()}, ExamplesDir());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(DataFilesIn(dir.path()), ExportedFiles(SamplePlayers(), SampleTeams()));
}

TEST(InspectBuild, ARefusedRecordStopsTheBuildAndForceWritesWhatTheExporterWrites) {
    ScratchFolder dir;
    // An earlier export's files, which a stopped build leaves as they are.
    WriteFile(dir / "player.csv", SamplePlayers());
    WriteFile(dir / "team.csv", SampleTeams());
    ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
    // The header row makes the spoilt lines the third of each file.
    const SheetForm headed = {"headed", ',', true, true, false, false, false};
    std::string players = InSheetForm(SamplePlayers(), kPlayerColumns, headed);
    std::string teams = InSheetForm(SampleTeams(), kTeamColumns, headed);
    // HOU's text_a holds a comma; the second player has one field too few.
    const std::string hou = "\"HOU\",\"Brackwater\"";
    teams.replace(teams.find(hou), hou.size(), "\"HOU\",\"Brack,water\"");
    size_t second = players.find('\n', players.find('\n') + 1) + 1;
    size_t second_end = players.find('\n', second);
    size_t last_field = players.rfind(",\"", second_end);
    players.erase(last_field, second_end - last_field);
    WriteFile(dir / "player.csv", players);
    WriteFile(dir / "team.csv", teams);
    const FileSet before = AllFilesIn(dir.path());

    RunResult stopped = RunInspector({"build", "--prune"}, dir.path());
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_EQ(stopped.out.rfind(
                  "player.csv:3: stop: 62 fields, not 63: the record ends before this column "
                  "(stamina)\n"
                  "team.csv:3: stop: a comma in the field, which the strict form cannot carry "
                  "(text_a)\n",
                  0),
              0u)
        << stopped.out;
    // The exporter's own message for each, at the user's line.
    EXPECT_NE(stopped.out.find("\nplayer.csv:3: "), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find("\nteam.csv:3: "), std::string::npos) << stopped.out;
    // The comma moves HOU's fields on by one: two more findings of the
    // editor's checks, a text in a number column and a roster slot.
    const std::string closing =
        "build: 4 findings stop the build; nothing written (--force writes anyway)\n";
    EXPECT_EQ(stopped.out.substr(stopped.out.size() - closing.size()), closing);
    EXPECT_EQ(AllFilesIn(dir.path()), before);

    RunResult forced = RunInspector({"build", "--force"}, dir.path());
    EXPECT_EQ(forced.exit_code, 0) << forced.out << forced.err;
    EXPECT_NE(forced.out.find("build: 4 findings stop the build; written anyway (--force)\n"),
              std::string::npos)
        << forced.out;
    // The strict form with the refused field as normalize would write it.
    std::string strict_players = SamplePlayers();
    std::string strict_teams = SampleTeams();
    strict_teams.replace(strict_teams.find(hou), hou.size(), "\"HOU\",\"Brack,water\"");
    size_t strict_second = strict_players.find('\n') + 1;
    size_t strict_end = strict_players.find('\n', strict_second);
    size_t strict_last = strict_players.rfind(",\"", strict_end);
    strict_players.erase(strict_last, strict_end - strict_last);
    EXPECT_EQ(DataFilesIn(dir.path()), ExportedFiles(strict_players, strict_teams));
    EXPECT_EQ(ReadFile(dir / "player.csv"), players);
    EXPECT_EQ(ReadFile(dir / "team.csv"), teams);
}

TEST(InspectBuild, LinesAfterARecordOfSeveralLinesAreTheUsers) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", SamplePlayers());
    // HOU's text_a breaks its line 2 in two; the fifth team, at line 6, has
    // a field too few.
    std::string teams = SampleTeams();
    teams.replace(teams.find("\"Brackwater\""), 12, "\"Brack\r\nwater\"");
    size_t fifth = 0;
    for (int k = 0; k < 5; ++k) {
        fifth = teams.find('\n', fifth) + 1;
    }
    size_t fifth_end = teams.find('\n', fifth);
    size_t last = teams.rfind(",\"", fifth_end);
    teams.erase(last, fifth_end - last);
    WriteFile(dir / "team.csv", teams);

    RunResult run = RunInspector({"build", "--force"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("team.csv:2: stop: a line break in the field, which the strict form "
                            "cannot carry (text_a)\n"
                            "team.csv:6: stop: 37 fields, not 38: the record ends before this "
                            "column (slot_24)\n",
                            0),
              0u)
        << run.out;
    // The exporter reads the two parts of line 2 as lines of their own.
    for (const char* at : {"\nteam.csv:2: Error: Mismatch in number of fields 2 vs. 38\n",
                           "\nteam.csv:3: Error: Mismatch in number of fields 37 vs. 38\n",
                           "\nteam.csv:6: Error: Mismatch in number of fields 37 vs. 38\n"}) {
        EXPECT_NE(run.out.find(at), std::string::npos) << at << run.out;
    }
}

// One fault, and every tool names the line the spreadsheet shows it at:
// normalize and build count the header row as line 1, and check, given the
// same file, counts it too.
TEST(InspectBuild, NormalizeCheckAndBuildNameTheSameLine) {
    ScratchFolder dir;
    const SheetForm headed = {"headed", ',', true, true, false, false, false};
    std::string players = InSheetForm(SamplePlayers(), kPlayerColumns, headed);
    // The third player, on the file's fourth line, has a comma in his name.
    const std::string name = "\"Harlthorpe\"";
    players.replace(players.find(name), name.size(), "\"Harl,thorpe\"");
    WriteFile(dir / "player.csv", players);
    WriteFile(dir / "team.csv", SampleTeams());

    RunResult normalize = RunInspector({"normalize", "player.csv", "strict.csv"}, dir.path());
    RunResult check = RunInspector({"check"}, dir.path());
    RunResult build = RunInspector({"build"}, dir.path());
    EXPECT_EQ(normalize.err.rfind("player.csv:4: ", 0), 0u) << normalize.err;
    EXPECT_EQ(build.out.rfind("player.csv:4: stop: a comma in the field", 0), 0u) << build.out;
    EXPECT_NE(build.out.find("\nplayer.csv:4: Error: Mismatch in number of fields 64 vs. 63\n"),
              std::string::npos)
        << build.out;
    EXPECT_EQ(check.out.rfind("player.csv:1: ", 0), 0u) << "the header row";
    EXPECT_NE(check.out.find("\nplayer.csv:4: Error: Mismatch in number of fields 64 vs. 63\n"),
              std::string::npos)
        << check.out;
    // No player of a line after it is off by one in any of them.
    for (const std::string* out : {&normalize.err, &check.out, &build.out}) {
        EXPECT_EQ(out->find("player.csv:3:"), std::string::npos) << *out;
        EXPECT_EQ(out->find("player.csv:5:"), std::string::npos) << *out;
    }
}

// A player.csv several of build's read windows long: the sample after
// 12,000 lines of a player with export flag 0, its second field varied, and
// at its end one more such line with a comma in its name.
std::string PlayersPastManyWindows(int* filler_lines) {
    std::string sample = SamplePlayers();
    std::vector<std::string> fields = SplitQuotedLine(sample.substr(0, sample.find('\n') + 1));
    fields[static_cast<size_t>(FindPlayerColumn("export_flag")->number)] = "0";
    auto join = [&] {
        std::string line;
        for (size_t k = 0; k < fields.size(); ++k) {
            line += (k == 0 ? "\"" : ",\"") + fields[k] + "\"";
        }
        return line + "\n";
    };
    std::string players;
    *filler_lines = 12000;
    for (int k = 0; k < *filler_lines; ++k) {
        fields[1] = "Filler" + std::to_string(k);
        players += join();
    }
    players += sample;
    fields[0] = "Last,name";
    return players + join();
}

// Lines far past the first read window still map to the user's lines, the
// unexported lines are all counted, whether player.csv goes through the
// temporary files or (with the name they are made beside taken) through memory, which
// say the same byte for byte; nothing is left in the folder but the inputs
// and the data files.
TEST(InspectBuild, LinesPastManyWindowsAreTheUsersAndNothingIsLeftBehind) {
    int filler = 0;
    const std::string strict = PlayersPastManyWindows(&filler);
    ASSERT_GT(strict.size(), size_t{3} << 20);
    const FileSet expected = ExportedFiles(SamplePlayers(), SampleTeams());
    struct Case {
        SheetForm form;         // how player.csv is saved
        bool encode;            // --encoding windows-1252, with a character it lacks
        std::string in_memory;  // "" or the name of a temporary file's, taken by a file
    };
    const Case cases[] = {
        {{"strict, header row", ',', true, true, false, false, false}, false, ""},
        {{"unquoted, CR LF, empty rows", ',', false, false, true, false, true}, true, ""},
        {{"semicolons, header row, empty rows", ';', false, true, false, false, true}, true, ""},
        {{"unquoted, CR LF, empty rows", ',', false, false, true, false, true},
         true,
         "player.csv.strict"},
        {{"strict, header row", ',', true, true, false, false, false}, false, "player.csv.strict"},
    };
    std::string outputs[std::size(cases)];
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& test = cases[c];
        ScratchFolder dir;
        std::string players = InSheetForm(strict, kPlayerColumns, test.form);
        if (test.encode) {
            // U+0100, which windows-1252 lacks, in a filler line past the
            // second window.
            size_t at = players.find("Filler9000");
            players.replace(at, 6, "Fill\xC4\x80r");
        }
        WriteFile(dir / "player.csv", players);
        WriteFile(dir / "team.csv", SampleTeams());
        if (!test.in_memory.empty()) {
            WriteFile(dir / test.in_memory, "another program's");
        }
        FileSet inputs = AllFilesIn(dir.path());
        std::vector<std::string> args = {"build", "--force"};
        if (test.encode) {
            args.insert(args.end(), {"--encoding", "windows-1252"});
        }
        if (test.form.delimiter != ',') {
            args.insert(args.end(), {"--delimiter", ";"});
        }
        RunResult run = RunInspector(args, dir.path());
        outputs[c] = run.out;
        const char* name = test.form.name;
        EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, "") << name;
        auto line_of = [&](const std::string& text) {
            size_t at = players.find(text);
            return std::to_string(std::count(players.begin(), players.begin() + at, '\n') + 1);
        };
        if (test.encode) {
            // Said with the editor's checks, at the user's line.
            const std::string refused = "\nplayer.csv:" + line_of("Fill\xC4\x80r") + ": stop: ";
            EXPECT_NE(run.out.find(refused), std::string::npos) << name << "\n" << run.out;
        }
        const std::string q = test.form.quoted ? "\"" : "";
        const std::string comma = "player.csv:" + line_of(q + "Last,name" + q);
        EXPECT_NE(run.out.find(comma + ": stop: "), std::string::npos) << name << "\n"
                                                                       << run.out.substr(0, 400);
        EXPECT_NE(run.out.find("\n" + comma + ": Error: Mismatch in number of fields 64 vs. 63\n"),
                  std::string::npos)
            << name;
        const std::string fa = "Hollowshaw" + q + test.form.delimiter + q + "Fenvin";
        EXPECT_NE(run.out.find("\nplayer.csv:" + line_of(fa) +
                               ": Error: No Team match for Fenvin Hollowshaw  team: FA\n"),
                  std::string::npos)
            << name;
        // The sample's line with export flag 0, the fillers and the last.
        EXPECT_NE(run.out.find("\nbuild: " + std::to_string(filler + 2) +
                               " lines left out by export flag 0\n"),
                  std::string::npos)
            << name << "\n"
            << run.out.substr(run.out.size() - 300);
        FileSet after = AllFilesIn(dir.path());
        for (const auto& [file, bytes] : expected) {
            EXPECT_EQ(after[file], bytes) << name << " " << file;
            after.erase(file);
        }
        EXPECT_EQ(after, inputs) << name;
    }
    EXPECT_EQ(outputs[3], outputs[1]) << "through memory";
    EXPECT_EQ(outputs[4], outputs[0]) << "through memory";
}

#if !defined(_WIN32)
// The names of build's temporary files in the folder: the stages of
// player.csv, and the data files'.
std::vector<std::string> TemporaryFilesIn(const std::string& dir) {
    std::vector<std::string> temporary;
    for (const std::string& name : ListFolder(dir)) {
        if (name[0] == '.' && name.find(".tarnwick-") != std::string::npos) {
            temporary.push_back(name);
        }
    }
    return temporary;
}

// Each catchable signal ends a build that waits in its write of the third
// team's data file (a FIFO that is never read), with --encoding (whose
// converted stage is done with by then) and without: the build ends by
// that signal, and leaves neither its stage of player.csv nor the data
// files before that one behind.  The leftovers of a build killed outright
// are removed by the next, and a user's files of the look of the form used
// before the marker are not.
TEST(InspectBuild, AnInterruptedBuildLeavesNoTemporaryFile) {
    NoCoreFiles no_cores;
    const std::string teams = SampleTeams();
    const size_t third = teams.find('\n', teams.find('\n') + 1) + 1;
    const std::string stalled_name = teams.substr(third + 1, 3) + ".DAT";
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (bool encode : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) +
                         (encode ? ", with --encoding" : ", without --encoding"));
            ScratchFolder dir;
            WriteFile(dir / "player.csv", SamplePlayers());
            WriteFile(dir / "team.csv", teams);
            StalledFifo stalled(dir / stalled_name);
            ASSERT_TRUE(stalled.ok()) << std::strerror(errno);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int null = open("/dev/null", O_RDWR);
                if (chdir(dir.path().c_str()) == 0 && dup2(null, STDOUT_FILENO) >= 0 &&
                    dup2(null, STDERR_FILENO) >= 0) {
                    execl(InspectorPath(), InspectorPath(), "build", "--encoding",
                          encode ? "windows-1252" : "utf-8", static_cast<char*>(nullptr));
                }
                _exit(127);
            }
            const bool stalled_in_write = stalled.WaitUntilFull(std::chrono::seconds(20));
            const std::vector<std::string> before = TemporaryFilesIn(dir.path());
            kill(child, signal_number);
            int status = 0;
            waitpid(child, &status, 0);

            ASSERT_TRUE(stalled_in_write) << "build never wrote " << stalled_name;
            // The strict stage, tarnwickplyr.dat and the first two teams'.
            EXPECT_EQ(before.size(), 4u) << ::testing::PrintToString(before);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
            EXPECT_EQ(ListFolder(dir.path()),
                      Sorted({"player.csv", "team.csv", stalled_name.c_str()}));
        }
    }
    ScratchFolder dir;
    WriteFile(dir / "player.csv", SamplePlayers());
    WriteFile(dir / "team.csv", SampleTeams());
    const std::vector<std::string> left = {".player.csv.strict.tarnwick-Ab3dE9",
                                           ".player.csv.converted.tarnwick-x0Y1z2"};
    const std::vector<std::string> kept = {".player.csv.strict.tarnwick-kept",
                                           ".player.csv.strict.Ab3dE9",
                                           ".player.csv.converted.x0Y1z2"};
    for (const std::vector<std::string>* names : {&left, &kept}) {
        for (const std::string& name : *names) {
            WriteFile(dir / name, "left by a killed build");
        }
    }
    RunResult run = RunInspector({"build"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    for (const std::string& name : left) {
        EXPECT_FALSE(Exists(dir / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(Exists(dir / name)) << name;
    }
}
#endif

// A folder that takes no more of a temporary file (here a limit on file
// sizes below player.csv's, as a disk that fills up) has build go on in
// memory from there, with the same output, exit status and data files, and
// nothing left behind: from the converted stage and from the strict one.
TEST(InspectBuild, AFolderThatTakesNoMoreHasTheBuildGoOnInMemory) {
    int filler = 0;
    const SheetForm form = {"unquoted, header row", ',', false, true, false, false, false};
    const std::string players = InSheetForm(PlayersPastManyWindows(&filler), kPlayerColumns, form);
    for (bool encode : {false, true}) {
        SCOPED_TRACE(encode ? "with --encoding" : "without --encoding");
        RunResult runs[2];
        FileSet files[2];
        for (int limited = 0; limited < 2; ++limited) {
            ScratchFolder dir;
            WriteFile(dir / "player.csv", players);
            WriteFile(dir / "team.csv", SampleTeams());
            RunOptions options = InFolder(dir.path());
            options.args = {"build", "--force", "--encoding", encode ? "iso-8859-1" : "utf-8"};
            options.file_size_limit = limited ? int64_t{1} << 20 : -1;
            runs[limited] = RunTool(InspectorPath(), options);
            files[limited] = AllFilesIn(dir.path());
        }
        EXPECT_EQ(runs[1].exit_code, runs[0].exit_code) << runs[1].out << runs[1].err;
        EXPECT_EQ(runs[1].out, runs[0].out);
        EXPECT_EQ(runs[1].err, runs[0].err);
        EXPECT_EQ(files[1], files[0]);
        EXPECT_EQ(files[0].size(), 33u);
    }
}

// A player.csv or team.csv of a header row alone has an empty strict form,
// which loads as an empty file does (check's messages on empty files), not
// as one that cannot be read, through a temporary file or memory alike.
TEST(InspectBuild, AHeaderRowAloneIsAnEmptyFile) {
    std::string header;
    for (const Column& column : kPlayerColumns) {
        header += (header.empty() ? "" : ",") + std::string(column.name);
    }
    ScratchFolder empty;
    WriteFile(empty / "player.csv", "");
    WriteFile(empty / "team.csv", SampleTeams());
    const std::string checked = RunInspector({"check"}, empty.path()).out;
    for (bool in_memory : {false, true}) {
        ScratchFolder dir;
        WriteFile(dir / "player.csv", header + "\r\n");
        WriteFile(dir / "team.csv", SampleTeams());
        if (in_memory) {
            WriteFile(dir / "player.csv.strict", "another program's");
        }
        RunResult run = RunInspector({"build", "--force"}, dir.path());
        EXPECT_EQ(run.exit_code, 0) << in_memory << run.out << run.err;
        EXPECT_EQ(run.out.substr(0, checked.size()), checked) << in_memory;
        EXPECT_NE(run.out.find("build: wrote tarnwickplyr.dat (0 players) and 30 team files\n"),
                  std::string::npos)
            << in_memory << run.out;
    }
}

TEST(InspectBuild, StaleTeamFilesAreNamedAndPruned) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", SamplePlayers());
    WriteFile(dir / "team.csv", SampleTeams());
    ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
    // A typo in the abbreviation: team.csv has no line for HOU any more.
    std::string teams = SampleTeams();
    teams.replace(teams.find("\"HOU\""), 5, "\"HUO\"");
    WriteFile(dir / "team.csv", teams);
    const std::string hou = ReadFile(dir / "HOU.DAT");

    // HOU's players have no team line, which stops the build.
    RunResult checked = RunInspector({"check"}, dir.path());
    EXPECT_EQ(checked.exit_code, 1);
    RunResult stopped = RunInspector({"build"}, dir.path());
    EXPECT_EQ(stopped.exit_code, 1) << stopped.out << stopped.err;
    EXPECT_EQ(ReadFile(dir / "HOU.DAT"), hou);
    RunResult named = RunInspector({"build", "--force"}, dir.path());
    EXPECT_EQ(named.exit_code, 0) << named.out << named.err;
    // On strict files build prints what check prints, then its summary.  The
    // stale file stays, so nothing that is written changes.
    EXPECT_EQ(named.out.substr(0, checked.out.size()), checked.out);
    const std::string forced =
        "build: no change to the data files in the folder\n"
        "build: 1 finding stops the build; written anyway (--force)\n"
        "build: wrote";
    EXPECT_EQ(named.out.compare(checked.out.size(), forced.size(), forced), 0) << named.out;
    EXPECT_NE(named.out.find("  HOU: 25 players, no team file (no line in team.csv)\n"),
              std::string::npos)
        << named.out;
    const std::string stale =
        "build: stale team file HOU.DAT: team.csv has no line for HOU (--prune removes it)\n";
    EXPECT_EQ(named.out.substr(named.out.size() - stale.size()), stale);
    EXPECT_EQ(ReadFile(dir / "HOU.DAT"), hou);

    RunResult pruned = RunInspector({"build", "--prune", "--force"}, dir.path());
    EXPECT_EQ(pruned.exit_code, 0) << pruned.out << pruned.err;
    EXPECT_NE(pruned.out.find("build: teams changed: HOU (file removed)\n"), std::string::npos)
        << pruned.out;
    const std::string removed = "build: removed stale team file HOU.DAT\n";
    EXPECT_EQ(pruned.out.substr(pruned.out.size() - removed.size()), removed);
    EXPECT_FALSE(Exists(dir / "HOU.DAT"));
    EXPECT_TRUE(Exists(dir / "LAA.DAT"));
}

TEST(InspectBuild, FailuresAndUsageErrors) {
    ScratchFolder dir;
    RunResult missing = RunInspector({"build"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("player.csv: cannot open"), std::string::npos) << missing.err;
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{});

    const std::vector<std::vector<std::string>> cases = {
        {"build", "a", "b"},
        {"build", "--delimiter"},
        {"build", "--delimiter", "ab"},
        {"check", "--force"},
        {"normalize", "--prune", "in.csv", "out.csv"},
        {"build", "--header"},
    };
    for (const auto& args : cases) {
        RunResult run = RunInspector(args, dir.path());
        EXPECT_EQ(run.exit_code, 2) << args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Try 'tarnwick-inspect --help'"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarnwick::inspect
