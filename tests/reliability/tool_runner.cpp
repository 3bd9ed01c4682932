// Child processes of the exporter with their output read as a stream.
#include "tool_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

// Runs the exporter in a forked child and boils its output down to counts, a kept beginning and
// the last line. RunExporter builds the arguments and environment first, then forks; the child
// sets up descriptors, folder, limit and user before it execs, while the parent drains both pipes,
// reaps the child and reads the memory report. OutputReader takes standard output chunk by chunk
// and holds at most one unfinished line, so memory use doesn't grow with the output beyond what
// the options keep. Setup that fails before the fork leaves exit_code at -1 with a reason in err;
// in the child it ends in exit code 127.
extern char** environ;

namespace tarnwick::reliability {

namespace {

// Output lines are taken apart for counting; a line longer than this is
// only counted, not matched.
constexpr size_t kLineHold = 1 << 16;

// Holds a reference to the options and a pointer to the result, so both must outlive it. Call Take
// for each chunk in order, then Finish once.
class OutputReader {
   public:
    OutputReader(const RunOptions& options, RunResult* result)
        : options_(options), result_(result) {}

    void Take(const char* data, size_t size) {
        result_->out_bytes += size;
        // Taking the minimum first keeps the unsigned subtraction from wrapping. With keep_output
        // 10 and 8 bytes kept, a chunk of 5 adds 2 bytes to out but 5 to out_bytes.
        size_t room = options_.keep_output - std::min(options_.keep_output, result_->out.size());
        result_->out.append(data, std::min(room, size));
        if (std::memchr(data, '\0', size) != nullptr) {
            result_->out_has_nul = true;
        }
        // A chunk can hold several lines or a piece of one. "ab\ncd" completes "ab\n" and leaves
        // "cd" in line_ until a later chunk brings its LF.
        while (size > 0) {
            const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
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

    // line_ is emptied at each LF, so anything left is an unfinished last line. No output at all
    // also gives true.
    void Finish() { result_->out_ends_with_line_end = line_.empty(); }

   private:
    void EndLine() {
        ++result_->out_lines;
        for (const std::string& prefix : options_.count_lines) {
            // A line shorter than the prefix doesn't match. One line can count for several
            // prefixes, and a prefix that never matches gets no entry in counts.
            if (line_.compare(0, prefix.size(), prefix) == 0) {
                ++result_->counts[prefix];
            }
        }
        // The swap hands the line over without copying it; line_ then holds the previous line,
        // which has to be cleared.
        result_->last_line.swap(line_);
        line_.clear();
    }

    const RunOptions& options_;
    RunResult* result_;
    std::string line_;
};

[[noreturn]] void FailChild(const char* what) {
    // Between fork and exec: plain system calls, and strerror on the way out.
    const char* reason = std::strerror(errno);
    ssize_t ignored = write(STDERR_FILENO, what, std::strlen(what));
    ignored = write(STDERR_FILENO, ": ", 2);
    ignored = write(STDERR_FILENO, reason, std::strlen(reason));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
}

bool DropPrivileges() {
    gid_t group = kUnprivilegedId;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    return setgroups(1, &group) == 0 && setgid(kUnprivilegedId) == 0 &&
           setuid(kUnprivilegedId) == 0;
}

// The inherited environment with the given entries added or replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& x : extra) {
            size_t eq = x.find('=');
            // The comparison includes the '=', so an extra "PATH=/x" replaces "PATH=/bin" but
            // leaves "PATHEXT=a" alone.
            if (entry.substr(0, eq + 1) == std::string_view(x).substr(0, eq + 1)) {
                replaced = true;
            }
        }
        if (!replaced) {
            env.emplace_back(entry);
        }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace

RunOptions InFolder(const std::string& dir, std::vector<std::string> env) {
    RunOptions options;
    options.dir = dir;
    options.env = std::move(env);
    return options;
}

const char* ExporterPath() {
    return TARNWICK_EXPORT_PATH;
}

RunResult RunExporter(const RunOptions& options) {
    RunResult result;
    std::vector<std::string> env = ChildEnvironment(options.env);
    std::vector<char*> envp;
    // envp points into the strings of env, so env must stay unchanged until the exec. Building it
    // before the fork spares the child any allocation.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // The exporter runs under rss_probe, which reports its peak memory on
    // descriptor 3.
    std::string probe = TARNWICK_RSS_PROBE_PATH;
    std::string tool = ExporterPath();
    char* argv[] = {probe.data(), tool.data(), nullptr};
    int report = memfd_create("rss-report", MFD_CLOEXEC);
    if (report < 0) {
        result.err = "memfd_create failed";
        return result;
    }

    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec drops the original pipe ends at exec; the copies that dup2 makes on 1 and 2
    // don't carry the flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        result.err = "pipe failed";
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (dup2(out_pipe[1], STDOUT_FILENO) < 0 || dup2(err_pipe[1], STDERR_FILENO) < 0) {
            FailChild("dup2");
        }
        int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null_in < 0 || dup2(null_in, STDIN_FILENO) < 0) {
            FailChild("stdin");
        }
        // The report descriptor must be 3 and survive exec.
        if (report == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(report, 3) < 0) {
            FailChild("report descriptor");
        }
        if (chdir(options.dir.c_str()) != 0) {
            FailChild("chdir");
        }
        if (options.file_size_limit >= 0) {
            struct rlimit limit;
            limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
            limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
            // A write past the limit then fails with EFBIG instead of killing the exporter by
            // signal.
            signal(SIGXFSZ, SIG_IGN);  // an ignored disposition survives exec
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                FailChild("setrlimit");
            }
        }
        // Comes last, so that the steps above still run with the parent's rights. When the tests
        // aren't root the option has no effect.
        if (options.unprivileged && geteuid() == 0 && !DropPrivileges()) {
            FailChild("setuid");
        }
        execve(argv[0], argv, envp.data());
        FailChild("execve");
    }
    // The parent must drop its write ends, or its reads would never see the end of the output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(report);
        result.err = "fork failed";
        return result;
    }

    OutputReader reader(options, &result);
    static char chunk[1 << 16];
    // Both pipes are watched together: reading one to its end first could hang, with the child
    // blocked on the other, full one.
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_pipes = 2;
    while (open_pipes > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (struct pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0) {
                continue;
            }
            ssize_t n = read(p.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // End of file or an error retires the pipe. poll skips a negative descriptor, and the
            // loop ends when both are retired.
            if (n <= 0) {
                close(p.fd);
                p.fd = -1;
                --open_pipes;
                continue;
            }
            if (p.fd == out_pipe[0]) {
                reader.Take(chunk, static_cast<size_t>(n));
            } else {
                result.err.append(chunk, static_cast<size_t>(n));
            }
        }
    }
    reader.Finish();

    int status = 0;
    // Waits only after the pipes are drained, since a child blocked on a full pipe would never
    // exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // Zero-filled and read one byte short, so atol finds a terminating NUL.
    char line[32] = {};
    // The child shares this descriptor's file offset, which its writing moves forward; pread at 0
    // reads from the start regardless.
    if (pread(report, line, sizeof line - 1, 0) > 0) {
        result.peak_rss_kb = std::atol(line);
    }
    close(report);
    return result;
}

