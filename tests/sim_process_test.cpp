// cardrw-sim as a separate program on a pseudo-terminal or a TCP port, spoken to through the real
// serial component and the exchange, as the utility does. Every test runs on both wires (Windows
// has no pseudo-terminals: there the pty runs are skipped).
#include "line_helpers.h"
#include "link/comm.h"
#include "link/exchange.h"
#include "link/tcp_address.h"
#include "protocol/text_requests.h"
#include "sim_wire.h"

#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
struct RecordingView : ExchangeView {
    std::vector<std::u16string> log;
    std::u16string result, data;
    void AppendLogLine(const std::u16string& line) override { log.push_back(line); }
    void ClearLog() override { log.clear(); }
    void SetResultText(const std::u16string& text) override { result = text; }
    void SetDataText(const std::u16string& text) override { data = text; }
};

// A running simulator with the utility's link open on its device or TCP port.
class SimSession {
public:
    explicit SimSession(SimWire wire, const QStringList& arguments = {}) {
        sim_.start(QStringLiteral(CARDRW_SIM_PATH),
                   wire == SimWire::Tcp ? QStringList{"--listen", "0"} + arguments : arguments);
        if (!sim_.waitForStarted(5000) || !WaitFor([this] { return sim_.canReadLine(); }, 5000))
            throw std::runtime_error("cardrw-sim did not start");
        path = QString::fromUtf8(sim_.readLine()).trimmed();
        comm.CommName = path;
        comm.BaudRate = 19200;
        comm.Parity = TParity::None;
        comm.ReadIntervalTimeout = 30;
        comm.OnReceiveData = [this](TComm*, const uint8_t* buffer, uint16_t length) {
            ++chunks;
            exchange.ReceiveChunk(buffer, length);
        };
        if (wire == SimWire::Pty) {
            comm.Open();
            return;
        }
        QString error;
        const auto address = ParseTcpAddress(path, error);
        if (!address)
            throw std::runtime_error("cardrw-sim printed no address: " + error.toStdString());
        comm.OpenTcp(*address, kTcpConnectTimeoutMs);
    }
    ~SimSession() {
        comm.Close();
#ifdef Q_OS_WIN
        sim_.kill(); // a console program takes no close message; the card files are saved at every change
#else
        sim_.terminate();
#endif
        sim_.waitForFinished(5000);
    }

    // Sends and waits until the reply has been taken (or the wait runs out).
    template <size_t N> bool Ask(const std::array<uint8_t, N>& frame, TPendingKind kind, int waitMs = 3000) {
        const int before = chunks;
        exchange.SendRequest(frame, kind);
        return WaitFor([&] { return chunks > before; }, waitMs);
    }

#ifndef Q_OS_WIN
    // Ends the simulator by SIGTERM, as a service manager or Ctrl+C does; what it said on standard
    // error, or nothing when it did not end.
    std::optional<QString> Terminate() {
        sim_.terminate();
        if (!sim_.waitForFinished(30000) || sim_.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return QString::fromUtf8(sim_.readAllStandardError());
    }
#endif

    QString path;
    TComm comm;
    RecordingView view;
    // Holds on to comm and view, so it has to be declared after both.
    Exchange exchange{comm, view};
    int chunks = 0;

private:
    QProcess sim_;
};

const std::u16string kFF = u"FFFFFFFFFFFF";
// The ten digits are the UID read as one big-endian number: 0x12345678 is 305419896, padded with a
// zero on the left.
const std::u16string kCard = u"物理卡号:12-34-56-78 换算成十位卡号:0305419896";
// Sector 1, authenticated with key A (the middle 1; a 0 there selects key B), using the factory
// key.
const CardTarget kDefaults{1, 1, kFF};

std::u16string DataText(const std::u16string& group, int count = 48) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += group + u" ";
    return text;
}

