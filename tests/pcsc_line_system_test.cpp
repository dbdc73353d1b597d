// The PC/SC line over the system's PC/SC service: a private pcscd whose virtual reader is named as
// an ACR122U (tests/pcsc_stand.h), its card played by the test (tests/vpcd_card.h).
#include "hex_bytes.h"
#include "line_helpers.h"
#include "pcsc_stand.h"
#include "pcsc_test_card.h"
#include "vpcd_card.h"

#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/pcsc_line.h"
#include "reader/reader.h"

#include <QStringList>

#include <mutex>

using namespace cardrw;

namespace {
constexpr char kAcr122u[] = "ACS ACR122U PICC Interface";
constexpr int kDeadlineMs = 30000;
const Key kFF{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kWrong{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

class PcscLineSystemTest : public PcscStandTest {};

TEST_F(PcscLineSystemTest, TheRequestsOfCardWorkOverARealPcscService) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    const auto port = OpenPcscPort(stand.ReaderName(0));
    const ReaderProfile& profile = ProfileForReader(port->ReaderName());
    ASSERT_EQ(profile.id, "acr122u") << "chosen by the reader's name";

    sim::VirtualCard memory(Uid{0x12, 0x34, 0x56, 0x78});
    std::mutex mutex; // the card answers on the vpcd thread
    TestCard behind(memory, profile);
    VpcdCard card(stand.VpcdPort(0));
    int resetsSeen = 0;
    card.SetAnswer([&](const VpcdCard::Bytes& apdu) {
        std::lock_guard lock(mutex);
        if (card.Resets() != resetsSeen) { // powered again: nothing authenticated, not halted
            resetsSeen = card.Resets();
            behind.Reset();
        }
        return behind.Answer(apdu);
    });

    QStringList log;
    PcscLine line(
        *port, profile, [&](const QString& l) { log << l; }, [] { return false; });
    Reader reader(line, 100);
    const auto poll = BuildReadSerialFrame();
    auto pollStatus = [&]() -> int {
        const auto answer = reader.Request(poll, pkReadSerial);
        return answer && answer->reply.Taken() ? answer->reply.status : -1;
    };

    EXPECT_EQ(pollStatus(), kStatusNoCard);
    card.Insert();
    ASSERT_TRUE(WaitFor(
        [&] {
            line.Pause(50);
            return pollStatus() == kStatusOk;
        },
        kDeadlineMs));

    SectorData data{};
    data.fill(0x5A);
    const auto write = reader.Request(BuildWriteSectorFrame({2, KeyType::A, kFF}, data), pkWriteSector);
    ASSERT_TRUE(write && write->reply.Succeeded());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(memory.Block(2, 1)[0], 0x5A);
    }
    const auto refused = reader.Request(BuildReadSectorFrame({2, KeyType::A, kWrong}), pkReadSector);
    ASSERT_TRUE(refused && refused->reply.Taken());
    EXPECT_EQ(refused->reply.status, kStatusAuthFailed);
    const auto read = reader.Request(BuildReadSectorFrame({2, KeyType::A, kFF}), pkReadSector);
    ASSERT_TRUE(read && read->reply.Succeeded()) << "the halted card was reset and selected again";
    EXPECT_EQ(read->reply.WholeSector(), data);
    EXPECT_GE(card.Resets(), 1);
    for (const QString& l : log)
        EXPECT_TRUE(l.startsWith("APDU> ") || l.startsWith("APDU< ")) << l.toStdString();

    card.Remove();
    ASSERT_TRUE(WaitFor(
        [&] {
            line.Pause(50);
            return pollStatus() == kStatusNoCard;
        },
        kDeadlineMs));

    stand.Unplug();
    try {
        reader.Request(poll, pkReadSerial);
        ADD_FAILURE() << "a reader unplugged is a failure, not an empty field";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::PortFailed);
        EXPECT_TRUE(failure.message.contains(QString::fromStdString(stand.ReaderName(0))))
            << failure.message.toStdString();
    }
}
} // namespace
