// cardrw-cli end to end against cardrw-sim, both as separate programs.
#include "cli/outcome.h"
#include "hex_bytes.h"
#include "line_helpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace cardrw::cli;

namespace {
class Sim {
public:
    explicit Sim(const QStringList& arguments = {}) {
        process_.start(QStringLiteral(CARDRW_SIM_PATH), arguments);
        process_.waitForStarted();
        WaitFor([this] { return process_.canReadLine(); }, 5000);
        path = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Sim() {
        process_.terminate();
        process_.waitForFinished();
    }
    QString path;

private:
    QProcess process_;
};

struct Result {
    int exit;
    QString out;
    QString err;
};

Result RunCli(const QStringList& arguments, int timeoutMs = 10000) {
    QProcess cli;
    cli.start(QStringLiteral(CARDRW_CLI_PATH), arguments);
    cli.waitForFinished(timeoutMs);
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");
} // namespace

TEST(CliOutcome, ExitStatusByReply) {
    struct Case {
        const char* reply;
        ExitCode exit;
    } cases[] = {
        {"01 00 00", kExitOk},
        {"01 08 08", kExitNoCard},
        {"05 0C 12 34 56 78 04", kExitAuthFailed},
        {"05 00 12 34 56 78 08", kExitOk},
        {"01 09 09", kExitReaderFailure},
        {"01 08 09", kExitBadCheck},
        {"07 00 00", kExitReaderFailure},
        {"05", kExitReaderFailure},
        {"05 00 12 12", kExitReaderFailure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyReply(Bytes(c.reply)).exit, c.exit) << c.reply;
}

TEST(Cli, EachCommandAgainstTheSimulatedReader) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    struct Case {
        QStringList arguments;
        int exit;
        QString out;
    } cases[] = {
        {{"beep"}, kExitOk, ""},
        {{"beep", "--ms", "300"}, kExitOk, ""},
        {{"serial"}, kExitOk, kCard + "\n"},
        {{"write", "--sector", "3", "--data", "11 22", "--data", "33"}, kExitOk, "写卡成功 " + kCard + "\n"},
        {{"read", "--sector", "3"}, kExitOk, kCard + "\n11 22 33 " + QString("00 ").repeated(45) + "\n"},
        {{"read", "--sector", "3", "--key-type", "B"},
         kExitReaderFailure,
         "密码认证成功,卡片序列号已知,但读取扇区内容失败！" + kCard + "\n"},
        {{"change-key", "--sector", "4", "--new-key", "A0A1A2A3A4A5"}, kExitOk, "更改密码成功 " + kCard + "\n"},
        {{"read", "--sector", "4"}, kExitAuthFailed, "密码认证失败，卡片序列号已知！" + kCard + "\n"},
        {{"change-keys", "--sector", "5", "--mode", "ab", "--key-b", "B0B1B2B3B4B5"},
         kExitOk,
         "更改密码成功 " + kCard + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(port + c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Cli, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    Sim sim;
    const QStringList port = {"--port", sim.path};
    struct Case {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"read", "--key", "GG"}, "'$GG' is not a valid integer value."},
        {{"beep", "--ms", "abc"}, "'abc' is not a valid integer value."},
        {{"write", "--data", "1122"}, "'$2 ' is not a valid integer value."},
        {{"change-keys", "--access", "FFFFFF69"}, "控制字无效，写入后该扇区将永久无法使用，操作已取消！"},
        {{"read", "--sector", "16"}, "--sector takes 0 to 15."},
        {{"read", "--key-type", "C"}, "--key-type takes A or B."},
        {{"change-keys", "--mode", "b"}, "--mode takes a, ab or ab-access."},
        {{"--timeout", "0", "serial"}, "--timeout and --wait take at least 1 ms."},
        {{"fly"}, "unknown command 'fly'; see --help."},
        {{"read", "--bogus"}, "Unknown option 'bogus'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(port + c.arguments);
        EXPECT_EQ(r.exit, kExitBadArgument);
        EXPECT_EQ(r.err, "cardrw-cli: " + c.message + "\n");
    }
    // Nothing reached the card: the factory key still reads sector 1.
    EXPECT_EQ(RunCli(port + QStringList{"read"}).exit, kExitOk);
}

TEST(Cli, ReaderFaultsHaveTheirOwnExitStatus) {
    struct Case {
        QStringList sim;
        int exit;
    } cases[] = {
        {{"--no-card"}, kExitNoCard},
        {{"--collision"}, kExitReaderFailure},
        {{"--silent"}, kExitNoReply},
        {{"--corrupt-check"}, kExitBadCheck},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sim.join(' ').toStdString());
        Sim sim(c.sim);
        EXPECT_EQ(RunCli({"--port", sim.path, "--wait", "500", "serial"}).exit, c.exit);
    }
    EXPECT_EQ(RunCli({"--port", "/dev/cardrw-no-such-device", "serial"}).exit, kExitPortFailed);
}

TEST(Cli, JsonAndTrafficLines) {
    Sim sim;
    const Result r = RunCli({"--port", sim.path, "--json", "--verbose", "serial"});
    ASSERT_EQ(r.exit, kExitOk);
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(object["status"].toInt(), 0);
    EXPECT_EQ(object["card"].toString(), "12345678");
    EXPECT_EQ(object["card_decimal"].toString(), "0305419896");
    EXPECT_EQ(object["result"].toString(), kCard);
    EXPECT_EQ(r.err, "串口发送数据：01 F0 F0 \n串口接收数据：05 00 12 34 56 78 08 \n");

    const Result none = RunCli({"--port", sim.path, "--json", "read", "--key", "GG"});
    EXPECT_EQ(QJsonDocument::fromJson(none.out.toUtf8()).object()["exit"].toInt(), kExitBadArgument);
}

TEST(Cli, AccessBytesDecodedAndEncoded) {
    const Result decoded = RunCli({"access", "78778869"});
    EXPECT_EQ(decoded.exit, kExitOk);
    EXPECT_TRUE(decoded.out.startsWith("数据块0：读 A|B，写 B\n"));
    EXPECT_EQ(RunCli({"access", "FFFFFF69"}).out, "无效\n");
    EXPECT_EQ(RunCli({"access", "FFFFFF69"}).exit, kExitBadArgument);
    EXPECT_EQ(RunCli({"access", "--encode"}).out, "FF078069\n");
    EXPECT_EQ(
        RunCli({"access", "--encode", "--block0", "100", "--block1", "100", "--block2", "100", "--trailer", "011"}).out,
        "78778869\n");
    EXPECT_EQ(RunCli({"access", "--encode", "--trailer", "2"}).exit, kExitBadArgument);
}

TEST(Cli, BatchWritesEveryCardPresentedOnce) {
    Sim sim({"--cards", "11111111,22222222,33333333", "--present", "700", "--absent", "400"});
    const Result r = RunCli(
        {"--port", sim.path, "--json", "batch", "write", "--data", "AB CD", "--count", "3", "--poll", "50"}, 20000);
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QString cards[] = {"11111111", "22222222", "33333333"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(object["card"].toString(), cards[i]);
        EXPECT_EQ(object["exit"].toInt(), kExitOk);
        EXPECT_TRUE(object["result"].toString().startsWith("写卡成功 "));
    }
}

TEST(Cli, BatchEndsCleanlyOnInterrupt) {
    Sim sim({"--cards", "44444444,55555555", "--present", "500", "--absent", "5000"});
    QProcess cli;
    cli.start(QStringLiteral(CARDRW_CLI_PATH), {"--port", sim.path, "batch", "read", "--poll", "50"});
    ASSERT_TRUE(WaitFor([&] { return cli.canReadLine(); }, 10000));
    EXPECT_TRUE(QString::fromUtf8(cli.readLine()).startsWith("物理卡号:44-44-44-44"));
    cli.terminate(); // as Ctrl+C
    ASSERT_TRUE(cli.waitForFinished(5000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), kExitOk);
}

TEST(Cli, HelpForEveryCommand) {
    for (const QString command : {"beep", "serial", "read", "write", "change-key", "change-keys", "access"}) {
        const Result r = RunCli({command, "--help"});
        EXPECT_EQ(r.exit, 0) << command.toStdString();
        EXPECT_TRUE(r.out.contains("--help")) << command.toStdString();
    }
    EXPECT_TRUE(RunCli({"batch", "write", "--help"}).out.contains("--count"));
    EXPECT_TRUE(RunCli({"--help"}).out.contains("Exit status"));
}
