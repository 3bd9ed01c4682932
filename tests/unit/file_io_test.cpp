// Text-mode line reading and safe replacement of output files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "console_capture.h"
#include "file_io.h"
#include "files.h"
#include "lines.h"

namespace tarnwick {
namespace {

using test::Exists;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Checks the line reader and the replacing writer against real files in scratch folders, and the
// reader against bytes in memory too. On the input side a test opens this object, calls
// ReadTextLine until the status is no longer kLine, then closes it. The final status tells a
// proper end from a read error. On the output side a file is opened, written, and then either
// committed or abandoned, and the tests look at the target and at what else is in the folder. The
// input and output objects are shared by the tests, so each use has to be finished before the next
// begins.
TextInput input;

// Passes the bytes through a real file and returns the lines with their newlines kept. A
// string_view owns nothing, so each line is copied before the next read. A read error fails the
// check for kEnd instead of looking like a short file.
std::vector<std::string> ReadLines(const std::string& bytes) {
    WriteFile("input.txt", bytes);
    std::vector<std::string> lines;
    EXPECT_TRUE(OpenTextInput(input, "input.txt"));
    std::string_view line;
    ReadStatus status;
    while ((status = ReadTextLine(input, &line)) == ReadStatus::kLine) {
        lines.emplace_back(line);
    }
    EXPECT_EQ(status, ReadStatus::kEnd);
    CloseTextInput(input);
    return lines;
}

TEST(TextInput, ReadsLikeATextModeStream) {
    using namespace std::string_literals;
    using Lines = std::vector<std::string>;
    // The longest line returned is 4094 characters, newline included. So 4093 and a newline come
    // back whole, while 4094 and a newline come back as two lines, the second a bare newline.
    const std::string x4093(4093, 'x');
    const std::string x4094(4094, 'x');
    // CR LF counts as one character, so 4093 characters and CR LF still fit in one line. A CR not
    // followed by LF stays, and Ctrl-Z ends the data even in mid-line. Literals are split after
    // \x1A because a following b or c would be read as part of the hex escape.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a\nb\n", {"a\n", "b\n"}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\rb\n", {"a\rb\n"}},
        {"a\r", {"a\r"}},
        {"a\r\r\n", {"a\r\n"}},
        {"\r\n\r\n", {"\n", "\n"}},
        {"last", {"last"}},
        {"a\n\x1A"
         "b\n",
         {"a\n"}},
        {"ab\x1A"
         "cd\n",
         {"ab"}},
        {"\x1A", {}},
        {"a\r\x1A", {"a\r"}},
        {"a\0b\n"s, {"a\0b\n"s}},
        {x4093 + "\n", {x4093 + "\n"}},
        {x4094 + "\n", {x4094, "\n"}},
        {x4093 + "\r\n", {x4093 + "\n"}},
        {x4094 + "\r\n", {x4094, "\n"}},
        {x4094 + x4094 + "yz", {x4094, x4094, "yz"}},
    };
    ScratchDir dir;
    for (const auto& [bytes, lines] : cases) {
        EXPECT_EQ(ReadLines(bytes), lines) << "input of " << bytes.size() << " bytes";
    }
}

TEST(TextInput, LinesCrossingTheBufferAreWhole) {
    ScratchDir dir;
    std::string bytes;
    while (bytes.size() < 3 * kInputBufferSize) {
        bytes += "abc\r\n";
        bytes += "de\n";
    }
    std::vector<std::string> lines = ReadLines(bytes);
    // Each round adds 5 + 3 = 8 bytes and two lines, so the line count is a quarter of the byte
    // count.
    ASSERT_EQ(lines.size(), bytes.size() / 8 * 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], i % 2 ? "de\n" : "abc\n") << "line " << i;
    }
}

