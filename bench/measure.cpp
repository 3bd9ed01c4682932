// Runs a command several times and reports its wall time and peak memory.
//
// Each run starts the command afresh in the given folder with standard
// output sent to the given file, and times it from fork to the end of
// wait4 on a monotonic clock; the peak resident set comes from the child's
// own resource usage.  One untimed run comes first to warm the page cache;
// its standard output may go to a file of its own, so the size of what a
// run prints can be kept without slowing the timed runs.  A WARMUP_OUT of
// "-" leaves the warm-up run out.
//
// Usage: tarnwick-measure RUNS FOLDER OUT WARMUP_OUT -- COMMAND [ARG...]
// Prints one line: median_s min_s max_s peak_rss_kib exit_status cpu_s,
// where cpu_s is the median of user plus system time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kMaxRuns = 100;

struct RunResult {
    double seconds;
    double cpu_seconds;  // user plus system
    long peak_kib;
    int status;  // exit status, or 128 + signal
};

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double Median(double* values, int n) {
    std::sort(values, values + n);
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool RunOnce(const char* folder, const char* out, char** command, RunResult* result) {
    double start = Now();
    pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || chdir(folder) != 0 || dup2(fd, STDOUT_FILENO) < 0) {
            std::perror(out);
            _exit(127);
        }
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    int status = 0;
    rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return false;
    }
    result->seconds = Now() - start;
    result->cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result->peak_kib = usage.ru_maxrss;
    result->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
        std::fprintf(stderr, "usage: %s RUNS FOLDER OUT WARMUP_OUT -- COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    int runs = std::atoi(argv[1]);
    if (runs < 1 || runs > kMaxRuns) {
        std::fprintf(stderr, "RUNS must be 1 to %d\n", kMaxRuns);
        return 2;
    }
    const char* folder = argv[2];
    char** command = argv + 6;

    RunResult warmup;
    bool warm = std::strcmp(argv[4], "-") != 0;
    if (warm && !RunOnce(folder, argv[4], command, &warmup)) {
        return 1;
    }
    double times[kMaxRuns];
    double cpu_times[kMaxRuns];
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        RunResult r;
        if (!RunOnce(folder, argv[3], command, &r)) {
            return 1;
        }
        if (!warm && i == 0) {
            warmup = r;
        }
        if (r.status != warmup.status) {
            std::fprintf(stderr, "%s: exit status %d, then %d\n", command[0], warmup.status,
                         r.status);
            return 1;
        }
        times[i] = r.seconds;
        cpu_times[i] = r.cpu_seconds;
        peak = std::max(peak, r.peak_kib);
    }
    double median = Median(times, runs);
    std::printf("%.6f %.6f %.6f %ld %d %.6f\n", median, times[0], times[runs - 1], peak,
                warmup.status, Median(cpu_times, runs));
    return 0;
}
