// The character sets' conversions on both systems: every byte of each 8-bit
// set there and back, the characters the sets differ in, and the characters
// or bytes a conversion refuses, at their offset.
#include "sheet/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::inspect {
namespace {

// Returns just the c.length bytes the conversion reports, out of a buffer that bounds each result
// at 256. EXPECT records a status other than kDone but does not stop, so the caller's comparison
// still runs on whatever was written.
std::string ToUtf8(Charset set, const std::string& text) {
    char out[256];
    Conversion c = ConvertToUtf8(set, text.data(), text.size(), out, sizeof out);
    EXPECT_EQ(c.status, ConvertStatus::kDone) << text;
    return std::string(out, c.length);
}

std::string FromUtf8(Charset set, const std::string& text) {
    char out[256];
    Conversion c = ConvertFromUtf8(set, text.data(), text.size(), out, sizeof out);
    EXPECT_EQ(c.status, ConvertStatus::kDone) << text;
    return std::string(out, c.length);
}

TEST(Charset, NamesAnyCaseAndAliases) {
    struct Case {
        const char* name;
        Charset set;
    };
    // Only the first element has to spell out Case: the loop deduces the list's element type from
    // it, and the bare braces after it could not supply one.
    for (Case c : {Case{"windows-1252", Charset::kWindows1252},
                   {"Windows-1252", Charset::kWindows1252},
                   {"CP1252", Charset::kWindows1252},
                   {"iso-8859-1", Charset::kIso8859_1},
                   {"ISO-8859-1", Charset::kIso8859_1},
                   {"Latin1", Charset::kIso8859_1},
                   {"UTF-8", Charset::kUtf8}}) {
        // Set before each lookup, so that a FindCharset that returns true without storing a result
        // fails on every row but the UTF-8 one.
        Charset set = Charset::kUtf8;
        EXPECT_TRUE(FindCharset(c.name, &set)) << c.name;
        EXPECT_EQ(set, c.set) << c.name;
    }
    Charset set;
    // Near misses on both sides of a real name, one character short and one too many, so matching
    // a prefix is not enough.
    for (const char* name : {"", "utf8x", "windows-125", "windows-12520", "ascii"}) {
        EXPECT_FALSE(FindCharset(name, &set)) << name;
    }
    // Whatever alias or case was looked up, the name given back is the lower-case one.
    EXPECT_STREQ(CharsetName(Charset::kWindows1252), "windows-1252");
    EXPECT_STREQ(CharsetName(Charset::kIso8859_1), "iso-8859-1");
}

// Every byte from the space up comes back from its UTF-8 form, which is one
// character of valid UTF-8.
TEST(Charset, EveryByteOfEachSetRoundTrips) {
    for (Charset set : {Charset::kWindows1252, Charset::kIso8859_1}) {
        // b is an int because an unsigned char would wrap from 0xFF to 0 and the loop would never
        // end.
        for (int b = 0x20; b <= 0xFF; ++b) {
            std::string byte(1, static_cast<char>(b));
            std::string utf8 = ToUtf8(set, byte);
            ASSERT_FALSE(utf8.empty()) << b;
            // ASCII stays one byte and everything from 0x80 up takes more: 0xE9 becomes C3 A9.
            EXPECT_EQ(utf8.size() == 1, b < 0x80) << b;
            EXPECT_EQ(FromUtf8(set, utf8), byte) << CharsetName(set) << " byte " << b;
        }
    }
}

TEST(Charset, KnownCharacters) {
    constexpr Charset kW = Charset::kWindows1252;
    constexpr Charset kL = Charset::kIso8859_1;
    EXPECT_EQ(ToUtf8(kW, "M\xFCller"), "M\xC3\xBCller");
    EXPECT_EQ(ToUtf8(kL, "M\xFCller"), "M\xC3\xBCller");
    EXPECT_EQ(ToUtf8(kW, "\x80\x8A\x9F"),
              "\xE2\x82\xAC\xC5\xA0\xC5\xB8");  // euro, S caron, Y diaeresis
    // The same bytes as above, but iso-8859-1 maps each to the code point of its own value, U+0080
    // and U+008A, not to the euro and S caron.
    EXPECT_EQ(ToUtf8(kL, "\x80\x8A"), "\xC2\x80\xC2\x8A");
    // The bytes windows-1252 leaves undefined stand for the controls U+0081 and so on.
    EXPECT_EQ(ToUtf8(kW, "\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(FromUtf8(kW, "Tarni\xC3\xB1g \xE2\x82\xAC"), "Tarni\xF1g \x80");
    EXPECT_EQ(FromUtf8(kL, "Tarni\xC3\xB1g"), "Tarni\xF1g");
    // With kUtf8 the bytes pass through unchecked in both directions: the lone FF is not valid
    // UTF-8, yet the status is kDone.
    EXPECT_EQ(ToUtf8(Charset::kUtf8, "M\xC3\xBC\xFF"), "M\xC3\xBC\xFF");
    EXPECT_EQ(FromUtf8(Charset::kUtf8, "M\xC3\xBC\xFF"), "M\xC3\xBC\xFF");
}

TEST(Charset, RefusesAtTheFirstCharacterTheSetCannotHold) {
    struct Case {
        Charset set;
        const char* text;
        ConvertStatus status;
        size_t offset;
    };
    // Offsets count bytes of the UTF-8 input, not characters: in the first case M is 1, the u
    // umlaut 2 and "ller" 4, so the euro starts at 7.
    const Case cases[] = {
        {Charset::kIso8859_1, "M\xC3\xBCller\xE2\x82\xAC", ConvertStatus::kNotInSet, 7},  // euro
        {Charset::kWindows1252, "ab\xC4\x80", ConvertStatus::kNotInSet, 2},  // A macron
        {Charset::kWindows1252, "\xC2\x80", ConvertStatus::kNotInSet, 0},    // 0x80 is the euro
        {Charset::kWindows1252, "x\xE6\x97\xA5", ConvertStatus::kNotInSet, 1},
        {Charset::kWindows1252, "\xF0\x9F\x98\x80", ConvertStatus::kNotInSet, 0},
        {Charset::kWindows1252, "M\xFCller", ConvertStatus::kNotUtf8, 1},   // 8-bit already
        {Charset::kIso8859_1, "ab\xC3", ConvertStatus::kNotUtf8, 2},        // cut character
        {Charset::kIso8859_1, "\xC0\xAF", ConvertStatus::kNotUtf8, 0},      // overlong
        {Charset::kIso8859_1, "\xED\xA0\x80", ConvertStatus::kNotUtf8, 0},  // surrogate
    };
    for (const Case& c : cases) {
        char out[64];
        Conversion result =
            ConvertFromUtf8(c.set, c.text, std::char_traits<char>::length(c.text), out, sizeof out);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.offset, c.offset) << c.text;
    }
}

TEST(Charset, StopsWhenTheOutputIsFull) {
    char out[4];
    // One byte of the four is kept for the closing NUL. "a" takes one and the euro needs three,
    // which leaves no room for the NUL, so the conversion stops before the euro, at input offset
    // 1, with no part of it written.
    Conversion c = ConvertToUtf8(Charset::kWindows1252, "a\x80", 2, out, sizeof out);
    EXPECT_EQ(c.status, ConvertStatus::kNoRoom);
    EXPECT_EQ(c.offset, 1u);
    EXPECT_STREQ(out, "a");
    // Four characters would fill the buffer exactly, so three are written and the last byte goes
    // to the NUL.
    c = ConvertFromUtf8(Charset::kWindows1252, "abcd", 4, out, sizeof out);
    EXPECT_EQ(c.status, ConvertStatus::kNoRoom);
    EXPECT_EQ(c.length, 3u);
    // The pass-through for kUtf8 keeps to the same limit.
    c = ConvertToUtf8(Charset::kUtf8, "abcd", 4, out, sizeof out);
    EXPECT_EQ(c.status, ConvertStatus::kNoRoom);
}

}  // namespace
}  // namespace tarnwick::inspect
