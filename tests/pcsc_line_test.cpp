// The PC/SC line against a scripted reader and a small MIFARE Classic card: each request's APDUs,
// and what comes of a card that leaves, a refusal or a reader unplugged at each of them.
#include "operations/batch.h"
#include "operations/card_walk.h"
#include "operations/perform.h"
#include "protocol/access_bits.h"
#include "protocol/apdu.h"
#include "protocol/reply.h"
#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/pcsc_line.h"
#include "reader/pcsc_reader_line.h"
#include "reader/reader.h"
#include "reader/scripted_pcsc_port.h"
#include "sim/virtual_card.h"

#include "hex_bytes.h"
#include "pcsc_test_card.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>
#include <map>

using namespace cardrw;

namespace {
const Key kFF{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kSecret{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Uid kUid{0x12, 0x34, 0x56, 0x78};

std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    char pair[4];
    for (const uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// The line over a scripted reader holding `card`, the Reader above it.
struct Desk {
    // `readerActsAs`: the reader behind the line acts as this profile, whatever the line takes it for.
    explicit Desk(const ReaderProfile& profile = ReaderProfiles().front(), std::string name = "Test Reader 00 00",
                  const std::optional<ReaderProfile>& readerActsAs = std::nullopt)
        : cardBehind(card, readerActsAs.value_or(profile)),
          port(std::move(name), [this](std::span<const uint8_t> a) { return cardBehind.Answer(a); }),
          line(
              port, profile, [this](const QString& l) { log << l; }, [] { return false; }),
          reader(line, 100) {
        port.OnConnect([this] { cardBehind.Reset(); });
    }

    // The APDUs sent, as hex text, from the n-th on.
    std::vector<std::string> Apdus(size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i = from; i < port.Sent().size(); ++i)
            out.push_back(Hex(port.Sent()[i]));
        return out;
    }
    Reply Ask(std::span<const uint8_t> frame, TPendingKind kind) {
        const auto answer = reader.Request(frame, kind);
        return answer ? answer->reply : Reply{};
    }
    std::optional<Answer> Raw(std::span<const uint8_t> frame, TPendingKind kind) { return reader.Request(frame, kind); }

    sim::VirtualCard card{kUid};
    TestCard cardBehind;
    ScriptedPcscPort port;
    QStringList log;
    PcscLine line;
    Reader reader;
};

// The reply, or nothing when the request ended as a reader refusing what its profile says it
// takes (a Load Key refused: every request would fail the same, the card is not to blame).
std::optional<Reply> AskOrNotThisProfile(Desk& desk, std::span<const uint8_t> frame, TPendingKind kind) {
    try {
        return desk.Ask(frame, kind);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::ReaderFailure);
        EXPECT_TRUE(failure.message.contains("refused FF 82 00 00 06… with ")) << failure.message.toStdString();
        EXPECT_TRUE(failure.message.contains("profile standard")) << failure.message.toStdString();
        return std::nullopt;
    }
}

SectorData Pattern(uint8_t seed) {
    SectorData data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(seed + i);
    return data;
}

void SetTrailer(sim::VirtualCard& card, size_t sector, const Key& a, const std::string& access, const Key& b) {
    auto trailer = card.Block(sector, 3);
    std::copy(a.begin(), a.end(), trailer.begin());
    const auto bytes = Bytes(access);
    std::copy(bytes.begin(), bytes.end(), trailer.begin() + 6);
    std::copy(b.begin(), b.end(), trailer.begin() + 10);
}
} // namespace

TEST(PcscProfiles, MatchedByNameCaseInsensitiveStandardOtherwise) {
    const struct {
        const char* name;
        const char* id;
    } cases[] = {
        {"ACS ACR122U PICC Interface 00 00", "acr122u"},
        {"acs acr1252 1S CL Reader [ACR1252 1S CL Reader(1)] 00 00", "acr1252u"},
        {"HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422CL Smartcard Reader] 01 00", "omnikey"},
        {"HID Global OMNIKEY 5427 CK [OMNIKEY 5427 CK] 00 00", "omnikey"},
        {"Identiv uTrust 3700 F CL Reader [uTrust 3700 F CL Reader] 00 00", "utrust"},
        {"SCM Microsystems SCL3711 reader & NFC device 00 00", "scl3711"},
        {"Virtual PCD 00 00", "standard"},
        {"", "standard"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileForReader(c.name).id, c.id) << c.name;
    EXPECT_EQ(ReaderProfiles().front().id, "standard");
    ASSERT_NE(ProfileNamed("scl3711"), nullptr);
    EXPECT_TRUE(ProfileNamed("scl3711")->keyTypeInLoadKey);
    EXPECT_EQ(ProfileNamed("omnikey")->keyStructure, 0x20);
    EXPECT_EQ(ProfileNamed("nosuch"), nullptr);
    for (const auto& profile : ReaderProfiles())
        EXPECT_FALSE(profile.keySlots.empty()) << profile.id;
}

TEST(PcscLine, PollAnswersFromPresenceAndReadsTheUidOnce) {
    Desk desk;
    desk.port.SetPresent(false);
    const auto poll = BuildReadSerialFrame();
    const Reply none = desk.Ask(poll, pkReadSerial);
    ASSERT_TRUE(none.Taken());
    EXPECT_EQ(none.status, kStatusNoCard);
    EXPECT_TRUE(desk.port.Sent().empty()) << "no APDU to learn there is no card";

    desk.port.SetPresent(true);
    for (int i = 0; i < 3; ++i) {
        const Reply card = desk.Ask(poll, pkReadSerial);
        ASSERT_TRUE(card.Succeeded());
        EXPECT_EQ(card.uid, kUid);
    }
    EXPECT_EQ(desk.Apdus(), std::vector<std::string>{"FF CA 00 00 00"}) << "the UID is read once a connection";
    EXPECT_EQ(desk.port.Connects(), 1u);
}

TEST(PcscLine, SwapIsToldByTheUidReadAtTheNextConnection) {
    Desk desk;
    const auto poll = BuildReadSerialFrame();
    ASSERT_EQ(desk.Ask(poll, pkReadSerial).uid, kUid);
    desk.port.SetPresent(false);
    EXPECT_EQ(desk.Ask(poll, pkReadSerial).status, kStatusNoCard);
    sim::VirtualCard other(Uid{0x9A, 0xBC, 0xDE, 0xF0});
    desk.cardBehind.SetCard(other);
    desk.port.SetPresent(true);
    const Reply read = desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector);
    ASSERT_TRUE(read.Succeeded());
    EXPECT_EQ(read.uid, (Uid{0x9A, 0xBC, 0xDE, 0xF0})) << "the reply names the card now in the reader";
    EXPECT_EQ(desk.port.Connects(), 2u);
}

// The serial reader writes to whatever card is in its field; a PC/SC reader knows when the card
// changed, so a write never reaches a card that no reply has named.
TEST(PcscLine, NothingIsWrittenToACardNoReplyHasNamed) {
    Desk desk;
    ASSERT_EQ(desk.Ask(BuildReadSerialFrame(), pkReadSerial).uid, kUid);
    desk.port.SetPresent(false);
    sim::VirtualCard other(Uid{0x9A, 0xBC, 0xDE, 0xF0});
    desk.cardBehind.SetCard(other);
    desk.port.SetPresent(true);

    const auto write = BuildWriteSectorFrame({4, KeyType::A, kFF}, Pattern(0x40));
    const Reply refused = desk.Ask(write, pkWriteSector);
    ASSERT_TRUE(refused.Taken());
    EXPECT_EQ(refused.status, kStatusNoCard) << "the card the work had is not there; nothing done";
    EXPECT_EQ(refused.uid, (Uid{0x9A, 0xBC, 0xDE, 0xF0})) << "the reply names the card that is";
    EXPECT_EQ(desk.cardBehind.writes, 0);
    for (const auto& apdu : desk.Apdus())
        EXPECT_NE(apdu.substr(0, 5), "FF D6");

    // Told once: whoever goes on means the card now in the reader.
    EXPECT_TRUE(desk.Ask(write, pkWriteSector).Succeeded());
    EXPECT_EQ(desk.cardBehind.writes, 3);

    // The same card taken out and put back is the card the work has seen.
    desk.port.SetPresent(false);
    desk.Ask(BuildReadSerialFrame(), pkReadSerial);
    desk.port.SetPresent(true);
    EXPECT_TRUE(desk.Ask(write, pkWriteSector).Succeeded());
}

// A card swapped faster than the resource manager looks at the reader leaves the connection
// standing: the UID read before each card request tells it, and the reply names the new card.
TEST(PcscLine, ACardSwappedUnderAStandingConnectionIsToldByItsUid) {
    Desk desk;
    ASSERT_EQ(desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector).uid, kUid);
    sim::VirtualCard other(Uid{0x9A, 0xBC, 0xDE, 0xF0});
    desk.cardBehind.SetCard(other); // the port stays connected
    const Reply read = desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector);
    ASSERT_TRUE(read.Succeeded());
    EXPECT_EQ(read.uid, (Uid{0x9A, 0xBC, 0xDE, 0xF0}));
    EXPECT_EQ(desk.port.Connects(), 2u) << "connected again, the new card reset";

    desk.cardBehind.SetCard(desk.card);
    const Reply write = desk.Ask(BuildWriteSectorFrame({4, KeyType::A, kFF}, Pattern(1)), pkWriteSector);
    EXPECT_EQ(write.status, kStatusNoCard) << "a write never reaches a card no reply has named";
    EXPECT_EQ(write.uid, kUid);
    EXPECT_EQ(desk.cardBehind.writes, 0);
}

// A card gone before its response is said as that, not as a wait for a reply that never came.
TEST(PcscLine, ACardGoneBeforeTheResponseIsSaidSo) {
    Desk desk;
    desk.port.SetFault(5, {ScriptedPcscPort::FaultKind::CardLeaves}); // the last block's write
    Request write{BuildWriteSectorFrame({4, KeyType::A, kFF}, Pattern(2)), pkWriteSector};
    try {
        Perform(desk.reader, write);
        FAIL() << "a write whose response never came was taken";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::NoReply);
        EXPECT_TRUE(failure.message.contains("the card left the reader Test Reader 00 00"))
            << failure.message.toStdString();
        EXPECT_TRUE(failure.message.contains("may still have reached the card")) << failure.message.toStdString();
        EXPECT_FALSE(failure.message.contains(" ms")) << "no wait was waited";
    }
}

TEST(PcscLine, ReadLoadsTheKeyOnceAndAuthenticatesTheSector) {
    Desk desk;
    const auto data = Pattern(0x10);
    for (uint8_t b = 0; b < 3; ++b)
        std::copy_n(data.begin() + b * 16, 16, desk.card.Block(2, b).begin());
    for (uint8_t sector : {uint8_t{2}, uint8_t{3}}) {
        const Reply read = desk.Ask(BuildReadSectorFrame({sector, KeyType::A, kFF}), pkReadSector);
        ASSERT_TRUE(read.Succeeded()) << int(sector);
        EXPECT_EQ(read.uid, kUid);
        if (sector == 2) {
            EXPECT_EQ(read.WholeSector(), data);
        }
    }
    EXPECT_EQ(desk.Apdus(), (std::vector<std::string>{
                                "FF CA 00 00 00", "FF 82 00 00 06 FF FF FF FF FF FF", "FF 86 00 00 05 01 00 08 60 00",
                                "FF B0 00 08 10", "FF B0 00 09 10", "FF B0 00 0A 10", "FF CA 00 00 00",
                                "FF 86 00 00 05 01 00 0C 60 00", "FF B0 00 0C 10", "FF B0 00 0D 10", "FF B0 00 0E 10"}))
        << "one Load Key for the key both sectors share";
}

TEST(PcscLine, KeysFillTheProfilesSlotsLeastRecentlyUsedReplaced) {
    Desk desk(*ProfileNamed("acr122u"));
    SetTrailer(desk.card, 1, kSecret, "FF 07 80 69", kFF);
    const Key third{1, 2, 3, 4, 5, 6};
    SetTrailer(desk.card, 3, third, "FF 07 80 69", kFF);
    auto read = [&](uint8_t sector, const Key& key) {
        const size_t before = desk.port.Sent().size();
        EXPECT_TRUE(desk.Ask(BuildReadSectorFrame({sector, KeyType::A, key}), pkReadSector).Succeeded());
        std::vector<std::string> loads;
        for (const auto& apdu : desk.Apdus(before))
            if (apdu.rfind("FF 82", 0) == 0)
                loads.push_back(apdu.substr(0, 11));
        return loads;
    };
    EXPECT_EQ(read(0, kFF), std::vector<std::string>{"FF 82 00 00"});
    EXPECT_EQ(read(1, kSecret), std::vector<std::string>{"FF 82 00 01"});
    EXPECT_EQ(read(2, kFF), std::vector<std::string>{}) << "still in slot 00";
    EXPECT_EQ(read(3, third), std::vector<std::string>{"FF 82 00 01"}) << "slot 01 was used longest ago";
    EXPECT_EQ(read(1, kSecret), std::vector<std::string>{"FF 82 00 00"});
}

TEST(PcscLine, RefusedKeyHaltsTheCardAndTheNextRequestConnectsAgain) {
    Desk desk;
    const Reply refused = desk.Ask(BuildReadSectorFrame({1, KeyType::A, kSecret}), pkReadSector);
    ASSERT_TRUE(refused.Taken());
    EXPECT_EQ(refused.status, kStatusAuthFailed);
    EXPECT_EQ(refused.uid, kUid);
    const size_t before = desk.port.Sent().size();
    const Reply read = desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector);
    EXPECT_TRUE(read.Succeeded()) << "the card halted by the refused key was selected again";
    EXPECT_EQ(desk.port.Connects(), 2u);
    ASSERT_FALSE(desk.Apdus(before).empty());
    EXPECT_EQ(desk.Apdus(before).front(), "FF CA 00 00 00") << "the UID is read again after the reset";
    EXPECT_EQ(desk.Apdus(before)[1], "FF 82 00 00 06 FF FF FF FF FF FF") << "a new connection forgets the keys";
}

TEST(PcscLine, ReadRefusedPartwayAnswersTheBlocksRead) {
    // Condition 7 lets no key read a data block.
    const struct {
        const char* name;
        AccessConditions conditions;
        uint8_t status;
        size_t bytes;
    } cases[] = {
        {"all three", {0, 0, 0, 1}, kStatusOk, 48},
        {"first two", {0, 0, 7, 1}, kStatusBlocks01Only, 32},
        {"first only", {0, 7, 7, 1}, kStatusBlock0Only, 16},
        {"none", {7, 7, 7, 1}, kStatusNoRight, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        const auto bits = EncodeAccessBits(c.conditions);
        auto trailer = desk.card.Block(1, 3);
        std::copy(bits.begin(), bits.end(), trailer.begin() + 6);
        const Reply read = desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector);
        ASSERT_TRUE(read.Taken());
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.data.size(), c.bytes);
        EXPECT_EQ(read.uid, kUid);
    }
}

TEST(PcscLine, WriteIsThreeUpdatesAfterOneAuthentication) {
    Desk desk;
    const auto data = Pattern(0x40);
    const Reply written = desk.Ask(BuildWriteSectorFrame({4, KeyType::A, kFF}, data), pkWriteSector);
    ASSERT_TRUE(written.Succeeded());
    EXPECT_EQ(written.uid, kUid);
    for (uint8_t b = 0; b < 3; ++b)
        EXPECT_TRUE(std::equal(data.begin() + b * 16, data.begin() + (b + 1) * 16, desk.card.Block(4, b).begin()));
    const auto apdus = desk.Apdus();
    ASSERT_EQ(apdus.size(), 6u);
    EXPECT_EQ(apdus[2], "FF 86 00 00 05 01 00 10 60 00");
    EXPECT_EQ(apdus[3].substr(0, 14), "FF D6 00 10 10");
    EXPECT_EQ(apdus[5].substr(0, 14), "FF D6 00 12 10");

    const Reply sector0 = desk.Ask(BuildWriteSectorFrame({0, KeyType::A, kFF}, data), pkWriteSector);
    ASSERT_TRUE(sector0.Taken());
    EXPECT_EQ(sector0.status, kStatusNoRight) << "block 0 is the manufacturer's, as the serial reader says";
    EXPECT_EQ(desk.cardBehind.writes, 3);
}

// At every APDU of a request: the card leaving (no reply at all), the reader refusing it, the
// reader unplugged. A write never reads as done unless every block was written.
TEST(PcscLine, EveryApduOfAWriteLostRefusedOrReaderGone) {
    const auto frame = BuildWriteSectorFrame({4, KeyType::A, kFF}, Pattern(1));
    size_t apdus = 0;
    {
        Desk plain;
        ASSERT_TRUE(plain.Ask(frame, pkWriteSector).Succeeded());
        apdus = plain.port.Sent().size();
    }
    ASSERT_EQ(apdus, 6u);
    for (size_t at = 0; at < apdus; ++at) {
        SCOPED_TRACE(at);
        {
            Desk desk;
            desk.port.SetFault(at, {ScriptedPcscPort::FaultKind::CardLeaves});
            const auto answer = desk.Raw(frame, pkWriteSector);
            if (at == 0) { // the UID itself was lost: as no card
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->reply.status, kStatusNoCard);
            } else {
                EXPECT_FALSE(answer) << "no reply: the layers above say it may have reached the card";
            }
            desk.port.SetPresent(true);
            const size_t before = desk.port.Sent().size();
            EXPECT_TRUE(desk.Ask(BuildReadSerialFrame(), pkReadSerial).Succeeded());
            EXPECT_EQ(desk.Apdus(before), std::vector<std::string>{"FF CA 00 00 00"}) << "connected again";
        }
        {
            Desk desk;
            desk.port.SetFault(at, {ScriptedPcscPort::FaultKind::Refused, kSwSecurityNotSatisfied});
            const auto reply = AskOrNotThisProfile(desk, frame, pkWriteSector);
            EXPECT_EQ(!reply, at == 1) << "the Load Key refused ends the work, saying why";
            EXPECT_FALSE(reply && reply->Succeeded()) << "a write refused part of the way is a failure";
            EXPECT_EQ(desk.cardBehind.writes, static_cast<int>(at > 3 ? at - 3 : 0));
        }
        {
            Desk desk;
            desk.port.SetFault(at, {ScriptedPcscPort::FaultKind::ReaderGone});
            try {
                desk.reader.Request(frame, pkWriteSector);
                ADD_FAILURE() << "a reader gone is a failure";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.code, Outcome::PortFailed);
                EXPECT_TRUE(failure.message.contains("Test Reader 00 00")) << failure.message.toStdString();
            }
        }
    }
}

TEST(PcscLine, EveryApduOfAReadLostOrRefused) {
    const auto frame = BuildReadSectorFrame({2, KeyType::A, kFF});
    for (size_t at = 0; at < 6; ++at) {
        SCOPED_TRACE(at);
        Desk lost;
        lost.port.SetFault(at, {ScriptedPcscPort::FaultKind::CardLeaves});
        const auto answer = lost.Raw(frame, pkReadSector);
        EXPECT_TRUE(!answer || !answer->reply.Succeeded());

        Desk refused;
        refused.port.SetFault(at, {ScriptedPcscPort::FaultKind::Refused, kSwNotAllowed});
        const auto reply = AskOrNotThisProfile(refused, frame, pkReadSector);
        ASSERT_EQ(!reply, at == 1) << "the Load Key refused ends the work, saying why";
        if (!reply)
            continue;
        ASSERT_TRUE(reply->Taken());
        // A later block refused once is read again, authenticated anew, and given.
        const uint8_t expected[] = {kStatusNotSelected, 0, kStatusAuthFailed, kStatusNoRight, kStatusOk, kStatusOk};
        EXPECT_EQ(reply->status, expected[at]);
    }
    Desk odd;
    odd.port.SetFault(3, {ScriptedPcscPort::FaultKind::Refused, 0x6A82});
    const auto answer = odd.Raw(frame, pkReadSector);
    EXPECT_TRUE(!answer || !answer->reply.Taken()) << "a status word not in the table is no reply";
}

TEST(PcscLine, KeyChangeKeepsWhatTheRequestDoesNotGive) {
    Desk desk;
    // Condition 001 for the trailer: key A writes every part and may read key B.
    SetTrailer(desk.card, 5, kFF, "FF 07 80 42", kSecret);
    const Key newA{0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    const Reply changed = desk.Ask(BuildChangeKeyFrame({5, KeyType::A, kFF}, newA), pkChangeKey);
    ASSERT_TRUE(changed.Succeeded());
    EXPECT_EQ(desk.card.KeyA(5), newA);
    EXPECT_EQ(desk.card.KeyB(5), kSecret) << "key B read from the trailer and written back";
    EXPECT_TRUE(
        std::equal(desk.card.Block(5, 3).begin() + 6, desk.card.Block(5, 3).begin() + 10, Bytes("FF 07 80 42").begin()))
        << "access bytes and byte 9 as they were";
    EXPECT_EQ(desk.cardBehind.writes, 1) << "one trailer write";

    const Key newB{0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    const AccessBytes access{0xFF, 0x07, 0x80, 0x69};
    ASSERT_TRUE(desk.Ask(BuildChangeKeysAndAccessFrame({5, KeyType::A, newA}, kFF, access, newB, kModeKeysABAndAccess),
                         pkChangeKey)
                    .Succeeded());
    EXPECT_EQ(desk.card.KeyA(5), kFF);
    EXPECT_EQ(desk.card.KeyB(5), newB);
}

TEST(PcscLine, KeyBNeitherKnownNorReadableIsRefusedBeforeAnythingIsWritten) {
    Desk desk;
    // Condition 011 for the trailer: key B writes the keys, key A cannot read key B.
    const auto bits = EncodeAccessBits({0, 0, 0, 3});
    SetTrailer(desk.card, 6, kFF, Hex(bits) + " 69", kSecret);
    const auto frame = BuildChangeKeysAndAccessFrame({6, KeyType::A, kFF}, kSecret, {}, {}, kModeKeyA);
    try {
        desk.reader.Request(frame, pkChangeKey);
        ADD_FAILURE() << "refused";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::ReaderFailure);
        EXPECT_TRUE(failure.message.contains("sector 6")) << failure.message.toStdString();
    }
    EXPECT_EQ(desk.cardBehind.writes, 0);
    for (const auto& apdu : desk.Apdus())
        EXPECT_NE(apdu.substr(0, 5), "FF D6") << "nothing written";
}

TEST(PcscLine, LegacyAuthenticateAfterTheGeneralFormIsRefused) {
    Desk desk;
    desk.cardBehind.refuseGeneralAuthenticate = true;
    ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector).Succeeded());
    ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({2, KeyType::A, kFF}), pkReadSector).Succeeded());
    std::vector<std::string> auths;
    for (const auto& apdu : desk.Apdus())
        if (apdu.rfind("FF 86", 0) == 0 || apdu.rfind("FF 88", 0) == 0)
            auths.push_back(apdu);
    EXPECT_EQ(auths,
              (std::vector<std::string>{"FF 86 00 00 05 01 00 04 60 00", "FF 88 00 04 60 00", "FF 88 00 08 60 00"}))
        << "once refused, the older form for the rest of the session";
}

TEST(PcscLine, ProfileQuirks) {
    {
        Desk desk(*ProfileNamed("scl3711"));
        // Condition 011 for the trailer: key B is a key, not data.
        const auto bits = EncodeAccessBits({0, 0, 0, 3});
        SetTrailer(desk.card, 1, kSecret, Hex(bits) + " 69", kFF);
        ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({1, KeyType::B, kFF}), pkReadSector).Succeeded());
        EXPECT_EQ(desk.Apdus()[1], "FF 82 00 61 06 FF FF FF FF FF FF") << "the key type in P2";
        EXPECT_EQ(desk.Apdus()[2], "FF 86 00 00 05 01 00 04 61 00");
        ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({2, KeyType::A, kFF}), pkReadSector).Succeeded());
        EXPECT_EQ(desk.Apdus()[6], "FF CA 00 00 00") << "the same card still there";
        EXPECT_EQ(desk.Apdus()[7], "FF 82 00 60 06 FF FF FF FF FF FF") << "one key of each type";
    }
    {
        Desk desk(*ProfileNamed("omnikey"));
        ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector).Succeeded());
        EXPECT_EQ(desk.Apdus()[1], "FF 82 20 00 06 FF FF FF FF FF FF") << "the reader's own key memory";
    }
    {
        ReaderProfile eachRead = ReaderProfiles().front();
        eachRead.authenticateEachRead = true;
        Desk desk(eachRead);
        ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector).Succeeded());
        size_t auths = 0;
        for (const auto& apdu : desk.Apdus())
            auths += apdu.rfind("FF 86", 0) == 0;
        EXPECT_EQ(auths, 3u);
    }
    {
        // A reader that wants an authentication before each read, taken for a standard one: the
        // block it refuses after the first is read once more authenticated, and from then on every
        // block is.
        ReaderProfile eachRead = ReaderProfiles().front();
        eachRead.authenticateEachRead = true;
        Desk desk(ReaderProfiles().front(), "Test Reader 00 00", eachRead);
        for (const uint8_t sector : {uint8_t{1}, uint8_t{2}})
            ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({sector, KeyType::A, kFF}), pkReadSector).Succeeded());
        size_t auths = 0;
        size_t refusals = 0;
        for (const auto& apdu : desk.Apdus())
            auths += apdu.rfind("FF 86", 0) == 0;
        for (const auto& line : desk.log)
            refusals += line.startsWith("APDU< 69 82");
        EXPECT_EQ(auths, 6u) << "three a sector";
        EXPECT_EQ(refusals, 1u) << "refused once, then authenticated before each read";

        // A block the key may not read is refused however authenticated: not taken for the quirk.
        Desk plain;
        const auto bits = EncodeAccessBits({0, 7, 0, 1}); // block 1: never readable
        SetTrailer(plain.card, 3, kFF, Hex(bits) + " 69", kFF);
        const Reply partly = plain.Ask(BuildReadSectorFrame({3, KeyType::A, kFF}), pkReadSector);
        EXPECT_EQ(partly.status, kStatusBlock0Only);
    }
    {
        ReaderProfile legacy = ReaderProfiles().front();
        legacy.legacyAuthenticate = true;
        Desk desk(legacy);
        ASSERT_TRUE(desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector).Succeeded());
        EXPECT_EQ(desk.Apdus()[2], "FF 88 00 04 60 00");
    }
}

TEST(PcscLine, BeepOnlyWhereTheProfileHasOne) {
    Desk plain;
    EXPECT_FALSE(plain.reader.CanBeep());
    EXPECT_THROW(plain.reader.Request(BuildBeepFrame(50), pkBeep), Failure);
    EXPECT_TRUE(plain.port.Sent().empty()) << "nothing sent";

    Desk acr(*ProfileNamed("acr122u"));
    EXPECT_TRUE(acr.reader.CanBeep());
    // A beep on its own, as cardrw-cli beep sends it: the card in the reader carries it.
    EXPECT_TRUE(acr.Ask(BuildBeepFrame(50), pkBeep).Succeeded());
    EXPECT_EQ(acr.Apdus().back(), "FF 00 40 00 04 01 00 01 01");
    acr.port.SetPresent(false);
    EXPECT_EQ(acr.Ask(BuildBeepFrame(50), pkBeep).status, kStatusNoCard) << "no card to carry it";
}

TEST(PcscLine, LogShowsOnlyTheApdusAndTheirResponses) {
    Desk desk;
    ASSERT_TRUE(desk.Ask(BuildReadSerialFrame(), pkReadSerial).Succeeded());
    EXPECT_EQ(desk.log, (QStringList{"APDU> FF CA 00 00 00 ", "APDU< 12 34 56 78 90 00 "}));
    desk.port.SetPresent(false);
    desk.Ask(BuildReadSerialFrame(), pkReadSerial);
    EXPECT_EQ(desk.log.size(), 2) << "a poll from presence logs nothing";
    EXPECT_EQ(desk.line.BytesSent(), 5u);
    EXPECT_EQ(desk.line.BytesReceived(), 6u);
}

