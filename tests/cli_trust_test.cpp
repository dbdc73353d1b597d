// cardrw-cli never takes a reply for a request it does not answer, never reports an unchecked
// write as success, and never shows bytes it did not read.
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "protocol/request_frames.h"
#include "windows_reasons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

using namespace cardrw;
using namespace cardrw::cli;

namespace {
const QString k48Bytes = QString("5A ").repeated(48).trimmed();
} // namespace

TEST(CliTrust, ALateReplyToAnEarlierProgramIsNotTakenForAWrite) {
    Sim sim({"--delay", "1000"});
    const Result serial = RunCli({"--port", sim.path, "--wait", "500", "serial"});
    EXPECT_EQ(serial.exit, kExitNoReply);
    const Result write = RunCli({"--port", sim.path, "write", "--key", "000000000000", "--data", k48Bytes});
    EXPECT_FALSE(write.out.contains("写卡成功")) << write.out.toStdString();
    EXPECT_EQ(write.exit, kExitAuthFailed) << write.err.toStdString();
}

TEST(CliTrust, ALateReplyInTheSameSessionIsNotTakenForTheNextRequest) {
    // The first poll gets its answer only after the answer window; the session must let the line
    // go quiet (one more window) and empty it before it polls again.
    constexpr int kAnswerWindowMs = 1000;
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--json", "--wait", QString::number(kAnswerWindowMs), "batch", "read",
                    "--count", "1", "--poll", "10"});
    ASSERT_EQ(reader.Answer({}), cardrw::CmdReadSerial);
    // No event marks the end of the window, so the late reply is timed: half a window after it,
    // half a window before the quiet time could end. Either side takes a half-window stall of one
    // process to miss. The line is watched meanwhile: no poll may come so soon.
    EXPECT_FALSE(reader.NextRequest(kAnswerWindowMs * 3 / 2));
    reader.Send(Sealed("00 11 11 11 11")); // late, for the first poll
    EXPECT_EQ(reader.Answer(Sealed("00 22 22 22 22")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(SectorReply("00 22 22 22 22", 0x5A)), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    reader.Answer(Sealed("08"));
    reader.Answer(Sealed("08"));
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["card"].toString(), "22222222") << r.out.toStdString();
}

TEST(CliTrust, RepliesOfTheWrongShapeAreBadReplies) {
    const QString kNotUnderstood = "cardrw-cli: a reply the reader never sends for this request";
    struct Case {
        QStringList command;
        std::vector<uint8_t> reply;
        QString err;
    } cases[] = {
        {{"serial"}, Concat({Sealed("00 12 34 56 78"), Repeat(0, 100)}), kNotUnderstood}, // a chunk over 104 bytes
        {{"serial"}, SectorReply("00 12 34 56 78", 0), kNotUnderstood},
        {{"read"}, Sealed("00 12 34 56 78"), kNotUnderstood},
        {{"beep"}, Sealed("00 12 34 56 78"), kNotUnderstood},
        // Whether a request that changes the card reached it is not known from such a reply.
        {{"write", "--data", k48Bytes, "--no-verify"},
         Concat({Sealed("00 12 34 56 78"), Bytes("00")}),
         kNotUnderstood + "; the request may still have reached the card"},
        {{"change-key", "--new-key", "A0A1A2A3A4A5"},
         Concat({Sealed("00 12 34 56 78"), Bytes("00")}),
         kNotUnderstood + "; the request may still have reached the card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        FarEnd reader;
        CliProcess cli(QStringList{"--port", reader.Path()} + c.command);
        reader.Answer(c.reply);
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, kExitBadReply);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + "\n");
    }
}

TEST(CliTrust, AWriteIsReadBackBeforeItIsReportedAsDone) {
    struct Case {
        std::vector<uint8_t> readBack;
        int exit;
        QString err;
    } cases[] = {
        {SectorReply("00 12 34 56 78", 0x5A), kExitOk, ""},
        {SectorReply("00 12 34 56 78", 0x00), kExitVerifyFailed,
         "cardrw-cli: written, but the sector reads back otherwise\n"},
        {SectorReply("00 87 65 43 21", 0x5A), kExitVerifyFailed,
         "cardrw-cli: written, but another card answered the read-back\n"},
        {Sealed("0C 12 34 56 78"), kExitNotVerified,
         "cardrw-cli: written, not verified: the read-back says 密码认证失败，卡片序列号已知！\n"},
        {{}, kExitNotVerified, "cardrw-cli: written, not verified: no reply to the read-back\n"},
    };
    for (const auto& c : cases) {
        FarEnd reader;
        CliProcess cli({"--port", reader.Path(), "--wait", "300", "write", "--data", k48Bytes});
        EXPECT_EQ(reader.Answer(Sealed("00 12 34 56 78")), cardrw::CmdWriteSector);
        EXPECT_EQ(reader.Answer(c.readBack), cardrw::CmdReadSector);
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.contains("写卡成功"), c.exit == kExitOk) << r.out.toStdString();
    }
}

