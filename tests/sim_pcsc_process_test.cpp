// cardrw-sim --pcsc as a separate program, met by a vpcd played on 127.0.0.1: the card comes in
// by connecting, answers power, ATR and APDUs, leaves and is swapped by the connection ending, and
// a response lost is the connection ending before it.
#include "hex_bytes.h"
#include "sim/virtual_card.h"
#include "sim_fixture.h"
#include "vpcd_far_end.h"

#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

namespace {
const std::vector<uint8_t> kAtr = Bytes("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A");
const std::string kZeros = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
const std::string kData = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10";

std::vector<uint8_t> Apdu(const std::string& hex) {
    return Bytes(hex);
}

// The UID the card in the reader gives, as text ("A0000001 9000"), or "none".
std::string UidOf(VpcdFarEnd& vpcd) {
    const auto response = vpcd.Transmit(Apdu("FF CA 00 00 00"));
    if (!response)
        return "none";
    std::string text;
    for (size_t i = 0; i < response->size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", (*response)[i]);
        text += (i + 2 == response->size() ? " " : "") + std::string(hex);
    }
    return text;
}

// Sector 1 opened with key A FF..FF.
void OpenSector1(VpcdFarEnd& vpcd) {
    ASSERT_EQ(vpcd.Transmit(Apdu("FF 82 00 00 06 FF FF FF FF FF FF")), Bytes("90 00"));
    ASSERT_EQ(vpcd.Transmit(Apdu("FF 86 00 00 05 01 00 04 60 00")), Bytes("90 00"));
}
} // namespace

TEST(SimPcscProcess, TheCardComesInAnswersAndIsSaved) {
    VpcdFarEnd vpcd;
    QTemporaryDir folder;
    const QString file = folder.filePath("card.bin");
    Sim sim({"--pcsc", vpcd.Address(), "--uid", "0A0B0C0D", "--card", file}, SimWire::Pty);
    EXPECT_EQ(sim.path, "vpcd://" + vpcd.Address());
    ASSERT_TRUE(vpcd.WaitPowered()) << sim.Complaints().toStdString();
    EXPECT_EQ(vpcd.atr, kAtr);
    EXPECT_EQ(UidOf(vpcd), "0A0B0C0D 9000");
    OpenSector1(vpcd);
    EXPECT_EQ(vpcd.Transmit(Apdu("FF B0 00 04 10")), Bytes(kZeros + " 90 00"));
    EXPECT_EQ(vpcd.Transmit(Apdu("FF D6 00 05 10 " + kData)), Bytes("90 00"));
    EXPECT_EQ(vpcd.Transmit(Apdu("FF B0 00 05 10")), Bytes(kData + " 90 00"));

    const auto saved = cardrw::sim::LoadDump(file.toStdString());
    ASSERT_TRUE(saved) << "the card is saved at every change";
    const cardrw::sim::VirtualCard card(*saved);
    EXPECT_EQ(card.GetUid(), (cardrw::Uid{0x0A, 0x0B, 0x0C, 0x0D}));
    const auto block = card.Block(1, 1);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), Bytes(kData));

    // Powered again, the card is authenticated no more.
    vpcd.Send({2});
    EXPECT_EQ(vpcd.Transmit(Apdu("FF B0 00 05 10")), Bytes("69 82"));
}

TEST(SimPcscProcess, TheProfileAndQuirksSayWhichReader) {
    const std::string beep = "FF 00 40 00 04 01 00 01 01", loadSlot1 = "FF 82 00 01 06 FF FF FF FF FF FF",
                      loadSlot0 = "FF 82 00 00 06 FF FF FF FF FF FF", general = "FF 86 00 00 05 01 00 04 60 00",
                      legacy = "FF 88 00 04 60 00", read4 = "FF B0 00 04 10", read5 = "FF B0 00 05 10";
    struct Case {
        QStringList arguments;
        std::vector<std::pair<std::string, std::string>> steps; // APDU, response
    };
    const Case cases[] = {
        {{}, {{beep, "6D 00"}, {loadSlot1, "69 88"}, {loadSlot0, "90 00"}, {general, "90 00"}}},
        {{"--profile", "acr122u"}, {{beep, "90 00"}, {loadSlot1, "90 00"}}},
        {{"--quirk", "legacy-authenticate"}, {{loadSlot0, "90 00"}, {general, "6A 81"}, {legacy, "90 00"}}},
        {{"--profile", "omnikey", "--quirk", "authenticate-each-read"},
         {{loadSlot0, "69 86"},
          {"FF 82 20 00 06 FF FF FF FF FF FF", "90 00"},
          {general, "90 00"},
          {read4, kZeros + " 90 00"},
          {read5, "69 82"},
          {general, "90 00"},
          {read5, kZeros + " 90 00"}}},
    };
    for (const auto& c : cases) {
        VpcdFarEnd vpcd;
        Sim sim(QStringList{"--pcsc", vpcd.Address()} + c.arguments, SimWire::Pty);
        ASSERT_TRUE(vpcd.WaitPowered()) << sim.Complaints().toStdString();
        for (const auto& [apdu, response] : c.steps)
            EXPECT_EQ(vpcd.Transmit(Apdu(apdu)), Bytes(response))
                << c.arguments.join(' ').toStdString() << ": " << apdu;
    }
}

