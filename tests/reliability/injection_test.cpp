// The injection loop: a full export of the sample league is run again and
// again with the fault shim preloaded, faulting its 1st, 2nd, ... Nth
// operation on an input or data file, until a run passes untouched.  After
// a failed operation the folder and the console must show a clean stop:
// exit code 255, exactly one "** Error" line naming the file and what
// failed, every data file either its previous bytes or its complete new
// bytes (those before the failing one new, the rest as they were), nothing
// else in the folder.  After an interrupted call that is retried, or a
// read or write that moves fewer bytes than asked, the export must be the
// clean one.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "expectations.h"
#include "files.h"
#include "league.h"
#include "lines.h"
#include "output_checks.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

struct Operation {
    long number = 0;
    std::string name;  // open, read, write, fsync, close, rename, mkstemp, fchmod, and
                       // open-folder, fsync-folder, close-folder of the folder flush
    std::string file;  // the input or data file it belongs to
    bool faulted = false;
};

std::vector<Operation> ReadLog(const std::string& path) {
    std::vector<Operation> log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Operation op;
        std::string mark;
        fields >> op.number >> op.name >> op.file >> mark;
        op.faulted = mark == "FAULT";
        log.push_back(op);
    }
    return log;
}

// The folder is flushed once every data file is in place.
bool IsFolderFlush(const std::string& operation) {
    return operation.size() > 7 && operation.compare(operation.size() - 7, 7, "-folder") == 0;
}

// What a failed operation is reported as.
std::string FailureWord(const std::string& operation) {
    if (operation == "open" || operation == "mkstemp" || operation == "fchmod") {
        return "opening";
    }
    return operation == "read" ? "reading" : "writing";
}

// The folder before the run: the sample league, and previous data files.
void PrepareFolder(const ScratchFolder& dir, const FileSet& previous) {
    EmptyFolder(dir.path());
    WriteFile(dir / "player.csv", SamplePlayers());
    WriteFile(dir / "team.csv", SampleTeams());
    for (const auto& [name, bytes] : previous) {
        WriteFile(dir / name, bytes);
    }
}

struct LoopSummary {
    long faults = 0;
    std::map<std::string, long> by_operation;
};

void ExpectCleanExport(const RunResult& run, const ScratchFolder& dir) {
    const Reference& clean = CleanSampleExport();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, clean.output);
    EXPECT_EQ(DataFilesIn(dir.path()), clean.files);
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(clean.files));
}

void ExpectCleanStop(const RunResult& run, const ScratchFolder& dir, const Operation& op,
                     const FileSet& previous) {
    const Reference& clean = CleanSampleExport();
    std::string error = "** Error " + FailureWord(op.name) + " " + op.file + "\n";
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.last_line, error);
    EXPECT_EQ(run.counts.count("** Error") ? run.counts.at("** Error") : 0u, 1u) << run.out;
    // Everything before the error line is what the clean run printed.
    std::string before = run.out.substr(0, run.out.size() - std::min(run.out.size(), error.size()));
    EXPECT_EQ(clean.output.compare(0, before.size(), before), 0) << run.out;
    // A file is announced once it is open; a data file's error line comes
    // right after its announcement, or in its place when it could not be
    // opened.
    bool opened = FailureWord(op.name) != "opening";
    EXPECT_EQ(before.find(Announcement(op.file)) != std::string::npos, opened);
    if (!IsInput(op.file)) {
        EXPECT_EQ(run.out, ConsoleStoppedAt(clean.output, op.file, FailureWord(op.name)));
    }
    // A failed folder flush comes after every file was put in place.
    FileSet expected = IsFolderFlush(op.name) ? clean.files : previous;
    EXPECT_EQ(DataFilesIn(dir.path()), expected);
    EXPECT_EQ(ListFolder(dir.path()), ListingWith(expected));
}

// True when the exporter is to get over this fault and export as usual.
bool IsHarmless(const std::string& kind, const Operation& op) {
    if (kind == "short") {
        return true;  // it writes and reads on until everything is moved
    }
    if (op.name == "close" && IsInput(op.file)) {
        // Closing an input that has been read to its end loses nothing; the
        // exporter does not look at the result.
        return true;
    }
    // An interrupted open, read or write is tried again; an interrupted
    // close has released the descriptor, as on Linux, and counts as done.
    return kind == "eintr" &&
           (op.name == "open" || op.name == "read" || op.name == "write" || op.name == "close" ||
            op.name == "open-folder" || op.name == "close-folder");
}

