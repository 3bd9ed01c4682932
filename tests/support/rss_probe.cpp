// rss_probe PROGRAM [ARGS...]: runs the program as its own child and
// writes that child's peak resident set, in kilobytes, to descriptor 3,
// then exits as the child did.
//
// A process forked from the test carries the test's own peak into its
// count, whatever it runs afterwards; a child of this small program only
// carries this program's, so its peak is the exporter's own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    constexpr int kReport = 3;
    if (argc < 2) {
        std::fprintf(stderr, "usage: rss_probe PROGRAM [ARGS...]\n");
        return 127;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(kReport);
        execv(argv[1], argv + 1);
        std::fprintf(stderr, "rss_probe: cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    if (pid < 0) {
        return 127;
    }
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return 127;
        }
    }
    char line[32];
    int n = std::snprintf(line, sizeof line, "%ld\n", usage.ru_maxrss);
    if (write(kReport, line, static_cast<size_t>(n)) != n) {
        return 127;
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
