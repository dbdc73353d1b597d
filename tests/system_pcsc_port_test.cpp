// The system's PC/SC port against a real pcscd (a private one, tests/pcsc_stand.h) whose virtual
// reader holds cardrw-sim as its card, put in, taken out and swapped on the simulator's control
// channel.
#include "hex_bytes.h"
#include "line_helpers.h"
#include "pcsc_stand.h"
#include "sim_fixture.h"

#include "reader/failure.h"

#include <QElapsedTimer>

#include <functional>
#include <optional>

using cardrw::Failure;
using cardrw::OpenPcscPort;
using cardrw::Outcome;
using cardrw::PcscPort;

namespace {

constexpr char kAcr122u[] = "ACS ACR122U PICC Interface";
constexpr int kDeadlineMs = 30000;

const std::vector<uint8_t> kGetUid = Bytes("FF CA 00 00 00");
const std::vector<uint8_t> kLoadFactoryKey = Bytes("FF 82 00 00 06 FF FF FF FF FF FF");
const std::vector<uint8_t> kAuthenticateBlock4 = Bytes("FF 86 00 00 05 01 00 04 60 00");
const std::vector<uint8_t> kReadBlock4 = Bytes("FF B0 00 04 10");
const std::vector<uint8_t> kOk = Bytes("90 00");

// cardrw-sim as the card in the stand's first reader, driven by its control channel.
QStringList SimArguments(const PcscStand& stand) {
    return {"--pcsc", QStringLiteral("127.0.0.1:%1").arg(stand.VpcdPort(0)), "--control"};
}

// Asks as the PC/SC line does between polls, in short slices, until presence is `present`.
bool PresenceBecomes(PcscPort& port, bool present) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDeadlineMs)
        if (port.CardPresent(50) == present)
            return true;
    return false;
}

// The UID of the card in the reader, on a connection made once PC/SC sees one: the card a program
// connecting now gets, whatever the connection before it held.
std::optional<std::vector<uint8_t>> UidOnceConnected(PcscPort& port) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDeadlineMs)
        if (port.CardPresent(50) && port.Connect())
            if (auto uid = port.Transmit(kGetUid))
                return uid;
    return std::nullopt;
}

std::optional<Failure> FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

class SystemPcscPortTest : public PcscStandTest {};

TEST_F(SystemPcscPortTest, ListsTheReadersAndOpensOnlyAListedOne) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();

    const std::vector<std::string> listed = cardrw::ListedPcscReaders();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "ACS ACR122U PICC Interface 00 00"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "ACS ACR122U PICC Interface 00 01"), listed.end());
    EXPECT_EQ(OpenPcscPort(stand.ReaderName(1))->ReaderName(), "ACS ACR122U PICC Interface 00 01");

    const auto failure = FailureOf([] { OpenPcscPort("ACS ACR122U 00 00"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, Outcome::PortFailed);
    EXPECT_TRUE(failure->message.contains(QStringLiteral("\"ACS ACR122U 00 00\""))) << failure->message.toStdString();
    EXPECT_TRUE(failure->message.contains(QStringLiteral("\"ACS ACR122U PICC Interface 00 00\"")))
        << failure->message.toStdString();
}

// Nobody connected to vpcd: an empty reader.
TEST_F(SystemPcscPortTest, NoCardInTheFieldIsNoCard) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    const auto port = OpenPcscPort(stand.ReaderName(0));

    EXPECT_FALSE(port->CardPresent(0));
    EXPECT_FALSE(port->Connect());
    EXPECT_FALSE(port->Connected());
    EXPECT_EQ(port->Transmit(kGetUid), std::nullopt);
}

TEST_F(SystemPcscPortTest, ACardInTheFieldAnswersEachApduInTurn) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto port = OpenPcscPort(stand.ReaderName(0));

    ASSERT_TRUE(sim.Command("present A1B2C3D4")) << sim.Complaints().toStdString();
    ASSERT_TRUE(PresenceBecomes(*port, true));
    ASSERT_TRUE(port->Connect());
    EXPECT_TRUE(port->Connected());
    EXPECT_EQ(port->Transmit(kGetUid), Bytes("A1 B2 C3 D4 90 00"));
    EXPECT_EQ(port->Transmit(kLoadFactoryKey), kOk);
    EXPECT_EQ(port->Transmit(kAuthenticateBlock4), kOk);
    EXPECT_EQ(port->Transmit(kReadBlock4), Concat({Repeat(0x00, 16), kOk}));
    EXPECT_EQ(port->Transmit(Concat({Bytes("FF D6 00 04 10"), Repeat(0x44, 16)})), kOk);
    EXPECT_EQ(port->Transmit(kReadBlock4), Concat({Repeat(0x44, 16), kOk}));
    EXPECT_TRUE(port->Connected());
}

TEST_F(SystemPcscPortTest, PresenceFollowsTheCardInAndOutAndTheConnectionEndsWithIt) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto port = OpenPcscPort(stand.ReaderName(0));

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(sim.Command("present 12345678")) << sim.Complaints().toStdString();
        ASSERT_TRUE(PresenceBecomes(*port, true)) << "round " << round;
        ASSERT_TRUE(port->Connect());
        ASSERT_TRUE(sim.Command("absent"));
        ASSERT_TRUE(PresenceBecomes(*port, false)) << "round " << round;
        EXPECT_FALSE(port->Connected()) << "a connection to a card taken away";
        EXPECT_EQ(port->Transmit(kGetUid), std::nullopt);
    }
}

