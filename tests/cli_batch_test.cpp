// Batch work takes each card once, records the card that answered, and stops cleanly.
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "protocol/request_frames.h"
#include "windows_reasons.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

using namespace cardrw;
using namespace cardrw::cli;

TEST(CliBatch, ACardIsGoneOnlyAfterTwoNoCardAnswersInARow) {
    FarEnd reader;
    CliProcess cli(
        {"--port", reader.Path(), "--json", "--wait", "300", "batch", "read", "--count", "2", "--poll", "10"});
    EXPECT_EQ(reader.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(SectorReply("00 AA AA AA AA", 1)), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    // The card flickers: one "no card", a garbled answer, no answer, then the card again.
    reader.Answer(Sealed("08"));
    reader.Answer(Bytes("01 08 00"));
    reader.Answer({});
    reader.Answer(Sealed("08"));
    reader.Answer(Sealed("00 AA AA AA AA"));
    // Gone: two in a row. The next card is taken.
    reader.Answer(Sealed("08"));
    reader.Answer(Sealed("08"));
    EXPECT_EQ(reader.Answer(Sealed("00 BB BB BB BB")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(SectorReply("00 BB BB BB BB", 2)), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep); // the last card: the run ends with it
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(JsonLine(r.out, 0)["card"].toString(), "AAAAAAAA");
    EXPECT_EQ(JsonLine(r.out, 1)["card"].toString(), "BBBBBBBB") << r.out.toStdString();
}

TEST(CliBatch, ANewCardPutDownAtOnceIsTakenWithoutAnEmptyField) {
    FarEnd reader;
    CliProcess cli(
        {"--port", reader.Path(), "--json", "--wait", "300", "batch", "read", "--count", "2", "--poll", "10"});
    reader.Answer(Sealed("00 AA AA AA AA"));
    reader.Answer(SectorReply("00 AA AA AA AA", 1));
    reader.Answer(Sealed("00"));
    // Still the same card, then straight away another one: the first is gone, the new one is taken.
    reader.Answer(Sealed("00 AA AA AA AA"));
    EXPECT_EQ(reader.Answer(Sealed("00 BB BB BB BB")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(Sealed("00 BB BB BB BB")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(SectorReply("00 BB BB BB BB", 2)), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep); // the last card: the run ends with it
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(JsonLine(r.out, 0)["card"].toString(), "AAAAAAAA");
    EXPECT_EQ(JsonLine(r.out, 1)["card"].toString(), "BBBBBBBB") << r.out.toStdString();
}

TEST(CliBatch, ACardSwappedBetweenPollAndRequestIsReportedAsSuch) {
    FarEnd reader;
    CliProcess cli(
        {"--port", reader.Path(), "--json", "--wait", "300", "batch", "read", "--count", "1", "--poll", "10"});
    reader.Answer(Sealed("00 AA AA AA AA"));
    EXPECT_EQ(reader.Answer(SectorReply("00 BB BB BB BB", 1)), cardrw::CmdReadSector);
    // A card not done gets three short beeps, as in every run; nothing else is sent.
    for (int beep = 0; beep < 3; ++beep)
        EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    const Result r = cli.Finish();
    EXPECT_FALSE(reader.NextRequest(100));
    EXPECT_EQ(r.exit, kExitCardSwapped);
    const QJsonObject object = JsonLine(r.out, 0);
    EXPECT_EQ(object["exit"].toInt(), kExitCardSwapped);
    EXPECT_EQ(object["card"].toString(), "BBBBBBBB");
    EXPECT_EQ(object["error"].toString(), "card swapped: polled AAAAAAAA, answered BBBBBBBB");
    EXPECT_FALSE(object.contains("result"));
}

// A card whose request goes unanswered is named in its failure, in JSON and as text.
TEST(CliBatch, ACardWithoutAReplyIsNamedInItsFailure) {
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "text");
        FarEnd reader;
        QStringList arguments{"--port", reader.Path(), "--wait", "300",    "batch",
                              "read",   "--count",     "1",      "--poll", "10"};
        if (json)
            arguments.insert(2, "--json");
        CliProcess cli(arguments);
        reader.Answer(Sealed("00 AA AA AA AA"));
        EXPECT_EQ(reader.Answer({}), cardrw::CmdReadSector);
        for (int beep = 0; beep < 3; ++beep)
            EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, kExitNoReply) << r.err.toStdString();
        if (json) {
            const QJsonObject object = JsonLine(r.out, 0);
            EXPECT_EQ(object["exit"].toInt(), kExitNoReply) << r.out.toStdString();
            EXPECT_EQ(object["card"].toString(), "AAAAAAAA") << r.out.toStdString();
            EXPECT_TRUE(object["error"].toString().startsWith("no reply")) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.err.startsWith("cardrw-cli: card AAAAAAAA: no reply")) << r.err.toStdString();
        }
    }
}

TEST(CliBatch, ADeviceThatDisappearsEndsTheBatch) {
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--wait", "300", "batch", "read", "--poll", "10"});
    EXPECT_EQ(reader.Answer(Sealed("08")), cardrw::CmdReadSerial);
    reader.Hangup();
    const Result r = cli.Finish(5000);
    EXPECT_EQ(r.exit, kExitPortFailed);
    EXPECT_EQ(r.err, "cardrw-cli: " + reader.LostLine() + "\n");
}

TEST(CliBatch, AnInterruptWaitsForTheOutstandingReply) {
#ifdef _WIN32
    GTEST_SKIP() << kSignalBeforeTheReply;
#else
    struct Case {
        bool sigint;
        int exit;
    } cases[] = {{true, 130}, {false, 143}};
    for (const auto& c : cases) {
        FarEnd reader;
        CliProcess cli({"--port", reader.Path(), "--json", "batch", "read", "--poll", "10"});
        reader.Answer(Sealed("00 AA AA AA AA"));
        const auto request = reader.NextRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ((*request)[1], cardrw::CmdReadSector);
        if (c.sigint)
            ::kill(static_cast<pid_t>(cli.process.processId()), SIGINT);
        else
            cli.process.terminate();
        // The signal is pending before the reply is written, so the run takes it before it can read
        // the reply: it is interrupted while the reply is awaited, with no pause here.
        reader.Send(SectorReply("00 AA AA AA AA", 7));
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        const QJsonObject object = JsonLine(r.out, 0);
        EXPECT_EQ(object["exit"].toInt(), kExitOk) << r.out.toStdString();
        EXPECT_EQ(object["data"].toString(), QString("07 ").repeated(48).trimmed());
    }
#endif
}
