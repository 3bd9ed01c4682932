// The one UTF-8 decoder (utf8.h): a lead byte gives the length and the
// range its second byte must be in; every later byte is 80..BF.
#include "utf8.h"

namespace tarnwick {

Utf8Unit MeasureUtf8Unit(const unsigned char* text, size_t available) {
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        return {1, true};
    }
    size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, false};
    }
    size_t taken = 1;
    while (taken < length && taken < available) {
        const unsigned char next = text[taken];
        if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) {
            break;
        }
        ++taken;
    }
    return {taken, taken == length};
}

}  // namespace tarnwick
