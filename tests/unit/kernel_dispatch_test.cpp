// The choice of the scan kernel: the list of kernels, the environment
// variable that names one, the test hook, and the exporter's files, the
// same whichever kernel a run is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "files.h"
#include "generated_league.h"
#include "kernel_dispatch.h"
#include "league.h"
#include "kernels.h"
#include "tools.h"

namespace tarnwick {
namespace {

bool IsListed(Kernel kernel) {
    const std::vector<Kernel> listed = test::SupportedKernelList();
    return std::find(listed.begin(), listed.end(), kernel) != listed.end();
}

TEST(KernelDispatch, ThePlainKernelComesFirstAndOnlyListedKernelsCanBeForced) {
    const KernelList list = SupportedKernels();
    ASSERT_GE(list.count, 1);
    EXPECT_EQ(list.kernels[0], Kernel::kPlain);
    const Kernel before = ActiveKernel();
    for (Kernel kernel : test::kAllKernels) {
        Kernel found = Kernel::kPlain;
        EXPECT_TRUE(FindKernel(KernelName(kernel), &found));
        EXPECT_EQ(found, kernel);
        EXPECT_EQ(KernelRuns(kernel), IsListed(kernel)) << KernelName(kernel);
        {
            test::KernelScope scope(kernel);
            EXPECT_EQ(scope.ok(), IsListed(kernel)) << KernelName(kernel);
            EXPECT_EQ(ActiveKernel() == kernel, IsListed(kernel) || kernel == before)
                << KernelName(kernel);
        }
        EXPECT_EQ(ActiveKernel(), before) << "the scope puts the kernel back";
    }
}

TEST(KernelDispatch, TheEnvironmentNamesTheKernelElseTheFastestRuns) {
    const KernelList list = SupportedKernels();
    const Kernel fastest = list.kernels[static_cast<size_t>(list.count - 1)];
    // This process chose by the same rule, from its own environment.
    EXPECT_EQ(ActiveKernel(), ChooseKernel(std::getenv(kKernelVariable)));
    for (const char* ignored :
         {static_cast<const char*>(nullptr), "", "fastest", "AVX2", "scalar", "sse2 ", "avx"}) {
        EXPECT_EQ(ChooseKernel(ignored), fastest) << (ignored == nullptr ? "(unset)" : ignored);
    }
    for (Kernel kernel : test::kAllKernels) {
        const std::string name(KernelName(kernel));
        EXPECT_EQ(ChooseKernel(name.c_str()), IsListed(kernel) ? kernel : fastest) << name;
    }
}

// The runs of the exporter on a league with each kernel named in the
// environment write what a run that names none writes, byte for byte; a
// name that is no kernel changes nothing either.
TEST(KernelDispatch, TheExporterWritesTheSameWhicheverKernelTheEnvironmentNames) {
    std::vector<std::string> names = {"unknown"};
    for (Kernel kernel : test::SupportedKernelList()) {
        names.emplace_back(KernelName(kernel));
    }
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("generated league " + std::to_string(seed));
        const test::League league = test::GenerateLeague(seed);
        test::ScratchFolder plain_dir;
        ASSERT_TRUE(test::WriteLeague(plain_dir.path(), league));
        const test::RunResult expected = test::RunExporter(plain_dir.path());
        ASSERT_EQ(expected.exit_code, 0) << expected.err;
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(kKernelVariable) + "=" + name);
            test::ScratchFolder dir;
            ASSERT_TRUE(test::WriteLeague(dir.path(), league));
            const test::RunResult run = test::RunExporter(
                test::InFolder(dir.path(), {std::string(kKernelVariable) + "=" + name}));
            EXPECT_EQ(run.exit_code, expected.exit_code);
            EXPECT_EQ(run.out, expected.out);
            EXPECT_EQ(run.err, expected.err);
            EXPECT_EQ(test::DataFilesIn(dir.path()), test::DataFilesIn(plain_dir.path()));
        }
    }
}

}  // namespace
}  // namespace tarnwick
