/*
 * Drives an Exchange through fakes for the line, the view and the clock, checking what it sends,
 * logs and shows. ExchangeTest builds it without a timer: a request goes out at once and the next
 * chunk ends the wait. PacedExchangeTest adds a timer, so later requests queue until a reply
 * comes, or until the answer window and then a quiet time have passed. The tests play the outside
 * world by calling Receive, BytesArrive and TimePasses, and the order of these calls is what
 * decides the outcome. Each test gets a fresh fixture, so no request carries over.
 */
#include "hex_bytes.h"
#include "link/exchange.h"
#include "protocol/frame.h"
#include "protocol/hex_codec.h"
#include "protocol/text_requests.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cardrw;

namespace {
// Stands in for the serial line. Frames are copied, so they can be compared after the exchange has
// moved on.
struct RecordingWriter : FrameWriter {
    std::vector<std::vector<uint8_t>> writes;
    std::vector<std::string> calls; // "clear" and "write", in order
    // Set to false to have Write refuse a frame; the attempt is recorded all the same.
    bool result = true;
    bool Write(const uint8_t* buffer, uint16_t count) override {
        writes.emplace_back(buffer, buffer + count);
        calls.push_back("write");
        return result;
    }
    void ClearInput() override { calls.push_back("clear"); }
};

// The exchange's clock, advanced by the test.
struct ManualTimer : AnswerTimer {
    // Each Start is kept, also one made while the timer runs, so restarts of a wait can be counted
    // and their lengths compared.
    std::vector<int32_t> starts;
    bool running = false;
    void Start(int32_t ms) override {
        starts.push_back(ms);
        running = true;
    }
    void Stop() override { running = false; }
};

struct RecordingView : ExchangeView {
    std::vector<std::u16string> log;
    // The texts below hold just the latest value; this list also shows repeated updates and their
    // order.
    std::vector<std::string> events; // order of result/data updates
    // Not empty at first, so a test can tell a text left alone from one set to "".
    std::u16string result = u"(previous)";
    std::u16string data = u"(previous data)";
    void AppendLogLine(const std::u16string& line) override { log.push_back(line); }
    void ClearLog() override { log.clear(); }
    void SetResultText(const std::u16string& text) override {
        result = text;
        events.push_back("result");
    }
    void SetDataText(const std::u16string& text) override {
        data = text;
        events.push_back("data");
    }
};

class ExchangeTest : public ::testing::Test {
protected:
    RecordingWriter writer;
    RecordingView view;
    // Must stay below writer and view: members are built in declaration order, and the constructor
    // takes both.
    Exchange exchange{writer, view};

    void Receive(const std::vector<uint8_t>& chunk) {
        exchange.ReceiveChunk(chunk.data(), static_cast<uint16_t>(chunk.size()));
    }
};

// Builds the expected log form, with a blank after each byte as well as the last, without calling
// the code under test.
std::u16string Hex(const std::string& spaced) {
    std::u16string text;
    for (uint8_t b : Bytes(spaced)) {
        const char16_t digits[] = u"0123456789ABCDEF";
        text += digits[b >> 4];
        text += digits[b & 0xF];
        text += u' ';
    }
    return text;
}

std::vector<uint8_t> Sequence(size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(i);
    return out;
}

// 55 bytes in all: the length byte 0x35 (53) counts what lies between itself and the check byte,
// here a status byte, four card number bytes and 48 data bytes.
std::vector<uint8_t> SectorReply() {
    auto reply = Concat({Bytes("35 00 12 34 56 78"), Sequence(48), {0}});
    // Set last, because the check byte is computed from the finished frame.
    reply.back() = FrameCheckByte(reply);
    return reply;
}
} // namespace

TEST_F(ExchangeTest, StartsIdleWithEverythingZero) {
    EXPECT_EQ(exchange.PendingKind(), pkBeep);
    EXPECT_FALSE(exchange.AwaitingReply());
    EXPECT_EQ(exchange.ReplyLength(), 0);
    for (uint8_t b : exchange.ReplyBuffer())
        ASSERT_EQ(b, 0);
}

