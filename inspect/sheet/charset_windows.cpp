// The system converter on Windows: the code-page functions, through UTF-16.
#include <windows.h>

#include <array>

#include "sheet/charset.h"

namespace tarnwick::inspect {

namespace {

// The code pages of the 8-bit sets, in the order of Charset.
constexpr std::array<UINT, 2> kCodePages = {1252, 28591};

static_assert(static_cast<size_t>(Charset::kUtf8) == kCodePages.size());

UINT CodePageOf(Charset set) {
    return kCodePages[static_cast<size_t>(set)];
}

}  // namespace

size_t DecodeSetByte(Charset set, uint8_t byte, char* out) {
    char in = static_cast<char>(byte);
    wchar_t wide[2];
    int count = MultiByteToWideChar(CodePageOf(set), MB_ERR_INVALID_CHARS, &in, 1, wide, 2);
    if (count <= 0) {
        return 0;
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, count, out, 4, nullptr, nullptr);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

}  // namespace tarnwick::inspect
