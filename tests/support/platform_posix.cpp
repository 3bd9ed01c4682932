// Child processes and scratch descriptors on POSIX systems: fork and exec
// with pipes read through poll, so that a run printing tens of megabytes
// never has to fit in the test process at once.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_platform.h"

// Runs a program in a forked child and collects its output, exit state and peak memory, and lends
// out emptied temporary files as descriptors. RunProcess builds the arguments, environment and
// pipes first, so the child only has to rearrange descriptors, apply the request and exec. The
// parent drains both pipes to their end before it waits for the child. A step that fails in the
// child after the fork shows up as exit code 127 with a message on standard error, not as a
// failure text.
extern char** environ;

namespace tarnwick::test {

namespace {

// The reason is taken before the first write, which could change errno. _exit skips the exit
// handlers and stdio buffers copied from the parent, which would otherwise run or be flushed
// twice.
[[noreturn]] void FailChild(const char* what) {
    // Between fork and exec: plain system calls, and strerror on the way out.
    const char* reason = std::strerror(errno);
    ssize_t ignored = write(STDERR_FILENO, what, std::strlen(what));
    ignored = write(STDERR_FILENO, ": ", 2);
    ignored = write(STDERR_FILENO, reason, std::strlen(reason));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(127);
}

// The order matters: once setuid has given up root, the process may no longer change its groups.
// The change cannot be undone, so this is called only in a forked child.
bool DropPrivileges() {
    gid_t group = kUnprivilegedId;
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
            // Names are compared with their '=' included, so an extra "PATH=/x" replaces
            // "PATH=/bin" but leaves "PATHEXT=1" alone.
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

// In the child: the standard stream to_fd opened from path for writing.
// Not made the controlling terminal when it is one: only written.
void OpenStreamFrom(const std::string& path, int to_fd) {
    int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0 || dup2(fd, to_fd) < 0) {
        FailChild(path.c_str());
    }
    // When open already returned to_fd, closing it would close the stream just set up.
    if (fd != to_fd) {
        close(fd);
    }
}

// In the child, after fork: descriptors, folder, limits and user as asked,
// then the program.
[[noreturn]] void StartChild(const ProcessRequest& request, char** argv, char** envp, int out_fd,
                             int err_fd, int report) {
    // Stream paths are opened before the chdir and the user switch, so relative ones start from
    // the parent's folder and are opened with the parent's rights.
    if (request.close_stdout) {
        close(STDOUT_FILENO);
    } else if (!request.stdout_path.empty()) {
        OpenStreamFrom(request.stdout_path, STDOUT_FILENO);
    } else if (dup2(out_fd, STDOUT_FILENO) < 0) {
        FailChild("dup2");
    }
    if (!request.stderr_path.empty()) {
        OpenStreamFrom(request.stderr_path, STDERR_FILENO);
    } else if (dup2(err_fd, STDERR_FILENO) < 0) {
        FailChild("dup2");
    }
    int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_in < 0 || dup2(null_in, STDIN_FILENO) < 0) {
        FailChild("stdin");
    }
    // The probe's report descriptor must be 3 and survive exec.
    if (report >= 0 && (report == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(report, 3) < 0)) {
        FailChild("report descriptor");
    }
    if (!request.dir.empty() && chdir(request.dir.c_str()) != 0) {
        FailChild("chdir");
    }
    // A negative limit means none; 0 is a real limit that forbids any growth.
    if (request.file_size_limit >= 0) {
        struct rlimit limit;
        limit.rlim_cur = static_cast<rlim_t>(request.file_size_limit);
        limit.rlim_max = static_cast<rlim_t>(request.file_size_limit);
        // An oversized write must fail with EFBIG instead of killing the
        // process; an ignored disposition survives exec.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            FailChild("setrlimit");
        }
    }
    // Without root the request for another user is passed over and the program runs as the current
    // one.
    if (request.unprivileged && geteuid() == 0 && !DropPrivileges()) {
        FailChild("setuid");
    }
    // There is no PATH search, and a relative argv[0] is resolved in the folder just entered.
    execve(argv[0], argv, envp);
    FailChild("execve");
}

}  // namespace