TEST_F(SystemPcscPortTest, ACardLeavingDuringAnApduGivesNothingAndTheNextConnectionWorks) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto port = OpenPcscPort(stand.ReaderName(0));
    ASSERT_TRUE(sim.Command("present 12345678")) << sim.Complaints().toStdString();
    ASSERT_TRUE(PresenceBecomes(*port, true));
    ASSERT_TRUE(port->Connect());
    ASSERT_EQ(port->Transmit(kLoadFactoryKey), kOk);
    ASSERT_EQ(port->Transmit(kAuthenticateBlock4), kOk);

    ASSERT_TRUE(sim.Command("lose read"));
    EXPECT_EQ(port->Transmit(kReadBlock4), std::nullopt);
    EXPECT_FALSE(port->Connected());
    ASSERT_TRUE(sim.Await("lost read"));

    // The card comes back into the field by itself.
    EXPECT_EQ(UidOnceConnected(*port), Bytes("12 34 56 78 90 00"));
}

// A refused key halts a MIFARE card: connecting again resets it, and the right key works again.
TEST_F(SystemPcscPortTest, ConnectingAgainResetsTheCard) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto port = OpenPcscPort(stand.ReaderName(0));
    ASSERT_TRUE(sim.Command("present 12345678")) << sim.Complaints().toStdString();
    ASSERT_TRUE(PresenceBecomes(*port, true));
    ASSERT_TRUE(port->Connect());
    ASSERT_EQ(port->Transmit(Bytes("FF 82 00 00 06 11 11 11 11 11 11")), kOk);
    ASSERT_EQ(port->Transmit(kAuthenticateBlock4), Bytes("63 00"));
    ASSERT_EQ(port->Transmit(kLoadFactoryKey), kOk);
    ASSERT_NE(port->Transmit(kAuthenticateBlock4), kOk) << "a halted card took a key";

    ASSERT_TRUE(port->Connect());
    EXPECT_TRUE(port->Connected());
    ASSERT_EQ(port->Transmit(kLoadFactoryKey), kOk);
    EXPECT_EQ(port->Transmit(kAuthenticateBlock4), kOk);
    EXPECT_EQ(port->Transmit(kGetUid), Bytes("12 34 56 78 90 00"));
}

TEST_F(SystemPcscPortTest, TheCardIsOursAloneWhileConnected) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto ours = OpenPcscPort(stand.ReaderName(0));
    const auto theirs = OpenPcscPort(stand.ReaderName(0));
    ASSERT_TRUE(sim.Command("present 12345678")) << sim.Complaints().toStdString();
    ASSERT_TRUE(PresenceBecomes(*ours, true));
    ASSERT_TRUE(ours->Connect());

    const auto failure = FailureOf([&] { theirs->Connect(); });
    ASSERT_TRUE(failure) << "a second connection to a card held exclusively";
    EXPECT_EQ(failure->code, Outcome::PortFailed);
    EXPECT_TRUE(failure->message.contains(QStringLiteral("\"ACS ACR122U PICC Interface 00 00\"")))
        << failure->message.toStdString();

    ours->Disconnect();
    EXPECT_TRUE(theirs->Connect());
}

// Another card put in place of the first, with no look at the reader between: the connection to
// the first answers nothing, and the next one is to the card there now.
TEST_F(SystemPcscPortTest, ACardSwappedIsNeverAnsweredForOnTheOldConnection) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto port = OpenPcscPort(stand.ReaderName(0));
    ASSERT_TRUE(sim.Command("present A1A1A1A1")) << sim.Complaints().toStdString();
    ASSERT_TRUE(PresenceBecomes(*port, true));
    ASSERT_TRUE(port->Connect());
    ASSERT_EQ(port->Transmit(kGetUid), Bytes("A1 A1 A1 A1 90 00"));

    ASSERT_TRUE(sim.Command("swap B2B2B2B2"));
    EXPECT_EQ(port->Transmit(kGetUid), std::nullopt);
    EXPECT_FALSE(port->Connected());

    // The line's next polls, until PC/SC has caught up with the swap: only the second card answers.
    EXPECT_EQ(UidOnceConnected(*port), Bytes("B2 B2 B2 B2 90 00"));
}

// Pulling the reader out (pcscd ends) fails every call as a lost serial port does, naming the reader.
TEST_F(SystemPcscPortTest, AReaderUnpluggedFailsEveryCallNamingIt) {
    PcscStand stand(kAcr122u);
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim(SimArguments(stand), SimWire::Pty);
    const auto connected = OpenPcscPort(stand.ReaderName(0));
    const auto watching = OpenPcscPort(stand.ReaderName(0));
    const auto idle = OpenPcscPort(stand.ReaderName(0));
    ASSERT_TRUE(sim.Command("present 12345678")) << sim.Complaints().toStdString();
    ASSERT_TRUE(PresenceBecomes(*watching, true));
    ASSERT_TRUE(connected->Connect());

    stand.Unplug();

    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"Transmit", [&] { connected->Transmit(kGetUid); }},
        {"CardPresent", [&] { watching->CardPresent(0); }},
        {"Connect", [&] { idle->Connect(); }},
        {"OpenPcscPort", [&] { OpenPcscPort(stand.ReaderName(0)); }},
    };
    for (const auto& [name, call] : calls) {
        const auto failure = FailureOf(call);
        ASSERT_TRUE(failure) << name << " after the reader went";
        EXPECT_EQ(failure->code, Outcome::PortFailed) << name;
        EXPECT_TRUE(failure->message.contains(QStringLiteral("\"ACS ACR122U PICC Interface 00 00\"")))
            << name << ": " << failure->message.toStdString();
    }
    EXPECT_TRUE(cardrw::ListedPcscReaders().empty());
}

} // namespace
