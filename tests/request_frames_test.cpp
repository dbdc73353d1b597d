#include "hex_bytes.h"
#include "protocol/convert_error.h"
#include "protocol/frame.h"
#include "protocol/text_requests.h"

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
template <size_t N> std::vector<uint8_t> V(const std::array<uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

const CardTarget kDefaults{1, 1, u"FFFFFFFFFFFF"};
const std::u16string kFF = u"FFFFFFFFFFFF";
const std::vector<uint8_t> kHeaderSector1KeyA = Bytes("17 00 00 00 00 01 01 FF FF FF FF FF FF");
} // namespace

TEST(RequestFrames, EachRequestAtTheWindowDefaults) {
    struct Case {
        const char* name;
        std::vector<uint8_t> built;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"beep 50", V(BuildBeepFrame(50)), Bytes("03 0F 32 00 3D")},
        {"beep 300", V(BuildBeepFrame(300)), Bytes("03 0F 2C 01 22")},
        {"beep low 16 bits only", V(BuildBeepFrame(0x12345)), Bytes("03 0F 45 23 69")},
        {"beep negative", V(BuildBeepFrame(-1)), Bytes("03 0F FF FF 0F")},
        {"read serial", V(BuildReadSerialFrame()), Bytes("01 F0 F0")},
        {"read sector", V(BuildReadSectorFrame(kDefaults)), Concat({Bytes("0E 78"), kHeaderSector1KeyA, Bytes("6F")})},
        {"write sector, empty box", V(BuildWriteSectorFrame(kDefaults, {u"", u""})),
         Concat({Bytes("3E 69"), kHeaderSector1KeyA, Repeat(0, 48), Bytes("7E")})},
        {"change key", V(BuildChangeKeyFrame(kDefaults, kFF)),
         Concat({Bytes("14 3C"), kHeaderSector1KeyA, Repeat(0xFF, 6), Bytes("2B")})},
        {"change keys and access, mode item 2", V(BuildChangeKeysAndAccessFrame(kDefaults, kFF, u"FF078069", kFF, 2)),
         Concat({Bytes("1F F1"), kHeaderSector1KeyA, Repeat(0xFF, 6), Bytes("FF 07 80 69"), Repeat(0xFF, 6),
                 Bytes("03 F4")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(RequestFrames, SectorKeyTypeAndModeBytes) {
    const auto keyB = BuildReadSectorFrame({15, 0, u""});
    EXPECT_EQ(keyB[kSectorOffset], 0x0F);
    EXPECT_EQ(keyB[kKeyTypeOffset], 0x00);

    const int modeIndexes[] = {0, 1, 2, 3, -1};
    const uint8_t modeBytes[] = {0, 1, 3, 3, 3};
    for (size_t i = 0; i < std::size(modeIndexes); ++i) {
        const auto frame = BuildChangeKeysAndAccessFrame(kDefaults, kFF, u"", kFF, modeIndexes[i]);
        EXPECT_EQ(frame[kModeOffset], modeBytes[i]) << "mode index " << modeIndexes[i];
    }
}

TEST(RequestFrames, TypedFieldsLandAtTheirOffsets) {
    const auto frame =
        BuildChangeKeysAndAccessFrame({3, 0, u"a0a1a2a3a4a5"}, u"B0B1B2B3B4B5", u"78778869", u"C0C1C2C3C4C5", 1);
    EXPECT_EQ(V(frame), Concat({Bytes("1F F1 17 00 00 00 00 03 00 A0 A1 A2 A3 A4 A5 B0 B1 B2 B3 B4 B5 78 77 88 69"),
                                Bytes("C0 C1 C2 C3 C4 C5 01"),
                                {frame.back()}}));
}

TEST(RequestFrames, FirstBadTextInFrameOrderIsReported) {
    auto message = [](auto build) -> std::string {
        try {
            build();
        } catch (const EConvertError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([] { BuildReadSectorFrame({1, 1, u"GG"}); }), "'$GG' is not a valid integer value");
    EXPECT_EQ(message([] { BuildWriteSectorFrame({1, 1, u"K1"}, {u"ZZ"}); }), "'$K1' is not a valid integer value");
    EXPECT_EQ(message([] { BuildWriteSectorFrame({1, 1, u""}, {u"ZZ"}); }), "'$ZZ' is not a valid integer value");
    EXPECT_EQ(message([] { BuildChangeKeyFrame({1, 1, u""}, u"N1"); }), "'$N1' is not a valid integer value");
    EXPECT_EQ(message([] {
                  BuildChangeKeysAndAccessFrame({1, 1, u""}, u"", u"QQ", u"RR", 2);
              }),
              "'$QQ' is not a valid integer value");
    EXPECT_EQ(message([] {
                  BuildChangeKeysAndAccessFrame({1, 1, u""}, u"", u"", u"RR", 2);
              }),
              "'$RR' is not a valid integer value");
}

TEST(RequestFrames, OnlyModeThreeIsCheckedForAccessBytes) {
    struct Case {
        std::u16string access;
        int modeIndex;
        bool safe;
    } cases[] = {
        {u"FF078069", 2, true}, {u"78778869", 2, true}, {u"FFFFFF69", 2, false},
        {u"FFFFFF69", 0, true}, {u"FFFFFF69", 1, true}, {u"00000000", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.access) + " mode " + std::to_string(c.modeIndex));
        EXPECT_EQ(ChangeKeysFrameIsSafe(BuildChangeKeysAndAccessFrame(kDefaults, kFF, c.access, kFF, c.modeIndex)),
                  c.safe);
    }
}

TEST(RequestFrames, TypedRequestsCarryTheirValuesWithoutAnyText) {
    const Key key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    const SectorKey sector15KeyB{15, KeyType::B, key};
    const std::vector<uint8_t> header = Bytes("17 00 00 00 00 0F 00 A0 A1 A2 A3 A4 A5");
    SectorData data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const Key newA{1, 2, 3, 4, 5, 6};
    const Key newB{7, 8, 9, 10, 11, 12};
    const AccessBytes access{0x7F, 0x07, 0x88, 0x40};

    const auto read = V(BuildReadSectorFrame(sector15KeyB));
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end() - 1), Concat({Bytes("0E 78"), header}))
        << "read: sector 15, key B's wire byte 00";
    const auto write = V(BuildWriteSectorFrame(sector15KeyB, data));
    EXPECT_EQ(std::vector<uint8_t>(write.begin() + 15, write.end() - 1),
              std::vector<uint8_t>(data.begin(), data.end()));
    const auto keys = V(BuildChangeKeysAndAccessFrame(sector15KeyB, newA, access, newB, kModeKeysABAndAccess));
    EXPECT_EQ(std::vector<uint8_t>(keys.begin() + 15, keys.end() - 1),
              Concat({Bytes("01 02 03 04 05 06 7F 07 88 40 07 08 09 0A 0B 0C 03")}));
    for (const auto& frame : {read, write, keys})
        EXPECT_TRUE(FrameCheckPasses(frame));

    // The window's texts give the same frame as the values they spell.
    const CardTarget boxes{15, 0, u"A0A1A2A3A4A5"};
    EXPECT_EQ(V(BuildChangeKeysAndAccessFrame(boxes, u"010203040506", u"7F078840", u"0708090A0B0C", 2)), keys);
    EXPECT_EQ(V(BuildReadSectorFrame(boxes)), V(BuildReadSectorFrame(sector15KeyB)));
}
