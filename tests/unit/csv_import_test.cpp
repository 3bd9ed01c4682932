// The line rules and the field conversions, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console_capture.h"
#include "csv_import.h"
#include "csv_line.h"
#include "file_io.h"
#include "files.h"
#include "lines.h"
#include "player_database.h"
#include "kernels.h"
#include "random.h"

namespace tarnwick {
namespace {

std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> texts;
    std::string_view rest = LineText(line);
    std::string_view field;
    while (NextField(&rest, &field)) {
        texts.emplace_back(FieldText(field));
    }
    return texts;
}

struct SplitCase {
    std::string line;
    std::vector<std::string> texts;
};

TEST(LineRules, SplitsLikeTheTokeniserAndDropsFirstAndLastCharacter) {
    using namespace std::string_literals;
    const SplitCase cases[] = {
        {"\"a\",\"b\"\n", {"a", "b\""}},               // the last field keeps its closing quote
        {"\"a\",\"b\"", {"a", "b"}},                   // last line without a line end
        {"\"a\",,\"b\"\n", {"a", "b\""}},              // a run of commas is one separator
        {",,\"a\",\"b\"\n", {"a", "b\""}},             // leading commas make no field
        {"\"a\",\n", {"a", ""}},                       // the line end alone is one more field
        {"\"a\",", {"a"}},                             // a comma at the very end makes none
        {"\n", {""}},                                  // a line of only a line end
        {"", {}},                                      //
        {",,,", {}},                                   //
        {"\"ABC, DE\",\"x\"\n", {"AB", "DE", "x\""}},  // a quoted comma still splits
        {"25,\"7\"\n", {"", "7\""}},                   // unquoted text loses both characters
        {"x,\"7\"\n", {"", "7\""}},                    // a one-character field becomes empty
        {" \"5\",\"6\"\n", {"\"5", "6\""}},            // a space after a comma stays in the field
        {"\"a\"\0,\"b\"\n"s, {"a"}},                   // a NUL ends the line's text
        {"\0\"a\"\n"s, {}},                            //
        {"\"a\r\",\"b\"\r\n", {"a\r", "b\"\r"}},       // a lone CR is an ordinary character
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitFields(c.line), c.texts) << "line: " << c.line;
    }
}

// Each kernel of the split this processor runs, against the plain split.
class SplitKernels : public ::testing::TestWithParam<Kernel> {
   protected:
    void SetUp() override { ASSERT_TRUE(kernel_.ok()) << KernelName(GetParam()); }

   private:
    test::KernelScope kernel_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(LineRules, SplitKernels,
                         ::testing::ValuesIn(test::SupportedKernelList()),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                             return test::KernelTestName(info.param);
                         });

// The one-pass split must agree with the field-by-field reference, across
// the 64-byte blocks it scans, up to the longest line one read takes, in
// every form the loaders use.
TEST_P(SplitKernels, OnePassSplitAgreesWithFieldByField) {
    test::Random random{12345};
    auto next = [&] { return random.Next(); };
    const char alphabet[] = {',', ',', ',', '"', 'a', '1', '\n', '\r', '\0', ' '};
    for (int round = 0; round < 20000; ++round) {
        std::string line(round % 50 == 0 ? kLineMax - next() % 3 : next() % 300, 'x');
        for (char& c : line) {
            c = alphabet[(next() >> 8) % sizeof alphabet];
        }
        std::vector<std::string_view> expected;
        std::string_view rest = LineText(line);
        std::string_view field;
        while (NextField(&rest, &field)) {
            expected.push_back(field);
        }
        static LineFields fields;
        SplitLine(line, &fields);
        ASSERT_EQ(fields.count, static_cast<int>(expected.size())) << "round " << round;
        for (int i = 0; i < fields.count; ++i) {
            std::string_view got = GetField(fields, i);
            ASSERT_EQ(got.data(), expected[static_cast<size_t>(i)].data()) << "round " << round;
            ASSERT_EQ(got.size(), expected[static_cast<size_t>(i)].size()) << "round " << round;
        }
        constexpr int kLeadingMax = 80;
        std::string_view leading[kLeadingMax];
        int n = std::min(fields.count, kLeadingMax);
        GetLeadingFields(fields, n, leading);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(leading[i].data(), expected[static_cast<size_t>(i)].data())
                << "round " << round;
            ASSERT_EQ(leading[i].size(), expected[static_cast<size_t>(i)].size())
                << "round " << round;
        }
        // The loaders' form: read past the line allowed, and no NUL in it.
        if (line.find('\0') == std::string::npos) {
            std::string padded = line + std::string(kReadSlack, '\0');
            static LineFields fast;
            SplitLine(std::string_view(padded.data(), line.size()), &fast, kReadSlack, false);
            ASSERT_EQ(fast.count, fields.count) << "round " << round;
            for (int i = 0; i < fast.count; ++i) {
                ASSERT_EQ(GetField(fast, i).data() - padded.data(),
                          GetField(fields, i).data() - line.data())
                    << "round " << round;
                ASSERT_EQ(GetField(fast, i).size(), GetField(fields, i).size())
                    << "round " << round;
            }
        }
    }
}

