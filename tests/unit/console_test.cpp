// The buffered console: message formatting, flushing, failed writes and
// control bytes escaped for a terminal.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "files.h"
#include "lines.h"
#include "random.h"
#include "test_platform.h"
#ifndef _WIN32
#include "terminal.h"
#endif
#include "tools.h"

namespace tarnwick {
namespace {

// Numbers at both ends of int and texts of every length class the copy
// treats apart; the catalogue's tests compare every message with printf.
TEST(Console, FormatsNumbersAndTextsOfEveryLength) {
    test::ConsoleCapture console;
    Print(MessageId::kFieldCountMismatch, 0, -7);
    Print(MessageId::kFieldCountMismatch, INT_MIN, INT_MAX);
    Print(MessageId::kNoTeamForPlayer, "Ivo", "Marsh", "");
    std::string expected =
        "Error: Mismatch in number of fields 0 vs. -7\n"
        "Error: Mismatch in number of fields -2147483648 vs. 2147483647\n"
        "Error: No Team match for Ivo Marsh  team: \n";
    for (size_t n = 0; n <= 40; ++n) {
        std::string text(n, static_cast<char>('a' + n % 26));
        Print(MessageId::kOpenError, text.c_str());
        expected += "** Error opening " + text + "\n";
    }
    EXPECT_EQ(console.Take(), expected);
}

TEST(Console, ManyMessagesArriveWholeAndInOrder) {
    test::ConsoleCapture console;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        Print(MessageId::kFieldCountMismatch, i, 63);
        expected += "Error: Mismatch in number of fields " + std::to_string(i) + " vs. 63\n";
    }
    EXPECT_EQ(console.Take(), expected);
}

// One capture of a numbered line; true when it gives back just that line.
bool CaptureGivesBackItsOwn(const char* who, int i) {
    test::ConsoleCapture console;
    Print(MessageId::kTooManyPitchers, MessageTeam{0, who}, i);
    return console.Take() == "ValidatePlayers() Error: Team " + std::string(who) + " has " +
                                 std::to_string(i) + " Pitchers\n";
}

TEST(ConsoleCapture, EachCaptureHoldsOnlyItsOwnText) {
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
        wrong += CaptureGivesBackItsOwn("alone", i) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
}

// Test programs run side by side, each making the files of its captures in
// the same temporary folder: none may be handed a file another one uses, nor
// fail to get one.
TEST(ConsoleCapture, ProgramsSideBySideHaveFilesOfTheirOwn) {
    std::atomic<bool> done{false};
    test::RunResult other;
    std::thread beside([&] {
        test::RunOptions options;
        options.args = {"--gtest_filter=ConsoleCapture.EachCaptureHoldsOnlyItsOwnText"};
        other = test::RunTool(TARNWICK_UNIT_TESTS_PATH, options);
        done = true;
    });
    // Captures go on for as long as the other program runs.
    int made = 0;
    int wrong = 0;
    for (; made < 1000 || (!done && made < 1000000); ++made) {
        wrong += CaptureGivesBackItsOwn("beside", made) ? 0 : 1;
    }
    beside.join();
    EXPECT_EQ(wrong, 0) << "of " << made << " captures";
    EXPECT_EQ(other.exit_code, 0) << other.out << other.err;
    EXPECT_NE(other.out.find("[  PASSED  ] 1 test."), std::string::npos) << other.out;
}

std::string Escaped(std::string_view text, KeptControls keep) {
    std::string out(text.size() * kEscapedByteWidth, '\0');
    size_t consumed = 0;
    out.resize(
        EscapeControlBytes(text.data(), text.size(), out.data(), out.size(), keep, &consumed));
    EXPECT_EQ(consumed, text.size());
    return out;
}

TEST(EscapeControlBytes, ShowsControlBytesAsHexAndLeavesTheRest) {
    struct Case {
        std::string_view text;
        std::string_view messages;  // tab and line end kept
        std::string_view fields;    // tab and line end escaped, 8-bit bytes kept
    };
    const Case cases[] = {
        {"Ab\x1b[2Jc\n", "Ab\\x1B[2Jc\n", "Ab\\x1B[2Jc\\x0A"},
        {"a\tb", "a\tb", "a\\x09b"},
        {"\r\x07\x7f\x1f", "\\x0D\\x07\\x7F\\x1F", "\\x0D\\x07\\x7F\\x1F"},
        {std::string_view("\0x", 2), "\\x00x", "\\x00x"},
        // Other bytes from 0x80 are names' own (8-bit and UTF-8), and a
        // backslash is a plain character.
        {"\xe9\xff \\x1B ~", "\xe9\xff \\x1B ~", "\xe9\xff \\x1B ~"},
        {"Ren\xc3\xa9"
         "e \xe2\x82\xac \xf0\x9f\x8e\x89 \xc2\xa0\xc4\x80",
         "Ren\xc3\xa9"
         "e \xe2\x82\xac \xf0\x9f\x8e\x89 \xc2\xa0\xc4\x80",
         "Ren\xc3\xa9"
         "e \xe2\x82\xac \xf0\x9f\x8e\x89 \xc2\xa0\xc4\x80"},
        // The C1 controls, as UTF-8 (CSI, OSC, NEL) and as 8-bit bytes; a
        // field keeps them, for the terminal's writer to escape.
        {"a\xc2\x9b"
         "2Jb\xc2\x9d"
         "0;t\xc2\x9c\xc2\x85\xc2\x80",
         "a\\xC2\\x9B2Jb\\xC2\\x9D0;t\\xC2\\x9C\\xC2\\x85\\xC2\\x80",
         "a\xc2\x9b"
         "2Jb\xc2\x9d"
         "0;t\xc2\x9c\xc2\x85\xc2\x80"},
        {"\x9b"
         "2J\x80\x9f\xa0",
         "\\x9B2J\\x80\\x9F\xa0",
         "\x9b"
         "2J\x80\x9f\xa0"},
        // A byte of no character stays unless it is a C1 byte: a stray
        // continuation, one after a cut-short or overlong lead, a surrogate.
        {"\xe2\x9b \xc0\x9b \xe0\x80\x9b \xed\xa0\x80 \xc2",
         "\xe2\\x9B \xc0\\x9B \xe0\\x80\\x9B \xed\xa0\\x80 \\xC2",
         "\xe2\x9b \xc0\x9b \xe0\x80\x9b \xed\xa0\x80 \xc2"},
        // A C2 that starts no character, whatever follows it.
        {"\xc2x\xc2\n", "\\xC2x\\xC2\n", "\xc2x\xc2\\x0A"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Escaped(c.text, KeptControls::kTabAndLineFeed), c.messages) << c.text;
        EXPECT_EQ(Escaped(c.text, KeptControls::kEightBit), c.fields) << c.text;
    }
}

TEST(EscapeControlBytes, StopsBeforeAFormThatDoesNotFit) {
    const std::string text =
        "ab\x1b"
        "c";
    for (size_t capacity = 0; capacity <= 7; ++capacity) {
        char out[8] = {};
        size_t consumed = 99;
        size_t n = EscapeControlBytes(text.data(), text.size(), out, capacity,
                                      KeptControls::kTabAndLineFeed, &consumed);
        // Whole forms only: the escape goes once all four of its bytes fit.
        const size_t taken[] = {0, 1, 2, 2, 2, 2, 3, 4};
        const size_t written[] = {0, 1, 2, 2, 2, 2, 6, 7};
        const std::string full = "ab\\x1Bc";
        EXPECT_EQ(consumed, taken[capacity]) << capacity;
        EXPECT_EQ(std::string(out, n), full.substr(0, written[capacity])) << capacity;
    }
}

// A UTF-8 character goes whole or not at all: an escaped C1 control once
// its eight bytes fit, an accented letter once its two do.
TEST(EscapeControlBytes, NeverCutsACharacter) {
    const std::string text = "a\xc2\x9b\xc3\xa9";
    for (size_t capacity = 0; capacity <= 11; ++capacity) {
        char out[12] = {};
        size_t consumed = 99;
        size_t n = EscapeControlBytes(text.data(), text.size(), out, capacity,
                                      KeptControls::kTabAndLineFeed, &consumed);
        const size_t taken[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 5};
        const size_t written[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 11};
        const std::string full = "a\\xC2\\x9B\xc3\xa9";
        EXPECT_EQ(consumed, taken[capacity]) << capacity;
        EXPECT_EQ(std::string(out, n), full.substr(0, written[capacity])) << capacity;
    }
}

// The console's text form (on Windows each LF as CR LF, 16 bytes a step;
// elsewhere the bytes as they are) against the plain rule, with a line feed
// at every offset of a step, runs of them, and more than one write's worth.
TEST(Console, TheTextFormHoldsEveryByteInOrder) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < 40; ++k) {
        std::string text(60, 'x');
        text[k] = '\n';
        texts.push_back(text);
    }
    texts.push_back(std::string(50, '\n'));
    texts.push_back("a\n\nb\n\n\nc");
    test::Random random{7};
    std::string long_text;
    while (long_text.size() < 30000) {
        long_text += random.OneIn(5) ? '\n' : static_cast<char>('a' + random.Between(0, 25));
    }
    texts.push_back(long_text);
    for (const std::string& text : texts) {
        std::string expected;
        for (char c : text) {
#ifdef _WIN32
            if (c == '\n') {
                expected += '\r';
            }
#endif
            expected += c;
        }
        int fd = test::OpenScratchDescriptor();
        ASSERT_TRUE(WriteConsoleBytes(test::ConsoleFileOf(fd), text.data(), text.size()));
        std::string got = test::TakeDescriptorContents(fd);
        test::CloseDescriptor(fd);
        ASSERT_EQ(got.size(), expected.size()) << "a text of " << text.size() << " bytes";
        ASSERT_TRUE(got == expected) << "a text of " << text.size() << " bytes";
    }
}

