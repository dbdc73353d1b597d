// A reader on the network: the line over a real TCP connection on 127.0.0.1, whose far end the
// test plays. The same rules hold as on a serial line: a reply is never taken for a request it does
// not answer, and a connection that goes is a lost port, never a success.
#include "link/tcp_address.h"
#include "protocol/request_frames.h"
#include "reader/failure.h"
#include "reader/reader.h"
#include "reader/serial_line.h"
#include "sim/sim_reader.h"
#include "sim/virtual_card.h"

#include "tcp_far_end.h"

#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace cardrw;

namespace {
constexpr int kDeadlineMs = 30000;

LineSettings At(const QString& address) {
    LineSettings settings;
    settings.port = address;
    return settings;
}

// What opening the line threw, or nothing when it opened.
std::optional<Failure> OpeningFailure(SerialLine& line, const QString& address) {
    try {
        line.Open(At(address));
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}
} // namespace

TEST(TcpAddress, NamesAndTheirFaults) {
    struct Case {
        const char* name;
        const char* host; // nullptr: refused, with `said` in its message
        int port;
        const char* said;
    } cases[] = {
        {"tcp://192.168.1.20:4001", "192.168.1.20", 4001, ""},
        {"tcp://reader-7.example:1", "reader-7.example", 1, ""},
        {"TCP://127.0.0.1:65535", "127.0.0.1", 65535, ""},
        {"tcp://[::1]:4001", "::1", 4001, ""},
        {"tcp://127.0.0.1", nullptr, 0, "names no port"},
        {"tcp://127.0.0.1:", nullptr, 0, "names no port"},
        {"tcp://:4001", nullptr, 0, "names no host"},
        {"tcp://", nullptr, 0, "names no host"},
        {"tcp://127.0.0.1:0", nullptr, 0, "not a number from 1 to 65535"},
        {"tcp://127.0.0.1:65536", nullptr, 0, "not a number from 1 to 65535"},
        {"tcp://127.0.0.1:4001x", nullptr, 0, "the port '4001x'"},
        {"tcp://127.0.0.1:+4001", nullptr, 0, "the port '+4001'"},
        {"tcp://127.0.0.1:4001/ttyS0", nullptr, 0, "the port '4001/ttyS0'"},
        {"tcp://read er:4001", nullptr, 0, "'read er' as its host"},
        {"tcp://user@host:4001", nullptr, 0, "names a user (USER@)"},
        {"tcp://user:pw@127.0.0.1:5", nullptr, 0, "names a user (USER@)"},
        {"tcp:/127.0.0.1:5", nullptr, 0, "network is tcp://HOST:PORT"},
        {"tcp:127.0.0.1:5", nullptr, 0, "network is tcp://HOST:PORT"},
        {"tcp://256.1.1.1:5", nullptr, 0, "'256.1.1.1' as its host"},
        {"tcp://10.0.0.999:5", nullptr, 0, "'10.0.0.999' as its host"},
        {"tcp://a.2:5", nullptr, 0, "'a.2' as its host"},
        {"tcp://reader.example.:5", "reader.example.", 5, ""},
        {"tcp://1host.example:5", "1host.example", 5, ""},
        {"tcp://::1:4001", nullptr, 0, "without brackets"},
        {"tcp://[::1:4001", nullptr, 0, "never closes"},
        {"tcp://[reader]:4001", nullptr, 0, "not an IPv6 address"},
        {"tcp://[::1]4001", nullptr, 0, "after its host"},
        {"rfc2217://127.0.0.1:4001", nullptr, 0, "is no address a reader can be reached at"},
    };
    const QString label63 = QString(63, u'a');
    const QString longName = (label63 + u'.').repeated(4); // 256 bytes, 255 without the last dot
    for (const QString& host : {label63 + QStringLiteral("a.example"), longName.chopped(1)}) {
        QString error;
        const QString name = "tcp://" + host + ":5";
        EXPECT_FALSE(ParseTcpAddress(name, error)) << host.size();
        EXPECT_TRUE(error.contains("as its host")) << error.toStdString();
    }
    QString labelError;
    EXPECT_TRUE(ParseTcpAddress("tcp://" + label63 + ".example:5", labelError)) << labelError.toStdString();
    for (const auto& c : cases) {
        QString error;
        const auto address = ParseTcpAddress(QString::fromUtf8(c.name), error);
        if (c.host == nullptr) {
            EXPECT_FALSE(address) << c.name;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.said))) << c.name << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.name))) << "the message quotes the name: " << c.name;
            continue;
        }
        ASSERT_TRUE(address) << c.name << ": " << error.toStdString();
        EXPECT_EQ(address->host, QString::fromUtf8(c.host)) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
    EXPECT_TRUE(NamesNetworkAddress("rfc2217://x:1"));
    EXPECT_TRUE(NamesNetworkAddress("TCP:127.0.0.1:5")) << "a mistyped address is never taken for a device";
    EXPECT_FALSE(NamesNetworkAddress("/dev/ttyUSB0"));
    EXPECT_FALSE(NamesNetworkAddress("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"));
    EXPECT_FALSE(NamesNetworkAddress("COM5"));
    EXPECT_EQ(TcpAddressText({"::1", 4001}), "tcp://[::1]:4001");
}