TEST_F(ExchangeTest, SendRecordsWritesAndLogsOneLine) {
    const auto frame = BuildReadSerialFrame();
    exchange.SendRequest(frame, pkReadSerial);
    EXPECT_EQ(exchange.PendingKind(), pkReadSerial);
    EXPECT_TRUE(exchange.AwaitingReply());
    // Stops the test here if nothing was written, since the next line indexes the first frame.
    ASSERT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(writer.writes[0], Bytes("01 F0 F0"));
    EXPECT_EQ(view.log, std::vector<std::u16string>{u"串口发送数据：01 F0 F0 "});
}

// A false from Write does not cancel the request: it stays outstanding and its send line stays in
// the log.
TEST_F(ExchangeTest, RefusedWriteIsStillLoggedAndAwaited) {
    writer.result = false;
    exchange.SendRequest(BuildBeepFrame(50), pkBeep);
    EXPECT_TRUE(exchange.AwaitingReply());
    EXPECT_EQ(view.log.size(), 1u);
}

TEST_F(ExchangeTest, LogLineBreaksAfterTheThirtyThirdByte) {
    struct Case {
        size_t count;
        std::vector<std::u16string> lines;
    };
    const std::u16string first33 = Hex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 "
                                       "19 1A 1B 1C 1D 1E 1F 20");
    // Continuation lines start with 13 blanks in place of the prefix.
    const std::u16string blanks13(13, u' ');
    const Case cases[] = {
        {0, {u"串口发送数据："}},
        {1, {u"串口发送数据：00 "}},
        {33, {u"串口发送数据：" + first33}},
        {34, {u"串口发送数据：" + first33, blanks13 + u"21 "}},
        {64,
         {u"串口发送数据：" + first33, blanks13 + Hex("21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 "
                                                      "34 35 36 37 38 39 3A 3B 3C 3D 3E 3F")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Empties the recorded log alone, so one exchange can serve all the rows.
        view.log.clear();
        exchange.LogFrame(kSendPrefix, Sequence(c.count));
        EXPECT_EQ(view.log, c.lines);
    }
}

TEST_F(ExchangeTest, LongChunkStillTakesOnlyTwoLines) {
    exchange.LogFrame(kReceivePrefix, Sequence(200));
    ASSERT_EQ(view.log.size(), 2u);
    // One indent plus 167 bytes at three characters each: the second line takes the whole rest and
    // is not broken again.
    EXPECT_EQ(view.log[1].size(), 13u + (200 - 33) * 3);
}

// The card number is read with its first byte highest: 12 34 56 78 is 305419896, padded with a
// zero to ten digits. The 55-byte reply passes the 33-byte line limit, hence two receive lines.
TEST_F(ExchangeTest, ReplyIsLoggedCheckedAndDecoded) {
    exchange.SendRequest(BuildReadSectorFrame({1, 1, u""}), pkReadSector);
    const auto reply = SectorReply();
    Receive(reply);

    EXPECT_FALSE(exchange.AwaitingReply());
    EXPECT_EQ(exchange.ReplyLength(), 55);
    // The buffer is larger than the reply, so the comparison runs over the reply's length.
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), exchange.ReplyBuffer().begin()));
    ASSERT_EQ(view.log.size(), 3u); // one send line, two receive lines
    EXPECT_EQ(view.log[1].substr(0, 7), u"串口接收数据：");
    EXPECT_EQ(view.result, u"物理卡号:12-34-56-78 换算成十位卡号:0305419896");
    EXPECT_EQ(view.data, BytesToHexText(Sequence(48)));
    EXPECT_EQ(view.events, (std::vector<std::string>{"result", "data"}));
}

// A chunk counts only while a request is outstanding. The first one here comes before any request
// and the last one after the wait has ended, so the log holds one send line and one receive line.
TEST_F(ExchangeTest, ChunkWithNobodyWaitingLeavesNoTrace) {
    Receive(Bytes("01 08 08"));
    EXPECT_TRUE(view.log.empty());
    EXPECT_EQ(exchange.ReplyLength(), 0);

    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("01 08 08"));
    Receive(Bytes("01 0C 0C"));
    EXPECT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.result, u"未寻到卡！");
}

