// The whole-file reader: a file up to its limit and one byte past it, what
// is not a regular file, and a file that tells no size.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/whole_file.h"
#include "files.h"

namespace tarnwick::inspect {
namespace {

using test::ScratchFolder;

TEST(InspectWholeFile, ReadsUpToItsLimitAndNoFurther) {
    ScratchFolder dir;
    std::string big(200000, 'x');
    big[123456] = '\0';
    struct Case {
        const char* name;        // the file's name
        std::string bytes;       // what it holds
        size_t limit;            // the reader's limit
        WholeFileStatus status;  // what the read gives
    };
    const Case cases[] = {
        {"empty", "", 10, WholeFileStatus::kRead},
        {"exactly the limit", "0123456789", 10, WholeFileStatus::kRead},
        {"one byte past it", "0123456789A", 10, WholeFileStatus::kTooLarge},
        {"larger than a first read, with a NUL", big, big.size(), WholeFileStatus::kRead},
        {"larger than a first read, past the limit", big, big.size() - 1,
         WholeFileStatus::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / c.name;
        ASSERT_TRUE(test::WriteFile(path, c.bytes));
        std::string bytes = "left over";
        errno = 0;
        EXPECT_EQ(ReadWholeFile(path.c_str(), c.limit, &bytes), c.status);
        if (c.status == WholeFileStatus::kRead) {
            EXPECT_TRUE(bytes == c.bytes);
        } else {
            EXPECT_EQ(bytes, "");
            EXPECT_EQ(errno, EFBIG);
        }
    }
}

TEST(InspectWholeFile, WhatIsNotAFileIsRefused) {
    ScratchFolder dir;
    std::string bytes = "left over";
    std::string missing = dir / "missing";
    EXPECT_EQ(ReadWholeFile(missing.c_str(), 100, &bytes), WholeFileStatus::kNotOpened);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(bytes, "");
    std::string folder = dir / "folder";
    std::filesystem::create_directory(folder);
    EXPECT_NE(ReadWholeFile(folder.c_str(), 100, &bytes), WholeFileStatus::kRead);
    EXPECT_EQ(bytes, "");
#ifndef _WIN32
    // A FIFO that no program writes would hold the read forever.
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(fifo.c_str(), 100, &bytes), WholeFileStatus::kNotOpened);
    EXPECT_EQ(errno, EINVAL);
#endif
}

#ifdef __linux__
// A file of the kernel's tells a size of 0 and holds more.
TEST(InspectWholeFile, AFileThatTellsNoSizeIsReadWhole) {
    std::string bytes;
    ASSERT_EQ(ReadWholeFile("/proc/self/status", 1 << 20, &bytes), WholeFileStatus::kRead);
    EXPECT_NE(bytes.find("\nPid:"), std::string::npos);
    EXPECT_EQ(ReadWholeFile("/proc/self/status", 16, &bytes), WholeFileStatus::kTooLarge);
}
#endif

}  // namespace
}  // namespace tarnwick::inspect