TEST(SimPcscProcess, PresentAbsentAndSwapComeAndGoByTheConnection) {
    VpcdFarEnd vpcd;
    Sim sim({"--pcsc", vpcd.Address(), "--control"}, SimWire::Pty);
    WatchNothingHappensFor(300);
    EXPECT_EQ(vpcd.Connections(), 0) << "with --control the reader starts empty";

    ASSERT_TRUE(sim.Command("present A0000001"));
    EXPECT_TRUE(vpcd.Powered()) << "acknowledged once the reader has the card";
    EXPECT_EQ(UidOf(vpcd), "A0000001 9000");

    ASSERT_TRUE(sim.Command("absent"));
    EXPECT_FALSE(vpcd.Connected()) << "taken out is the connection ended";

    ASSERT_TRUE(sim.Command("present A0000002"));
    EXPECT_TRUE(vpcd.Powered());
    EXPECT_EQ(UidOf(vpcd), "A0000002 9000");

    const int before = vpcd.Connections();
    ASSERT_TRUE(sim.Command("swap A0000003"));
    EXPECT_EQ(vpcd.Connections(), before + 1) << "a swap takes the card out and puts the other in";
    EXPECT_TRUE(vpcd.Powered());
    EXPECT_EQ(UidOf(vpcd), "A0000003 9000");

    // The reader's polls are vpcd's presence checks, its ATR requests.
    EXPECT_FALSE(sim.Command("polls 2", {}, 300)) << "no presence check yet";
    EXPECT_EQ(vpcd.Transmit({4}), kAtr);
    EXPECT_EQ(vpcd.Transmit({4}), kAtr);
    EXPECT_TRUE(sim.Await("polls 2"));
}

TEST(SimPcscProcess, ASwapLaterIsTheCardLeavingAtTheNextCardCommand) {
    VpcdFarEnd vpcd;
    Sim sim({"--pcsc", vpcd.Address(), "--control"}, SimWire::Pty);
    ASSERT_TRUE(sim.Command("present A0000001"));
    ASSERT_TRUE(sim.Command("swap A0000002 later"));
    EXPECT_EQ(UidOf(vpcd), "A0000001 9000");
    EXPECT_EQ(vpcd.Transmit(Apdu("FF 82 00 00 06 FF FF FF FF FF FF")), Bytes("90 00")) << "a key for the reader";
    EXPECT_EQ(vpcd.Transmit(Apdu("FF 86 00 00 05 01 00 04 60 00")), std::nullopt)
        << "the card left during the authentication";
    EXPECT_TRUE(sim.Await("swapped A0000001>A0000002"));
    ASSERT_TRUE(vpcd.WaitPowered());
    EXPECT_EQ(UidOf(vpcd), "A0000002 9000");
}