// The check byte should be 08. A damaged reply still ends the wait, but the result text stays as
// it was.
TEST_F(ExchangeTest, BadCheckByteIsLoggedButNotDecoded) {
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("01 08 09"));
    EXPECT_FALSE(exchange.AwaitingReply());
    EXPECT_EQ(view.log.back(), u"串口接收数据：01 08 09 ");
    EXPECT_EQ(view.result, u"(previous)");
}

// Chunks are not joined here: the first 20 bytes are taken as the whole reply and end the wait.
// Joining is left to whatever delivers the chunks.
TEST_F(ExchangeTest, ReplySplitInTwoChunks) {
    exchange.SendRequest(BuildReadSectorFrame({1, 1, u""}), pkReadSector);
    const auto reply = SectorReply();
    Receive(std::vector<uint8_t>(reply.begin(), reply.begin() + 20));
    Receive(std::vector<uint8_t>(reply.begin() + 20, reply.end()));
    EXPECT_EQ(view.log.size(), 2u); // the second piece is dropped
    EXPECT_EQ(exchange.ReplyLength(), 20);
    EXPECT_EQ(view.data, u"(previous data)");
}

// Without a timer the second request goes out at once and replaces the pending kind. The first
// chunk is then decoded as a serial number, and the sector reply finds nobody waiting.
TEST_F(ExchangeTest, TwoRequestsThenTwoChunks) {
    exchange.SendRequest(BuildReadSectorFrame({1, 1, u""}), pkReadSector);
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("05 00 12 34 56 78 08"));
    Receive(SectorReply());
    EXPECT_EQ(view.log.size(), 3u);
    EXPECT_EQ(view.result, u"物理卡号:12-34-56-78 换算成十位卡号:0305419896");
    EXPECT_EQ(view.data, u"(previous data)");
}

TEST_F(ExchangeTest, OneByteChunkPassesAndIsHandedOnWithoutEffect) {
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("05"));
    EXPECT_EQ(view.log.back(), u"串口接收数据：05 ");
    EXPECT_EQ(view.result, u"(previous)");
    EXPECT_TRUE(view.events.empty());
}

// A null pointer with length zero is legal input and must not be read; it ends the wait like other
// chunks.
TEST_F(ExchangeTest, EmptyChunkLogsThePrefixAlone) {
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    exchange.ReceiveChunk(nullptr, 0);
    EXPECT_EQ(view.log.back(), u"串口接收数据：");
    EXPECT_FALSE(exchange.AwaitingReply());
}

TEST_F(ExchangeTest, OversizedChunkIsLoggedInFullButNeverDecodedOrOverflows) {
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    // 2048 bytes in total. The log shows them all, while the reply length is capped at the buffer
    // size.
    auto chunk = Concat({Bytes("01 08 08"), Repeat(0, 2045)}); // passes the check, yet is no reply
    Receive(chunk);
    ASSERT_EQ(view.log.size(), 3u);
    EXPECT_EQ(view.log[2].size(), 13u + (2048 - 33) * 3);
    EXPECT_EQ(exchange.ReplyLength(), static_cast<int32_t>(kReplyBufferSize));
    EXPECT_EQ(view.result, u"(previous)");
}

TEST_F(ExchangeTest, ClearingTheLogKeepsTheOutstandingRequest) {
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    exchange.ClearLog();
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(exchange.AwaitingReply());
    Receive(Bytes("05 00 12 34 56 78 08"));
    EXPECT_EQ(view.log, std::vector<std::u16string>{u"串口接收数据：05 00 12 34 56 78 08 "});
    EXPECT_EQ(view.result, u"物理卡号:12-34-56-78 换算成十位卡号:0305419896");
}

// Sending resets the reply length but not the bytes, so readers of the buffer must stop at
// ReplyLength. Index 6 held the first data byte, 00, and index 7 the second, 01.
TEST_F(ExchangeTest, ReplyBufferKeepsOldBytesPastTheNewReply) {
    exchange.SendRequest(BuildReadSectorFrame({1, 1, u""}), pkReadSector);
    Receive(SectorReply());
    exchange.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    EXPECT_EQ(exchange.ReplyLength(), 0);
    Receive(Bytes("01 08 08"));
    EXPECT_EQ(exchange.ReplyLength(), 3);
    EXPECT_EQ(exchange.ReplyBuffer()[6], 0x00);
    EXPECT_EQ(exchange.ReplyBuffer()[7], 0x01); // left over from the sector reply
}