TEST(PcscLine, PauseEndsWhenACardComesOrIsCancelled) {
    Desk desk;
    desk.port.SetPresent(false);
    int waits = 0;
    desk.port.WhileWaiting([&] {
        if (++waits == 3)
            desk.port.SetPresent(true);
    });
    desk.line.Pause(60000);
    EXPECT_EQ(waits, 3) << "the pause ended as the card came, not after a minute";
    EXPECT_TRUE(desk.port.Sent().empty());
}

// The same batch the serial reader runs: written, read back, and the beep only where the reader
// has a buzzer (a reader without one would refuse the request, failing the card).
TEST(PcscLine, ABatchRunsUnchangedAndBeepsOnlyOnAReaderThatCan) {
    for (const char* id : {"standard", "acr122u"}) {
        SCOPED_TRACE(id);
        Desk desk(*ProfileNamed(id));
        const SectorKey target{2, KeyType::A, kFF};
        const SectorData data = Pattern(0x5A);
        const Request request{BuildWriteSectorFrame(target, data), pkWriteSector, BuildReadSectorFrame(target),
                              std::vector<uint8_t>(data.begin(), data.end())};
        struct : WorkObserver {
            int done = 0;
            void CardDone(const ReplyOutcome& outcome) override { done += outcome.code == Outcome::Ok; }
        } seen;
        EXPECT_EQ(RunBatch(desk.reader, request, {1, 10, 50}, seen), Outcome::Ok);
        EXPECT_EQ(seen.done, 1);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 16, desk.card.Block(2, 0).begin()));
        const auto apdus = desk.Apdus();
        const auto beeps = std::count(apdus.begin(), apdus.end(), "FF 00 40 00 04 01 00 01 01");
        EXPECT_EQ(beeps, desk.line.CanBeep() ? 1 : 0);
    }
}

TEST(PcscLine, EveryApduOfAKeyChangeLostRefusedOrReaderGone) {
    const Key newA{0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    const auto frame = BuildChangeKeyFrame({5, KeyType::A, kFF}, newA);
    // Get UID, Load Key, authenticate, read the trailer, write it.
    for (size_t at = 0; at < 5; ++at) {
        SCOPED_TRACE(at);
        {
            Desk desk;
            desk.port.SetFault(at, {ScriptedPcscPort::FaultKind::CardLeaves});
            const auto answer = desk.Raw(frame, pkChangeKey);
            EXPECT_TRUE(!answer || !answer->reply.Succeeded());
            EXPECT_EQ(desk.card.KeyA(5) == newA, at == 4) << "only the trailer write changes the card";
            if (at == 4) {
                EXPECT_FALSE(answer) << "the card took it and left: no reply, never a failure";
            }
        }
        {
            Desk desk;
            desk.port.SetFault(at, {ScriptedPcscPort::FaultKind::Refused, kSwNotAllowed});
            const auto reply = AskOrNotThisProfile(desk, frame, pkChangeKey);
            EXPECT_EQ(!reply, at == 1) << "the Load Key refused ends the work, saying why";
            EXPECT_FALSE(reply && reply->Succeeded());
            EXPECT_EQ(desk.card.KeyA(5), kFF);
        }
        {
            Desk desk;
            desk.port.SetFault(at, {ScriptedPcscPort::FaultKind::ReaderGone});
            EXPECT_THROW(desk.reader.Request(frame, pkChangeKey), Failure);
            EXPECT_EQ(desk.card.KeyA(5), kFF);
        }
    }
}

TEST(PcscLine, ChangingKeyBAloneIsRefusedBeforeAnyApdu) {
    Desk desk;
    const auto bits = EncodeAccessBits({0, 0, 0, 3});
    SetTrailer(desk.card, 7, kFF, Hex(bits) + " 69", kSecret);
    EXPECT_TRUE(desk.Ask(BuildReadSerialFrame(), pkReadSerial).Succeeded());
    const size_t before = desk.port.Sent().size();
    try {
        desk.reader.Request(BuildChangeKeyFrame({7, KeyType::B, kSecret}, kFF), pkChangeKey);
        ADD_FAILURE() << "refused";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::ReaderFailure);
        EXPECT_TRUE(failure.message.contains("sector 7")) << failure.message.toStdString();
    }
    EXPECT_EQ(desk.port.Sent().size(), before);
    EXPECT_EQ(desk.card.KeyB(7), kSecret);
}

