// Runs of the built tools with their output counted line by line.
#include "tools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "files.h"

namespace tarnwick::test {

namespace {

// Output lines are taken apart for counting; a line longer than this is
// only counted, not matched.
constexpr size_t kLineHold = 1 << 16;

// Gathers a run's statistics from standard output arriving in pieces cut at arbitrary places. Take
// updates the byte total, the kept text and the NUL flag per piece, then cuts the piece at each
// LF; an unfinished line stays in line_ until a later piece completes it. Finish must come after
// the last Take, since it judges the ending by what is left in line_.
class OutputReader {
   public:
    OutputReader(const RunOptions& options, RunResult* result)
        : options_(options), result_(result) {}

    void Take(std::string_view piece) {
        const char* data = piece.data();
        size_t size = piece.size();
        result_->out_bytes += size;
        // The inner min keeps the subtraction from going below zero. With keep_output 10 and 8
        // bytes kept, room is 2, so a piece of 5 adds 2 bytes while out_bytes still grows by 5.
        size_t room = options_.keep_output - std::min(options_.keep_output, result_->out.size());
        result_->out.append(data, std::min(room, size));
        if (std::memchr(data, '\0', size) != nullptr) {
            result_->out_has_nul = true;
        }
        while (size > 0) {
            const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
            // The LF belongs to its line: for "ab\ncd" the first n is 3, which ends a line, and
            // the next is 2, which leaves "cd" waiting in line_.
            size_t n = lf == nullptr ? size : static_cast<size_t>(lf - data) + 1;
            if (line_.size() < kLineHold) {
                line_.append(data, std::min(n, kLineHold - line_.size()));
            }
            if (lf != nullptr) {
                EndLine();
            }
            data += n;
            size -= n;
        }
    }

    // Empty when the last byte was an LF, but also when there was no output at all, which
    // therefore counts as properly ended.
    void Finish() { result_->out_ends_with_line_end = line_.empty(); }

   private:
    void EndLine() {
        ++result_->out_lines;
        for (const std::string& prefix : options_.count_lines) {
            // A line shorter than the prefix does not match, and one line can count under several
            // prefixes. A prefix that never matches is not added to counts here.
            if (line_.compare(0, prefix.size(), prefix) == 0) {
                ++result_->counts[prefix];
            }
        }
        // last_line keeps its LF unless the line was cut at kLineHold. The swap hands over the
        // text without copying; the clear then drops the earlier last line. A final line without
        // an LF never gets here.
        result_->last_line.swap(line_);
        line_.clear();
    }