TEST(SimPcscProcess, ALostResponseEndsTheConnectionAfterTheCardTookTheCommand) {
    const std::string loadFF = "FF 82 00 00 06 FF FF FF FF FF FF", authA = "FF 86 00 00 05 01 00 04 60 00";
    struct Case {
        const char* lose;
        std::vector<std::string> apdus; // after sector 1 is opened; the last one's response is lost
        std::vector<std::pair<std::string, std::string>> after; // APDUs and responses once the card is back
    };
    const Case cases[] = {
        {"write",
         {"FF D6 00 04 10 " + kData, "FF D6 00 05 10 " + kData, "FF D6 00 06 10 " + kData},
         {{loadFF, "90 00"}, {authA, "90 00"}, {"FF B0 00 06 10", kData + " 90 00"}}},
        {"keys",
         {"FF D6 00 07 10 A0 A1 A2 A3 A4 A5 FF 07 80 69 B0 B1 B2 B3 B4 B5"},
         {{loadFF, "90 00"}, {authA, "63 00"}}},
        {"read", {"FF B0 00 04 10"}, {{loadFF, "90 00"}, {authA, "90 00"}, {"FF B0 00 04 10", kZeros + " 90 00"}}},
    };
    for (const auto& c : cases) {
        VpcdFarEnd vpcd;
        Sim sim({"--pcsc", vpcd.Address(), "--control"}, SimWire::Pty);
        ASSERT_TRUE(sim.Command("present A0000001"));
        ASSERT_TRUE(sim.Command(QStringLiteral("lose ") + c.lose));
        OpenSector1(vpcd);
        for (size_t i = 0; i + 1 < c.apdus.size(); ++i)
            EXPECT_EQ(vpcd.Transmit(Apdu(c.apdus[i])), Bytes("90 00")) << c.lose;
        EXPECT_EQ(vpcd.Transmit(Apdu(c.apdus.back())), std::nullopt) << c.lose;
        EXPECT_FALSE(vpcd.Connected()) << c.lose;
        EXPECT_TRUE(sim.Await(QStringLiteral("lost ") + c.lose)) << c.lose;

        ASSERT_TRUE(vpcd.WaitPowered()) << "the card comes back: " << c.lose;
        for (const auto& [apdu, response] : c.after)
            EXPECT_EQ(vpcd.Transmit(Apdu(apdu)), Bytes(response)) << c.lose << ": " << apdu;
    }
}

TEST(SimPcscProcess, ConnectsOnceVpcdIsThereAndAgainWhenItComesBack) {
    uint16_t port = 0;
    {
        VpcdFarEnd probe; // a free port, closed again
        port = probe.Port();
        probe.Close();
    }
    Sim sim({"--pcsc", QString::number(port)}, SimWire::Pty);
    EXPECT_EQ(sim.path, QStringLiteral("vpcd://127.0.0.1:%1").arg(port));
    ASSERT_TRUE(WaitFor([&] { return sim.Complaints().contains("is not there"); }, 10000)) << "said once on stderr";

    VpcdFarEnd vpcd;
    vpcd.Close();
    ASSERT_TRUE(vpcd.Listen(port));
    ASSERT_TRUE(vpcd.WaitPowered()) << sim.Complaints().toStdString();
    EXPECT_EQ(UidOf(vpcd), "12345678 9000");
    EXPECT_EQ(sim.Complaints().count("is not there"), 1) << "one line while vpcd is away, not one a try";

    vpcd.Close(); // the PC/SC service stopped
    ASSERT_TRUE(vpcd.Listen(port));
    ASSERT_TRUE(vpcd.WaitPowered()) << sim.Complaints().toStdString();
    EXPECT_EQ(vpcd.Connections(), 2) << "the card came back to the new vpcd";
    const QString said = sim.Complaints();
    EXPECT_TRUE(said.contains("closed the connection") || said.contains("went away")) << said.toStdString();
}

TEST(SimPcscProcess, BadArgumentsAreRefused) {
    struct Case {
        QStringList arguments;
        QString says;
    };
    const Case cases[] = {
        {{"--pcsc", "0"}, "port 0"},
        {{"--pcsc", "127.0.0.1:35963", "--listen", "0"}, "--listen is for the serial reader"},
        {{"--pcsc", "127.0.0.1:35963", "--pace", "9600"}, "--pace is for the serial reader"},
        {{"--profile", "acr122u"}, "goes with --pcsc"},
        {{"--quirk", "legacy-authenticate"}, "goes with --pcsc"},
        {{"--pcsc", "--quirk", "slow"}, "legacy-authenticate or authenticate-each-read"},
        {{"--pcsc", "--profile", "nope"}, "standard, acr122u"},
        {{"--pcsc", "127.0.0.1:35963", "--cards", "12345678"}, "--control"},
    };
    for (const auto& c : cases) {
        QProcess sim;
        sim.start(QStringLiteral(CARDRW_SIM_PATH), c.arguments);
        ASSERT_TRUE(sim.waitForFinished(30000));
        EXPECT_EQ(sim.exitCode(), 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(sim.readAllStandardError()).contains(c.says)) << c.says.toStdString();
    }
}
