// Running the built exporter as a child process for the reliability tests:
// in a given folder, with an optional file-size limit, an optional preloaded
// fault shim and optionally as an unprivileged user, its standard output
// and standard error captured as a stream so that runs printing tens of
// megabytes keep the test process small, and its peak memory measured.
#ifndef TARNWICK_RELIABILITY_TOOL_RUNNER_H
#define TARNWICK_RELIABILITY_TOOL_RUNNER_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::reliability {

inline constexpr int kUnprivilegedId = 65534;  // the usual "nobody"

struct RunOptions {
    std::string dir;                       // working folder of the run
    std::vector<std::string> env;          // NAME=VALUE added to the inherited ones
    int64_t file_size_limit = -1;          // RLIMIT_FSIZE in bytes; SIGXFSZ ignored
    bool unprivileged = false;             // when root, run as kUnprivilegedId
    size_t keep_output = 4 << 20;          // bytes of standard output kept in full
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
    long peak_rss_kb = 0;                    // the exporter's peak resident set, in KiB
};

// Options for a plain run in dir.
RunOptions InFolder(const std::string& dir, std::vector<std::string> env = {});

// The exporter under test, as built beside the tests.
const char* ExporterPath();

RunResult RunExporter(const RunOptions& options);

// Environment entries that preload the fault shim (see fault_shim.cpp) to
// fault operation number fault_at in the way kind says.
std::vector<std::string> FaultShimEnvironment(long fault_at, const std::string& log_path,
                                              const std::string& kind = "error");

// True when this process is root and a child can switch to kUnprivilegedId
// and still execute the exporter; false with the reason otherwise.
bool CanRunUnprivileged(std::string* reason);

}  // namespace tarnwick::reliability

#endif
