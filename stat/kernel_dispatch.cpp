// The choice of the scan kernel: what the processor has, asked once, and
// the kernel named in the environment or the fastest one.
#include "kernel_dispatch.h"

#include <cstdlib>

#if defined(TARNWICK_KERNEL_SSE2)
#include <cpuid.h>
#endif

namespace tarnwick {

namespace {

// What the processor has of the instructions the fast kernels use.
struct ProcessorFeatures {
    bool sse2;    // 16-byte compares
    bool popcnt;  // the population count
    bool avx2;    // 32-byte compares, with the system saving the 32-byte registers
};

ProcessorFeatures AskProcessor() {
    ProcessorFeatures features = {false, false, false};
#if defined(TARNWICK_KERNEL_SSE2)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return features;
    }
    features.sse2 = (edx & bit_SSE2) != 0;
    features.popcnt = (ecx & bit_POPCNT) != 0;
    // The processor may have AVX while the system does not save its
    // registers on a switch between threads; then AVX must not be used.
    bool system_saves_avx = false;
    if ((ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0) {
        unsigned low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        system_saves_avx = (low & 6) == 6;  // the SSE and the AVX state
    }
    if (system_saves_avx && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = (ebx & bit_AVX2) != 0;
    }
#endif
    return features;
}

// Asked on first use, whichever initialiser comes first.
const ProcessorFeatures& Processor() {
    static const ProcessorFeatures features = AskProcessor();
    return features;
}

constexpr std::array<Kernel, kKernelCount> kEveryKernel = {Kernel::kPlain, Kernel::kSse2,
                                                           Kernel::kAvx2};

}  // namespace

bool KernelRuns(Kernel kernel) {
    switch (kernel) {
        case Kernel::kPlain:
            return true;
        case Kernel::kSse2:
#if defined(TARNWICK_KERNEL_SSE2)
            return Processor().sse2;
#else
            return false;
#endif
        case Kernel::kAvx2:
#if defined(TARNWICK_KERNEL_AVX2)
            return Processor().avx2 && Processor().popcnt;
#else
            return false;
#endif
    }
    return false;
}

KernelList SupportedKernels() {
    KernelList list{};
    for (Kernel kernel : kEveryKernel) {
        if (KernelRuns(kernel)) {
            list.kernels[static_cast<size_t>(list.count++)] = kernel;
        }
    }
    return list;
}

std::string_view KernelName(Kernel kernel) {
    switch (kernel) {
        case Kernel::kPlain:
            return "plain";
        case Kernel::kSse2:
            return "sse2";
        case Kernel::kAvx2:
            return "avx2";
    }
    return "unknown";
}

bool FindKernel(std::string_view name, Kernel* kernel) {
    for (Kernel candidate : kEveryKernel) {
        if (KernelName(candidate) == name) {
            *kernel = candidate;
            return true;
        }
    }
    return false;
}

Kernel ChooseKernel(const char* requested) {
    Kernel kernel = Kernel::kPlain;
    if (requested != nullptr && FindKernel(requested, &kernel) && KernelRuns(kernel)) {
        return kernel;
    }
    KernelList list = SupportedKernels();
    return list.kernels[static_cast<size_t>(list.count - 1)];
}

bool ProcessorHasPopcount() {
    return Processor().popcnt;
}

namespace kernel_dispatch {
Kernel active = ChooseKernel(std::getenv(kKernelVariable));
bool popcount = ProcessorHasPopcount();
}  // namespace kernel_dispatch

bool ForceKernel(Kernel kernel) {
    if (!KernelRuns(kernel)) {
        return false;
    }
    kernel_dispatch::active = kernel;
    return true;
}

}  // namespace tarnwick
