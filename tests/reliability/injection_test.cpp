// The injection loop: a full export of the sample league is run again and
// again with the fault shim preloaded, faulting its 1st, 2nd, ... Nth
// operation on an input, a data file or the folder, until a run passes
// untouched.  An export locks the folder and removes the temporary files
// that killed runs left there, reads the inputs, writes every data file
// beside its name (made, written, flushed and closed), then moves them all
// into place, each replaced file kept under a second name until all are
// moved, and flushes the folder once.
//
// After a failed operation the folder and the console must show a clean
// stop: exit code 255, exactly one "** Error" line naming the file and what
// failed, and either the complete previous set of data files (a failure
// before the moves, or a move that failed and had the files moved before it
// put back) or the complete new set (a failed flush of the folder, which
// comes after every move), file for file: nothing mixed, no temporary file
// and no kept copy left.  After an interrupted call that is retried, a read
// or write that moves fewer bytes than asked, or a fault the export is
// built to go on past (the lock, the search for leftovers, telling what a
// path is, keeping a copy of a replaced file), the export must be the clean
// one.  A hidden file stays only where the fault was in removing it, or
// kept the run from finding it.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::string name;  // open, read, write, fsync, close, mkstemp, fchmod, stat, lstat,
                       // access, link, rename, unlink, ...; open-folder, flock-folder,
                       // fsync-folder, close-folder, opendir, readdir, closedir on a folder
    std::string file;  // the input or data file it belongs to; "." for the folder itself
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

// The number of the first operation on an input: what comes before it is
// the lock and the search for leftover temporary files.
long FirstInputOperation(const std::vector<Operation>& log) {
    auto first =
        std::find_if(log.begin(), log.end(), [](const Operation& op) { return IsInput(op.file); });
    return first == log.end() ? 0 : first->number;
}

// The folder is flushed once every data file is in place; its operations
// are named for the last file moved.
bool IsFolderFlush(const Operation& op) {
    return op.file != "." && op.name.size() > 7 &&
           op.name.compare(op.name.size() - 7, 7, "-folder") == 0;
}

// What a failed operation is reported as.
std::string FailureWord(const std::string& operation) {
    for (const char* opening : {"open", "mkstemp", "fchmod", "access", "readlink", "fcntl"}) {
        if (operation == opening) {
            return "opening";
        }
    }
    return operation == "read" ? "reading" : "writing";
}

// How a run with one faulted operation must end.
enum class Outcome {
    kCleanExport,      // the fault is got over: the clean console, the new data files
    kStopBeforeMoves,  // the error line at the failing file, the previous data files
    kStopAtAMove,      // every file written, a move failed: the previous data files
    kStopAtTheFlush,   // every file moved, the folder flush failed: the new data files
};

Outcome OutcomeOf(const std::string& kind, const Operation& op) {
    if (!op.faulted || kind == "short") {
        return Outcome::kCleanExport;  // a short read or write is carried on
    }
    if (op.file == ".") {
        // A folder that cannot be locked or searched for leftovers is
        // exported all the same, and a lock that fails to close is released.
        return Outcome::kCleanExport;
    }
    if (op.name == "stat" || op.name == "lstat" || op.name == "link" || op.name == "unlink") {
        // A path that cannot be told a link or a special file is taken for a
        // plain file; a replaced file that cannot be kept is replaced without
        // a copy to put back; a hidden file that cannot be removed stays.
        return Outcome::kCleanExport;
    }
    if (op.name == "close" && IsInput(op.file)) {
        // Closing an input that has been read to its end loses nothing; the
        // exporter does not look at the result.
        return Outcome::kCleanExport;
    }
    if (kind == "eintr" &&
        (op.name == "open" || op.name == "read" || op.name == "write" || op.name == "close" ||
         op.name == "open-folder" || op.name == "close-folder")) {
        // An interrupted open, read or write is tried again; an interrupted
        // close has released the descriptor, as on Linux, and counts as done.
        return Outcome::kCleanExport;
    }
    if (op.name == "rename") {
        return Outcome::kStopAtAMove;
    }
    return IsFolderFlush(op) ? Outcome::kStopAtTheFlush : Outcome::kStopBeforeMoves;
}

// A temporary file that a killed run left in a re-export's folder; every
// run that gets past its start removes it.
constexpr const char* kLeftover = ".LAA.DAT.tarnwick-q7Rx2P";

// The folder before the run: the sample league, previous data files and,
// with them, a leftover temporary file.
void PrepareFolder(const ScratchFolder& dir, const FileSet& previous) {
    EmptyFolder(dir.path());
    WriteFile(dir / "player.csv", SamplePlayers());
    WriteFile(dir / "team.csv", SampleTeams());
    for (const auto& [name, bytes] : previous) {
        WriteFile(dir / name, bytes);
    }
    if (!previous.empty()) {
        WriteFile(dir / kLeftover, "left by a killed run\n");
    }
}

