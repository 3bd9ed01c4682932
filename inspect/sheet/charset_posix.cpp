// The system converter on POSIX: iconv, a conversion descriptor for each
// byte asked about, which charset.cpp asks once per set and run.
#include <iconv.h>

#include <array>

#include "sheet/charset.h"

namespace tarnwick::inspect {

namespace {

// iconv's names of the 8-bit sets, in the order of Charset.
constexpr std::array<const char*, 2> kIconvNames = {"WINDOWS-1252", "ISO-8859-1"};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
static_assert(static_cast<size_t>(Charset::kUtf8) == kIconvNames.size());

// One conversion of the whole input; the output's length, or 0 when iconv
// refused any of it.
size_t ConvertWhole(iconv_t converter, const char* text, size_t length, char* out,
                    size_t capacity) {
    if (converter == kNoConverter) {
        return 0;
    }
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
    iconv_t converter = iconv_open("UTF-8", kIconvNames[static_cast<size_t>(set)]);
    char in = static_cast<char>(byte);
    size_t length = ConvertWhole(converter, &in, 1, out, 4);
    if (converter != kNoConverter) {
        iconv_close(converter);
    }
    return length;
}

}  // namespace tarnwick::inspect
