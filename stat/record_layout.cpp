// Encoding and decoding a record through its member table.
#include "record_layout.h"

#include <cstring>

namespace tarnwick {

// Copies a record between memory and its data file form, driven by a member table. Texts, reserved
// blocks and single-byte elements are copied whole; wider elements pass through a uint32_t and are
// shifted a byte at a time, so the file is little-endian on any host. Both directions skip
// padding, and the caller's buffers must span every offset in the table.
void EncodeMembers(const RecordMember* members, size_t count, const void* record, uint8_t* out) {
    const uint8_t* from = static_cast<const uint8_t*>(record);
    for (size_t k = 0; k < count; ++k) {
        const RecordMember& m = members[k];
        const uint8_t* member = from + m.record_offset;
        uint8_t* to = out + m.file_offset;
        if (!IsMultiByte(m)) {
            std::memcpy(to, member, static_cast<size_t>(m.width));
            continue;
        }
        int width = ElementWidth(m);
        for (int e = 0; e < m.elements; ++e) {
            uint32_t bits = 0;
            if (width == 2) {
                uint16_t value;
                std::memcpy(&value, member + e * width, sizeof value);
                bits = value;
            } else {
                // Width is 4 here, the only other one IsSoundLayout admits; a float travels as its
                // bit pattern, unconverted.
                std::memcpy(&bits, member + e * width, sizeof bits);
            }
            for (int b = 0; b < width; ++b) {
                // Low byte first: a stamina of 500, 0x01F4, is written as F4 01.
                to[e * width + b] = static_cast<uint8_t>(bits >> (8 * b));
            }
        }
    }
}

void DecodeMembers(const RecordMember* members, size_t count, const uint8_t* bytes, void* record) {
    uint8_t* to = static_cast<uint8_t*>(record);
    for (size_t k = 0; k < count; ++k) {
        const RecordMember& m = members[k];
        const uint8_t* from = bytes + m.file_offset;
        uint8_t* member = to + m.record_offset;
        if (!IsMultiByte(m)) {
            std::memcpy(member, from, static_cast<size_t>(m.width));
            continue;
        }
        int width = ElementWidth(m);
        for (int e = 0; e < m.elements; ++e) {
            uint32_t bits = 0;
            for (int b = 0; b < width; ++b) {
                // Widened before the shift, since a byte promoted to int could overflow at 24
                // bits.
                bits |= static_cast<uint32_t>(from[e * width + b]) << (8 * b);
            }
            if (width == 2) {
                // Narrowed first, because on a big-endian host the first two bytes of bits are the
                // high ones.
                uint16_t value = static_cast<uint16_t>(bits);
                std::memcpy(member + e * width, &value, sizeof value);
            } else {
                std::memcpy(member + e * width, &bits, sizeof bits);
            }
        }
    }
}

}  // namespace tarnwick
