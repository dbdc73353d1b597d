// The simulated card behind a PC/SC reader: each case is a run of APDUs and the responses a card in
// that reader gives, spelled out in hexadecimal as a reader's manual lists them.
#include "hex_bytes.h"
#include "protocol/access_bits.h"
#include "sim/pcsc_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cardrw;
using namespace cardrw::sim;

namespace {
ReaderProfile Standard() {
    ReaderProfile profile;
    profile.id = "standard";
    profile.keySlots = {0x00};
    return profile;
}

ReaderProfile WithBeep() {
    ReaderProfile profile = Standard();
    profile.keySlots = {0x00, 0x01};
    profile.beep = Bytes("FF 00 40 00 04 01 00 01 01");
    return profile;
}

ReaderProfile NonVolatile() {
    ReaderProfile profile = Standard();
    profile.keyStructure = 0x20;
    return profile;
}

ReaderProfile Legacy() {
    ReaderProfile profile = Standard();
    profile.legacyAuthenticate = true;
    return profile;
}

ReaderProfile KeyTypeInLoadKey() {
    ReaderProfile profile = Standard();
    profile.keySlots = {};
    profile.keyTypeInLoadKey = true;
    return profile;
}

ReaderProfile EachRead() {
    ReaderProfile profile = Standard();
    profile.authenticateEachRead = true;
    return profile;
}

// Steps that are not APDUs: the card powered again, another card in the reader.
const std::string kReset = "reset";
const std::string kSwap = "swap";

struct Step {
    std::string apdu;     // hexadecimal, or kReset / kSwap
    std::string response; // hexadecimal
};

struct Case {
    const char* name;
    ReaderProfile profile;
    std::vector<Step> steps;
    std::function<void(VirtualCard&)> setUp = nullptr;
};

const std::string kLoadFF = "FF 82 00 00 06 FF FF FF FF FF FF";
const std::string kLoadZero = "FF 82 00 00 06 00 00 00 00 00 00";
const std::string kLoadKeyB = "FF 82 00 00 06 B0 B1 B2 B3 B4 B5";
const std::string kAuthA4 = "FF 86 00 00 05 01 00 04 60 00";
const std::string kAuthB4 = "FF 86 00 00 05 01 00 04 61 00";
const std::string kRead4 = "FF B0 00 04 10";
const std::string kRead5 = "FF B0 00 05 10";
const std::string kRead7 = "FF B0 00 07 10";
const std::string kZeros = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
const std::string kUid = "FF CA 00 00 00";

// A sector whose trailer has condition `trailer` (data blocks 000) and key B B0..B5.
std::function<void(VirtualCard&)> Sector1Trailer(uint8_t trailer) {
    return [trailer](VirtualCard& card) {
        auto bytes = card.Block(1, 3);
        const auto access = EncodeAccessBits({0, 0, 0, trailer});
        std::copy(access.begin(), access.end(), bytes.begin() + 6);
        const uint8_t keyB[] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
        std::copy(std::begin(keyB), std::end(keyB), bytes.begin() + 10);
    };
}

std::vector<Case> Cases() {
    return {
        {"the UID, then a data block read with key A",
         Standard(),
         {{kUid, "12 34 56 78 90 00"},
          {kLoadFF, "90 00"},
          {kAuthA4, "90 00"},
          {kRead4, kZeros + " 90 00"},
          {kRead5, kZeros + " 90 00"}}},
        {"block 0 holds the UID, its check byte and the manufacturer's bytes, and is never written",
         Standard(),
         {{kLoadFF, "90 00"},
          {"FF 86 00 00 05 01 00 00 60 00", "90 00"},
          {"FF B0 00 00 10", "12 34 56 78 08 08 04 00 62 63 64 65 66 67 68 69 90 00"},
          {"FF D6 00 00 10 " + kZeros, "69 86"},
          {"FF B0 00 00 10", "12 34 56 78 08 08 04 00 62 63 64 65 66 67 68 69 90 00"},
          {"FF D6 00 01 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10", "90 00"},
          {"FF B0 00 01 10", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 90 00"}}},
        {"a factory trailer reads with key A as zeros, the access bytes and key B",
         Standard(),
         {{kLoadFF, "90 00"}, {kAuthA4, "90 00"}, {kRead7, "00 00 00 00 00 00 FF 07 80 69 FF FF FF FF FF FF 90 00"}}},
        {"a key B the trailer lets be read opens nothing",
         Standard(),
         {{kLoadFF, "90 00"},
          {kAuthB4, "90 00"},
          {kRead4, "69 82"},
          {"FF D6 00 04 10 " + kZeros, "69 82"},
          {kRead7, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 00"}}},
        {"a key B that is a key reads the trailer without key B; key A may read it only with its access bytes",
         Standard(),
         {{kLoadKeyB, "90 00"},
          {kAuthB4, "90 00"},
          {kRead4, kZeros + " 90 00"},
          {kRead7, "00 00 00 00 00 00 7F 07 88 69 00 00 00 00 00 00 90 00"},
          {kLoadFF, "90 00"},
          {kAuthA4, "90 00"},
          {kRead7, "00 00 00 00 00 00 7F 07 88 69 00 00 00 00 00 00 90 00"}},
         Sector1Trailer(3)},
        {"a refused key halts the card until it is powered again",
         Standard(),
         {{kLoadZero, "90 00"},
          {kAuthA4, "63 00"},
          {kLoadFF, "90 00"},
          {kAuthA4, "63 00"},
          {kUid, "63 00"},
          {kRead4, "63 00"},
          {kReset, ""},
          {kUid, "12 34 56 78 90 00"},
          {kAuthA4, "90 00"},
          {kRead4, kZeros + " 90 00"}}},
        {"a block is read only in the sector last authenticated, and only after an authentication",
         Standard(),
         {{kRead4, "69 82"},
          {kLoadFF, "90 00"},
          {kAuthA4, "90 00"},
          {"FF B0 00 08 10", "69 82"},
          {"FF D6 00 08 10 " + kZeros, "69 82"},
          {"FF 86 00 00 05 01 00 08 60 00", "90 00"},
          {"FF B0 00 08 10", kZeros + " 90 00"},
          {kRead4, "69 82"}}},
        {"powering the card again or another card forgets the authentication",
         Standard(),
         {{kLoadFF, "90 00"},
          {kAuthA4, "90 00"},
          {kReset, ""},
          {kRead4, "69 82"},
          {kAuthA4, "90 00"},
          {kSwap, ""},
          {kRead4, "69 82"},
          {kUid, "A0 00 00 01 90 00"},
          {kAuthA4, "90 00"},
          {kRead4, kZeros + " 90 00"}}},
        {"only the reader's key slots and key structure take a key",
         Standard(),
         {{"FF 82 00 01 06 FF FF FF FF FF FF", "69 88"},
          {"FF 82 20 00 06 FF FF FF FF FF FF", "69 86"},
          {kAuthA4, "69 88"},
          {"FF 82 00 00 05 FF FF FF FF FF", "67 00"},
          {kLoadFF, "90 00"},
          {"FF 86 00 00 05 01 00 04 60 01", "69 88"},
          {kAuthA4, "90 00"}}},
        {"a reader with two slots keeps a key in each",
         WithBeep(),
         {{"FF 82 00 01 06 B0 B1 B2 B3 B4 B5", "90 00"},
          {kLoadFF, "90 00"},
          {kAuthA4, "90 00"},
          {"FF 86 00 00 05 01 00 04 61 01", "90 00"},
          {kRead4, kZeros + " 90 00"}},
         Sector1Trailer(3)},
        {"a reader that keeps keys in its non-volatile memory takes structure 20",
         NonVolatile(),
         {{kLoadFF, "69 86"}, {"FF 82 20 00 06 FF FF FF FF FF FF", "90 00"}, {kAuthA4, "90 00"}}},
        {"a reader without the general authenticate takes only FF 88",
         Legacy(),
         {{kLoadFF, "90 00"}, {kAuthA4, "6A 81"}, {"FF 88 00 04 60 00", "90 00"}, {kRead4, kZeros + " 90 00"}}},
        {"the standard reader takes FF 88 as well",
         Standard(),
         {{kLoadFF, "90 00"}, {"FF 88 00 04 60 00", "90 00"}, {kRead4, kZeros + " 90 00"}}},
        {"a reader that loads keys by type authenticates with the key loaded for that type",
         KeyTypeInLoadKey(),
         {{kLoadFF, "69 88"},
          {"FF 82 00 60 06 FF FF FF FF FF FF", "90 00"},
          {kAuthB4, "69 88"},
          {"FF 86 00 00 05 01 00 04 60 60", "90 00"},
          {kRead4, kZeros + " 90 00"},
          {"FF 82 00 61 06 B0 B1 B2 B3 B4 B5", "90 00"},
          {"FF 86 00 00 05 01 00 04 61 61", "90 00"},
          {kRead5, kZeros + " 90 00"}},
         Sector1Trailer(3)},
        {"a reader that authenticates before each read refuses a second read",
         EachRead(),
         {{kLoadFF, "90 00"},
          {kAuthA4, "90 00"},
          {kRead4, kZeros + " 90 00"},
          {kRead5, "69 82"},
          {kAuthA4, "90 00"},
          {kRead5, kZeros + " 90 00"},
          {"FF D6 00 06 10 " + kZeros, "90 00"}}},
        {"the beep of the reader's profile, and no other",
         WithBeep(),
         {{"FF 00 40 00 04 01 00 01 01", "90 00"}, {"FF 00 40 00 04 02 00 01 01", "6D 00"}}},
        {"a reader without a beep knows no FF 00", Standard(), {{"FF 00 40 00 04 01 00 01 01", "6D 00"}}},
        {"what is no pseudo-APDU of a reader",
         Standard(),
         {{"00 A4 04 00 00", "6E 00"},
          {"FF CA", "67 00"},
          {"FF CA 01 00 00", "6A 81"},
          {"FF B0 00 40 10", "6B 00"},
          {"FF B0 00 04 20", "67 00"},
          {"FF 86 00 00 05 02 00 04 60 00", "6B 00"},
          {"FF 86 00 00 05 01 00 04 62 00", "6B 00"}}},
        {"malformed access bits block the sector for good",
         Standard(),
         {{kLoadFF, "90 00"}, {kAuthA4, "90 00"}, {kRead4, "69 82"}, {kRead7, "69 82"}},
         [](VirtualCard& card) { card.Block(1, 3)[6] = 0x00; }},
    };
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PcscSimCardTest : public ::testing::TestWithParam<Case> {};
} // namespace

TEST_P(PcscSimCardTest, AnswersAsTheReaderDoes) {
    const Case& c = GetParam();
    VirtualCard card;
    VirtualCard other(VirtualCard::Uid{0xA0, 0x00, 0x00, 0x01});
    if (c.setUp) {
        c.setUp(card);
        c.setUp(other);
    }
    PcscSimCard sim(card, c.profile);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        if (step.apdu == kReset) {
            sim.Reset();
            continue;
        }
        if (step.apdu == kSwap) {
            sim.SetCard(other);
            continue;
        }
        EXPECT_EQ(sim.Answer(Bytes(step.apdu)), Bytes(step.response)) << "step " << i + 1 << ": " << step.apdu;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, PcscSimCardTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "case" + std::to_string(info.index);
                         });

namespace {
// A sector opened with `key` (A: FF..FF, B: B0..B5) in a sector whose trailer has `condition`.
struct TrailerWrite {
    const char* name;
    uint8_t condition;
    char key;
    std::string newTrailer; // the 16 bytes written
    bool written;
};

const std::string kAccess = "FF 07 80 69";
} // namespace

// Each part of the trailer a write changes needs the key's right to write that part; a write
// refused changes nothing.
TEST(PcscSimCardTrailer, EachChangedPartNeedsItsRight) {
    const std::string keyA = "FF FF FF FF FF FF", keyB = "B0 B1 B2 B3 B4 B5", newKey = "A0 A1 A2 A3 A4 A5";
    const std::string access3 = "7F 07 88 69", access4 = "F7 8F 00 69";
    const TrailerWrite cases[] = {
        {"factory: key A writes key A", 1, 'A', newKey + " " + kAccess + " " + keyB, true},
        {"factory: key A writes everything", 1, 'A', newKey + " " + access3 + " " + newKey, true},
        {"011: key A writes nothing", 3, 'A', newKey + " " + access3 + " " + keyB, false},
        {"011: key A rewrites the trailer as it is", 3, 'A', keyA + " " + access3 + " " + keyB, true},
        {"011: key B writes everything", 3, 'B', newKey + " " + kAccess + " " + newKey, true},
        {"100: key B writes both keys", 4, 'B', newKey + " " + access4 + " " + newKey, true},
        {"100: nobody writes the access bytes", 4, 'B', keyA + " " + kAccess + " " + keyB, false},
        {"100: nor byte 9", 4, 'B', keyA + " F7 8F 00 00 " + keyB, false},
        {"000: key A writes the keys", 0, 'A', newKey + " FF 0F 00 69 " + newKey, true},
        {"000: never the access bytes", 0, 'A', keyA + " " + kAccess + " " + keyB, false},
    };
    for (const auto& c : cases) {
        VirtualCard card;
        Sector1Trailer(c.condition)(card);
        const auto before = card.GetMemory();
        PcscSimCard sim(card, Standard());
        ASSERT_EQ(sim.Answer(Bytes(c.key == 'A' ? kLoadFF : kLoadKeyB)), Bytes("90 00"));
        ASSERT_EQ(sim.Answer(Bytes(c.key == 'A' ? kAuthA4 : kAuthB4)), Bytes("90 00")) << c.name;
        EXPECT_EQ(sim.Answer(Bytes("FF D6 00 07 10 " + c.newTrailer)), Bytes(c.written ? "90 00" : "69 82")) << c.name;
        EXPECT_EQ(sim.CardChanged(), c.written) << c.name;
        const auto trailer = card.Block(1, 3);
        if (c.written)
            EXPECT_EQ(std::vector<uint8_t>(trailer.begin(), trailer.end()), Bytes(c.newTrailer)) << c.name;
        else
            EXPECT_EQ(card.GetMemory(), before) << c.name;
    }
}

TEST(PcscSimCardTrailer, NewKeysOpenTheSectorAfterward) {
    VirtualCard card;
    PcscSimCard sim(card, Standard());
    ASSERT_EQ(sim.Answer(Bytes(kLoadFF)), Bytes("90 00"));
    ASSERT_EQ(sim.Answer(Bytes(kAuthA4)), Bytes("90 00"));
    ASSERT_EQ(sim.Answer(Bytes("FF D6 00 07 10 A0 A1 A2 A3 A4 A5 7F 07 88 69 B0 B1 B2 B3 B4 B5")), Bytes("90 00"));
    EXPECT_EQ(sim.Answer(Bytes(kAuthA4)), Bytes("63 00")) << "key FF..FF is no longer key A";
    sim.Reset();
    ASSERT_EQ(sim.Answer(Bytes("FF 82 00 00 06 A0 A1 A2 A3 A4 A5")), Bytes("90 00"));
    ASSERT_EQ(sim.Answer(Bytes(kAuthA4)), Bytes("90 00"));
    ASSERT_EQ(sim.Answer(Bytes(kLoadKeyB)), Bytes("90 00"));
    ASSERT_EQ(sim.Answer(Bytes(kAuthB4)), Bytes("90 00"));
    EXPECT_EQ(sim.Answer(Bytes(kRead7)), Bytes("00 00 00 00 00 00 7F 07 88 69 00 00 00 00 00 00 90 00"))
        << "key B is a key now, and no longer readable";
}

TEST(PcscSimCard, ReportsOnlyChangesToTheCard) {
    VirtualCard card;
    PcscSimCard sim(card, Standard());
    sim.Answer(Bytes(kLoadFF));
    EXPECT_FALSE(sim.CardChanged());
    sim.Answer(Bytes(kAuthA4));
    sim.Answer(Bytes("FF D6 00 04 10 " + kZeros));
    EXPECT_TRUE(sim.CardChanged());
    sim.Answer(Bytes(kRead4));
    EXPECT_FALSE(sim.CardChanged());
}

TEST(PcscSimCard, AtrOfAMifareClassic1k) {
    const auto atr = MifareClassic1kAtr();
    EXPECT_EQ(atr, Bytes("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"));
    uint8_t check = 0;
    for (size_t i = 1; i < atr.size(); ++i)
        check ^= atr[i];
    EXPECT_EQ(check, 0) << "the check byte makes T0 to the end XOR to zero";
}
