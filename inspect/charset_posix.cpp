// The system converter on POSIX: iconv, one conversion descriptor per set
// and direction, opened on first use and kept for the run.
#include <iconv.h>

#include <array>

#include "charset.h"

namespace tarnwick::inspect {

namespace {

// iconv's names of the 8-bit sets, in the order of Charset.
constexpr std::array<const char*, 2> kIconvNames = {"WINDOWS-1252", "ISO-8859-1"};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct Converters {
    bool opened;      // iconv_open tried
    iconv_t to_utf8;  // the set to UTF-8
    iconv_t to_set;   // UTF-8 to the set
};

std::array<Converters, 2> converters;
static_assert(static_cast<size_t>(Charset::kUtf8) == kIconvNames.size());

Converters& ConvertersOf(Charset set) {
    Converters& c = converters[static_cast<size_t>(set)];
    if (!c.opened) {
        c.to_utf8 = iconv_open("UTF-8", kIconvNames[static_cast<size_t>(set)]);
        c.to_set = iconv_open(kIconvNames[static_cast<size_t>(set)], "UTF-8");
        c.opened = true;
    }
    return c;
}

// One conversion of the whole input; the output's length, or 0 when iconv
// refused any of it.
size_t ConvertWhole(iconv_t converter, const char* text, size_t length, char* out,
                    size_t capacity) {
    if (converter == kNoConverter) {
        return 0;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char* in = const_cast<char*>(text);  // iconv's input is not const on every system
    size_t in_left = length;
    char* at = out;
    size_t out_left = capacity;
    if (iconv(converter, &in, &in_left, &at, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0) {
        return 0;
    }
    return capacity - out_left;
}

}  // namespace

size_t DecodeSetByte(Charset set, uint8_t byte, char* out) {
    char in = static_cast<char>(byte);
    return ConvertWhole(ConvertersOf(set).to_utf8, &in, 1, out, 4);
}

bool EncodeSetCharacter(Charset set, const char* text, size_t length, uint8_t* byte) {
    char out[4];
    if (ConvertWhole(ConvertersOf(set).to_set, text, length, out, sizeof out) != 1) {
        return false;
    }
    *byte = static_cast<uint8_t>(out[0]);
    return true;
}

}  // namespace tarnwick::inspect
