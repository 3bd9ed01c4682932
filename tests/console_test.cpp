// The buffered console: message formatting and flushing.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "console.h"
#include "console_capture.h"
#include "files.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick {
namespace {

TEST(Console, FormatsLikePrintf) {
    test::ConsoleCapture console;
    Print("Error: No Team match for %s %s  team: %s\n", "Ivo", "Marsh", "");
    Print("%d %d %d %d%%\n", 0, -7, INT_MIN, INT_MAX);
    Print("%5d|%-3s|%x\n", 42, "a", 255);  // directives beyond %s and %d
    Print("plain\n");
    // A format seen before is formatted from what was learnt of it.
    Print("Error: No Team match for %s %s  team: %s\n", "Ada", "Quill", "XYZ");
    Print("%s%s%s%s%s%s%s%s%s|%d\n", "1", "2", "3", "4", "5", "6", "7", "8", "9", 10);
    EXPECT_EQ(console.Take(),
              "Error: No Team match for Ivo Marsh  team: \n"
              "0 -7 -2147483648 2147483647%\n"
              "   42|a  |ff\n"
              "plain\n"
              "Error: No Team match for Ada Quill  team: XYZ\n"
              "123456789|10\n");
}

// Text runs and texts of every length class the copy treats apart.
TEST(Console, CopiesRunsAndTextsOfEveryLength) {
    test::ConsoleCapture console;
    Print("a%db%dcd%defg%dhijkl%dmnopqrs%dtuvwxyzA%dBCDEFGHIJKLMNOPQ\n", 1, 2, 3, 4, 5, 6, 7);
    Print("%sRSTUVWXYZ0123456789abcdefghij%s%s\n", "", "k", "lmnopqrstuvwxyzABC");
    std::string expected =
        "a1b2cd3efg4hijkl5mnopqrs6tuvwxyzA7BCDEFGHIJKLMNOPQ\n"
        "RSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABC\n";
    for (size_t n = 0; n <= 40; ++n) {
        std::string text(n, static_cast<char>('a' + n % 26));
        Print("[%s]", text.c_str());
        expected += "[" + text + "]";
    }
    EXPECT_EQ(console.Take(), expected);
}

TEST(Console, ManyMessagesArriveWholeAndInOrder) {
    test::ConsoleCapture console;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        Print("Error: Mismatch in number of fields %d vs. %d\n", i, 63);
        expected += "Error: Mismatch in number of fields " + std::to_string(i) + " vs. 63\n";
    }
    EXPECT_EQ(console.Take(), expected);
}

// One capture of a numbered line; true when it gives back just that line.
bool CaptureGivesBackItsOwn(const char* who, int i) {
    test::ConsoleCapture console;
    Print("%s %d\n", who, i);
    return console.Take() == std::string(who) + " " + std::to_string(i) + "\n";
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

}  // namespace
}  // namespace tarnwick
