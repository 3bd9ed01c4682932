// A set of output files put in place together, and the folder lock, on the
// system the tests are built for: a move that fails puts back the files
// already moved, and a lock holder keeps out whoever it must.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "output_set.h"
#include "platform.h"

namespace tarnwick {
namespace {

using test::Exists;
using test::ListFolder;
using test::ReadFile;
using test::ScratchDir;
using test::ScratchFolder;
using test::WriteFile;

OutputFile outputs[3];

// The third file's move fails, since a folder took its name after it was
// opened: the first file, which replaced an older one, has that one back,
// the second, which had no older one, is gone, and neither a temporary
// file nor a kept copy is left.
TEST(OutputSet, AFailedMovePutsBackTheFilesMovedBeforeIt) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile("a.dat", "older a"));
    ASSERT_TRUE(WriteFile("c.dat", "older c"));
    const char* names[] = {"a.dat", "b.dat", "c.dat"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(OpenOutputFile(outputs[k], names[k])) << names[k];
        const std::string bytes = std::string("newer ") + names[k];
        ASSERT_TRUE(WriteOutputFile(outputs[k], bytes.data(), bytes.size()));
        ASSERT_TRUE(FinishOutputFile(outputs[k]));
    }
    ASSERT_TRUE(std::filesystem::remove("c.dat"));
    ASSERT_TRUE(std::filesystem::create_directory("c.dat"));

    int failed = -1;
    EXPECT_FALSE(PlaceOutputFiles(outputs, 3, &failed));

    EXPECT_EQ(failed, 2);
    EXPECT_EQ(ReadFile("a.dat"), "older a");
    EXPECT_FALSE(Exists("b.dat"));
    EXPECT_TRUE(test::IsDirectory("c.dat"));
    EXPECT_EQ(ListFolder("."), (std::vector<std::string>{"a.dat", "c.dat"}));
    const char* unsynced = nullptr;
    EXPECT_TRUE(SyncOutputFolders(&unsynced));
}

TEST(OutputSet, AllMovedReplaceTheOlderFilesAndKeepNoCopy) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile("a.dat", "older a"));
    const char* names[] = {"a.dat", "b.dat"};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(OpenOutputFile(outputs[k], names[k])) << names[k];
        const std::string bytes = std::string("newer ") + names[k];
        ASSERT_TRUE(WriteOutputFile(outputs[k], bytes.data(), bytes.size()));
        ASSERT_TRUE(FinishOutputFile(outputs[k]));
    }

    int failed = -1;
    EXPECT_TRUE(PlaceOutputFiles(outputs, 2, &failed));

    EXPECT_EQ(ReadFile("a.dat"), "newer a.dat");
    EXPECT_EQ(ReadFile("b.dat"), "newer b.dat");
    EXPECT_EQ(ListFolder("."), (std::vector<std::string>{"a.dat", "b.dat"}));
    const char* unsynced = nullptr;
    EXPECT_TRUE(SyncOutputFolders(&unsynced));
}

// A set opened in a folder named by its path, from another current folder:
// the files and their temporary files are the folder's, and the names kept
// for messages are the names alone.
TEST(OutputSet, AFolderNamedHoldsTheSetWhileTheNamesStayBare) {
    ScratchDir here;
    ScratchFolder folder;
    const std::string leftover = ".a.dat.tarnwick-abc123";
    ASSERT_TRUE(WriteFile(leftover, "here"));
    ASSERT_TRUE(WriteFile(folder / leftover, "there"));
    ASSERT_TRUE(WriteFile(folder / "a.dat", "older a"));
    const char* names[] = {"a.dat", "b.dat"};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(OpenOutputFile(outputs[k], folder.path().c_str(), names[k])) << names[k];
        EXPECT_STREQ(outputs[k].name, names[k]);
        const std::string bytes = std::string("newer ") + names[k];
        ASSERT_TRUE(WriteOutputFile(outputs[k], bytes.data(), bytes.size()));
        ASSERT_TRUE(FinishOutputFile(outputs[k]));
    }
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{leftover});

    int failed = -1;
    ASSERT_TRUE(PlaceOutputFiles(outputs, 2, &failed));
    const char* unsynced = nullptr;
    EXPECT_TRUE(SyncOutputFolders(&unsynced));
    RemoveLeftoverTempFiles(names, 2, folder.path().c_str());

    EXPECT_EQ(ReadFile(folder / "a.dat"), "newer a.dat");
    EXPECT_EQ(ReadFile(folder / "b.dat"), "newer b.dat");
    EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{leftover});
}

TEST(OutputSet, ANameInAFolderIsJoinedOnce) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;  // null when it does not fit
    };
    // The longest path that fits, and one byte more.
    const std::string longest(kPathMax - 3, 'f');
    const std::string longest_path = longest + "/a";
    const Case cases[] = {
        {nullptr, "a.dat", "a.dat"},
        {"", "a.dat", "a.dat"},
        {"league", "a.dat", "league/a.dat"},
        {"league/", "a.dat", "league/a.dat"},
        {"/", "a.dat", "/a.dat"},
#if defined(_WIN32)
        {"league\\", "a.dat", "league\\a.dat"},
        {"D:", "a.dat", "D:a.dat"},
#endif
        {longest.c_str(), "a", longest_path.c_str()},
        {longest.c_str(), "ab", nullptr},
    };
    for (const Case& c : cases) {
        char path[kPathMax];
        errno = 0;
        bool fits = PathInFolder(c.folder, c.name, path);
        SCOPED_TRACE(std::string(c.folder == nullptr ? "(null)" : c.folder).substr(0, 20));
        EXPECT_EQ(fits, c.path != nullptr);
        if (fits && c.path != nullptr) {
            EXPECT_STREQ(path, c.path);
        } else {
            EXPECT_EQ(errno, ENAMETOOLONG);
        }
    }
}

struct LockCase {
    const char* name;  // the test's name
    bool first_shared;
    bool second_shared;
    bool second_waits;  // the second holder waits for the first to let go
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderLocks : public ::testing::TestWithParam<LockCase> {};

// A second holder on another thread (the lock is the process's own on
// neither system) is let in at once or only once the first lets go.
TEST_P(FolderLocks, KeepOutWhomTheyMust) {
    const LockCase& c = GetParam();
    ScratchDir dir;
    FolderLock first;
    ASSERT_TRUE(LockFolder(first, ".", c.first_shared));
    std::atomic<bool> second_held{false};
    std::thread other([&] {
        FolderLock second;
        if (LockFolder(second, ".", c.second_shared)) {
            second_held = true;
            UnlockFolder(second);
        }
    });
    if (c.second_waits) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(second_held) << "the second holder did not wait";
        UnlockFolder(first);
        other.join();
        EXPECT_TRUE(second_held);
    } else {
        other.join();
        EXPECT_TRUE(second_held);
        UnlockFolder(first);
    }
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    OutputSet, FolderLocks,
    ::testing::Values(LockCase{"ExclusiveKeepsOutExclusive", false, false, true},
                      LockCase{"ExclusiveKeepsOutShared", false, true, true},
                      LockCase{"SharedKeepsOutExclusive", true, false, true},
                      LockCase{"SharedLetsInShared", true, true, false}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick
