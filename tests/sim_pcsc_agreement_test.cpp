// The two simulated readers keep one card the same way: each request sent to the serial simulator
// and, through the PC/SC line, to the simulator's card behind a PC/SC reader of every profile gets
// the same reply, byte for byte, and leaves the two cards the same.
#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/pcsc_line.h"
#include "reader/scripted_pcsc_port.h"
#include "sim/pcsc_card.h"
#include "sim/sim_reader.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdio>

using namespace cardrw;

namespace {
const Key kFF{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const Key kZero{};
const AccessBytes kFactory{0xFF, 0x07, 0x80, 0x69};
const AccessBytes kKeyBWrites{0x7F, 0x07, 0x88, 0x69}; // trailer 011: key B writes it, key B unreadable

SectorData Pattern(uint8_t seed) {
    SectorData data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(seed + i);
    return data;
}

struct Request {
    const char* what;
    std::vector<uint8_t> frame;
    TPendingKind kind;
    // The PC/SC line refuses it before sending anything that writes: the key that opens the sector
    // cannot read the trailer's key A, which its one trailer write must give.
    bool lineRefuses = false;
};

template <size_t N>
Request Make(const char* what, const std::array<uint8_t, N>& frame, TPendingKind kind, bool lineRefuses = false) {
    return {what, {frame.begin(), frame.end()}, kind, lineRefuses};
}

std::vector<Request> Requests() {
    return {
        Make("poll", BuildReadSerialFrame(), pkReadSerial),
        Make("read", BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector),
        Make("write", BuildWriteSectorFrame({1, KeyType::A, kFF}, Pattern(1)), pkWriteSector),
        Make("read back", BuildReadSectorFrame({1, KeyType::A, kFF}), pkReadSector),
        Make("read block 0", BuildReadSectorFrame({0, KeyType::A, kFF}), pkReadSector),
        Make("write block 0", BuildWriteSectorFrame({0, KeyType::A, kFF}, Pattern(2)), pkWriteSector),
        Make("wrong key", BuildReadSectorFrame({2, KeyType::A, kZero}), pkReadSector),
        Make("read after a wrong key", BuildReadSectorFrame({2, KeyType::A, kFF}), pkReadSector),
        Make("change key A", BuildChangeKeyFrame({2, KeyType::A, kFF}, kA), pkChangeKey),
        Make("read with the new key", BuildReadSectorFrame({2, KeyType::A, kA}), pkReadSector),
        Make("keys and access", BuildChangeKeysAndAccessFrame({3, KeyType::A, kFF}, kA, kKeyBWrites, kB, 3),
             pkChangeKey),
        Make("read with key A", BuildReadSectorFrame({3, KeyType::A, kA}), pkReadSector),
        Make("read with key B", BuildReadSectorFrame({3, KeyType::B, kB}), pkReadSector),
        Make("write with key A", BuildWriteSectorFrame({3, KeyType::A, kA}, Pattern(3)), pkWriteSector),
        Make("write with key B", BuildWriteSectorFrame({3, KeyType::B, kB}, Pattern(4)), pkWriteSector),
        Make("keys and access by key A, which may not",
             BuildChangeKeysAndAccessFrame({3, KeyType::A, kA}, kFF, kFactory, kFF, 3), pkChangeKey),
        Make("keys A and B by key B", BuildChangeKeysAndAccessFrame({3, KeyType::B, kB}, kFF, kFactory, kFF, 1),
             pkChangeKey),
        Make("keys and access by key B", BuildChangeKeysAndAccessFrame({3, KeyType::B, kB}, kFF, kFactory, kFF, 3),
             pkChangeKey),
        Make("read with the factory key again", BuildReadSectorFrame({3, KeyType::A, kFF}), pkReadSector),
        Make("change key by a key B that is data", BuildChangeKeyFrame({4, KeyType::B, kFF}, kA), pkChangeKey, true),
        Make("keys A and B", BuildChangeKeysAndAccessFrame({5, KeyType::A, kFF}, kA, kFactory, kB, 1), pkChangeKey),
        Make("read with key B that is data", BuildReadSectorFrame({5, KeyType::B, kB}), pkReadSector),
    };
}

std::string Hex(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes)
        return "nothing";
    std::string text;
    char pair[4];
    for (const uint8_t b : *bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    return text;
}
} // namespace

TEST(SimPcscAgreement, BothReadersAnswerEveryRequestAlikeOnEveryProfile) {
    for (const ReaderProfile& profile : ReaderProfiles()) {
        sim::VirtualCard serialCard, pcscCard;
        sim::SimReader serial(serialCard);
        sim::PcscSimCard behind(pcscCard, profile);
        ScriptedPcscPort port("Test Reader 00 00", [&](std::span<const uint8_t> apdu) { return behind.Answer(apdu); });
        port.OnConnect([&] { behind.Reset(); });
        PcscLine line(
            port, profile, [](const QString&) {}, [] { return false; });

        for (const Request& request : Requests()) {
            const auto expected = serial.Answer(request.frame);
            std::optional<std::vector<uint8_t>> got;
            bool refused = false;
            try {
                got = line.Exchange(request.frame, request.kind, 100);
            } catch (const Failure&) {
                refused = true;
            }
            EXPECT_EQ(refused, request.lineRefuses) << profile.id << ": " << request.what;
            if (!request.lineRefuses) {
                EXPECT_EQ(Hex(got), Hex(expected)) << profile.id << ": " << request.what;
            }
            EXPECT_TRUE(serialCard.GetMemory() == pcscCard.GetMemory()) << profile.id << ": after " << request.what;
        }
    }
}
