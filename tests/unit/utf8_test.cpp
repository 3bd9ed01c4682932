// The one UTF-8 decoder: the boundaries of Unicode's table of well-formed
// sequences, and how much of a sequence that is not one is taken at once.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarnwick {
namespace {

struct Utf8Case {
    const char* name;  // what the bytes are
    std::string_view bytes;
    size_t size;       // the unit's bytes
    bool well_formed;  // whether it is a character
};

TEST(Utf8, UnitsAtTheTableBoundaries) {
    const Utf8Case cases[] = {
        {"ASCII", "A", 1, true},
        {"NUL", std::string_view("\0", 1), 1, true},
        {"the first two-byte character, U+0080", "\xC2\x80", 2, true},
        {"an overlong NUL, C0 80", "\xC0\x80", 1, false},
        {"an overlong C1", "\xC1\xBF", 1, false},
        {"the last character before the surrogates, ED 9F BF", "\xED\x9F\xBF", 3, true},
        {"a surrogate, ED A0 80", "\xED\xA0\x80", 1, false},
        {"the last surrogate, ED BF BF", "\xED\xBF\xBF", 1, false},
        {"an overlong three-byte form, E0 80 80", "\xE0\x80\x80", 1, false},
        {"the first three-byte character, E0 A0 80", "\xE0\xA0\x80", 3, true},
        {"an overlong four-byte form, F0 80 80 80", "\xF0\x80\x80\x80", 1, false},
        {"U+10FFFF, F4 8F BF BF", "\xF4\x8F\xBF\xBF", 4, true},
        {"past U+10FFFF, F4 90 80 80", "\xF4\x90\x80\x80", 1, false},
        {"a lead byte past F4", "\xF5\x80\x80\x80", 1, false},
        {"FF", "\xFF", 1, false},
        {"a continuation byte alone", "\x80", 1, false},
        {"a continuation byte after a whole character", "\xBF\x41", 1, false},
        {"a two-byte character cut short", "\xC3", 1, false},
        {"a three-byte character cut after two", "\xE2\x82", 2, false},
        {"a four-byte character cut after three", "\xF0\x9F\x98", 3, false},
        {"a four-byte character broken by ASCII", "\xF0\x9F\x41\x41", 2, false},
        {"only the first character is measured", "\xC3\xA9\xC3\xA9", 2, true},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Unit unit =
            MeasureUtf8Unit(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(unit.size, c.size);
        EXPECT_EQ(unit.well_formed, c.well_formed);
        EXPECT_EQ(WellFormedUtf8Length(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                       c.bytes.size()),
                  c.well_formed ? c.size : 0);
    }
}

// A character whose bytes go on past what is available is cut short, even
// when the bytes in memory after it would complete it.
TEST(Utf8, NothingPastTheAvailableBytesIsRead) {
    const auto* euro = reinterpret_cast<const unsigned char*>("\xE2\x82\xAC");
    EXPECT_EQ(MeasureUtf8Unit(euro, 3).size, 3u);
    Utf8Unit cut = MeasureUtf8Unit(euro, 2);
    EXPECT_EQ(cut.size, 2u);
    EXPECT_FALSE(cut.well_formed);
}

}  // namespace
}  // namespace tarnwick