// The exchange as the window runs it: with an answer window.
class PacedExchangeTest : public ExchangeTest {
protected:
    ManualTimer timer;
    // Works on the inherited writer and view, so the recorded writes and texts are read the same
    // way as in the base fixture. The timer is declared first because its address is passed here.
    Exchange paced{writer, view, &timer};

    // Hides the base fixture's Receive, which would hand the chunk to the exchange without a
    // timer.
    void Receive(const std::vector<uint8_t>& chunk) {
        paced.ReceiveChunk(chunk.data(), static_cast<uint16_t>(chunk.size()));
    }
    // What the timer reports when the wait it was started for passes, as the window's QTimer would.
    void TimePasses() {
        // Time can pass only while a wait is running, so calling this also checks that the
        // exchange started one.
        ASSERT_TRUE(timer.running);
        // Cleared before the report, because TimerPassed may start the next wait; clearing it
        // afterwards would wipe that start.
        timer.running = false;
        paced.TimerPassed();
    }
    // The serial component has read bytes it has not yet handed over.
    void BytesArrive() { paced.BytesArriving(); }
};

const std::u16string kCardText = u"物理卡号:12-34-56-78 换算成十位卡号:0305419896";

TEST_F(PacedExchangeTest, ALaterRequestWaitsForTheReplyAndTheRepliesGoToTheirOwnRequests) {
    // A slow reader: the serial number is asked for, then a write with a wrong key is clicked.
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    paced.SendRequest(BuildWriteSectorFrame({1, 1, u"000000000000"}, {}), pkWriteSector);
    paced.SendRequest(BuildBeepFrame(50), pkBeep);
    EXPECT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(view.log.size(), 1u); // the waiting requests are not logged as sent
    // The outstanding request is not counted, only the two behind it.
    EXPECT_EQ(paced.QueuedRequests(), 2u);

    Receive(Bytes("05 00 12 34 56 78 08")); // the serial number's reply, taken as such
    EXPECT_EQ(view.result, kCardText);
    // Handling the reply is itself what sends the next request; no timer step is needed between
    // them.
    ASSERT_EQ(writer.writes.size(), 2u);
    // Index 1 is the command, right behind the length byte.
    EXPECT_EQ(writer.writes[1][1], CmdWriteSector);
    EXPECT_EQ(paced.PendingKind(), pkWriteSector);
    EXPECT_EQ(view.log[2].substr(0, 7), u"串口发送数据："); // the write's send line follows the reply

    // A refusal is an answer too, so the line stays settled and the beep follows at once.
    Receive(Bytes("01 02 02")); // the key was wrong: no success for the write
    EXPECT_NE(view.result.substr(0, 4), u"写卡成功");
    ASSERT_EQ(writer.writes.size(), 3u);
    EXPECT_EQ(writer.writes[2], Bytes("03 0F 32 00 3D"));
    EXPECT_EQ(paced.QueuedRequests(), 0u);
}

TEST_F(PacedExchangeTest, TheInputIsEmptiedRightBeforeEveryRequestGoesOut) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    // The queued request has not cleared anything yet; doing so now could throw away the first
    // one's reply.
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"clear", "write"}));
    TimePasses(); // the answer window
    TimePasses(); // the quiet that settles the line
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"clear", "write", "clear", "write"}));
}

TEST_F(PacedExchangeTest, AWindowWithNoReplySaysSoAndLetsTheNextRequestGo) {
    paced.SetAnswerWindow(1000 + 250);
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("05 00 12 34 56 78 08"));
    ASSERT_EQ(view.result, kCardText);

    paced.SendRequest(BuildWriteSectorFrame({1, 1, u""}, {}), pkWriteSector);
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    // The read queued behind the write has started no wait of its own; a window begins when its
    // request goes out.
    EXPECT_EQ(timer.starts, (std::vector<int32_t>{1250, 1250}));
    TimePasses();
    EXPECT_EQ(view.result, u"读写器无应答！"); // the earlier success no longer stands for the write
    TimePasses();
    ASSERT_EQ(writer.writes.size(), 3u);
    EXPECT_EQ(writer.writes[2], Bytes("01 F0 F0"));
    // In order: the first read's window, the write's window, the quiet of twice 1250 after it
    // passed unanswered, and the last read's window.
    EXPECT_EQ(timer.starts, (std::vector<int32_t>{1250, 1250, 2500, 1250}));
}

TEST_F(PacedExchangeTest, ALateReplyWithNothingSentSinceIsStillDecoded) {
    paced.SendRequest(BuildReadSectorFrame({1, 1, u""}), pkReadSector);
    TimePasses();
    EXPECT_EQ(view.result, u"读写器无应答！");
    // A passed window reports the missing answer but keeps the request open for a late one.
    EXPECT_TRUE(paced.AwaitingReply());
    Receive(SectorReply());
    EXPECT_EQ(view.result, kCardText);
    EXPECT_EQ(view.data, BytesToHexText(Sequence(48)));

    // A request made afterwards goes out once the line has settled.
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    // The late reply does not settle the line by itself, so the new request has to wait for the
    // quiet.
    EXPECT_EQ(writer.writes.size(), 1u);
    TimePasses();
    EXPECT_EQ(writer.writes.size(), 2u);
}

TEST_F(PacedExchangeTest, ALateReplyAfterTheLineSettledWithNothingSentIsStillDecoded) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    TimePasses();
    // The quiet is timed even with nothing queued. It settles the line but does not close the
    // request, which is why the reply below is still decoded.
    TimePasses();
    EXPECT_FALSE(paced.LineUnsettled());
    Receive(Bytes("05 00 12 34 56 78 08"));
    EXPECT_EQ(view.result, kCardText);
    paced.SendRequest(BuildBeepFrame(50), pkBeep); // settled: at once
    EXPECT_EQ(writer.writes.size(), 2u);
}

const std::u16string kRefusedText = u"密码认证失败，卡片序列号已知！" + kCardText;

// The placeholder gives the frame its final length before the check byte is computed; 05 00 12 34
// 56 78 gets 08.
std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) {
    bytes.push_back(0);
    bytes.back() = FrameCheckByte(bytes);
    return bytes;
}

// A reader answering writes after three seconds: the first write gets no answer in its window, the
// operator writes again at once with a key the card refuses.
TEST_F(PacedExchangeTest, ALateWriteSuccessIsNeverTheAnswerOfTheWriteMadeAfterIt) {
    paced.SendRequest(BuildWriteSectorFrame({1, 1, u""}, {}), pkWriteSector);
    TimePasses();
    ASSERT_EQ(view.result, u"读写器无应答！");
    // Once this request is queued, a late reply can no longer be matched with certainty, so it is
    // logged but not shown.
    paced.SendRequest(BuildWriteSectorFrame({2, 1, u"000000000000"}, {}), pkWriteSector);
    EXPECT_EQ(writer.writes.size(), 1u);

    BytesArrive();
    Receive(WithCheck(Bytes("05 00 12 34 56 78"))); // the first write's success
    EXPECT_EQ(view.log.back(), u"串口接收数据：05 00 12 34 56 78 08 ");
    EXPECT_EQ(view.result, u"读写器无应答！"); // not shown while the second write waits
    EXPECT_EQ(writer.writes.size(), 1u);

    // The quiet after the late chunk; only now does the second write go out, and a chunk from here
    // on is its own answer.
    TimePasses();
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[1][kSectorOffset], 2);
    Receive(WithCheck(Bytes("05 0C 12 34 56 78"))); // the second write's own answer
    EXPECT_EQ(view.result, kRefusedText);
    for (const std::u16string& line : view.log)
        EXPECT_EQ(line.find(u"写卡成功"), std::u16string::npos);
}

