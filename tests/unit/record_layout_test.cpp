// The records' member tables: the exporter's unrolled encoding against the
// plain member-by-member one, and decoding as its inverse, on records of
// random bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

#include "formats.h"
#include "player_record.h"
#include "team_record.h"

namespace tarnwick {
namespace {

// Members is a reference template argument, so the table is known at compile time for
// EncodeRecord, while EncodeMembers walks the same table by pointer and count. The fixed seed
// makes a failing round repeat.
template <typename Record, const auto& Members>
void ExpectBothFormsAgree(size_t file_size) {
    std::mt19937 random(20261224);
    for (int round = 0; round < 200; ++round) {
        Record record;
        auto* bytes = reinterpret_cast<uint8_t*>(&record);
        for (size_t k = 0; k < sizeof record; ++k) {
            bytes[k] = static_cast<uint8_t>(random());
        }
        // Both buffers start zeroed and must hold at least file_size bytes. Comparing them whole
        // also catches a stray write by just one form, and lets the last loop check plain alone.
        std::array<uint8_t, 8192> fast{};
        std::array<uint8_t, 8192> plain{};
        EncodeRecord<Members>(&record, fast.data());
        EncodeMembers(Members.data(), Members.size(), &record, plain.data());
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size()), 0) << "round " << round;

        Record decoded;
        // Bytes that no member covers, such as padding, come from this copy, so the compare below
        // can differ only where decoding wrote.
        std::memcpy(&decoded, &record, sizeof decoded);
        DecodeMembers(Members.data(), Members.size(), plain.data(), &decoded);
        ASSERT_EQ(std::memcmp(&decoded, &record, sizeof record), 0) << "round " << round;
        // Nothing is written past the file's own size.
        for (size_t k = file_size; k < plain.size(); ++k) {
            ASSERT_EQ(plain[k], 0) << k;
        }
    }
}

TEST(RecordLayout, UnrolledEncodingEqualsThePlainOneAndDecodesBack) {
    ExpectBothFormsAgree<PlayerRecord, kPlayerMembers>(test::kPlayerRecordBytes);
    ExpectBothFormsAgree<TeamRecord, kTeamMembers>(test::kTeamFileBytes);
}

TEST(RecordLayout, MultiByteElementsAreLittleEndian) {
    PlayerRecord record{};
    record.id = 0x01020304;
    // 0xA1B2 is 41394, too large for int16_t, so it is stored as -24142; its low byte 0xB2 comes
    // first, at offset 78.
    record.stamina = static_cast<int16_t>(0xA1B2);
    // With an index above 0, the expected offset 198 also depends on the step between array
    // elements.
    record.pitching_stats[7] = 0x0506;
    uint8_t out[test::kPlayerRecordBytes] = {};
    EncodeMembers(kPlayerMembers.data(), kPlayerMembers.size(), &record, out);
    const uint8_t id[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(out, id, 4), 0);
    EXPECT_EQ(out[78], 0xB2);
    EXPECT_EQ(out[79], 0xA1);
    EXPECT_EQ(out[198], 0x06);
    EXPECT_EQ(out[199], 0x05);
}

}  // namespace
}  // namespace tarnwick