// The scan for the Ctrl-Z that ends the data and for a NUL (a pass of 64
// bytes a step on Windows, the C library's elsewhere) must find either byte
// wherever it falls: at every offset of the first blocks, around the end of
// the first buffer, both in one buffer, and in a buffer of nothing but NULs.
TEST(TextInput, CtrlZAndNulAreFoundAtEveryOffset) {
    std::string base(kInputBufferSize + 300, 'a');
    // Newlines at 36, 73, 110 and so on make lines of 37 bytes. As 37 and 64 share no factor, the
    // newlines drift through the positions of a 64-byte step.
    for (size_t k = 36; k < base.size(); k += 37) {
        base[k] = '\n';
    }
    std::vector<size_t> offsets;
    // Offsets 0 to 129 cover two whole 64-byte steps and the start of a third.
    for (size_t k = 0; k < 130; ++k) {
        offsets.push_back(k);
    }
    // Seventy bytes on each side is more than one step before and after the end of the buffer.
    for (size_t k = kInputBufferSize - 70; k < kInputBufferSize + 70; ++k) {
        offsets.push_back(k);
    }
    struct Case {
        std::string bytes;  // the input
        size_t ctrl_z;      // where its first Ctrl-Z is; npos for none
    };
    std::vector<Case> cases;
    for (size_t k : offsets) {
        Case ctrl_z = {base, k};
        ctrl_z.bytes[k] = '\x1A';
        cases.push_back(ctrl_z);
        // A NUL is ordinary data here, so the expected text is the whole input.
        Case nul = {base, std::string::npos};
        nul.bytes[k] = '\0';
        cases.push_back(nul);
        // A NUL, then a Ctrl-Z further on.
        Case both = {base, std::min(k + 65, base.size() - 1)};
        // At a distance of 65 the two bytes can never share a 64-byte step, so the scan has to
        // carry on past the NUL.
        both.bytes[k] = '\0';
        both.bytes[both.ctrl_z] = '\x1A';
        cases.push_back(both);
    }
    cases.push_back({std::string(kInputBufferSize + 100, '\0'), std::string::npos});
    for (const Case& c : cases) {
        // The plain rule: the data ends at the first Ctrl-Z, and its lines
        // joined give it back.
        std::string expected = c.bytes.substr(0, c.ctrl_z);
        // The size is passed because the bytes may contain NULs. They belong to the case, which
        // outlives the reading.
        OpenTextInputBytes(input, c.bytes.data(), c.bytes.size());
        std::string got;
        std::string_view line;
        ReadStatus status;
        while ((status = ReadTextLine(input, &line)) == ReadStatus::kLine) {
            got += line;
        }
        // Closed before the assertions, since a failed one leaves the test at once and would leave
        // the shared input open.
        CloseTextInput(input);
        ASSERT_EQ(status, ReadStatus::kEnd);
        ASSERT_EQ(got.size(), expected.size())
            << "Ctrl-Z at " << c.ctrl_z << ", first NUL at " << c.bytes.find('\0');
        // Compared as a bool because a failed ASSERT_EQ would print both texts, each longer than a
        // buffer.
        ASSERT_TRUE(got == expected) << "Ctrl-Z at " << c.ctrl_z;
    }
}

TEST(TextInput, DirectoryOpensButFailsToRead) {
    ScratchDir dir;
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    ASSERT_TRUE(OpenTextInput(input, "sub"));
    std::string_view line;
    // The failure must come back as kError, since kEnd would make an unreadable input look like an
    // empty one.
    EXPECT_EQ(ReadTextLine(input, &line), ReadStatus::kError);
    CloseTextInput(input);
    EXPECT_FALSE(OpenTextInput(input, "missing"));
}

// Names in the current folder, hidden ones included.
std::vector<std::string> ListFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives names in no set order, so they are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

OutputFile output;