    // Held by reference, so the options must outlive the reader.
    const RunOptions& options_;
    RunResult* result_;
    std::string line_;
};

}  // namespace

// Keeps up to 4 MiB (4194304 bytes) of standard output as text; the line and byte counts still
// cover whatever comes after that.
RunOptions InFolder(const std::string& dir, std::vector<std::string> env) {
    RunOptions options;
    options.dir = dir;
    options.env = std::move(env);
    options.measure_peak_memory = true;
    options.keep_output = 4 << 20;
    return options;
}

const char* ExporterPath() {
    return TARNWICK_EXPORT_PATH;
}

const char* InspectorPath() {
    return TARNWICK_INSPECT_PATH;
}

const char* ExamplesDir() {
    return TARNWICK_EXAMPLES_DIR;
}

std::string SamplePlayers() {
    return ReadFile(std::string(ExamplesDir()) + "/player.csv");
}

std::string SampleTeams() {
    return ReadFile(std::string(ExamplesDir()) + "/team.csv");
}

// Standard output passes through the form reader and then the output reader while the program
// runs; standard error is converted in one go after it ends. Notes about the run itself are
// appended to the result's err, so a test that expects err to be empty also fails on them.
RunResult RunTool(const std::string& program, const RunOptions& options) {
    ProcessRequest request;
    request.program = program;
    request.args = options.args;
    request.dir = options.dir;
    request.env = options.env;
    request.close_stdout = options.close_stdout;
    request.stdout_path = options.stdout_path;
    request.stderr_path = options.stderr_path;
    request.file_size_limit = options.file_size_limit;
    request.unprivileged = options.unprivileged;
#ifdef TARNWICK_RSS_PROBE_PATH
    if (options.measure_peak_memory) {
        // A child forked from the test carries the test's own peak; a child
        // of the small probe carries only the probe's.
        request.memory_probe = TARNWICK_RSS_PROBE_PATH;
    }
#endif
    RunResult result;
    OutputReader reader(options, &result);
    // Both streams are taken in the form a POSIX build writes them; an LF
    // without its CR from a Windows build is a fault of its own.
    ConsoleFormReader form;
    std::string err;
    ProcessOutcome outcome = RunProcess(
        request, [&](std::string_view piece) { reader.Take(form.Take(piece)); }, &err);
    // A CR held back at the end of the last piece is released here, before reader.Finish looks at
    // how the output ended.
    reader.Take(form.Finish());
    reader.Finish();
    result.err = FromConsoleForm(err);
    if (form.saw_bare_lf()) {
        result.err += "standard output: an LF without the CR of the console's line end\n";
    }
    result.exit_code = outcome.exit_code;
    result.signal = outcome.signal;
    result.peak_rss_kb = outcome.peak_rss_kb;
    result.err += outcome.failure;
    return result;
}

RunResult RunExporter(const RunOptions& options) {
    return RunTool(ExporterPath(), options);
}

RunResult RunExporter(const std::string& dir, std::vector<std::string> args) {
    RunOptions options;
    options.dir = dir;
    options.args = std::move(args);
    return RunTool(ExporterPath(), options);
}

RunResult RunInspector(std::vector<std::string> args, const std::string& dir) {
    RunOptions options;
    options.dir = dir;
    options.args = std::move(args);
    return RunTool(InspectorPath(), options);
}

std::vector<std::string> FaultShimEnvironment(long fault_at, const std::string& log_path,
                                              const std::string& kind) {
    return FaultShimEnvironment(std::vector<long>{fault_at}, log_path, kind);
}

std::vector<std::string> FaultShimEnvironment(const std::vector<long>& faults_at,
                                              const std::string& log_path,
                                              const std::string& kind) {
    // The list is joined with commas, and the trailing '=' marks the first number: faults 3 and 7
    // give TARNWICK_FAULT_AT=3,7.
    std::string at = "TARNWICK_FAULT_AT=";
    for (long n : faults_at) {
        at += (at.back() == '=' ? "" : ",") + std::to_string(n);
    }
#ifdef TARNWICK_FAULT_SHIM_PATH
    // A sanitizer runtime wants to come first among the loaded libraries;
    // the shim comes before it here, which is harmless.
    std::string asan = "ASAN_OPTIONS=";
    // The entry returned replaces the inherited variable, so its options are carried over in
    // front: an inherited a=1 becomes a=1:verify_asan_link_order=0.
    if (const char* inherited = std::getenv("ASAN_OPTIONS")) {
        asan += inherited;
        asan += ':';
    }
    asan += "verify_asan_link_order=0";
    return {"LD_PRELOAD=" TARNWICK_FAULT_SHIM_PATH, asan, at, "TARNWICK_FAULT_KIND=" + kind,
            "TARNWICK_FAULT_LOG=" + log_path};
#else
    (void)at;
    (void)log_path;
    (void)kind;
    return {};
#endif
}

// A CR is held back until the next character shows whether it belongs to a line end, even across
// pieces: "a\r" then "\nb" returns "a" and then "\nb". Only the CR right before an LF is dropped,
// so "\r\r\n" becomes "\r\n".
std::string ConsoleFormReader::Take(std::string_view piece) {
    if (!kConsoleWritesCrLf) {
        return std::string(piece);
    }
    std::string posix;
    // One more than the piece, for a CR held over from the piece before.
    posix.reserve(piece.size() + 1);
    for (char c : piece) {
        if (pending_cr_) {
            pending_cr_ = false;
            if (c == '\n') {
                posix += '\n';  // a CR LF is an LF
                continue;
            }
            posix += '\r';
        }
        if (c == '\r') {
            pending_cr_ = true;
        } else {
            // An LF that follows a CR was handled above, so one arriving here had none before it.
            bare_lf_ = bare_lf_ || c == '\n';
            posix += c;
        }
    }
    return posix;
}

// A CR still waiting had no LF after it, so it is returned as text. Clearing the flag makes a
// second call return nothing.
std::string ConsoleFormReader::Finish() {
    std::string rest = pending_cr_ ? "\r" : "";
    pending_cr_ = false;
    return rest;
}

std::string FromConsoleForm(std::string_view text) {
    ConsoleFormReader form;
    return form.Take(text) + form.Finish();
}

bool CanRunUnprivileged(std::string* reason) {
    return CanRunUnprivileged(ExporterPath(), reason);
}

}  // namespace tarnwick::test
