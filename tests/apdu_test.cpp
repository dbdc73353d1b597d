#include "hex_bytes.h"
#include "protocol/apdu.h"
#include "protocol/frame.h"
#include "protocol/reader_status.h"
#include "protocol/reply.h"
#include "protocol/reply_frames.h"
#include "protocol/request_fields.h"
#include "protocol/request_frames.h"

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
const Key kKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

template <size_t N> std::vector<uint8_t> V(const std::array<uint8_t, N>& a) {
    return {a.begin(), a.end()};
}
} // namespace

TEST(Apdus, EachCommandAsTheReaderTakesIt) {
    std::array<uint8_t, kBlockBytes> block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i);
    const struct {
        const char* name;
        std::vector<uint8_t> built;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"get uid", GetUidApdu(), Bytes("FF CA 00 00 00")},
        {"load key, volatile slot 1", LoadKeyApdu(0x00, 0x01, kKey), Bytes("FF 82 00 01 06 A0 A1 A2 A3 A4 A5")},
        {"load key, key type in P2", LoadKeyApdu(0x00, kApduKeyB, kKey), Bytes("FF 82 00 61 06 A0 A1 A2 A3 A4 A5")},
        {"general authenticate, key A", GeneralAuthenticateApdu(0x3C, KeyType::A, 0x01),
         Bytes("FF 86 00 00 05 01 00 3C 60 01")},
        {"general authenticate, key B", GeneralAuthenticateApdu(4, KeyType::B, 0x00),
         Bytes("FF 86 00 00 05 01 00 04 61 00")},
        {"legacy authenticate", LegacyAuthenticateApdu(7, KeyType::B, 0x01), Bytes("FF 88 00 07 61 01")},
        {"read binary", ReadBinaryApdu(0x3F), Bytes("FF B0 00 3F 10")},
        {"update binary", UpdateBinaryApdu(9, block),
         Bytes("FF D6 00 09 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(Apdus, ResponseSplitsIntoDataAndStatusWord) {
    EXPECT_FALSE(SplitApduResponse(Bytes("")));
    EXPECT_FALSE(SplitApduResponse(Bytes("90"))) << "one byte is no status word";
    const auto bare = SplitApduResponse(Bytes("63 00"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->data.empty());
    EXPECT_EQ(bare->sw, kSwFailed);
    EXPECT_FALSE(bare->Ok());
    const auto uid = SplitApduResponse(Bytes("12 34 56 78 90 00"));
    ASSERT_TRUE(uid);
    EXPECT_EQ(uid->data, Bytes("12 34 56 78"));
    EXPECT_TRUE(uid->Ok());
}

TEST(RequestFields, EachRequestGivesBackWhatWasBuilt) {
    const SectorKey target{5, KeyType::B, kKey};
    SectorData data{};
    data[0] = 0x11;
    data[47] = 0x99;
    const Key newA{1, 2, 3, 4, 5, 6};
    const Key newB{7, 8, 9, 10, 11, 12};
    const AccessBytes access{0x78, 0x77, 0x88, 0x42};

    const auto beep = ParseRequestFrame(V(BuildBeepFrame(300)));
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->command, CmdBeep);
    EXPECT_EQ(beep->beepMs, 300);
    EXPECT_FALSE(beep->WorksOnCard());
    const auto poll = ParseRequestFrame(V(BuildReadSerialFrame()));
    ASSERT_TRUE(poll);
    EXPECT_FALSE(poll->WorksOnCard());

    const auto read = ParseRequestFrame(V(BuildReadSectorFrame(target)));
    ASSERT_TRUE(read && read->Target());
    EXPECT_TRUE(read->WorksOnCard());
    EXPECT_EQ(read->Target()->sector, 5);
    EXPECT_EQ(read->Target()->keyType, KeyType::B);
    EXPECT_EQ(read->Target()->key, kKey);

    const auto write = ParseRequestFrame(V(BuildWriteSectorFrame(target, data)));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->command, CmdWriteSector);
    EXPECT_EQ(write->data, data);

    const auto changeKey = ParseRequestFrame(V(BuildChangeKeyFrame({1, KeyType::A, kKey}, newA)));
    ASSERT_TRUE(changeKey && changeKey->Target());
    EXPECT_EQ(changeKey->Target()->keyType, KeyType::A);
    EXPECT_EQ(changeKey->newKeyA, newA);

    const auto keys = ParseRequestFrame(V(BuildChangeKeysAndAccessFrame(target, newA, access, newB, kModeKeysAB)));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->newKeyA, newA);
    EXPECT_EQ(keys->access, access);
    EXPECT_EQ(keys->newKeyB, newB);
    EXPECT_EQ(keys->mode, kModeKeysAB);
}

TEST(RequestFields, FramesAReaderDoesNotAnswer) {
    auto read = V(BuildReadSectorFrame({1, KeyType::A, kKey}));
    auto badCheck = read;
    badCheck.back() ^= 1;
    auto badLength = read;
    badLength[0] = 0x0D;
    auto unknown = Bytes("01 77 77");
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
    } cases[] = {
        {"empty", {}},
        {"too short", Bytes("01 F0")},
        {"check byte", badCheck},
        {"length byte", badLength},
        {"one byte short", std::vector<uint8_t>(read.begin(), read.end() - 1)},
        {"unknown command", unknown},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseRequestFrame(c.frame)) << c.name;

    auto farSector = V(BuildReadSectorFrame({16, KeyType::A, kKey}));
    ASSERT_TRUE(ParseRequestFrame(farSector));
    EXPECT_FALSE(ParseRequestFrame(farSector)->Target()) << "sector 16 is past the card";
    auto oddKeyType = read;
    oddKeyType[kKeyTypeOffset] = 2;
    oddKeyType.back() = FrameCheckByte(oddKeyType);
    ASSERT_TRUE(ParseRequestFrame(oddKeyType));
    EXPECT_FALSE(ParseRequestFrame(oddKeyType)->Target()) << "key type byte 2 is neither A nor B";
}

TEST(ReplyFrames, EachShapeSealedAndTakenByItsRequest) {
    const Uid uid{0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(StatusReplyFrame(kStatusNoCard), Bytes("01 08 08"));
    EXPECT_EQ(StatusReplyFrame(kStatusOk), Bytes("01 00 00"));
    EXPECT_EQ(SerialReplyFrame(kStatusOk, uid), Bytes("05 00 12 34 56 78 08"));

    const struct {
        uint8_t status;
        size_t blocks;
    } reads[] = {{kStatusOk, 3}, {kStatusBlocks01Only, 2}, {kStatusBlock0Only, 1}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.blocks);
        const auto data = Repeat(0xAB, r.blocks * kBlockBytes);
        const auto frame = SectorReplyFrame(r.status, uid, data);
        ASSERT_EQ(frame.size(), kSectorReplySize);
        const Reply reply = ParseReply(pkReadSector, frame);
        ASSERT_TRUE(reply.Taken());
        EXPECT_EQ(reply.status, r.status);
        EXPECT_EQ(reply.uid, uid);
        EXPECT_EQ(reply.data, data);
    }
    EXPECT_TRUE(ParseReply(pkWriteSector, SerialReplyFrame(kStatusNoRight, uid)).Taken());
    EXPECT_TRUE(ParseReply(pkReadSerial, StatusReplyFrame(kStatusNoCard)).Taken());
}
