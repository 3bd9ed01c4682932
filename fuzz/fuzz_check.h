// The check of the fuzz targets: a condition that fails names itself and
// its line on standard error and aborts, which libFuzzer reports as a
// finding with the input that caused it.
#ifndef TARNWICK_FUZZ_CHECK_H
#define TARNWICK_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

namespace tarnwick::fuzz {

[[noreturn]] inline void FailCheck(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace tarnwick::fuzz

#define FUZZ_CHECK(condition)                                          \
    do {                                                               \
        if (!(condition)) {                                            \
            tarnwick::fuzz::FailCheck(__FILE__, __LINE__, #condition); \
        }                                                              \
    } while (0)

#endif