// The fields of every line of a file, as "size:field|field|...", read by
// the text-mode reader and split by the plain split, or read and split as
// the loaders do: in one pass where the one-pass split finds the line end,
// else by the reader and the split with the kernel selected now.
std::vector<std::string> SplitFileLines(TextInput& input, const std::string& bytes, bool fast) {
    test::WriteFile("lines.csv", bytes);
    std::vector<std::string> lines;
    EXPECT_TRUE(OpenTextInput(input, "lines.csv"));
    static LineFields fields;
    for (;;) {
        size_t avail;
        char* text = UnreadInput(input, &avail);
        size_t took = fast && !input.holds_nul ? SplitNextLine(text, avail, &fields) : 0;
        std::string_view line;
        if (took > 0) {
            TakeInput(input, took);
        } else if (ReadTextLine(input, &line) != ReadStatus::kLine) {
            break;
        }
        std::string described;
        if (fast) {
            if (took == 0) {
                SplitLine(line, &fields, kReadSlack, input.holds_nul);
            }
            described = std::to_string(fields.size) + ":";
            FieldWalk walk = {&fields, 0};
            for (int k = 0; k < fields.count; ++k) {
                described += std::string(SeekField(&walk, k)) + "|";
            }
        } else {
            std::string_view rest = LineText(line);
            described = std::to_string(rest.size()) + ":";
            std::string_view field;
            while (NextField(&rest, &field)) {
                described += std::string(field) + "|";
            }
        }
        lines.push_back(described);
    }
    CloseTextInput(input);
    return lines;
}

// Across buffer refills, CR LF ends on block edges, lines of about the
// longest length one read takes, NULs and a final line without its end.
TEST_P(SplitKernels, OnePassLineSplitAgreesWithReaderAndSplit) {
    test::ScratchDir dir;
    static TextInput input;
    test::Random random{99};
    auto next = [&] { return random.Next(); };
    // In odd rounds no line feed inside a line, so that lines run across
    // several blocks and their ends and commas fall on every byte of one.
    const char alphabet[] = {',', ',', '"', 'a', '1', '\r', ' ', '\n'};
    for (int round = 0; round < 12; ++round) {
        const size_t letters = round % 2 == 0 ? sizeof alphabet : sizeof alphabet - 1;
        std::string bytes;
        while (bytes.size() < 300000) {
            size_t length = next() % 16 == 0 ? kLineMax - 3 + next() % 6 : next() % 200;
            for (size_t i = 0; i < length; ++i) {
                bytes += alphabet[(next() >> 8) % letters];
            }
            bytes += next() % 3 == 0 ? "\r\n" : "\n";
        }
        if (round % 4 == 1) {
            bytes[next() % bytes.size()] = '\0';
        }
        if (round % 5 == 2) {
            bytes.pop_back();
        }
        EXPECT_EQ(SplitFileLines(input, bytes, true), SplitFileLines(input, bytes, false))
            << "round " << round;
    }
}