// A reply whose bytes began inside the window is that request's answer, however long its chunk
// takes to be handed over; the request waiting behind goes out after it.
TEST_F(PacedExchangeTest, AWindowDoesNotPassWhileAReplyIsArriving) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    paced.SendRequest(BuildWriteSectorFrame({1, 1, u"000000000000"}, {}), pkWriteSector);
    BytesArrive();
    // The window's time is up, but the bytes announced before it hold it open: no missing answer
    // is reported and the line stays settled.
    TimePasses();
    EXPECT_EQ(view.result, u"(previous)");
    EXPECT_FALSE(paced.LineUnsettled());
    EXPECT_EQ(writer.writes.size(), 1u);
    BytesArrive();

    Receive(Bytes("05 00 12 34 56 78 08"));
    EXPECT_EQ(view.result, kCardText);
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[1][1], CmdWriteSector);
    // The write's frame is longer than 33 bytes, so it alone takes two lines.
    ASSERT_EQ(view.log.size(), 4u); // the read's send line, its reply, the write's two send lines
    EXPECT_EQ(view.log[2].substr(0, 7), u"串口发送数据：");
    // The write's own window, started as it went out.
    EXPECT_TRUE(timer.running);

    Receive(WithCheck(Bytes("05 0C 12 34 56 78")));
    EXPECT_EQ(view.result, kRefusedText);
}

// Bytes discarded when a request goes out are no reply of its own: its window still passes.
TEST_F(PacedExchangeTest, BytesClearedAtGoingOutDoNotHoldTheWindowOpen) {
    BytesArrive();
    // Sending clears the input and must also forget the arrival noted above. If that mark stayed,
    // the window would be held open for bytes that no longer exist.
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    TimePasses();
    EXPECT_EQ(view.result, u"读写器无应答！");
    EXPECT_TRUE(paced.LineUnsettled());
}

TEST_F(PacedExchangeTest, ARequestMadeWhileUnsettledWaitsForTwiceTheWindowOfSilence) {
    paced.SetAnswerWindow(1250);
    paced.SendRequest(BuildBeepFrame(50), pkBeep);
    TimePasses();
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    // Queuing a request does not start the quiet over; it runs from the moment the window passed.
    EXPECT_EQ(timer.starts, (std::vector<int32_t>{1250, 2500}));

    // Each arrival, and each chunk, starts the quiet over; nothing goes out meanwhile.
    BytesArrive();
    Receive(Bytes("01 00 01")); // the beep's late answer
    BytesArrive();
    Receive(Bytes("01 0C 0D")); // and something more: logged, decoded as nothing
    BytesArrive();
    // Three arrivals and two chunks add five starts to the first quiet, each for the full 2500.
    EXPECT_EQ(timer.starts, (std::vector<int32_t>{1250, 2500, 2500, 2500, 2500, 2500, 2500}));
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(view.log, (std::vector<std::u16string>{u"串口发送数据：03 0F 32 00 3D ", u"串口接收数据：01 00 01 ",
                                                     u"串口接收数据：01 0C 0D "}));
    EXPECT_EQ(view.result, u"读写器无应答！");

    // Quiet while the last bytes gather into their chunk does not settle the line.
    TimePasses();
    EXPECT_EQ(writer.writes.size(), 1u);
    // The chunk the last arrival belonged to. It starts the quiet once more, and as no bytes are
    // pending now, the next pass settles the line.
    Receive(Bytes("00"));
    TimePasses();
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.calls.back(), "write");
    EXPECT_EQ(writer.calls[writer.calls.size() - 2], "clear");
    // Back to the single window, as a request is outstanding again.
    EXPECT_EQ(timer.starts.back(), 1250);
    Receive(Bytes("05 00 12 34 56 78 08"));
    EXPECT_EQ(view.result, kCardText);
}