TEST(Console, AFailedWriteIsKeptAndWhatFollowsDropped) {
    test::ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(test::WriteFile(dir / "read-only", "before"));
    test::ConsoleCapture capture;  // puts standard output back at its end
    // A file open only for reading refuses every write, on both systems.
    NativeFile refusing = OpenForReading((dir / "read-only").c_str());
    ASSERT_NE(refusing, kNoFile);
    SetConsoleDescriptor(refusing);
    EXPECT_EQ(ConsoleWriteError(), 0);
    Print(MessageId::kOpenError, "first");
    EXPECT_EQ(ConsoleWriteError(), 0);  // not written yet
    FlushConsole();
    const int error = ConsoleWriteError();
    EXPECT_NE(error, 0);
    for (int i = 0; i < 20000; ++i) {  // past the buffer, so flushed on its own
        Print(MessageId::kFieldCountMismatch, i, 63);
    }
    FlushConsole();
    EXPECT_EQ(ConsoleWriteError(), error);

    // A new destination starts with no failure.
    test::ConsoleCapture console;
    EXPECT_EQ(ConsoleWriteError(), 0);
    Print(MessageId::kConsistencyOk);
    EXPECT_EQ(console.Take(), "Consistency check ok\n");
    EXPECT_EQ(ConsoleWriteError(), 0);
    CloseFile(refusing);
    EXPECT_EQ(test::ReadFile(dir / "read-only"), "before");
}