TEST(Conversions, IntegerSkipsSpaceTakesSignAndWrapsModulo32Bits) {
    const std::pair<std::string, int32_t> cases[] = {
        {"12", 12},
        {"  -7", -7},
        {"+5", 5},
        {"\t\n\v\f\r 3", 3},
        {"12\"", 12},
        {"12abc", 12},
        {"007", 7},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"abc", 0},
        {"\"5", 0},
        {"1.9", 1},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483649", 2147483647},
        {"4294967296", 0},
        {"4294967297", 1},
        {"99999999999999999999", 1661992959},
        {"-4294967295", 1},
        {std::string(10000, '9'), -1},  // 10^10000 - 1 is -1 modulo 2^32
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ConvertInteger(text), value) << "text: " << text.substr(0, 40);
    }
}

TEST(Conversions, RealTakesTheLongestDecimalPrefixRoundedToSingle) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<std::string, float> cases[] = {
        {"1.5", 1.5f},
        {"  -2.25", -2.25f},
        {"+.5", 0.5f},
        {".5", 0.5f},
        {"5.", 5.0f},
        // A point after digits takes an exponent with no digit between.
        {"1.", 1.0f},
        {"1", 1.0f},
        {"1.e3", 1000.0f},
        {"2.e2", 200.0f},
        {"1.e-1", 0.1f},
        {"5.E+1", 50.0f},
        {"-1.e2", -100.0f},
        {"1.e", 1.0f},
        {"1.e+", 1.0f},
        {".e3", 0.0f},
        {"1.e39", inf},
        {"1.e-50", 0.0f},
        {"1" + std::string(5000, '0') + ".e-4990", 1e10f},
        {"1" + std::string(5000, '0') + ".e-5050", 0.0f},
        {"0" + std::string(5000, '0') + ".e99999", 0.0f},
        {"0.1", 0.1f},
        {"6.1\"", 6.1f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"1E2x", 100.0f},
        {"2.5e-1", 0.25f},
        {"1e39", inf},
        {"-1e39", -inf},
        {"1e-50", 0.0f},
        {"1e-45", std::numeric_limits<float>::denorm_min()},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1e999999999999999999999", inf},
        {"0x1p3", 0.0f},
        {"inf", 0.0f},
        {"infinity", 0.0f},
        {"nan", 0.0f},
        {"", 0.0f},
        {".", 0.0f},
        {"-", 0.0f},
        {"e5", 0.0f},
        {"\"1.5", 0.0f},
        // Straight to single precision, not through double: just above
        // the midpoint between 1 and the next single.
        {"1.000000059604644775390625000000000001", std::nextafter(1.0f, 2.0f)},
        {"1.000000059604644775390625", 1.0f},  // the midpoint itself rounds to even
        {"0." + std::string(5000, '0') + "1", 0.0f},
        {"0." + std::string(5000, '0') + "1e5020", 1e19f},
        {"1" + std::string(5000, '0') + "e-5050", 0.0f},
        {"1" + std::string(5000, '0') + "e-4990", 1e10f},
        {"1" + std::string(5000, '0'), inf},
        {"1e-99999999999999999999999", 0.0f},
        {"-1e-50", -0.0f},
        {"3.40282356e38", std::numeric_limits<float>::max()},  // rounds down to the largest
        {"3.5e38", inf},
        {std::string(60, '1'), inf},
    };
    for (const auto& [text, value] : cases) {
        float got = ConvertReal(text);
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(value))
            << "text: " << text.substr(0, 40) << " got " << got;
    }
}

TEST(Conversions, WordStopsAtWhiteSpace) {
    const std::pair<std::string, std::string> cases[] = {
        {"LAA", "LAA"}, {"  LAA  x", "LAA"}, {"\tNYY\n", "NYY"}, {"LAA\"", "LAA\""},
        {"", ""},       {"   ", ""},         {"a\rb", "a"},
    };
    for (const auto& [text, word] : cases) {
        EXPECT_EQ(ConvertWord(text), word) << "text: " << text;
    }
}

TEST(TeamTable, FindsWholeCaseSensitiveAbbreviations) {
    const std::pair<std::string, int> cases[] = {
        {"LAA", 0},   {"HOU", 1}, {"KCR", 25}, {"NYY", 29},  {"laa", -1},
        {"LAA ", -1}, {"LA", -1}, {"", -1},    {"LAAX", -1},
    };
    for (const auto& [text, index] : cases) {
        EXPECT_EQ(FindTeamIndex(text), index) << "text: " << text;
    }
}

}  // namespace
}  // namespace tarnwick
