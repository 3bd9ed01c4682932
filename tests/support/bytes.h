// Fixed-layout byte images: little-endian reads at an offset, a builder of
// expected records field by field, and a hex dump that shows where two
// images differ.
#ifndef TARNWICK_TEST_SUPPORT_BYTES_H
#define TARNWICK_TEST_SUPPORT_BYTES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::test {

uint32_t U32At(std::string_view bytes, size_t offset);
int32_t I32At(std::string_view bytes, size_t offset);
uint16_t U16At(std::string_view bytes, size_t offset);
int16_t I16At(std::string_view bytes, size_t offset);
int8_t I8At(std::string_view bytes, size_t offset);

// Sixteen bytes per line with offsets, so that a mismatch shows where it is.
std::string Hex(std::string_view bytes);

// A fixed-layout byte image built field by field, little-endian.
class Bytes {
   public:
    explicit Bytes(size_t size) : bytes_(size, '\0') {}
    Bytes& Put8(size_t offset, int value);
    Bytes& Put16(size_t offset, int value);
    Bytes& Put32(size_t offset, int64_t value);
    Bytes& PutFloat(size_t offset, float value);
    // Bytes as they are.
    Bytes& PutBytes(size_t offset, std::string_view bytes);
    // Text, NUL-terminated and zero-filled to its width.
    Bytes& PutText(size_t offset, size_t width, std::string_view text);
    const std::string& str() const { return bytes_; }

   private:
    std::string bytes_;  // the image, its size fixed at construction
};

}  // namespace tarnwick::test

#endif