ProcessOutcome RunProcess(const ProcessRequest& request, const OutputSink& out, std::string* err) {
    ProcessOutcome outcome;
    std::vector<std::string> env = ChildEnvironment(request.env);
    // These pointers refer into env's strings, so env must stay unchanged until the fork; the same
    // holds for argv and words.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words;
    // With a probe, the probe is what gets executed, and the program becomes its first argument.
    if (!request.memory_probe.empty()) {
        words.push_back(request.memory_probe);
    }
    words.push_back(request.program);
    words.insert(words.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int report = -1;
    if (!request.memory_probe.empty()) {
        report = memfd_create("rss-report", MFD_CLOEXEC);
        if (report < 0) {
            outcome.failure = "memfd_create failed";
            return outcome;
        }
    }
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        outcome.failure = "pipe failed";
        return outcome;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        outcome.failure = "pipe failed";
        return outcome;
    }
    pid_t pid = fork();
    if (pid == 0) {
        StartChild(request, argv.data(), envp.data(), out_pipe[1], err_pipe[1], report);
    }
    // The parent must drop its write ends, or read would never report the end of the output and
    // the loop below would not finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (report >= 0) {
            close(report);
        }
        outcome.failure = "fork failed";
        return outcome;
    }

    static char chunk[1 << 16];
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_pipes = 2;
    while (open_pipes > 0) {
        // poll skips entries with a negative descriptor, so a finished pipe stays in the array as
        // -1.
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
            // End of output and a read error both retire the pipe.
            if (n <= 0) {
                close(p.fd);
                p.fd = -1;
                --open_pipes;
                continue;
            }
            if (&p == &fds[0]) {
                out(std::string_view(chunk, static_cast<size_t>(n)));
            } else {
                err->append(chunk, static_cast<size_t>(n));
            }
        }
    }
    for (struct pollfd& p : fds) {
        if (p.fd >= 0) {
            close(p.fd);
        }
    }

    int status = 0;
    // Waiting comes after draining, since a child blocked on a full pipe would never exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    if (report >= 0) {
        char line[32] = {};
        // The child's writes moved the offset that both processes share, so the report is read
        // from position 0 explicitly. The spare byte keeps the text terminated for atol.
        if (pread(report, line, sizeof line - 1, 0) > 0) {
            outcome.peak_rss_kb = std::atol(line);
        }
        close(report);
    }
    return outcome;
}

// The switch is tried in a throwaway child so that this process stays root. access checks the real
// user, which setuid called by root changes too.
bool CanRunUnprivileged(const std::string& program, std::string* reason) {
    if (geteuid() != 0) {
        *reason = "not running as root";
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        _exit(DropPrivileges() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        *reason = "cannot switch to an unprivileged user that may run the program";
        return false;
    }
    return true;
}

// The duplicate keeps the temporary file's storage alive after fclose; the caller owns it and
// releases it with CloseDescriptor.
int OpenScratchDescriptor() {
    FILE* file = std::tmpfile();
    if (file == nullptr) {
        std::abort();
    }
    int fd = dup(fileno(file));
    std::fclose(file);
    return fd;
}

// Returns what was written since the last call and empties the file. A short read gives an empty
// text, and the file is emptied all the same.
std::string TakeDescriptorContents(int fd) {
    std::string text;
    off_t size = lseek(fd, 0, SEEK_END);
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        if (pread(fd, text.data(), text.size(), 0) != size) {
            text.clear();
        }
    }
    if (ftruncate(fd, 0) != 0) {
        std::abort();
    }
    // Truncating leaves the offset where it was; without the rewind, the next write would land
    // after a gap of NUL bytes.
    lseek(fd, 0, SEEK_SET);
    return text;
}

void CloseDescriptor(int fd) {
    close(fd);
}

int StandardOutputDescriptor() {
    return STDOUT_FILENO;
}

// On POSIX the descriptor is itself the system's file; intptr_t leaves room for the handle
// returned on Windows.
intptr_t ConsoleFileOf(int fd) {
    return fd;
}

}  // namespace tarnwick::test
