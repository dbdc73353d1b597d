/*
 * Checks the simulated reader in memory, with no process or serial line. Request frames from the
 * protocol's builders go to SimReader::Answer, and the tests compare the reply bytes and the state
 * of the VirtualCard behind the reader. The fixture's card and reader work on the same memory, so
 * the steps within a test build on one another, while each test starts with a new pair. The
 * remaining tests cover what surrounds the reader: saving a card image, cutting a byte stream into
 * frames, and choosing which card lies in the field at a given time.
 */
#include "hex_bytes.h"
#include "protocol/access_bits.h"
#include "protocol/text_requests.h"
#include "sim/card_sequence.h"
#include "sim/request_framer.h"
#include "sim/sim_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace cardrw;
using namespace cardrw::sim;

namespace {
const std::u16string kFF = u"FFFFFFFFFFFF";

// Frames are arrays of different sizes; as vectors they fit into one table or loop.
template <size_t N> std::vector<uint8_t> V(const std::array<uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

class SimReaderTest : public ::testing::Test {
protected:
    VirtualCard card;
    SimReader reader{card};

    // Status code of the reply, with its shape checked: -1 for no reply.
    template <size_t N> int Status(const std::array<uint8_t, N>& frame, uint8_t shape = 0x05) {
        const auto reply = reader.Answer(frame);
        if (!reply)
            return -1;
        EXPECT_EQ((*reply)[0], shape);
        return (*reply)[1];
    }

    // Consecutive values make all 48 bytes differ, so a shifted or swapped block shows. Data(2,
    // 0x40) runs from 0x42 to 0x71.
    std::vector<uint8_t> Data(size_t sector, uint8_t first) {
        std::vector<uint8_t> d(48);
        for (size_t i = 0; i < 48; ++i)
            d[i] = static_cast<uint8_t>(first + i + sector);
        return d;
    }
    static std::vector<std::u16string> AsLines(const std::vector<uint8_t>& data) {
        std::u16string text;
        for (uint8_t b : data) {
            const char16_t digits[] = u"0123456789ABCDEF";
            text += digits[b >> 4];
            text += digits[b & 0xF];
            text += u' ';
        }
        return {text};
    }
    // Writes straight into the sector trailer, where the access bytes follow the six bytes of key
    // A. Going round the reader makes this work even when the current conditions forbid a change,
    // and leaves both keys alone.
    void SetAccess(size_t sector, const AccessConditions& conditions) {
        const auto bytes = EncodeAccessBits(conditions);
        std::copy(bytes.begin(), bytes.end(), card.Block(sector, 3).begin() + 6);
    }
};
} // namespace

TEST_F(SimReaderTest, FactoryCardAnswersEveryRequest) {
    EXPECT_EQ(reader.Answer(BuildBeepFrame(50)), Bytes("01 00 00"));
    // The check byte is the XOR of everything between the length byte and itself: 00 ^ 12 ^ 34 ^
    // 56 ^ 78 = 08.
    EXPECT_EQ(reader.Answer(BuildReadSerialFrame()), Bytes("05 00 12 34 56 78 08"));
    const auto read = reader.Answer(BuildReadSectorFrame({1, 1, kFF}));
    ASSERT_TRUE(read);
    // One length byte, one status, 4 UID bytes, 48 data bytes and one check byte. The zero data
    // leaves the XOR at 08.
    EXPECT_EQ(read->size(), 55u);
    EXPECT_EQ(Concat({Bytes("35 00 12 34 56 78"), Repeat(0, 48), Bytes("08")}), *read);
    EXPECT_EQ(Status(BuildWriteSectorFrame({1, 1, kFF}, {})), 0);
    EXPECT_EQ(Status(BuildChangeKeyFrame({1, 1, kFF}, kFF)), 0);
    EXPECT_EQ(Status(BuildChangeKeysAndAccessFrame({1, 1, kFF}, kFF, u"FF078069", kFF, 2)), 0);
}

TEST_F(SimReaderTest, SectorZeroBlockZeroHoldsUidAndBcc) {
    const auto read = reader.Answer(BuildReadSectorFrame({0, 1, kFF}));
    ASSERT_TRUE(read);
    // Data starts at index 6, after length, status and UID. The fifth byte of the block is the XOR
    // of the four UID bytes.
    EXPECT_EQ(std::vector<uint8_t>(read->begin() + 6, read->begin() + 11), Bytes("12 34 56 78 08"));
    EXPECT_EQ(Status(BuildWriteSectorFrame({0, 1, kFF}, {})), 1) << "the manufacturer block is read-only";
}

TEST_F(SimReaderTest, FieldStatesAndKeys) {
    // Without exactly one card the reply has no UID, only the status repeated as its check byte.
    // Once a card is selected, its UID comes even with a refusal: for a wrong key the check is 0C
    // ^ 08 = 04. The factory access bits leave key B readable, and such a key opens no block
    // although it matches.
    struct Case {
        const char* name;
        SimReader::Field field;
        std::vector<uint8_t> frame;
        std::vector<uint8_t> reply;
    } cases[] = {
        {"no card, serial", SimReader::Field::NoCard, V(BuildReadSerialFrame()), Bytes("01 08 08")},
        {"no card, read", SimReader::Field::NoCard, V(BuildReadSectorFrame({1, 1, kFF})), Bytes("01 08 08")},
        {"no card, beep still answered", SimReader::Field::NoCard, V(BuildBeepFrame(50)), Bytes("01 00 00")},
        {"two cards", SimReader::Field::TwoCards, V(BuildReadSerialFrame()), Bytes("01 09 09")},
        {"wrong key A", SimReader::Field::OneCard, V(BuildReadSectorFrame({1, 1, u"A0A1A2A3A4A5"})),
         Bytes("05 0C 12 34 56 78 04")},
        {"key B readable grants nothing", SimReader::Field::OneCard, V(BuildReadSectorFrame({1, 0, kFF})),
         Bytes("05 01 12 34 56 78 09")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader.field = c.field;
        EXPECT_EQ(reader.Answer(c.frame), c.reply);
    }
}

TEST_F(SimReaderTest, FramesItDoesNotUnderstandGetNoAnswer) {
    // Each frame breaks one rule: a flipped bit in the check byte, a missing last byte, an unknown
    // command with a correct check, a length byte one too high, and input too short to be a frame.
    auto badCheck = V(BuildReadSerialFrame());
    badCheck.back() ^= 1;
    auto badLength = V(BuildReadSectorFrame({1, 1, kFF}));
    badLength.pop_back();
    const std::vector<uint8_t> unknown = Bytes("01 AA AA");
    const std::vector<uint8_t> wrongLengthByte = Bytes("02 F0 F0");
    for (const auto& frame : {badCheck, badLength, unknown, wrongLengthByte, Bytes("01"), std::vector<uint8_t>{}})
        EXPECT_FALSE(reader.Answer(frame));
}

TEST_F(SimReaderTest, WrittenDataReadsBack) {
    const auto data = Data(2, 0x40);
    EXPECT_EQ(Status(BuildWriteSectorFrame({2, 1, kFF}, AsLines(data))), 0);
    EXPECT_TRUE(reader.CardChanged());
    const auto read = reader.Answer(BuildReadSectorFrame({2, 1, kFF}));
    ASSERT_TRUE(read);
    EXPECT_EQ(std::vector<uint8_t>(read->begin() + 6, read->end() - 1), data);
}

TEST_F(SimReaderTest, ChangedKeyReplacesTheOneThatAuthenticated) {
    EXPECT_EQ(Status(BuildChangeKeyFrame({3, 1, kFF}, u"A0A1A2A3A4A5")), 0);
    // 12 is the 0C of a failed authentication. It comes in the short shape, while the successful
    // reads below carry data.
    EXPECT_EQ(Status(BuildReadSectorFrame({3, 1, kFF})), 12);
    EXPECT_EQ(Status(BuildReadSectorFrame({3, 1, u"A0A1A2A3A4A5"}), 0x35), 0);
    EXPECT_EQ(Status(BuildReadSectorFrame({4, 1, kFF}), 0x35), 0) << "other sectors keep their keys";
}

TEST_F(SimReaderTest, ChangeKeysModesChangeWhatTheySay) {
    const std::u16string newA = u"A0A1A2A3A4A5", newB = u"B0B1B2B3B4B5";
    // Mode 0 takes over only key A: the new key B and access bits are in the frame but have no
    // effect. Later steps must authenticate with newA.
    EXPECT_EQ(Status(BuildChangeKeysAndAccessFrame({5, 1, kFF}, newA, u"78778869", newB, 0)), 0);
    EXPECT_EQ(card.KeyA(5), (VirtualCard::Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(card.KeyB(5), (VirtualCard::Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(card.Conditions(5), (AccessConditions{0, 0, 0, 1}));

    // Mode 1 stores key B and still ignores the access bits.
    EXPECT_EQ(Status(BuildChangeKeysAndAccessFrame({5, 1, newA}, newA, u"78778869", newB, 1)), 0);
    EXPECT_EQ(card.KeyB(5), (VirtualCard::Key{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}));
    EXPECT_EQ(card.Conditions(5), (AccessConditions{0, 0, 0, 1}));

    // 78 77 88: data blocks read A|B, write B only; trailer keys written by B only.
    EXPECT_EQ(Status(BuildChangeKeysAndAccessFrame({5, 1, newA}, newA, u"78778869", newB, 2)), 0);
    // One value per block, the trailer last, made of the bits C1 C2 C3. In 78 77 88, C1 is 7, C2
    // is 8 and C3 is 8. Bits 0 to 2 give 100, or 4, for the data blocks; bit 3 gives 011, or 3,
    // for the trailer.
    EXPECT_EQ(card.Conditions(5), (AccessConditions{4, 4, 4, 3}));
    EXPECT_EQ(Status(BuildReadSectorFrame({5, 1, newA}), 0x35), 0);
    EXPECT_EQ(Status(BuildWriteSectorFrame({5, 1, newA}, {})), 1);
    // Key B works now because trailer condition 3 no longer lets it be read.
    EXPECT_EQ(Status(BuildWriteSectorFrame({5, 0, newB}, {})), 0);
    EXPECT_EQ(Status(BuildChangeKeyFrame({5, 1, newA}, kFF)), 1);
}

TEST_F(SimReaderTest, MalformedAccessBitsBlockTheSectorForGood) {
    // Access bits are stored together with their complements. In FF FF FF the two copies
    // contradict each other, so no conditions can be decoded. The request itself succeeds, since
    // the old conditions still applied when it was made.
    EXPECT_EQ(Status(BuildChangeKeysAndAccessFrame({6, 1, kFF}, kFF, u"FFFFFF69", kFF, 2)), 0);
    EXPECT_FALSE(card.Conditions(6));
    EXPECT_EQ(Status(BuildReadSectorFrame({6, 1, kFF})), 1);
    EXPECT_EQ(Status(BuildWriteSectorFrame({6, 1, kFF}, {})), 1);
    // Correct access bits can no longer be written either, because the trailer is refused like the
    // data blocks.
    EXPECT_EQ(Status(BuildChangeKeysAndAccessFrame({6, 1, kFF}, kFF, u"FF078069", kFF, 2)), 1);
}

// Reading stops at the first block the key may not read, and the status is that block's index plus
// one. With {0, 7, 0, 1}, block 1 fails: status 2 and 16 valid bytes, and block 2 is left out
// although it is readable. If block 0 fails, the reply has no data part at all.
TEST_F(SimReaderTest, PartlyReadableSectorsReportHowMuchIsValid) {
    struct Case {
        AccessConditions conditions;
        int status;
        uint8_t shape;
        size_t validBytes;
    } cases[] = {
        {{0, 7, 0, 1}, 2, 0x35, 16},
        {{0, 0, 7, 1}, 3, 0x35, 32},
        {{7, 0, 0, 1}, 1, 0x05, 0},
        {{3, 3, 3, 1}, 1, 0x05, 0}, // key B only, and key B is readable here
    };
    const auto data = Data(7, 0x10);
    for (const auto& c : cases) {
        // The row before may have locked the sector, so it is opened again before the data is
        // written.
        SetAccess(7, {0, 0, 0, 1});
        ASSERT_EQ(Status(BuildWriteSectorFrame({7, 1, kFF}, AsLines(data))), 0);
        SetAccess(7, c.conditions);
        const auto reply = reader.Answer(BuildReadSectorFrame({7, 1, kFF}));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[0], c.shape);
        EXPECT_EQ((*reply)[1], c.status);
        if (c.shape == 0x35) {
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + c.validBytes, reply->begin() + 6));
            // The unread rest is filled with zeros. The pattern runs from 0x17 to 0x46 and
            // contains no zero, so leaked data would be noticed.
            EXPECT_TRUE(
                std::all_of(reply->begin() + 6 + c.validBytes, reply->end() - 1, [](uint8_t b) { return b == 0; }));
        }
    }
}

TEST(SimCardImage, SavesAndLoadsTheWholeCard) {
    VirtualCard card(VirtualCard::Uid{0xDE, 0xAD, 0xBE, 0xEF});
    card.Block(9, 1)[5] = 0x5A;
    const std::string path = (std::filesystem::temp_directory_path() / "cardrw-sim-test.bin").string();
    ASSERT_TRUE(SaveDump(path, card.GetMemory()));
    const auto loaded = LoadDump(path);
    // Removed before the assertions, so a failing one leaves no file behind. The last check then
    // loads a path that no longer exists.
    std::remove(path.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, card.GetMemory());
    EXPECT_EQ(VirtualCard(*loaded).GetUid(), (VirtualCard::Uid{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_FALSE(LoadDump(path));
}

TEST(SimRequestFramer, CutsFramesByTheirLengthByte) {
    RequestFramer framer;
    // The length byte 0E announces 14 bytes, and with itself and the check byte the frame is 16
    // long. Three are here, so 13 are missing.
    EXPECT_TRUE(framer.Feed(Bytes("0E 78 17")).empty());
    EXPECT_TRUE(framer.HasPartial());
    // These bytes hold the 13 missing ones, a complete short frame, and a lone 03 that opens a
    // third.
    const auto frames = framer.Feed(Bytes("00 00 00 00 01 01 FF FF FF FF FF FF 6F 01 F0 F0 03"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 16u);
    EXPECT_EQ(frames[1], Bytes("01 F0 F0"));
    EXPECT_TRUE(framer.HasPartial());
    // Without the reset, the 03 would claim the next bytes as its own and no frame would come out.
    framer.Reset();
    EXPECT_EQ(framer.Feed(Bytes("01 F0 F0")).size(), 1u);
}

TEST(SimCardSequence, CardsComeAndGoInTurn) {
    // Each card stays for 100, followed by a gap of 50, so the second turn starts at 150. The
    // start belongs to the turn and the end does not. The list is not repeated, and negative times
    // find an empty field.
    CardSequence sequence({{1, 1, 1, 1}, {2, 2, 2, 2}}, 100, 50);
    const struct {
        int64_t at;
        int card;
    } cases[] = {{0, 0},   {99, 0},   {100, -1}, {149, -1},   {150, 1},
                 {249, 1}, {250, -1}, {300, -1}, {10000, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(sequence.TurnAt(c.at), c.card) << c.at;
    EXPECT_EQ(sequence.Card(1).GetUid(), (VirtualCard::Uid{2, 2, 2, 2}));
}

// A>B: A answers polls; the first request that works on a card finds B, for the rest of the turn.
// Work on another turn's card, in the empty field or by a beep swaps nothing.
TEST(SimCardSequence, ASwapTurnAnswersPollsWithTheFirstCardUntilWorkOnACard) {
    const VirtualCard::Uid a{0xAA, 0, 0, 1}, b{0xBB, 0, 0, 2}, c{0xCC, 0, 0, 3};
    const std::vector<CardTurn> turns = {{c, std::nullopt}, {a, b}, {a, b}};
    // Each UID is listed once, in order of first appearance. The cards below are given in that
    // order, so kC, kA and kB index them.
    ASSERT_EQ(CardsOfTurns(turns), (std::vector<VirtualCard::Uid>{c, a, b}));
    std::vector<VirtualCard> cards{VirtualCard(c), VirtualCard(a), VirtualCard(b)};
    CardSequence sequence(turns, std::move(cards), 100, 50);
    const int kC = 0, kA = 1, kB = 2;
    // The steps must run in this order, because CardFor remembers a swap. Work at 120 falls in the
    // gap, so A is still there at 150; work at 180 brings B, which stays until 249. The third turn
    // starts at 300 with A again.
    const struct {
        int64_t at;
        bool worksOnCard;
        int card;
    } steps[] = {
        {0, true, kC},    {120, true, -1},  {150, false, kA}, {170, false, kA}, {180, true, kB},
        {190, false, kB}, {249, false, kB}, {250, false, -1}, {300, false, kA}, // the next turn swaps anew
        {310, false, kA}, {399, true, kB},  {400, true, -1},  {5000, true, -1},
    };
    for (const auto& s : steps)
        EXPECT_EQ(sequence.CardFor(s.at, s.worksOnCard), s.card) << s.at;
    EXPECT_EQ(sequence.Card(kB).GetUid(), b);

    EXPECT_TRUE(SimReader::WorksOnCard(BuildWriteSectorFrame({2, 1, kFF}, {u""})));
    EXPECT_TRUE(SimReader::WorksOnCard(BuildReadSectorFrame({2, 1, kFF})));
    EXPECT_FALSE(SimReader::WorksOnCard(BuildReadSerialFrame()));
    EXPECT_FALSE(SimReader::WorksOnCard(BuildBeepFrame(10)));
    auto broken = BuildReadSectorFrame({2, 1, kFF});
    broken.back() ^= 1;
    EXPECT_FALSE(SimReader::WorksOnCard(broken)) << "a frame the reader does not answer swaps nothing";
}

// A card presented again, or swapped in, is the same card: what was written to it is still there.
TEST(SimCardSequence, ACardInSeveralTurnsIsOneCard) {
    const VirtualCard::Uid a{0xAA, 0, 0, 1}, b{0xBB, 0, 0, 2};
    const std::vector<CardTurn> turns = {{a, std::nullopt}, {b, a}, {a, std::nullopt}};
    // With no gap the turns start at 0, 100 and 200. Three turns share two cards.
    CardSequence sequence(turns, {VirtualCard(a), VirtualCard(b)}, 100, 0);
    ASSERT_EQ(sequence.Size(), 2);
    SimReader reader(sequence.Card(sequence.CardFor(0, true)));
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({2, 1, kFF}, {u"A1"}))->at(1), 0);
    // The reader is pointed at whichever card the sequence names, and the write made through the
    // first turn has to show up here.
    reader.SetCard(sequence.Card(sequence.CardFor(150, true))); // B swapped for A
    auto read = reader.Answer(BuildReadSectorFrame({2, 1, kFF}));
    ASSERT_TRUE(read);
    // The four UID bytes and the first data byte, which together show that this is card A with its
    // written data.
    EXPECT_EQ(V(std::array<uint8_t, 5>{(*read)[2], (*read)[3], (*read)[4], (*read)[5], (*read)[6]}),
              Bytes("AA 00 00 01 A1"));
    reader.SetCard(sequence.Card(sequence.CardFor(250, false)));
    read = reader.Answer(BuildReadSectorFrame({2, 1, kFF}));
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[6], 0xA1);

    // Plain UIDs given twice are one card too.
    CardSequence repeated(std::vector<VirtualCard::Uid>{a, b, a}, 100, 0);
    EXPECT_EQ(repeated.Size(), 2);
    // The first and third turns give the same index, not merely an equal UID.
    EXPECT_EQ(repeated.CardFor(250, false), repeated.CardFor(0, false));
}

TEST(SimCardSequence, CardListsAreParsedStrictlyAndAnErrorNamesTheEntry) {
    // The same UID may occur in several entries; only a swap of a card for itself is refused, in
    // the table below.
    const auto turns = ParseCardTurns("12345678,aabbccdd>11223344,12345678");
    ASSERT_TRUE(turns) << turns.error();
    ASSERT_EQ(turns->size(), 3u);
    EXPECT_EQ((*turns)[1].card, (VirtualCard::Uid{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ((*turns)[1].swapTo, (VirtualCard::Uid{0x11, 0x22, 0x33, 0x44}));
    EXPECT_FALSE((*turns)[0].swapTo);
    EXPECT_EQ((*turns)[2].card, (VirtualCard::Uid{0x12, 0x34, 0x56, 0x78}));

    // Entries are split at commas, so a trailing comma or an empty list yields an empty entry,
    // quoted as ''. Spaces are not trimmed, and +1234567 fails despite its eight characters
    // because a sign is not a hex digit.
    const struct {
        const char* list;
        const char* named; // the entry the message quotes
    } bad[] = {
        {"12345678>", "'12345678>'"},
        {">12345678", "'>12345678'"},
        {"12345678>11223344>55667788", "'12345678>11223344>55667788'"},
        {"12345678>>11223344", "'12345678>>11223344'"},
        {"12345678>1122334G", "'12345678>1122334G'"},
        {"12345678 > 11223344", "'12345678 > 11223344'"},
        {"12345678,,11223344", "''"},
        {"12345678,", "''"},
        {"", "''"},
        {"1234567", "'1234567'"},
        {"+1234567", "'+1234567'"},
        {"11111111,12345678>12345678", "'12345678>12345678'"},
    };
    for (const auto& c : bad) {
        const auto parsed = ParseCardTurns(c.list);
        ASSERT_FALSE(parsed) << c.list;
        EXPECT_NE(parsed.error().find(c.named), std::string::npos) << parsed.error();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(parsed.error().rfind("--cards ", 0), 0u) << parsed.error();
    }
}
