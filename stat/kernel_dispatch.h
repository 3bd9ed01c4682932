// The scan kernels, and the one that runs.
//
// Two scans look at their input 64 bytes at a time for a handful of byte
// values: the loaders' line split (csv_line.cpp) and normalize's strict-line
// scan.  Each has a plain form, a byte at a time in portable C++, and fast
// forms with SSE2 and AVX2 compares; every form gives the same answer, and
// the tests and fuzz targets hold the fast forms to the plain one.
//
// One kernel serves both scans for the whole process.  It is chosen before
// main: the fastest kernel this build holds and this processor runs, unless
// the environment variable TARNWICK_KERNEL names another one that runs here
// ("plain", "sse2" or "avx2"); a name that is unknown, or a kernel that does
// not run here, is ignored without a word, since the exporter's output is
// fixed.  The processor is asked with the cpuid instruction itself, so the
// choice does not depend on the C runtime (glibc or mingw-w64's) or on the
// order in which the program's initialisers run.  Tests force each kernel
// in turn with ForceKernel.
#ifndef TARNWICK_KERNEL_DISPATCH_H
#define TARNWICK_KERNEL_DISPATCH_H

#include <array>
#include <cstdint>
#include <string_view>

// The fast kernels this build holds.  The SSE2 kernels are compiled for
// what the build assumes; the AVX2 kernels carry their own target attribute
// and run only where the processor has AVX2.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define TARNWICK_KERNEL_SSE2 1
#define TARNWICK_KERNEL_AVX2 1
#endif

namespace tarnwick {

// The plain kernel is 0, so that a scan run before the choice is made (while
// the program's initialisers run) takes the plain form, which runs anywhere.
enum class Kernel : uint8_t {
    kPlain,  // a byte at a time
    kSse2,   // 16 bytes per compare
    kAvx2,   // 32 bytes per compare, with the population count
};
inline constexpr int kKernelCount = 3;

// The environment variable that names the kernel to run.
inline constexpr const char* kKernelVariable = "TARNWICK_KERNEL";

struct KernelList {
    std::array<Kernel, kKernelCount> kernels;  // the first count are set, plainest first
    int count;                                 // how many this build runs here
};

// The kernels this build holds and this processor runs, plainest first; the
// last one is the fastest.
KernelList SupportedKernels();
bool KernelRuns(Kernel kernel);

// "plain", "sse2" or "avx2"; FindKernel takes such a name back.
std::string_view KernelName(Kernel kernel);
bool FindKernel(std::string_view name, Kernel* kernel);

// The rule of the choice: the kernel named by requested (the environment
// variable's value, or nullptr when it is not set) when it runs here, else
// the fastest one.
Kernel ChooseKernel(const char* requested);

// Whether the processor has the population count, which the split's SSE2
// form uses where it is there.
bool ProcessorHasPopcount();

namespace kernel_dispatch {
extern Kernel active;  // the kernel both scans run
extern bool popcount;  // ProcessorHasPopcount(), asked once
}  // namespace kernel_dispatch

// The kernel both scans run.  Read on every line, so inline.
inline Kernel ActiveKernel() {
    return kernel_dispatch::active;
}
inline bool HasPopcount() {
    return kernel_dispatch::popcount;
}

// The test hook: makes both scans run this kernel from now on; false, and
// no change, when it does not run here.
bool ForceKernel(Kernel kernel);

}  // namespace tarnwick

#endif