class SimProcess : public ::testing::TestWithParam<SimWire> {
protected:
    void SetUp() override {
#ifdef Q_OS_WIN
        if (GetParam() == SimWire::Pty)
            GTEST_SKIP() << "Windows has no pseudo-terminals: the simulator serves TCP there";
#endif
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Wire, SimProcess, ::testing::Values(SimWire::Pty, SimWire::Tcp),
                         [](const auto& info) { return info.param == SimWire::Pty ? "pty" : "tcp"; });

TEST_P(SimProcess, AnswersEveryRequestAsTheDecoderExpects) {
    SimSession s(GetParam());
    ASSERT_TRUE(s.Ask(BuildBeepFrame(50), pkBeep));
    EXPECT_EQ(s.view.log.back(), u"串口接收数据：01 00 00 ");

    ASSERT_TRUE(s.Ask(BuildReadSerialFrame(), pkReadSerial));
    EXPECT_EQ(s.view.result, kCard);

    ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
    EXPECT_EQ(s.view.result, kCard);
    EXPECT_EQ(s.view.data, DataText(u"00"));

    ASSERT_TRUE(s.Ask(BuildWriteSectorFrame(kDefaults, {DataText(u"5A")}), pkWriteSector));
    EXPECT_EQ(s.view.result, u"写卡成功 " + kCard);
    ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
    EXPECT_EQ(s.view.data, DataText(u"5A"));

    ASSERT_TRUE(s.Ask(BuildChangeKeyFrame(kDefaults, u"A0A1A2A3A4A5"), pkChangeKey));
    EXPECT_EQ(s.view.result, u"更改密码成功 " + kCard);
    ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
    EXPECT_EQ(s.view.result, u"密码认证失败，卡片序列号已知！" + kCard);

    ASSERT_TRUE(s.Ask(BuildChangeKeysAndAccessFrame({1, 1, u"A0A1A2A3A4A5"}, kFF, u"FF078069", kFF, 2), pkChangeKey));
    EXPECT_EQ(s.view.result, u"更改密码成功 " + kCard);
    ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
    EXPECT_EQ(s.view.result, kCard);
}

TEST_P(SimProcess, FieldOptions) {
    struct Case {
        QStringList arguments;
        std::u16string result;
    } cases[] = {
        {{"--no-card"}, u"未寻到卡！"},
        {{"--collision"}, u"两张以上卡片同时在感应区，发生冲突！"},
        {{"--uid", "0000002a"}, u"物理卡号:00-00-00-2A 换算成十位卡号:0000000042"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SimSession s(GetParam(), c.arguments);
        ASSERT_TRUE(s.Ask(BuildReadSerialFrame(), pkReadSerial));
        EXPECT_EQ(s.view.result, c.result);
    }
}

TEST_P(SimProcess, MisbehaviourOptionsReachTheLine) {
    {
        SimSession s(GetParam(), {"--split", "150"});
        ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
        EXPECT_TRUE(WaitFor([&] { return s.chunks == 2; }, 10000))
            << "a pause longer than the time-out splits the reply";
        EXPECT_EQ(s.view.log.size(), 2u) << "the second piece is dropped";
        EXPECT_EQ(s.view.data, u"");
    }
    {
        SimSession s(GetParam(), {"--corrupt-check"});
        ASSERT_TRUE(s.Ask(BuildReadSerialFrame(), pkReadSerial));
        EXPECT_EQ(s.view.log.back(), u"串口接收数据：05 00 12 34 56 78 F7 ");
        EXPECT_EQ(s.view.result, u"");
    }
    {
        SimSession s(GetParam(), {"--silent"});
        EXPECT_FALSE(s.Ask(BuildReadSerialFrame(), pkReadSerial, 500));
        EXPECT_TRUE(s.exchange.AwaitingReply());
    }
    {
        SimSession s(GetParam(), {"--delay", "300"});
        EXPECT_FALSE(s.Ask(BuildReadSerialFrame(), pkReadSerial, 100));
        EXPECT_TRUE(WaitFor([&] { return s.chunks == 1; }));
        EXPECT_EQ(s.view.result, kCard);
    }
}

TEST_P(SimProcess, CardImageSurvivesARestart) {
    // A folder of its own: the test runs once per wire, and ctest runs those at the same time.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString image = folder.filePath("card.bin");
    {
        SimSession s(GetParam(), {"--card", image});
        ASSERT_TRUE(s.Ask(BuildWriteSectorFrame({4, 1, kFF}, {DataText(u"C3")}), pkWriteSector));
    }
    {
        SimSession s(GetParam(), {"--card", image});
        ASSERT_TRUE(s.Ask(BuildReadSectorFrame({4, 1, kFF}), pkReadSector));
        EXPECT_EQ(s.view.data, DataText(u"C3"));
    }
}

// --listen takes [HOST:]PORT of this machine; anything else ends the simulator before it serves.
TEST(SimListen, BadAddressesAndAPortInUseEndItWithASay) {
    SimSession holder(SimWire::Tcp);
    const QString busy = holder.path.section(':', -1);
    struct Case {
        QStringList arguments;
        int exit;
        QString said;
    } cases[] = {
        {{"--listen", "65536"}, 2, "not a number from 0 to 65535"},
        {{"--listen", "127.0.0.1:"}, 2, "names no port"},
        {{"--listen", "127.0.0.1"}, 2, "names no port"},
        {{"--listen", "reader.example:4001"}, 2, "an address of this machine"},
        {{"--listen", "example.invalid:0"}, 2, "an address of this machine"},
        {{"--listen", "0", "--listen", "1"}, 2, "give it once"},
        {{"--listen", "0", "--device", "/dev/null"}, 2, "give one"},
        {{"--listen", busy}, 1, "cannot listen at tcp://127.0.0.1:" + busy},
    };
    for (const auto& c : cases) {
        QProcess sim;
        sim.start(QStringLiteral(CARDRW_SIM_PATH), c.arguments);
        ASSERT_TRUE(sim.waitForFinished(30000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(sim.exitCode(), c.exit) << c.arguments.join(' ').toStdString();
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        EXPECT_TRUE(err.contains(c.said)) << c.arguments.join(' ').toStdString() << ": " << err.toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << "no address is printed for a port not served";
    }
}

#ifndef Q_OS_WIN
// A signal while a program is connected ends the simulator cleanly: the connection served goes
// before the listener, with no complaint from Qt about objects deleted out of turn.
TEST(SimListen, ASignalWhileAProgramIsServedEndsItCleanly) {
    SimSession s(SimWire::Tcp);
    ASSERT_TRUE(s.Ask(BuildReadSectorFrame({4, 1, kFF}), pkReadSector)) << "the connection is served";
    const auto complaints = s.Terminate();
    ASSERT_TRUE(complaints) << "the simulator did not end on SIGTERM";
    EXPECT_TRUE(complaints->isEmpty()) << complaints->toStdString();
}
#endif

#ifdef Q_OS_WIN
// Windows has no pseudo-terminals: without --listen the simulator says so and serves nothing.
TEST(SimListen, WithoutItWindowsHasNoPtyMode) {
    QProcess sim;
    sim.start(QStringLiteral(CARDRW_SIM_PATH), QStringList{});
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(sim.readAllStandardError()).contains("pty mode is not available on Windows"));
}
#endif
