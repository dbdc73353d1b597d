// cardrw-sim as a separate program on a pseudo-terminal, spoken to through the real serial
// component and the exchange, as the utility does.
#include "line_helpers.h"
#include "link/comm.h"
#include "link/exchange.h"
#include "protocol/text_requests.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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

// A running simulator with the utility's link open on its device.
class SimSession {
public:
    // A wait that fails throws out of the constructor, so the destructor does not run; the
    // QProcess member still cleans up after itself. The first line printed is the device path, and
    // nothing can be opened before it has arrived.
    explicit SimSession(const QStringList& arguments = {}) {
        sim_.start(QStringLiteral(CARDRW_SIM_PATH), arguments);
        if (!sim_.waitForStarted(5000) || !WaitFor([this] { return sim_.canReadLine(); }, 5000))
            throw std::runtime_error("cardrw-sim did not start");
        path = QString::fromUtf8(sim_.readLine()).trimmed();
        comm.CommName = path;
        comm.BaudRate = 19200;
        comm.Parity = TParity::None;
        // A pause longer than this ends a chunk, so a reply sent without such pauses reaches the
        // handler in one piece. The --split case below relies on its 150 being well above this 30.
        comm.ReadIntervalTimeout = 30;
        // Each chunk is counted here, also one that the exchange then drops. That is how a test
        // can tell a dropped piece from one that never came.
        comm.OnReceiveData = [this](TComm*, const uint8_t* buffer, uint16_t length) {
            ++chunks;
            exchange.ReceiveChunk(buffer, length);
        };
        comm.Open();
    }
    // The link is closed while the simulator still holds its end of the line, and only then is the
    // process stopped. Waiting for its end lets a later session use the same card image.
    ~SimSession() {
        comm.Close();
        sim_.terminate();
        sim_.waitForFinished(5000);
    }

    // Sends and waits until the reply has been taken (or the wait runs out).
    template <size_t N> bool Ask(const std::array<uint8_t, N>& frame, TPendingKind kind, int waitMs = 3000) {
        // The count is taken before sending, so a reply that comes in very early still counts as
        // new. Running out of time returns false but does not cancel the request.
        const int before = chunks;
        exchange.SendRequest(frame, kind);
        return WaitFor([&] { return chunks > before; }, waitMs);
    }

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

// The default of 48 groups is a sector's three data blocks of 16 bytes. The space after the last
// group belongs to the expected text.
std::u16string DataText(const std::u16string& group, int count = 48) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += group + u" ";
    return text;
}
} // namespace

// The steps share one card and depend on their order: the read after the write expects 5A, and the
// read after the key change has to fail because kDefaults still carries the old key.
TEST(SimProcess, AnswersEveryRequestAsTheDecoderExpects) {
    SimSession s;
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

    // Authenticates with the new key and puts back the factory keys and access bits; the last read
    // shows that kDefaults works again.
    ASSERT_TRUE(s.Ask(BuildChangeKeysAndAccessFrame({1, 1, u"A0A1A2A3A4A5"}, kFF, u"FF078069", kFF, 2), pkChangeKey));
    EXPECT_EQ(s.view.result, u"更改密码成功 " + kCard);
    ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
    EXPECT_EQ(s.view.result, kCard);
}

TEST(SimProcess, FieldOptions) {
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
        SimSession s(c.arguments);
        ASSERT_TRUE(s.Ask(BuildReadSerialFrame(), pkReadSerial));
        EXPECT_EQ(s.view.result, c.result);
    }
}

TEST(SimProcess, MisbehaviourOptionsReachTheLine) {
    {
        // The first piece is an incomplete reply, so it is logged but yields no data. The second
        // arrives with chunks at 2 while the log stays at two lines.
        SimSession s({"--split", "150"});
        ASSERT_TRUE(s.Ask(BuildReadSectorFrame(kDefaults), pkReadSector));
        EXPECT_TRUE(WaitFor([&] { return s.chunks == 2; }, 10000))
            << "a pause longer than the time-out splits the reply";
        EXPECT_EQ(s.view.log.size(), 2u) << "the second piece is dropped";
        EXPECT_EQ(s.view.data, u"");
    }
    {
        // The right check byte is 08; F7 is the same byte with all bits inverted. The raw bytes
        // are still logged, but no result is shown.
        SimSession s({"--corrupt-check"});
        ASSERT_TRUE(s.Ask(BuildReadSerialFrame(), pkReadSerial));
        EXPECT_EQ(s.view.log.back(), u"串口接收数据：05 00 12 34 56 78 F7 ");
        EXPECT_EQ(s.view.result, u"");
    }
    {
        SimSession s({"--silent"});
        EXPECT_FALSE(s.Ask(BuildReadSerialFrame(), pkReadSerial, 500));
        EXPECT_TRUE(s.exchange.AwaitingReply());
    }
    {
        // The first wait gives up at 100, before the reply is sent at about 300. The request is
        // still pending then, so the late reply is decoded as usual.
        SimSession s({"--delay", "300"});
        EXPECT_FALSE(s.Ask(BuildReadSerialFrame(), pkReadSerial, 100));
        EXPECT_TRUE(WaitFor([&] { return s.chunks == 1; }));
        EXPECT_EQ(s.view.result, kCard);
    }
}

TEST(SimProcess, CardImageSurvivesARestart) {
    const QString image = QDir::temp().filePath("cardrw-sim-process-test.bin");
    // An image left by an aborted run would otherwise be loaded as the starting card.
    QFile::remove(image);
    {
        SimSession s({"--card", image});
        ASSERT_TRUE(s.Ask(BuildWriteSectorFrame({4, 1, kFF}, {DataText(u"C3")}), pkWriteSector));
    }
    {
        // The first session's scope has ended, so a new process has to take the data from the
        // file.
        SimSession s({"--card", image});
        ASSERT_TRUE(s.Ask(BuildReadSectorFrame({4, 1, kFF}), pkReadSector));
        EXPECT_EQ(s.view.data, DataText(u"C3"));
    }
    QFile::remove(image);
}
