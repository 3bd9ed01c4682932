// Running the built tools as child processes: in a given folder, with
// extra arguments and environment, and (on POSIX) with a file-size limit, a
// preloaded fault shim, as an unprivileged user or under the memory probe.
// Standard output is read as a stream and taken apart line by line, so a
// run printing tens of megabytes keeps the test process small.
#ifndef TARNWICK_TEST_SUPPORT_TOOLS_H
#define TARNWICK_TEST_SUPPORT_TOOLS_H

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "test_platform.h"

namespace tarnwick::test {

struct RunOptions {
    std::string dir;                   // working folder of the run
    std::vector<std::string> args;     // arguments after the program's name
    std::vector<std::string> env;      // NAME=VALUE added to the inherited ones
    int64_t file_size_limit = -1;      // POSIX: RLIMIT_FSIZE in bytes; SIGXFSZ ignored
    bool close_stdout = false;         // start with standard output closed
    std::string stdout_path;           // POSIX: stdout opened from it (a device, a tty)
    std::string stderr_path;           // POSIX: stderr opened from it (a tty)
    bool unprivileged = false;         // POSIX: when root, run as kUnprivilegedId
    bool measure_peak_memory = false;  // fill RunResult::peak_rss_kb
    size_t keep_output = std::numeric_limits<size_t>::max();  // bytes of output kept in full
    std::vector<std::string> count_lines;  // line prefixes to count in the output
};

struct RunResult {
    int exit_code = -1;  // -1 when the child did not exit normally
    int signal = 0;      // the signal that ended it, if any
    std::string out;     // standard output, up to keep_output bytes
    std::string err;     // standard error, whole
    uint64_t out_bytes = 0;
    uint64_t out_lines = 0;              // lines ending in LF
    bool out_ends_with_line_end = true;  // false when the last byte is not LF
    bool out_has_nul = false;
    std::string last_line;                   // the last complete line, LF included
    std::map<std::string, uint64_t> counts;  // lines by prefix of count_lines
    long peak_rss_kb = 0;                    // the tool's peak resident set, in KiB
};

// Options for a run in dir; the reliability tests measure every run's memory.
RunOptions InFolder(const std::string& dir, std::vector<std::string> env = {});

// The tools under test, as built beside the tests, and the sample league.
const char* ExporterPath();
const char* InspectorPath();
const char* ExamplesDir();
std::string SamplePlayers();
std::string SampleTeams();

RunResult RunTool(const std::string& program, const RunOptions& options);
RunResult RunExporter(const RunOptions& options);
// The exporter in dir, which holds player.csv and team.csv.
RunResult RunExporter(const std::string& dir, std::vector<std::string> args = {});
RunResult RunInspector(std::vector<std::string> args, const std::string& dir);

// Environment entries that preload the fault shim (POSIX only; see
// fault_shim.cpp) to fault operation number fault_at in the way kind says.
std::vector<std::string> FaultShimEnvironment(long fault_at, const std::string& log_path,
                                              const std::string& kind = "error");
// The same faulting each of several operations.
std::vector<std::string> FaultShimEnvironment(const std::vector<long>& faults_at,
                                              const std::string& log_path,
                                              const std::string& kind = "error");

// True when a child can run the exporter as kUnprivilegedId.
bool CanRunUnprivileged(std::string* reason);

}  // namespace tarnwick::test

#endif