// Runs the loop with these previous data files and this kind of fault;
// returns what it injected.
LoopSummary RunInjectionLoop(const FileSet& previous, const std::string& kind) {
    ScratchFolder dir;
    ScratchFolder logs;
    LoopSummary summary;
    for (long n = 1; n < 2000; ++n) {
        SCOPED_TRACE(kind + " fault at operation " + std::to_string(n));
        PrepareFolder(dir, previous);
        std::string log_path = logs / ("run-" + std::to_string(n) + ".log");
        RunOptions options = InFolder(dir.path(), FaultShimEnvironment(n, log_path, kind));
        options.count_lines = {"** Error"};
        RunResult run = RunExporter(options);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(run.out_has_nul);
        EXPECT_TRUE(run.out_ends_with_line_end);

        std::vector<Operation> log = ReadLog(log_path);
        if (log.size() < static_cast<size_t>(n)) {
            // Past the last operation: the run is the clean export.
            ExpectCleanExport(run, dir);
            return summary;
        }
        const Operation op = log[static_cast<size_t>(n - 1)];
        SCOPED_TRACE(op.name + " " + op.file);
        EXPECT_EQ(op.number, n);
        EXPECT_EQ(
            std::count_if(log.begin(), log.end(), [](const Operation& o) { return o.faulted; }),
            op.faulted ? 1 : 0);
        if (op.faulted) {
            ++summary.faults;
            ++summary.by_operation[op.name];
        }
        if (!op.faulted || IsHarmless(kind, op)) {
            ExpectCleanExport(run, dir);
        } else {
            ExpectCleanStop(run, dir, op, previous);
        }
        if (::testing::Test::HasFailure()) {
            break;  // one broken step is enough to read
        }
    }
    ADD_FAILURE() << "the loop never reached a run without a fault";
    return summary;
}

std::string Describe(const LoopSummary& summary) {
    std::string text = std::to_string(summary.faults) + " faults injected:";
    for (const auto& [name, count] : summary.by_operation) {
        text += " " + name + " " + std::to_string(count);
    }
    return text;
}

// The shim must see every operation of an export, or the loop proves
// nothing: the log of an untouched run, with runs of reads and writes
// folded, is the full sequence.
TEST(FaultInjection, ShimSeesEveryOperationOfAnExport) {
    ScratchFolder dir;
    ScratchFolder logs;
    PrepareFolder(dir, {});
    RunResult run = RunExporter(InFolder(dir.path(), FaultShimEnvironment(0, logs / "ops.log")));
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, CleanSampleExport().output);

    std::vector<std::string> seen;
    for (const Operation& op : ReadLog(logs / "ops.log")) {
        std::string entry = op.name + " " + op.file;
        bool repeat =
            (op.name == "read" || op.name == "write") && !seen.empty() && seen.back() == entry;
        if (!repeat) {
            seen.push_back(entry);
        }
    }
    std::vector<std::string> expected;
    for (const char* input : {"player.csv", "team.csv"}) {
        for (const char* op : {"open", "read", "close"}) {
            expected.push_back(std::string(op) + " " + input);
        }
    }
    for (const std::string& file : DataFileNames()) {
        for (const char* op : {"mkstemp", "fchmod", "write", "fsync", "close", "rename"}) {
            expected.push_back(std::string(op) + " " + file);
        }
    }
    // One flush of the folder, once all are in place.
    for (const char* op : {"open-folder", "fsync-folder", "close-folder"}) {
        expected.push_back(std::string(op) + " " + DataFileNames().back());
    }
    EXPECT_EQ(seen, expected);
}

// A run that fails part-way leaves the files put in place before the
// failure; their renames are made durable all the same.
TEST(FaultInjection, FilesInPlaceBeforeAFailureAreFlushed) {
    ScratchFolder dir;
    ScratchFolder logs;
    PrepareFolder(dir, {});
    RunExporter(InFolder(dir.path(), FaultShimEnvironment(0, logs / "clean.log")));
    std::vector<Operation> clean = ReadLog(logs / "clean.log");
    auto open_team = std::find_if(clean.begin(), clean.end(), [](const Operation& op) {
        return op.name == "mkstemp" && op.file == "LAA.DAT";
    });
    ASSERT_NE(open_team, clean.end());

    PrepareFolder(dir, {});
    RunResult run = RunExporter(
        InFolder(dir.path(), FaultShimEnvironment(open_team->number, logs / "failed.log")));
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.last_line, "** Error opening LAA.DAT\n");
    std::vector<std::string> after;
    for (const Operation& op : ReadLog(logs / "failed.log")) {
        if (op.number > open_team->number) {
            after.push_back(op.name + " " + op.file);
        }
    }
    EXPECT_EQ(after, (std::vector<std::string>{"open-folder tarnwickplyr.dat",
                                               "fsync-folder tarnwickplyr.dat",
                                               "close-folder tarnwickplyr.dat"}));
}

// One loop per kind of fault, over a first export (no data files before)
// or a re-export (previous data files in place).
struct LoopCase {
    const char* name;  // the test's name
    bool re_export;    // previous data files in the folder
    const char* kind;  // the shim's fault kind
};

void PrintTo(const LoopCase& c, std::ostream* out) {
    *out << c.name;
}

class InjectionLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(InjectionLoop, EveryOperationFailsCleanlyOrIsCarriedOn) {
    ASSERT_EQ(CleanSampleExport().exit_code, 0);
    const LoopCase& c = GetParam();
    LoopSummary summary = RunInjectionLoop(c.re_export ? PreviousFiles() : FileSet{}, c.kind);
    std::cout << Describe(summary) << "\n";
    RecordProperty("faults_injected", static_cast<int>(summary.faults));
    EXPECT_GT(summary.faults, 0);
}

// An error fails the run cleanly; an interrupted call is tried again or
// stops the run cleanly; a short read or write is carried on.
INSTANTIATE_TEST_SUITE_P(FaultInjection, InjectionLoop,
                         ::testing::Values(LoopCase{"ErrorInAFirstExport", false, "error"},
                                           LoopCase{"ErrorInAReExport", true, "error"},
                                           LoopCase{"InterruptedCall", true, "eintr"},
                                           LoopCase{"ShortReadOrWrite", true, "short"}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarnwick::test