std::vector<std::string> FaultShimEnvironment(long fault_at, const std::string& log_path,
                                              const std::string& kind) {
    // A sanitizer runtime wants to come first among the loaded libraries;
    // the shim comes before it here, which is harmless.
    std::string asan = "ASAN_OPTIONS=";
    // ChildEnvironment replaces an inherited ASAN_OPTIONS, so its settings are carried over here:
    // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
    if (const char* inherited = std::getenv("ASAN_OPTIONS")) {
        asan += inherited;
        asan += ':';
    }
    asan += "verify_asan_link_order=0";
    return {"LD_PRELOAD=" TARNWICK_FAULT_SHIM_PATH, asan,
            "TARNWICK_FAULT_AT=" + std::to_string(fault_at), "TARNWICK_FAULT_KIND=" + kind,
            "TARNWICK_FAULT_LOG=" + log_path};
}

bool CanRunUnprivileged(std::string* reason) {
    if (geteuid() != 0) {
        *reason = "not running as root";
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // The switch can't be undone, so a child makes it and the test process stays root. access
        // checks the real user ID, which setuid has changed as well.
        _exit(DropPrivileges() && access(ExporterPath(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    // The fork result is tested first, because waitpid with -1 would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        *reason = "cannot switch to an unprivileged user that may run the exporter";
        return false;
    }
    return true;
}

}  // namespace tarnwick::reliability
