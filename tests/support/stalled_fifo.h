// A data file that holds a run in the middle of its writes, for the tests
// that end a run with a signal (POSIX only): a FIFO whose reader takes
// nothing, its buffer the smallest the system allows (one page, less than
// a team file), so that the run's write of it waits, with the temporary
// files of the files written before it in place, until the run is ended.
// Also a guard that keeps a run ended by SIGQUIT from leaving a core file
// in its folder.
#ifndef TARNWICK_TEST_SUPPORT_STALLED_FIFO_H
#define TARNWICK_TEST_SUPPORT_STALLED_FIFO_H

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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

}  // namespace tarnwick::test

#endif
