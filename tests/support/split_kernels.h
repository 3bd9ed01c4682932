// The split's kernels for value-parameterised tests: every kernel, by name,
// and a scope that runs one of them and puts the previous one back.
// Header-only: it needs the exporter's csv_line.h, which only the targets
// that link the exporter's library can include.
#ifndef TARNWICK_TEST_SUPPORT_SPLIT_KERNELS_H
#define TARNWICK_TEST_SUPPORT_SPLIT_KERNELS_H

#include <array>
#include <ostream>
#include <string>

#include "csv_line.h"

namespace tarnwick::test {

inline constexpr std::array<SplitKernel, kSplitKernelCount> kAllSplitKernels = {
    SplitKernel::kScalar, SplitKernel::kSse2, SplitKernel::kAvx2};

// Runs the kernel while alive, when this processor has it (ok() says).
class SplitKernelScope {
   public:
    explicit SplitKernelScope(SplitKernel kernel)
        : previous_(SelectedSplitKernel()), ok_(SelectSplitKernel(kernel)) {}
    ~SplitKernelScope() { SelectSplitKernel(previous_); }
    SplitKernelScope(const SplitKernelScope&) = delete;
    SplitKernelScope& operator=(const SplitKernelScope&) = delete;

    bool ok() const { return ok_; }

   private:
    SplitKernel previous_;  // the kernel to put back
    bool ok_;               // whether the kernel asked for runs
};

// The test name suffix of a kernel parameter.
inline std::string KernelTestName(SplitKernel kernel) {
    return std::string(SplitKernelName(kernel));
}

}  // namespace tarnwick::test

namespace tarnwick {

// How a test framework prints a kernel parameter.
inline void PrintTo(SplitKernel kernel, std::ostream* out) {
    *out << SplitKernelName(kernel);
}

}  // namespace tarnwick

#endif