TEST(TcpAddress, AListenerTakesAPortAloneAndPortZero) {
    struct Case {
        const char* text;
        const char* host; // nullptr: refused
        int port;
    } cases[] = {
        {"0", "127.0.0.1", 0},
        {"4001", "127.0.0.1", 4001},
        {"0.0.0.0:4001", "0.0.0.0", 4001},
        {"[::1]:0", "::1", 0},
        {"tcp://127.0.0.1:0", "127.0.0.1", 0},
        {"", nullptr, 0},
        {"65536", nullptr, 0},
        {"port", nullptr, 0},
        {"127.0.0.1", nullptr, 0},
        {"reader.example", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
    };
    for (const auto& c : cases) {
        QString error;
        const auto address = ParseListenAddress(QString::fromUtf8(c.text), QStringLiteral("127.0.0.1"), error);
        if (c.host == nullptr) {
            EXPECT_FALSE(address) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        ASSERT_TRUE(address) << c.text << ": " << error.toStdString();
        EXPECT_EQ(address->host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

// Each request over the connection gets its own reply, and the traffic lines show both frames.
TEST(TcpLine, TakesEachReplyAndLogsEveryFrame) {
    TcpFarEnd far;
    sim::VirtualCard card;
    sim::SimReader simulated(card);
    far.answer = [&](const std::vector<uint8_t>& request) { return *simulated.Answer(request); };
    QStringList log;
    SerialLine line([&](const QString& text) { log << text; }, nullptr);
    line.Open(At(far.Address()));
    EXPECT_EQ(line.PortName(), far.Address());
    Reader reader(line, 2000);
    const ReadSerialFrame poll = BuildReadSerialFrame();
    for (int i = 0; i < 3; ++i) {
        const auto answer = reader.Request(poll, pkReadSerial);
        ASSERT_TRUE(answer && answer->reply.Succeeded()) << "request " << i;
        EXPECT_EQ(answer->reply.uid, (Uid{0x12, 0x34, 0x56, 0x78}));
    }
    EXPECT_EQ(far.requests.size(), 3u);
    EXPECT_EQ(line.BytesSent(), 3 * poll.size());
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], QString::fromUtf16(kSendPrefix) + "01 F0 F0 ");
    EXPECT_EQ(log[1], QString::fromUtf16(kReceivePrefix) + "05 00 12 34 56 78 08 ");
}

// The far end answers the first request only after its window has passed: that late reply is not
// taken for the next request, which gets its own (the far end names another card by then).
TEST(TcpLine, ALateReplyIsNeverTakenForTheNextRequest) {
    TcpFarEnd far;
    sim::VirtualCard first(sim::VirtualCard::Uid{0xA0, 0, 0, 1});
    sim::VirtualCard second(sim::VirtualCard::Uid{0xB0, 0, 0, 2});
    sim::SimReader simulated(first);
    std::vector<uint8_t> late;
    far.answer = [&](const std::vector<uint8_t>& request) {
        if (far.requests.size() == 1) {
            late = *simulated.Answer(request); // kept back
            return std::vector<uint8_t>{};
        }
        simulated.SetCard(second);
        return *simulated.Answer(request);
    };
    SerialLine line(nullptr, nullptr);
    line.Open(At(far.Address()));
    Reader reader(line, 300);
    const ReadSerialFrame poll = BuildReadSerialFrame();
    EXPECT_FALSE(reader.Request(poll, pkReadSerial)) << "nothing came within the window";
    far.Send(late);
    const auto answer = reader.Request(poll, pkReadSerial);
    ASSERT_TRUE(answer && answer->reply.Succeeded());
    EXPECT_EQ(answer->reply.uid, (Uid{0xB0, 0, 0, 2})) << "the late reply was taken for the second request";
    EXPECT_EQ(far.requests.size(), 2u);
}

// A reader that answers a poll and then goes on sending a byte every few milliseconds, as a noisy
// line does: the next request goes out only once the bytes have stopped. The far end's events, in
// their order, are the result; no time is measured.
TEST(TcpLine, BytesAfterATakenReplyKeepTheNextRequestBackUntilTheyStop) {
    TcpFarEnd far;
    sim::VirtualCard card;
    sim::SimReader simulated(card);
    std::vector<std::string> events;
    QTimer noise; // the far end's pace: far under the answer window
    noise.setInterval(5);
    int stray = 0;
    QObject::connect(&noise, &QTimer::timeout, [&] {
        if (++stray > 40) {
            noise.stop();
            events.push_back("bytes stopped");
            return;
        }
        far.Send({0x55});
    });
    far.answer = [&](const std::vector<uint8_t>& request) {
        events.push_back(noise.isActive() ? "request while bytes still come" : "request");
        noise.stop();
        if (far.requests.size() == 1)
            noise.start();
        return *simulated.Answer(request);
    };
    SerialLine line(nullptr, nullptr);
    line.Open(At(far.Address()));
    Reader reader(line, 2000);
    const ReadSerialFrame poll = BuildReadSerialFrame();
    const auto first = reader.Request(poll, pkReadSerial);
    ASSERT_TRUE(first && first->reply.Succeeded());
    // As a batch pauses between polls: the next request is made once the stray bytes have begun.
    ASSERT_TRUE(WaitFor([&] { return stray > 0; }, kDeadlineMs));
    const auto second = reader.Request(poll, pkReadSerial);
    EXPECT_EQ(events, (std::vector<std::string>{"request", "bytes stopped", "request"}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->reply.Succeeded()) << "the second reply is the second request's own";
}

// The far end closes the connection with half a reply sent: the request ends as a lost port.
TEST(TcpLine, AConnectionClosedMidReplyIsALostPort) {
    TcpFarEnd far;
    sim::VirtualCard card;
    sim::SimReader simulated(card);
    far.answer = [&](const std::vector<uint8_t>& request) {
        std::vector<uint8_t> reply = *simulated.Answer(request);
        reply.resize(reply.size() / 2);
        far.Send(reply);
        far.Close();
        return std::vector<uint8_t>{};
    };
    SerialLine line(nullptr, nullptr);
    line.Open(At(far.Address()));
    Reader reader(line, kDeadlineMs);
    try {
        const auto answer = reader.Request(BuildReadSerialFrame(), pkReadSerial);
        FAIL() << "the request ended " << (answer ? "with a reply" : "with no reply") << ", not with a lost port";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::PortFailed);
        EXPECT_TRUE(failure.message.contains("the connection to the reader at " + far.Address() + " was lost"))
            << failure.message.toStdString();
    }
}

// The far end sends a whole reply and closes the connection at once, from its own thread, so that
// the reply and the close reach the line together: the reply is logged and taken, as it came
// before the loss; only the next request finds the connection lost.
TEST(TcpLine, AReplyJustBeforeTheConnectionClosesIsTakenFirst) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    server.moveToThread(nullptr); // taken over by the far end's thread below
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    std::atomic<int> requests = 0;
    std::thread far([&] {
        server.moveToThread(QThread::currentThread());
        if (!server.waitForNewConnection(kDeadlineMs))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray request;
        while (request.size() < 3 && socket->waitForReadyRead(kDeadlineMs))
            request += socket->readAll();
        ++requests;
        sim::VirtualCard card;
        sim::SimReader simulated(card);
        const auto reply = *simulated.Answer(std::vector<uint8_t>(request.begin(), request.end()));
        socket->write(reinterpret_cast<const char*>(reply.data()), static_cast<qint64>(reply.size()));
        socket->waitForBytesWritten(kDeadlineMs);
        socket->close();
        server.close();
    });
    QStringList log;
    SerialLine line([&](const QString& text) { log << text; }, nullptr);
    line.Open(At(address));
    Reader reader(line, kDeadlineMs);
    const ReadSerialFrame poll = BuildReadSerialFrame();
    std::optional<Answer> answer;
    EXPECT_NO_THROW(answer = reader.Request(poll, pkReadSerial)) << "the reply that came was thrown away";
    far.join();
    ASSERT_TRUE(answer && answer->reply.Succeeded());
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], QString::fromUtf16(kReceivePrefix) + "05 00 12 34 56 78 08 ");
    try {
        reader.Request(poll, pkReadSerial);
        FAIL() << "a request over the closed connection did not end as a lost port";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, Outcome::PortFailed);
    }
    EXPECT_EQ(requests, 1);
}

