// Runs that could hang or are ended by a signal, staged with FIFOs (POSIX
// only).  StalledFifo holds a run in the middle of its writes: a FIFO
// whose reader takes nothing, its buffer the smallest the system allows
// (one page, less than a team file), so that the run's write of it waits,
// with the temporary files of the files written before it in place, until
// the run is ended.  FifoFeeder is a program that writes into a FIFO, as
// `cat file > fifo &` would.  RunGuarded runs a tool that must not hang,
// and kills it at a limit.  NoCoreFiles keeps a run ended by SIGQUIT from
// leaving a core file in its folder.
#ifndef TARNWICK_TEST_SUPPORT_POSIX_RUNS_H
#define TARNWICK_TEST_SUPPORT_POSIX_RUNS_H

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_platform.h"

namespace tarnwick::test {

class StalledFifo {
   public:
    explicit StalledFifo(const std::string& path) {
        if (mkfifo(path.c_str(), 0644) == 0) {
            reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        }
        if (reader_ >= 0 && fcntl(reader_, F_SETPIPE_SZ, 4096) < 0) {
            close(reader_);
            reader_ = -1;
        }
    }
    ~StalledFifo() {
        if (reader_ >= 0) {
            close(reader_);
        }
    }
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;

    bool ok() const { return reader_ >= 0; }

    // True once a writer has filled the buffer (and so waits in its
    // write), within the limit.
    bool WaitUntilFull(std::chrono::milliseconds limit) const {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int held = 0;
        while (ioctl(reader_, FIONREAD, &held) == 0 && held < 4096) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return held >= 4096;
    }

   private:
    int reader_ = -1;  // the reader's descriptor, which never reads
};

// Sets the soft core size limit to 0 while it lives; runs started
// meanwhile inherit it.
class NoCoreFiles {
   public:
    NoCoreFiles() {
        getrlimit(RLIMIT_CORE, &before_);
        struct rlimit none = before_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &before_); }
    NoCoreFiles(const NoCoreFiles&) = delete;
    NoCoreFiles& operator=(const NoCoreFiles&) = delete;

   private:
    struct rlimit before_ = {};  // the limit to put back
};

// A child process that opens the FIFO for writing (waiting there for a
// reader), writes the bytes and ends; killed, if still there, with it.
class FifoFeeder {
   public:
    FifoFeeder(const std::string& fifo, const std::string& bytes) {
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(fifo.c_str(), O_WRONLY);
            for (size_t done = 0; fd >= 0 && done < bytes.size();) {
                ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) {
                    _exit(1);
                }
                done += static_cast<size_t>(n);
            }
            _exit(fd >= 0 ? 0 : 1);
        }
    }
    ~FifoFeeder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    bool ok() const { return pid_ > 0; }

   private:
    pid_t pid_ = -1;  // the writer's process
};

struct GuardedRun {
    int exit_code = -1;  // -1 when it did not exit normally
    bool hung = false;   // still running at the limit, and killed then
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs program with args in dir, standard input empty; killed when it has
// not ended within limit.
inline GuardedRun RunGuarded(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir, std::chrono::milliseconds limit) {
    GuardedRun run;
    int out = OpenScratchDescriptor();
    int err = OpenScratchDescriptor();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        int null_in = open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) == 0 && dup2(null_in, STDIN_FILENO) >= 0 &&
            dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0) {
            execv(program.c_str(), argv.data());
        }
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0 && !run.hung && WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    }
    run.out = TakeDescriptorContents(out);
    run.err = TakeDescriptorContents(err);
    CloseDescriptor(out);
    CloseDescriptor(err);
    return run;
}

}  // namespace tarnwick::test

#endif
