#include "hex_bytes.h"
#include "protocol/access_bits.h"

#include <gtest/gtest.h>

using namespace cardrw;

TEST(AccessBits, InvertedCopiesMustAgree) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"FF 07 80 69", true},  {"78 77 88 69", true},  {"7F 07 88 69", true}, {"08 77 8F 00", true},
        {"FF FF FF 69", false}, {"00 00 00 00", false}, {"FF 07 80", true},    {"FF 07 81 69", false},
        {"FE 07 80 69", false}, {"FF 17 80 69", false}, {"FF 07", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(AccessBytesValid(Bytes(c.bytes)), c.valid);
    }
}

TEST(AccessBits, FactoryBytesGiveTransportConfiguration) {
    const auto conditions = DecodeAccessBits(Bytes("FF 07 80 69"));
    ASSERT_TRUE(conditions);
    EXPECT_EQ(*conditions, (AccessConditions{0, 0, 0, 1}));
    EXPECT_TRUE(KeyBIsReadable((*conditions)[3]));
    EXPECT_TRUE(DataBlockRightsFor(0).write.keyA);
    EXPECT_TRUE(TrailerRightsFor(1).writeAccess.keyA);
}

TEST(AccessBits, EveryEncodingDecodesBackAndIsValid) {
    for (int packed = 0; packed < 8 * 8 * 8 * 8; ++packed) {
        const AccessConditions conditions{static_cast<uint8_t>(packed & 7), static_cast<uint8_t>(packed >> 3 & 7),
                                          static_cast<uint8_t>(packed >> 6 & 7), static_cast<uint8_t>(packed >> 9 & 7)};
        const auto bytes = EncodeAccessBits(conditions);
        ASSERT_TRUE(AccessBytesValid(bytes)) << packed;
        ASSERT_EQ(DecodeAccessBits(bytes), conditions) << packed;
    }
}

TEST(AccessBits, KeyBReadableOnlyInThreeTrailerRows) {
    // 000, 001 and 010 let key A read key B.
    for (uint8_t c = 0; c < 8; ++c)
        EXPECT_EQ(KeyBIsReadable(c), c == 0 || c == 1 || c == 2) << int(c);
}
