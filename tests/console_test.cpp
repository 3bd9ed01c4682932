// The buffered console: message formatting and flushing.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "console.h"
#include "test_support.h"

namespace tarnwick {
namespace {

TEST(Console, FormatsLikePrintf) {
    test::ConsoleCapture console;
    Print("Error: No Team match for %s %s  team: %s\n", "Ivo", "Marsh", "");
    Print("%d %d %d %d%%\n", 0, -7, INT_MIN, INT_MAX);
    Print("%5d|%-3s|%x\n", 42, "a", 255);  // directives beyond %s and %d
    Print("plain\n");
    EXPECT_EQ(console.Take(),
              "Error: No Team match for Ivo Marsh  team: \n"
              "0 -7 -2147483648 2147483647%\n"
              "   42|a  |ff\n"
              "plain\n");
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

}  // namespace
}  // namespace tarnwick
