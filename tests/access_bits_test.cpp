#include "hex_bytes.h"
#include "protocol/access_bits.h"
#include "protocol/access_text.h"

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

TEST(AccessConditionsText, SaysWhoMayDoWhat) {
    EXPECT_EQ(AccessConditionsText(Bytes("FF 07 80 69")),
              u"数据块0：读 A，写 A\n"
              u"数据块1：读 A，写 A\n"
              u"数据块2：读 A，写 A\n"
              u"尾块：改密码A A，读控制字 A，改控制字 A，读密码B A，改密码B A\n"
              u"密码B可被读出，不能用于认证");
    EXPECT_EQ(AccessConditionsText(Bytes("78 77 88 69")),
              u"数据块0：读 A|B，写 B\n"
              u"数据块1：读 A|B，写 B\n"
              u"数据块2：读 A|B，写 B\n"
              u"尾块：改密码A B，读控制字 A|B，改控制字 B，读密码B 禁止，改密码B B");
    EXPECT_EQ(AccessConditionsText(Bytes("FF FF FF 69")), u"无效");
}

TEST(AccessConditionsText, ConditionBitsParse) {
    EXPECT_EQ(ParseConditionBits(u"000"), 0);
    EXPECT_EQ(ParseConditionBits(u"001"), 1);
    EXPECT_EQ(ParseConditionBits(u"110"), 6);
    EXPECT_FALSE(ParseConditionBits(u"12"));
    EXPECT_FALSE(ParseConditionBits(u"0001"));
    EXPECT_FALSE(ParseConditionBits(u"00x"));
}