TEST(PcscLine, ACardGoneDuringAPauseIsConnectedAnewWhenOneComes) {
    Desk desk;
    ASSERT_TRUE(desk.Ask(BuildReadSerialFrame(), pkReadSerial).Succeeded());
    sim::VirtualCard other(Uid{0x9A, 0xBC, 0xDE, 0xF0});
    desk.port.WhileWaiting([&] {
        desk.port.SetPresent(false);
        desk.cardBehind.SetCard(other);
    });
    desk.line.Pause(60000);
    desk.port.WhileWaiting({});
    desk.port.SetPresent(true);
    const Reply poll = desk.Ask(BuildReadSerialFrame(), pkReadSerial);
    ASSERT_TRUE(poll.Succeeded());
    EXPECT_EQ(poll.uid, (Uid{0x9A, 0xBC, 0xDE, 0xF0}));
    EXPECT_EQ(desk.port.Connects(), 2u);
}

// The key search of the serial reader, unchanged: each refused key halts the card, which is
// connected again before the next, and every key found reads its sector.
TEST(PcscLine, AKeySearchFindsEveryKey) {
    const Key unknown{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    for (const char* id : {"standard", "acr122u"}) {
        SCOPED_TRACE(id);
        Desk desk(*ProfileNamed(id));
        const auto bits = EncodeAccessBits({0, 0, 0, 3}); // key B a key, not data
        SetTrailer(desk.card, 1, kSecret, Hex(bits) + " 69", kSecret);
        desk.card.Block(1, 0)[0] = 0x42;
        CardLink link(desk.reader);
        WorkObserver quiet;
        const CardSearch search = SearchCard(link, {{unknown, kFF, kSecret}, {0, 1, 2}, true}, quiet);
        ASSERT_FALSE(search.stopped) << search.stopped->message.toStdString();
        EXPECT_EQ(search.keys[0].a, kFF);
        EXPECT_EQ(search.keys[1].a, kSecret);
        EXPECT_EQ(search.keys[1].b, kSecret);
        EXPECT_EQ(search.keys[2].a, kFF);
        EXPECT_EQ(search.image.Block(4)[0], 0x42);
        EXPECT_EQ(link.bytesSent, desk.line.BytesSent()) << "the bytes counted are the APDUs'";
    }
}

TEST(PcscLine, AUidNotOfFourBytesIsACardNotSelected) {
    Desk desk;
    desk.cardBehind.sevenByteUid = true;
    const Reply poll = desk.Ask(BuildReadSerialFrame(), pkReadSerial);
    ASSERT_TRUE(poll.Taken());
    EXPECT_EQ(poll.status, kStatusNotSelected);
    const Reply read = desk.Ask(BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector);
    ASSERT_TRUE(read.Taken());
    EXPECT_EQ(read.status, kStatusNotSelected);
    EXPECT_EQ(desk.Apdus(), std::vector<std::string>{"FF CA 00 00 00"}) << "nothing sent to such a card";
}

// A card that refuses its UID, or whose answer is garbled, is not selected for that request only:
// the next one connects again and asks again, instead of leaving the card unselected until it is
// taken away. A UID of another length is the card's answer, and is not asked again.
TEST(PcscLine, AUidRefusedOrGarbledIsAskedAgainAtTheNextRequest) {
    for (const uint16_t sw : {kSwNotAllowed, uint16_t{0x6F00}}) {
        SCOPED_TRACE(sw);
        Desk desk;
        desk.port.SetFault(0, {ScriptedPcscPort::FaultKind::Refused, sw});
        const Reply first = desk.Ask(BuildReadSerialFrame(), pkReadSerial);
        ASSERT_TRUE(first.Taken());
        EXPECT_EQ(first.status, kStatusNotSelected);
        const Reply next = desk.Ask(BuildReadSerialFrame(), pkReadSerial);
        ASSERT_TRUE(next.Succeeded());
        EXPECT_EQ(next.uid, kUid);
        EXPECT_EQ(desk.port.Connects(), 2u);
        EXPECT_EQ(desk.Apdus(), (std::vector<std::string>{"FF CA 00 00 00", "FF CA 00 00 00"}));
    }
}

// `pcsc:` alone, typed in the station's port box or given on a command line, names no reader: a
// bad argument, and nothing is opened (never a device of that name).
TEST(PcscReaderLine, NoNameOrAControlCharacterIsABadArgument) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "pcsc: names no reader"},
        {"ACS ACR122U\nPICC Interface 00 00", "no control character"},
        {"Reader\t00 00", "no control character"},
    };
    for (const auto& [name, said] : cases) {
        SCOPED_TRACE(name);
        try {
            OpenPcscReaderLine(name, ReaderProfiles().front(), nullptr, nullptr);
            ADD_FAILURE() << "opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, Outcome::BadArgument);
            EXPECT_TRUE(failure.message.contains(said)) << failure.message.toStdString();
            EXPECT_FALSE(failure.message.contains('\n')) << "the name is not echoed raw";
        }
    }
}