// The folder after the run: the two inputs and exactly these data files,
// and of hidden files only the leftover when the log shows that the run
// never removed it (which only a fault in the lock or the search may
// cause), and a kept copy of a replaced file when the fault was in removing
// that copy.
void ExpectFolder(const ScratchFolder& dir, const FileSet& files, const FileSet& previous,
                  const std::vector<Operation>& log, const Operation& op) {
    EXPECT_EQ(DataFilesIn(dir.path()), files);
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    for (const std::string& name : ListFolder(dir.path())) {
        (name[0] == '.' ? hidden : shown).push_back(name);
    }
    EXPECT_EQ(shown, ListingWith(files));

    long start_end = FirstInputOperation(log);
    bool removed = std::any_of(log.begin(), log.end(), [&](const Operation& o) {
        return o.number < start_end && o.name == "unlink" && !o.faulted;
    });
    bool fault_at_start = op.faulted && op.number < start_end;
    if (!previous.empty()) {
        EXPECT_TRUE(removed || fault_at_start) << "the leftover was never removed";
        auto leftover = std::find(hidden.begin(), hidden.end(), kLeftover);
        EXPECT_EQ(leftover != hidden.end(), !removed);
        if (leftover != hidden.end()) {
            hidden.erase(leftover);
        }
    }
    if (op.faulted && op.name == "unlink" && !fault_at_start) {
        // The kept copy of the replaced file: its previous bytes under
        // ".NAME.tarnwick-XXXXXX".
        ASSERT_EQ(hidden.size(), 1u) << "a kept copy of " << op.file;
        const std::string head = "." + op.file + ".tarnwick-";
        EXPECT_EQ(hidden[0].substr(0, head.size()), head);
        EXPECT_EQ(hidden[0].size(), head.size() + 6);
        EXPECT_EQ(ReadFile(dir / hidden[0]), previous.count(op.file) ? previous.at(op.file) : "");
        hidden.clear();
    }
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

struct LoopSummary {
    long faults = 0;
    std::map<std::string, long> by_operation;
};

void ExpectCleanStop(const RunResult& run, const Operation& op, Outcome outcome) {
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
    // opened; a failed move or flush comes after every file is written.
    bool opened = FailureWord(op.name) != "opening";
    EXPECT_EQ(before.find(Announcement(op.file)) != std::string::npos, opened);
    if (outcome != Outcome::kStopBeforeMoves) {
        EXPECT_EQ(run.out, ConsoleFailedAfterWriting(clean.output, op.file));
    } else if (!IsInput(op.file)) {
        EXPECT_EQ(run.out, ConsoleStoppedAt(clean.output, op.file, FailureWord(op.name)));
    }
}

// Runs the loop with these previous data files and this kind of fault;
// returns what it injected.
LoopSummary RunInjectionLoop(const FileSet& previous, const std::string& kind) {
    const Reference& clean = CleanSampleExport();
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
        const bool past_the_end = log.size() < static_cast<size_t>(n);
        const Operation op = past_the_end ? Operation{} : log[static_cast<size_t>(n - 1)];
        SCOPED_TRACE(op.name + " " + op.file);
        if (!past_the_end) {
            EXPECT_EQ(op.number, n);
        }
        EXPECT_EQ(
            std::count_if(log.begin(), log.end(), [](const Operation& o) { return o.faulted; }),
            op.faulted ? 1 : 0);
        if (op.faulted) {
            ++summary.faults;
            ++summary.by_operation[op.name];
        }
        Outcome outcome = OutcomeOf(kind, op);
        if (outcome == Outcome::kCleanExport) {
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.out, clean.output);
        } else {
            ExpectCleanStop(run, op, outcome);
        }
        bool new_set = outcome == Outcome::kCleanExport || outcome == Outcome::kStopAtTheFlush;
        ExpectFolder(dir, new_set ? clean.files : previous, previous, log, op);
        if (past_the_end) {
            return summary;  // a run without a fault, the clean export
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

// The operations of an untouched run, as "operation file", with runs of
// reads and writes of one file folded into one and the folder's readdir
// calls left out (they come in the folder's order) but counted.
std::vector<std::string> FoldedOperations(const std::vector<Operation>& log, long* readdirs) {
    std::vector<std::string> seen;
    *readdirs = 0;
    for (const Operation& op : log) {
        if (op.name == "readdir") {
            ++*readdirs;
            continue;
        }
        std::string entry = op.name + " " + op.file;
        bool repeat =
            (op.name == "read" || op.name == "write") && !seen.empty() && seen.back() == entry;
        if (!repeat) {
            seen.push_back(entry);
        }
    }
    return seen;
}

// The shim must see every operation of an export, or the loop proves
// nothing: the log of an untouched run is the full sequence, for a first
// export and for a re-export, where each file replaced is first checked
// for write access and kept under a second name until all are moved, and
// the kept copies are removed once they are.
TEST(FaultInjection, ShimSeesEveryOperationOfAnExport) {
    for (bool re_export : {false, true}) {
        SCOPED_TRACE(re_export ? "re-export" : "first export");
        ScratchFolder dir;
        ScratchFolder logs;
        PrepareFolder(dir, re_export ? PreviousFiles() : FileSet{});
        size_t entries = ListFolder(dir.path()).size();
        RunResult run =
            RunExporter(InFolder(dir.path(), FaultShimEnvironment(0, logs / "ops.log")));
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
        EXPECT_EQ(run.out, CleanSampleExport().output);

        long readdirs = 0;
        std::vector<std::string> seen = FoldedOperations(ReadLog(logs / "ops.log"), &readdirs);
        // The folder is locked and searched for leftovers: its entries, "."
        // and ".." each come from one readdir, and one more finds the end.
        std::vector<std::string> expected = {"open-folder .", "flock-folder .", "opendir ."};
        if (re_export) {
            // The leftover, found to be a file of the user's.
            expected.push_back("lstat LAA.DAT");
            expected.push_back("unlink LAA.DAT");
        }
        expected.push_back("closedir .");
        EXPECT_EQ(readdirs, static_cast<long>(entries) + 3);
        for (const char* input : {"player.csv", "team.csv"}) {
            for (const char* op : {"open", "read", "close"}) {
                expected.push_back(std::string(op) + " " + input);
            }
        }
        for (const std::string& file : DataFileNames()) {
            for (const char* op :
                 {"lstat", "stat", "access", "mkstemp", "fchmod", "write", "fsync", "close"}) {
                if (re_export || std::string(op) != "access") {
                    expected.push_back(std::string(op) + " " + file);
                }
            }
        }
        for (const std::string& file : DataFileNames()) {
            for (const char* op : {"lstat", "link", "rename"}) {
                if (re_export || std::string(op) != "link") {
                    expected.push_back(std::string(op) + " " + file);
                }
            }
        }
        if (re_export) {
            for (const std::string& file : DataFileNames()) {
                expected.push_back("unlink " + file);  // its kept copy
            }
        }
        // One flush of the folder, once all are in place, and the lock let go.
        for (const char* op : {"open-folder", "fsync-folder", "close-folder"}) {
            expected.push_back(std::string(op) + " " + DataFileNames().back());
        }
        expected.push_back("close-folder .");
        EXPECT_EQ(seen, expected);
    }
}

// The folder is flushed after a run only when the run moved files in it:
// a failure before the moves removes the temporary files and flushes
// nothing, while a failed move puts back the files moved before it (or
// removes the ones that were not there) and makes that durable.
TEST(FaultInjection, AFailedRunFlushesTheFolderOnlyAfterItsMoves) {
    struct Case {
        const char* name;
        bool re_export;
        const char* faulted;  // "operation file" of the fault
        std::vector<std::string> after;
    };
    std::vector<std::string> later_temps;  // the temporary files not yet moved
    for (const std::string& file : DataFileNames()) {
        if (file != "tarnwickplyr.dat" && file != "LAA.DAT") {
            later_temps.push_back("unlink " + file);
        }
    }
    auto then = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::string> flush = {"open-folder tarnwickplyr.dat",
                                            "fsync-folder tarnwickplyr.dat",
                                            "close-folder tarnwickplyr.dat", "close-folder ."};
    const Case cases[] = {
        {"failure before the moves",
         true,
         "mkstemp LAA.DAT",
         {"unlink tarnwickplyr.dat", "close-folder ."}},
        {"failed move in a re-export", true, "rename LAA.DAT",
         then(then({"rename tarnwickplyr.dat", "unlink LAA.DAT", "unlink LAA.DAT"}, later_temps),
              flush)},
        {"failed move in a first export", false, "rename LAA.DAT",
         then(then({"unlink tarnwickplyr.dat", "unlink LAA.DAT"}, later_temps), flush)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        ScratchFolder logs;
        FileSet previous = c.re_export ? PreviousFiles() : FileSet{};
        PrepareFolder(dir, previous);
        RunExporter(InFolder(dir.path(), FaultShimEnvironment(0, logs / "clean.log")));
        std::vector<Operation> clean = ReadLog(logs / "clean.log");
        auto faulted = std::find_if(clean.begin(), clean.end(), [&](const Operation& op) {
            return op.name + " " + op.file == c.faulted;
        });
        ASSERT_NE(faulted, clean.end());

        PrepareFolder(dir, previous);
        RunResult run = RunExporter(
            InFolder(dir.path(), FaultShimEnvironment(faulted->number, logs / "failed.log")));
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.last_line, "** Error " + FailureWord(faulted->name) + " LAA.DAT\n");
        EXPECT_EQ(DataFilesIn(dir.path()), previous);
        EXPECT_EQ(ListFolder(dir.path()), ListingWith(previous));
        std::vector<std::string> after;
        for (const Operation& op : ReadLog(logs / "failed.log")) {
            if (op.number > faulted->number) {
                after.push_back(op.name + " " + op.file);
            }
        }
        EXPECT_EQ(after, c.after);
    }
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

// An error fails the run cleanly or is got over; an interrupted call is
// tried again, stops the run cleanly or is got over; a short read or write
// is carried on.  A re-export starts with the previous data files and a
// leftover temporary file in the folder.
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