TEST_F(PacedExchangeTest, RequestsWaitingThroughWindowsAndQuietGoOutInTheOrderMade) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    TimePasses(); // unsettled
    paced.SendRequest(BuildReadSectorFrame({2, 1, u""}), pkReadSector);
    paced.SendRequest(BuildBeepFrame(50), pkBeep);
    paced.SendRequest(BuildReadSectorFrame({3, 1, u""}), pkReadSector);
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    EXPECT_EQ(paced.QueuedRequests(), 4u);

    // Steps run in table order and build on each other's state. Together they cover the ways a
    // queued request gets its turn: after a reply, after a settled quiet, and after a reply that
    // outlasted its window.
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"quiet settles the line", [&] { TimePasses(); }},
        {"sector 2's reply", [&] { Receive(SectorReply()); }},
        {"the beep's window passes", [&] { TimePasses(); }},
        {"quiet, with a byte in between", [&] { BytesArrive(), Receive(Bytes("01 00 01")), TimePasses(); }},
        {"sector 3's reply arriving as its window ends", [&] { BytesArrive(), TimePasses(), Receive(SectorReply()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
    }
    // The first read plus the four queued requests; the checks below fix their order by sector
    // number or whole frame.
    ASSERT_EQ(writer.writes.size(), 5u);
    EXPECT_EQ(writer.writes[1][kSectorOffset], 2);
    EXPECT_EQ(writer.writes[2], Bytes("03 0F 32 00 3D"));
    EXPECT_EQ(writer.writes[3][kSectorOffset], 3);
    EXPECT_EQ(writer.writes[4], Bytes("01 F0 F0"));
    EXPECT_EQ(paced.PendingKind(), pkReadSerial);
    EXPECT_EQ(paced.QueuedRequests(), 0u);
}

TEST_F(PacedExchangeTest, TwoQuickReadsEachGetTheirOwnReplyAndTheSecondEmptiesTheDataBoxWhenItGoesOut) {
    paced.SendRequest(BuildReadSectorFrame({1, 1, u""}), pkReadSector);
    paced.SendRequest(BuildReadSectorFrame({2, 1, u""}), pkReadSector);
    Receive(SectorReply());
    // The first reply sets the result and the data; the third event empties the data box as the
    // waiting read goes out. Sending the first read at once caused no event.
    EXPECT_EQ(view.events, (std::vector<std::string>{"result", "data", "data"}));
    EXPECT_EQ(view.data, u""); // sector 1's bytes do not stand for sector 2
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[1][kSectorOffset], 2);
    Receive(SectorReply());
    EXPECT_EQ(view.data, BytesToHexText(Sequence(48)));
    EXPECT_EQ(view.log.size(), 6u); // send, receive (two lines), send, receive (two lines)
}

TEST_F(PacedExchangeTest, ALostLineDropsWaitingRequestsAndEndsTheOutstandingOne) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("05 00 12 34 56 78 08"));
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    paced.SendRequest(BuildBeepFrame(50), pkBeep);
    // Drops the queue, stops the timer and reports the missing answer in one call.
    paced.EndWithoutReply();
    EXPECT_EQ(view.result, u"读写器无应答！");
    EXPECT_FALSE(paced.AwaitingReply());
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(paced.QueuedRequests(), 0u);
    paced.TimerPassed(); // a report already on its way changes nothing
    // A chunk coming after the end is neither logged nor decoded, unlike a late reply after a
    // passed window.
    Receive(Bytes("05 00 12 34 56 78 08"));
    // The two reads; the beep was dropped from the queue and never written.
    EXPECT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(view.log.size(), 3u);
    EXPECT_EQ(view.result, u"读写器无应答！");
}

TEST_F(PacedExchangeTest, AClosedLineIsSettledForTheNextOpening) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    BytesArrive();
    TimePasses(); // held open by the reply on its way, which the closing cuts short
    // Must also forget the arrival noted above, or the next request's window would be held open
    // and the line would not become unsettled below.
    paced.EndWithoutReply();
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    TimePasses();
    EXPECT_TRUE(paced.LineUnsettled());
    // Ending clears the unsettled state as well, so the beep goes out without waiting for a quiet.
    paced.EndWithoutReply();
    EXPECT_FALSE(paced.LineUnsettled());
    paced.SendRequest(BuildBeepFrame(50), pkBeep);
    EXPECT_EQ(writer.writes.size(), 3u);
}

// The reply already closed the request, so ending must not replace the card text with the
// missing-answer message.
TEST_F(PacedExchangeTest, EndingWithNothingOutstandingLeavesTheResultLine) {
    paced.SendRequest(BuildReadSerialFrame(), pkReadSerial);
    Receive(Bytes("05 00 12 34 56 78 08"));
    paced.EndWithoutReply();
    EXPECT_EQ(view.result, kCardText);
}
