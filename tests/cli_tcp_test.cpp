// cardrw-cli against cardrw-sim over TCP on 127.0.0.1, as against a reader behind a serial device
// server: the same frames, the same rules, and a connection that goes is a lost port.
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "protocol/request_frames.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"
#include "tcp_far_end.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cardrw::cli;

namespace {
const QString kData = QString("11 22 33 ") + QString("00 ").repeated(45);
} // namespace

TEST(CliTcp, ReadsDumpsAndWritesWithReadBack) {
    QTemporaryDir dir;
    Sim sim({"--card", dir.filePath("card.mct")}, SimWire::Tcp);
    ASSERT_TRUE(sim.path.startsWith("tcp://127.0.0.1:")) << sim.path.toStdString();
    const QStringList port = {"--port", sim.path};
    Result r = RunCli(port + QStringList{"serial"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, kCard + "\n");

    r = RunCli(port + QStringList{"--json", "write", "--sector", "2", "--data", "11 22 33", "--pad"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(JsonLine(r.out, 0)["verified"].toBool()) << r.out.toStdString();

    r = RunCli(port + QStringList{"--verbose", "read", "--sector", "2"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, kCard + "\n" + kData + "\n");
    // The traffic lines show the frames in hexadecimal, as on a serial line.
    EXPECT_TRUE(r.err.contains("串口发送数据：0E 78 17 00 00 00 00 02 01 FF FF FF FF FF FF")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("串口接收数据：35 00 12 34 56 78 11 22 33 00")) << r.err.toStdString();

    const QString dump = dir.filePath("dump.mct");
    r = RunCli(port + QStringList{"--json", "dump", "--out", dump});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(JsonLine(r.out, 0)["sectors_read"].toArray().size(), 16) << r.out.toStdString();
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("112233000000000000000000000000")) << "sector 2's data is in the dump";
}

// --baud and --parity do not reach a reader on the network: the run says so once, and works.
TEST(CliTcp, SerialSettingsForANetworkReaderAreSaidToBeIgnored) {
    Sim sim({}, SimWire::Tcp);
    Result r = RunCli({"--port", sim.path, "--baud", "9600", "--parity", "mark", "serial"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.err.count("ignored for a reader on the network"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--baud and --parity")) << r.err.toStdString();
    r = RunCli({"--port", sim.path, "serial"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// The write's reply is lost after the card took it: the run says no reply, never success, and
// the card does hold the data.
TEST(CliTcp, ALostReplyIsNoReply) {
    Sim sim({"--control"}, SimWire::Tcp);
    ASSERT_TRUE(sim.Command("present 12345678") && sim.Command("lose write"));
    const QStringList port = {"--port", sim.path, "--wait", "500"};
    Result r = RunCli(port + QStringList{"write", "--sector", "2", "--data", "11 22 33", "--pad"});
    EXPECT_EQ(r.exit, kExitNoReply) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(sim.Await("lost write"));
    r = RunCli(port + QStringList{"read", "--sector", "2"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, kCard + "\n" + kData + "\n");
}

// The connection drops once a request that changes the card went out: the run says the request
// may have reached the card; when the write's reply came and only its read-back was lost, that it
// is written but not verified. Either way the lost connection is the exit status.
TEST(CliTcp, AConnectionLostAfterAWriteWentOutSaysWhatMayHaveHappened) {
    const QStringList write = {"write", "--sector", "2", "--data", "11", "--pad"};
    struct Case {
        QStringList command;
        uint8_t closeOn; // the command byte of the request the far end closes on, unanswered
        QString said;
    } cases[] = {
        {write, cardrw::CmdWriteSector, "; the request may still have reached the card"},
        {{"change-key", "--sector", "1", "--new-key", "010203040506"},
         cardrw::CmdChangeKey,
         "; the request may still have reached the card"},
        {write, cardrw::CmdReadSector, "written, not verified: the connection to the reader at"},
    };
    for (const auto& c : cases) {
        TcpFarEnd far;
        cardrw::sim::VirtualCard card;
        cardrw::sim::SimReader simulated(card);
        far.answer = [&](const std::vector<uint8_t>& request) {
            if (request.size() > 1 && request[1] == c.closeOn) {
                far.Close();
                return std::vector<uint8_t>{};
            }
            return *simulated.Answer(request);
        };
        CliProcess cli(QStringList{"--port", far.Address(), "--json"} + c.command);
        const Result r = cli.Finish(30000);
        const std::string name = c.command.join(' ').toStdString();
        EXPECT_EQ(r.exit, kExitPortFailed) << name << ": " << r.out.toStdString() << r.err.toStdString();
        const QJsonObject json = JsonLine(r.out, 0);
        EXPECT_TRUE(json["error"].toString().contains(c.said)) << name << ": " << r.out.toStdString();
        if (c.closeOn == cardrw::CmdReadSector) {
            EXPECT_EQ(json["status"].toInt(-1), 0) << r.out.toStdString();
            EXPECT_EQ(json["verified"], QJsonValue(false)) << r.out.toStdString();
        }
    }
}

// The read-back's reply is not its own (the write's reply again, a reply sent twice, noise): the
// write is not verified, and the run says why, not that the key cannot read the sector.
TEST(CliTcp, AReadBackWithoutItsOwnReplySaysSo) {
    using Reply = std::vector<uint8_t>;
    struct Case {
        const char* what;
        std::function<Reply(const Reply& own, const Reply& previous)> spoil;
        QString said;
    } cases[] = {
        {"the previous reply", [](const Reply&, const Reply& previous) { return previous; }, "no reply of its own"},
        {"its reply twice",
         [](const Reply& own, const Reply&) {
             Reply twice = own;
             twice.insert(twice.end(), own.begin(), own.end());
             return twice;
         },
         "no reply of its own"},
        {"a wrong check byte",
         [](const Reply& own, const Reply&) {
             Reply spoilt = own;
             spoilt.back() ^= 0xFF;
             return spoilt;
         },
         "wrong check byte"},
    };
    for (const auto& c : cases) {
        TcpFarEnd far;
        cardrw::sim::VirtualCard card;
        cardrw::sim::SimReader simulated(card);
        Reply previous;
        far.answer = [&](const Reply& request) {
            const Reply own = *simulated.Answer(request);
            const bool readBack = request.size() > 1 && request[1] == cardrw::CmdReadSector;
            const Reply reply = readBack ? c.spoil(own, previous) : own;
            previous = own;
            return reply;
        };
        CliProcess cli({"--port", far.Address(), "--wait", "300", "write", "--sector", "2", "--data", "11", "--pad"});
        const Result r = cli.Finish(30000);
        EXPECT_EQ(r.exit, kExitNotVerified) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("written, not verified: ")) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("cannot read")) << c.what << ": " << r.err.toStdString();
    }
}

// The simulator ends while a batch waits for cards: the run ends with a lost port.
TEST(CliTcp, TheSimulatorKilledMidRunIsALostPort) {
    Sim sim({"--control"}, SimWire::Tcp);
    CliProcess cli({"--port", sim.path, "--wait", "500", "batch", "read", "--sector", "1", "--poll", "10"});
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn("12345678")) << cli.out.toStdString();
    ASSERT_TRUE(sim.Kill());
    const Result r = cli.Finish(30000);
    EXPECT_EQ(r.exit, kExitPortFailed) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the connection to the reader at " + sim.path + " was lost")) << r.err.toStdString();
}

// One program at a time, as a device server serves one: a second is turned away, and told.
TEST(CliTcp, ASecondProgramIsTurnedAwayWhileOneIsServed) {
    Sim sim({"--control"}, SimWire::Tcp);
    CliProcess first({"--port", sim.path, "--wait", "500", "batch", "read", "--sector", "1", "--poll", "10"});
    Hand hand(sim, first);
    ASSERT_TRUE(hand.Turn("12345678")) << first.out.toStdString();
    const Result second = RunCli({"--port", sim.path, "--wait", "500", "serial"}, 30000);
    EXPECT_EQ(second.exit, kExitPortFailed) << second.out.toStdString() << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("the reader at " + sim.path +
                                    " closed the connection at once, before answering anything; it (or its device "
                                    "server) may be serving another program"))
        << second.err.toStdString();
    EXPECT_TRUE(
        WaitFor([&] { return sim.Complaints().contains("refused the connection from tcp://127.0.0.1:"); }, 30000))
        << sim.Complaints().toStdString();
    // The first goes on as before.
    ASSERT_TRUE(hand.LastTurn("12345678")) << first.out.toStdString();
}

TEST(CliTcp, ARefusedConnectionIsAPortFailure) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const Result r = RunCli({"--port", address, "serial"});
    EXPECT_EQ(r.exit, kExitPortFailed);
    EXPECT_EQ(r.err, "cardrw-cli: the reader at " + address + " refused the connection: nothing listens there\n");
}

// A bad address is a bad argument: nothing connects, nothing is sent, also for a write.
TEST(CliTcp, ABadAddressIsRefusedWithNothingSent) {
    TcpFarEnd far;
    const QString port = QString::number(far.Port());
    struct Case {
        QString name;
        QString said;
    } cases[] = {
        {"tcp://127.0.0.1", "names no port"},
        {"tcp://:" + port, "names no host"},
        {"tcp://127.0.0.1:0", "not a number from 1 to 65535"},
        {"tcp://127.0.0.1:65536", "not a number from 1 to 65535"},
        {"tcp://127.0.0.1:" + port + "/x", "the port '" + port + "/x'"},
        {"tcp://127.0.0.1 :" + port, "'127.0.0.1 ' as its host"},
        {"udp://127.0.0.1:" + port, "is no address a reader can be reached at"},
    };
    for (const auto& c : cases) {
        for (const QStringList& command :
             {QStringList{"serial"}, QStringList{"write", "--sector", "2", "--data", "11", "--pad"}}) {
            const Result r = RunCli(QStringList{"--port", c.name} + command);
            EXPECT_EQ(r.exit, kExitBadArgument) << c.name.toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.said)) << c.name.toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
    EXPECT_EQ(far.ConnectionsNow(), 0);
    EXPECT_TRUE(far.requests.empty());
}
