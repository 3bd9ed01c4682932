// The scan kernels (kernel_dispatch.h) for value-parameterised tests: the
// kernels this processor runs, their test names, and a scope that forces
// one of them and puts the previous one back.
// Header-only: it needs the exporter's kernel_dispatch.h, which only the
// targets that link the exporter's library can include.
#ifndef TARNWICK_TEST_SUPPORT_KERNELS_H
#define TARNWICK_TEST_SUPPORT_KERNELS_H

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "kernel_dispatch.h"

namespace tarnwick::test {

// The kernels this build runs here, plainest first: the parameters of a
// kernel test.
inline std::vector<Kernel> SupportedKernelList() {
    const KernelList list = SupportedKernels();
    return std::vector<Kernel>(list.kernels.begin(), list.kernels.begin() + list.count);
}

// Every kernel, whether it runs here or not.
inline constexpr std::array<Kernel, kKernelCount> kAllKernels = {Kernel::kPlain, Kernel::kSse2,
                                                                 Kernel::kAvx2};

// Runs the kernel while alive, when this processor has it (ok() says).
class KernelScope {
   public:
    explicit KernelScope(Kernel kernel) : previous_(ActiveKernel()), ok_(ForceKernel(kernel)) {}
    ~KernelScope() { ForceKernel(previous_); }
    KernelScope(const KernelScope&) = delete;
    KernelScope& operator=(const KernelScope&) = delete;

    bool ok() const { return ok_; }

   private:
    Kernel previous_;  // the kernel to put back
    bool ok_;          // whether the kernel asked for runs
};

// The test name suffix of a kernel parameter.
inline std::string KernelTestName(Kernel kernel) {
    return std::string(KernelName(kernel));
}

}  // namespace tarnwick::test

namespace tarnwick {

// How a test framework prints a kernel parameter.
inline void PrintTo(Kernel kernel, std::ostream* out) {
    *out << KernelName(kernel);
}

}  // namespace tarnwick

#endif