#ifndef _WIN32
// The console on a pseudo-terminal: every message escaped, whole and in
// order, across flushes of buffers full of control bytes, which grow four
// times when escaped.
TEST(Console, ATerminalIsShownControlBytesEscaped) {
    test::TerminalCapture tty;
    if (!tty.available()) {
        GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    }
    ASSERT_TRUE(tty.ok());

    // Every control byte but NUL, which ends a text, and its shown form.
    std::string controls;
    std::string shown;
    for (int i = 0; i < 4000; ++i) {
        const char c = i % 32 == 0 ? '\x7f' : static_cast<char>(i % 32);
        controls += c;
        if (c == '\t' || c == '\n') {
            shown += c;
        } else {
            const char* hex = "0123456789ABCDEF";
            shown += std::string("\\x") + hex[(c >> 4) & 0xF] + hex[c & 0xF];
        }
    }
    test::ConsoleCapture capture;  // puts standard output back at its end
    SetConsoleDescriptor(tty.terminal());
    Print(MessageId::kNoTeamForPlayer, "Ren", "Ab\x1b[2Jc", "XYZ");
    std::string expected = "Error: No Team match for Ren Ab\\x1B[2Jc  team: XYZ\n";
    for (int i = 0; i < 50; ++i) {
        Print(MessageId::kTextTooLong, i, 4000, controls.c_str());
        expected += "Warning: Text too long in column " + std::to_string(i) +
                    ", cut to 4000 characters: " + shown + "\n";
    }
    Print(MessageId::kOpenError, "\xe9\r");
    expected += "** Error opening \xe9\\x0D\n";
    FlushConsole();
    EXPECT_EQ(ConsoleWriteError(), 0);
    SetConsoleDescriptor(test::ConsoleFileOf(test::StandardOutputDescriptor()));
    EXPECT_EQ(tty.Finish(), expected);
}
#endif

}  // namespace
}  // namespace tarnwick