TEST(CliTrust, WriteThenReadOnTheSimulatedReader) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    const Result write =
        RunCli(port + QStringList{"write", "--sector", "2", "--data", QString("01 ").repeated(47) + "FF"});
    EXPECT_EQ(write.exit, kExitOk) << write.err.toStdString();
    EXPECT_EQ(write.out, "写卡成功 " + kCard + "\n");
    const Result read = RunCli(port + QStringList{"read", "--sector", "2", "--json"});
    const QJsonObject object = QJsonDocument::fromJson(read.out.toUtf8()).object();
    EXPECT_EQ(object["data"].toString(), QString("01 ").repeated(47) + "FF");
}

TEST(CliTrust, APartlyReadSectorShowsWhatWasNotRead) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    // Blocks 1 and 2 of sector 7 become unreadable; block 0 stays readable with key A.
    ASSERT_EQ(RunCli(port + QStringList{"write", "--sector", "7", "--data", QString("AB").repeated(48)}).exit, kExitOk);
    ASSERT_EQ(RunCli(port + QStringList{"change-keys", "--sector", "7", "--key-a", "FFFFFFFFFFFF", "--access",
                                        "9961E669", "--key-b", "FFFFFFFFFFFF"})
                  .exit,
              kExitOk);

    const Result text = RunCli(port + QStringList{"read", "--sector", "7"});
    EXPECT_EQ(text.exit, kExitReaderFailure);
    EXPECT_EQ(text.out, "第0块读出，但第1、2块没读出，仅扇区内容前16个字节的数据有效！\n" + kCard + "\n" +
                            QString("AB ").repeated(16) + QString("-- ").repeated(32) + "\n");

    const Result json = RunCli(port + QStringList{"read", "--sector", "7", "--json"});
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object["status"].toInt(), 2);
    const QJsonArray blocks = object["blocks"].toArray();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].toString(), QString("AB ").repeated(16).trimmed());
    EXPECT_TRUE(blocks[1].isNull());
    EXPECT_TRUE(blocks[2].isNull());
    EXPECT_FALSE(object["data"].toString().contains("00"));
}

TEST(CliTrust, AReplyCutInTwoIsABadReplyUnlessTheQuietTimeSpansTheCut) {
    Sim sim({"--split", "150"});
    const Result cut = RunCli({"--port", sim.path, "--timeout", "30", "serial"});
    EXPECT_EQ(cut.exit, kExitBadReply);
    EXPECT_EQ(cut.out, "");
    // The second half, left on the line, is not taken for the next request.
    const Result whole = RunCli({"--port", sim.path, "--timeout", "400", "serial"});
    EXPECT_EQ(whole.exit, kExitOk) << whole.err.toStdString();
    EXPECT_EQ(whole.out, kCard + "\n");
}

#ifndef _WIN32
namespace {
// Each signal that ends a run, and the exit status it ends with.
const struct {
    int signal;
    int exit;
} kInterrupts[] = {{SIGINT, 130}, {SIGTERM, 143}};
} // namespace
#endif

// A request may have reached the card when the operator presses Ctrl+C: its reply is still awaited
// and reported, and the exit status says the run was interrupted, also when no reply comes.
TEST(CliTrust, AnInterruptWaitsForTheReplyReportsItAndEndsWith130Or143) {
#ifdef _WIN32
    GTEST_SKIP() << kSignalBeforeTheReply;
#else
    for (const auto& c : kInterrupts) {
        for (const bool replies : {true, false}) {
            SCOPED_TRACE(testing::Message() << "signal " << c.signal << (replies ? ", a reply" : ", no reply"));
            FarEnd reader;
            CliProcess cli({"--port", reader.Path(), "--wait", replies ? "2000" : "300", "serial"});
            ASSERT_TRUE(reader.NextRequest());
            // kill() leaves the signal pending before the reply is written, so the run takes it
            // before it can read the reply: it is interrupted while the reply is awaited.
            ::kill(static_cast<pid_t>(cli.process.processId()), c.signal);
            if (replies)
                reader.Send(Sealed("00 12 34 56 78"));
            const Result r = cli.Finish();
            EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
            EXPECT_TRUE(replies ? r.out.contains(kCard) : r.err.contains("no reply"))
                << r.out.toStdString() << r.err.toStdString();
        }
    }
#endif
}

// Ctrl+C during a key search ends it before the next request, and what was found is shown.
TEST(CliTrust, AnInterruptEndsAKeySearchBetweenRequests) {
#ifdef _WIN32
    GTEST_SKIP() << kSignalBeforeTheReply;
#else
    for (const auto& c : kInterrupts) {
        SCOPED_TRACE(c.signal);
        FarEnd reader;
        CliProcess cli({"--port", reader.Path(), "keys", "--sectors", "0-15"});
        EXPECT_EQ(reader.Answer(SectorReply("00 12 34 56 78", 0)), CmdReadSector);
        ASSERT_TRUE(reader.NextRequest());
        ::kill(static_cast<pid_t>(cli.process.processId()), c.signal);
        reader.Send(SectorReply("00 12 34 56 78", 0));
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("sector  key A")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("the search stopped after 1 of 16 sectors: interrupted")) << r.err.toStdString();
    }
#endif
}