// A port nothing listens on: the opening fails as a port failure that says so.
TEST(TcpLine, ARefusedConnectionIsAPortFailure) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    SerialLine line(nullptr, nullptr);
    const auto failure = OpeningFailure(line, address);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, Outcome::PortFailed);
    EXPECT_EQ(failure->message, "the reader at " + address + " refused the connection: nothing listens there");
}

#ifndef Q_OS_WIN
// A listener whose queue is full takes no connection (its SYN goes unanswered): cancelling while
// the line waits ends the opening at once as interrupted, never as a time-out or a lost port.
TEST(TcpLine, CancellingWhileConnectingEndsTheOpeningAsInterrupted) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const uint16_t port = ntohs(at.sin_port);
    QTcpSocket queued; // fills the listener's queue of one
    queued.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(queued.waitForConnected(kDeadlineMs));
    QTcpSocket waiting; // and waits behind it, as the line will
    waiting.connectToHost(QHostAddress::LocalHost, port);

    bool cancelled = false;
    QTimer::singleShot(50, [&] { cancelled = true; }); // as Ctrl+C comes while the line connects
    SerialLine line(nullptr, [&] { return cancelled; });
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    const auto failure = OpeningFailure(line, address);
    ::close(listener);
    ASSERT_TRUE(failure) << "the line connected to a listener that takes no connection";
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(failure->code, Outcome::Interrupted) << failure->message.toStdString();
    EXPECT_TRUE(failure->message.contains(address + "; nothing was sent")) << failure->message.toStdString();
}
#endif

// A name that is no address reaches nothing: not even the listening port its digits name.
TEST(TcpLine, ABadAddressIsABadArgumentAndConnectsNowhere) {
    TcpFarEnd far;
    const QString port = QString::number(far.Port());
    for (const QString& name :
         {"tcp://127.0.0.1:" + port + "/x", "tcp://127.0.0.1 :" + port, "tcp://127.0.0.1:" + port + "0000",
          "tcp:/127.0.0.1:" + port, "tcp:127.0.0.1:" + port}) {
        SerialLine line(nullptr, nullptr);
        const auto failure = OpeningFailure(line, name);
        ASSERT_TRUE(failure) << name.toStdString();
        // A mistyped scheme too: no device is named so.
        EXPECT_EQ(failure->code, Outcome::BadArgument) << name.toStdString();
        EXPECT_TRUE(failure->message.contains(name)) << failure->message.toStdString();
    }
    EXPECT_EQ(far.ConnectionsNow(), 0);
}
