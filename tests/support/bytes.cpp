// Little-endian reads and writes of byte images.
#include "bytes.h"

#include <cstdio>
#include <cstring>

namespace tarnwick::test {

// Converts between numbers and little-endian bytes at given offsets, on any host, by shifting
// instead of copying memory. The signed reads reuse the unsigned ones and reinterpret the bits,
// and the Put methods return the image so that calls can be chained. Offsets aren't checked, so
// callers keep each whole field inside the image.
uint32_t U32At(std::string_view bytes, size_t offset) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) {
        // Starts at the highest byte: 78 56 34 12 gives 0x12345678. The cast keeps a byte of 0x80
        // or more from being sign-extended over the others.
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(k)]);
    }
    return value;
}

int32_t I32At(std::string_view bytes, size_t offset) {
    return static_cast<int32_t>(U32At(bytes, offset));
}

uint16_t U16At(std::string_view bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                 (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

int16_t I16At(std::string_view bytes, size_t offset) {
    // FE FF reads as 65534, which becomes -2.
    return static_cast<int16_t>(U16At(bytes, offset));
}

int8_t I8At(std::string_view bytes, size_t offset) {
    return static_cast<int8_t>(bytes[offset]);
}

std::string Hex(std::string_view bytes) {
    std::string text;
    char cell[32];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            // The line break goes before each row but the first, and the return adds the last one;
            // empty input gives just a line break.
            std::snprintf(cell, sizeof cell, "%s%5zu:", i == 0 ? "" : "\n", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", static_cast<unsigned char>(bytes[i]));
        text += cell;
    }
    return text + "\n";
}

Bytes& Bytes::Put8(size_t offset, int value) {
    bytes_[offset] = static_cast<char>(value & 0xFF);
    return *this;
}

Bytes& Bytes::Put16(size_t offset, int value) {
    Put8(offset, value);
    return Put8(offset + 1, value >> 8);
}

Bytes& Bytes::Put32(size_t offset, int64_t value) {
    // Conversion is modulo 2^32, so -1 and 4294967295 both store FF FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    for (size_t k = 0; k < 4; ++k) {
        bytes_[offset + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
    }
    return *this;
}

Bytes& Bytes::PutFloat(size_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Put32(offset, bits);
}

Bytes& Bytes::PutBytes(size_t offset, std::string_view bytes) {
    bytes_.replace(offset, bytes.size(), bytes);
    return *this;
}

Bytes& Bytes::PutText(size_t offset, size_t width, std::string_view text) {
    for (size_t k = 0; k < width; ++k) {
        // With width 4, "AB" stores 41 42 00 00, and "ABCDE" is cut to "ABCD" with no NUL.
        bytes_[offset + k] = k < text.size() ? text[k] : '\0';
    }
    return *this;
}

}  // namespace tarnwick::test