// Takes one file through open, write and commit, and returns false at the first step that fails. A
// failed write is abandoned here; after a failed open there is nothing to abandon.
bool WriteWhole(const char* path, const std::string& bytes) {
    if (!OpenOutputFile(output, path)) {
        return false;
    }
    if (!WriteOutputFile(output, bytes.data(), bytes.size())) {
        AbandonOutputFile(output);
        return false;
    }
    return CommitOutputFile(output);
}

TEST(OutputFile, ReplacesByRenameAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    ASSERT_TRUE(WriteWhole("out.dat", "first"));
    ASSERT_TRUE(WriteWhole("out.dat", "second"));
    EXPECT_EQ(ReadFile("out.dat"), "second");
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"out.dat"});
    const char* failed = nullptr;
    EXPECT_TRUE(SyncOutputFolders(&failed));
    EXPECT_EQ(failed, nullptr);
}

TEST(OutputFile, AbandonedWriteKeepsThePreviousFile) {
    ScratchDir dir;
    ASSERT_TRUE(WriteWhole("out.dat", "previous"));
    ASSERT_TRUE(OpenOutputFile(output, "out.dat"));
    ASSERT_TRUE(WriteOutputFile(output, "par", 3));
    AbandonOutputFile(output);
    // Opening and writing must not touch the target: the three bytes went elsewhere and are gone
    // after the abandon.
    EXPECT_EQ(ReadFile("out.dat"), "previous");
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"out.dat"});
}

TEST(OutputFile, UnwritableTargetsFailToOpen) {
    ScratchDir dir;
    ASSERT_TRUE(std::filesystem::create_directory("folder.dat"));
    EXPECT_FALSE(OpenOutputFile(output, "folder.dat"));
    EXPECT_FALSE(OpenOutputFile(output, "missing/out.dat"));
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"folder.dat"});
}

// Modes, symbolic links and devices as POSIX has them.
#ifndef _WIN32

TEST(OutputFile, TheReplacedFileKeepsItsMode) {
    ScratchDir dir;
    ASSERT_TRUE(WriteWhole("out.dat", "first"));
    // A rename puts a new file under the name, so the old mode survives only if the writer carries
    // it over.
    ASSERT_EQ(chmod("out.dat", 0640), 0);
    ASSERT_TRUE(WriteWhole("out.dat", "second"));
    struct stat st;
    ASSERT_EQ(stat("out.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(OutputFile, FollowsLinksToTheFileTheyName) {
    ScratchDir dir;
    ASSERT_TRUE(std::filesystem::create_directory("real"));
    ASSERT_EQ(symlink("real/target.dat", "link.dat"), 0);  // dangling at first
    // The first write has to create the target through the dangling link, the second to replace
    // it. A rename onto the link's own name would destroy the link.
    ASSERT_TRUE(WriteWhole("link.dat", "one"));
    ASSERT_TRUE(WriteWhole("link.dat", "two"));
    struct stat st;
    // lstat looks at the link itself, where stat would follow it to the target.
    ASSERT_EQ(lstat("link.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile("real/target.dat"), "two");
    EXPECT_EQ(ListFolder(), (std::vector<std::string>{"link.dat", "real"}));
}

TEST(OutputFile, DevicesAreWrittenInPlace) {
    ScratchDir dir;
    ASSERT_EQ(symlink("/dev/null", "null.dat"), 0);
    EXPECT_TRUE(WriteWhole("null.dat", "anything"));
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // A rename onto the device would have left a regular file here.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OutputFile, ReadOnlyTargetsFailToOpen) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write a read-only file";
    }
    ScratchDir dir;
    WriteFile("readonly.dat", "keep");
    ASSERT_EQ(chmod("readonly.dat", 0444), 0);
    // Replacing by rename needs write permission on the folder only, so the writer must refuse a
    // read-only target itself.
    EXPECT_FALSE(OpenOutputFile(output, "readonly.dat"));
    EXPECT_EQ(ReadFile("readonly.dat"), "keep");
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"readonly.dat"});
}

#endif  // _WIN32

}  // namespace
}  // namespace tarnwick
