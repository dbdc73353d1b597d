// cardrw-cli's PC/SC readers where no PC/SC service answers (its socket names nothing): how a
// PC/SC reader is named and given a profile, what is refused before anything opens, what `readers`
// lists. The runs against a real pcscd are cli_pcsc_stand_test.cpp's.
#include "cli/exit_status.h"
#include "cli_fixtures.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cardrw::cli;

namespace {
// PC/SC's clients look for the service at this socket: with nothing there, PC/SC lists no reader.
class NoPcscService {
public:
    NoPcscService() {
        saved_ = qgetenv(kVariable);
        had_ = qEnvironmentVariableIsSet(kVariable);
        qputenv(kVariable, dir_.filePath("pcscd.comm").toUtf8());
    }
    ~NoPcscService() {
        if (had_)
            qputenv(kVariable, saved_);
        else
            qunsetenv(kVariable);
    }

private:
    static constexpr const char* kVariable = "PCSCLITE_CSOCK_NAME";
    QTemporaryDir dir_;
    QByteArray saved_;
    bool had_ = false;
};

struct OptionCase {
    const char* name;
    QStringList arguments;
    int exit;
    QStringList said; // each on stderr
};
} // namespace

// Every way of naming a PC/SC reader and its profile that is wrong is told, and nothing opens; a
// reader PC/SC does not list is a port that does not open, named with the readers there are.
TEST(CliPcsc, ReaderOptionsAreCheckedAndAReaderNotListedIsNamed) {
    const NoPcscService none;
    const OptionCase cases[] = {
        {"both --reader and --port",
         {"--reader", "ACS ACR122U", "--port", "/dev/null", "serial"},
         kExitBadArgument,
         {"--reader and --port name the reader twice"}},
        {"--port pcsc: without a name", {"--port", "pcsc:", "serial"}, kExitBadArgument, {"pcsc: names no reader"}},
        {"a profile that is none",
         {"--reader", "ACS ACR122U", "--profile", "acr999", "serial"},
         kExitBadArgument,
         {"'acr999' is no reader profile", "standard", "acr122u"}},
        {"a profile for a serial port",
         {"--port", "/dev/null", "--profile", "acr122u", "serial"},
         kExitBadArgument,
         {"only a PC/SC reader", "has a profile"}},
        {"a profile for a reader on the network",
         {"--port", "tcp://127.0.0.1:9", "--profile", "standard", "serial"},
         kExitBadArgument,
         {"only a PC/SC reader"}},
        {"an empty reader name", {"--reader", "", "serial"}, kExitBadArgument, {"--reader", "an empty value"}},
        {"an empty profile", {"--reader", "X", "--profile", "", "serial"}, kExitBadArgument, {"an empty value"}},
        {"a bad baud rate is bad for a PC/SC reader too",
         {"--reader", "X", "--baud", "fast", "serial"},
         kExitBadArgument,
         {"--baud"}},
        {"the command's own arguments first",
         {"--reader", "X", "read", "--sector", "16"},
         kExitBadArgument,
         {"--sector"}},
        {"--reader not listed",
         {"--reader", "ACS ACR122U PICC Interface 00 00", "serial"},
         kExitPortFailed,
         {"PC/SC lists no reader named 'ACS ACR122U PICC Interface 00 00'", "it lists none"}},
        {"--port pcsc:NAME not listed",
         {"--port", "pcsc:Virtual PCD 00 00", "read", "--sector", "1"},
         kExitPortFailed,
         {"no reader named 'Virtual PCD 00 00'"}},
        {"a known profile, the reader still not listed",
         {"--reader", "X", "--profile", "acr122u", "keys"},
         kExitPortFailed,
         {"no reader named 'X'"}},
        {"the baud rate and parity ignored, and said",
         {"--reader", "X", "--baud", "9600", "--parity", "odd", "serial"},
         kExitPortFailed,
         {"--baud and --parity: ignored for a PC/SC reader"}},
        {"the reply rules ignored, and said",
         {"--reader", "X", "--timeout", "50", "--quiet-time-only", "serial"},
         kExitPortFailed,
         {"--timeout and --quiet-time-only: ignored for a PC/SC reader"}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunCli(c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        for (const QString& said : c.said)
            EXPECT_TRUE(r.err.contains(said)) << said.toStdString() << " not in: " << r.err.toStdString();
    }
    // No note without the serial settings given.
    const Result r = RunCli({"--reader", "X", "serial"});
    EXPECT_FALSE(r.err.contains("ignored")) << r.err.toStdString();
}

TEST(CliPcsc, AReaderNotListedIsAJsonErrorWithThePortsExitStatus) {
    const NoPcscService none;
    const Result r = RunCli({"--json", "--reader", "ACS ACR122U", "serial"});
    EXPECT_EQ(r.exit, kExitPortFailed);
    const QJsonObject error = JsonLine(r.out, 0);
    EXPECT_EQ(error["exit"].toInt(), kExitPortFailed) << r.out.toStdString();
    EXPECT_TRUE(error["error"].toString().contains("'ACS ACR122U'")) << r.out.toStdString();
}

// `readers` needs no reader, lists the serial ports and no PC/SC reader when no service answers,
// and ends with 0 either way; a bad --port does not concern it.
TEST(CliPcsc, ReadersListsTheSerialPortsAndNoPcscReaderWithoutTheService) {
    const NoPcscService none;
    Result r = RunCli({"--port", "/dev/cardrw-no-such-device", "readers"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    // Why no PC/SC reader is there is said, on stderr: the list itself stands.
    EXPECT_TRUE(r.err.startsWith("cardrw-cli: PC/SC does not answer, so no PC/SC reader is listed: "))
        << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    if (lines == QStringList{"no readers found"})
        SUCCEED() << "no serial port either";
    else
        for (const QString& line : lines)
            EXPECT_TRUE(line.startsWith("serial\t")) << line.toStdString();

    r = RunCli({"--json", "readers"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    const QJsonObject listed = JsonLine(r.out, 0);
    EXPECT_EQ(listed["exit"].toInt(-1), kExitOk) << r.out.toStdString();
    ASSERT_TRUE(listed["readers"].isArray()) << r.out.toStdString();
    EXPECT_EQ(listed["readers"].toArray().size(), lines == QStringList{"no readers found"} ? 0 : lines.size());
    for (const QJsonValue& reader : listed["readers"].toArray()) {
        EXPECT_EQ(reader["kind"].toString(), "serial") << r.out.toStdString();
        EXPECT_FALSE(reader["port"].toString().isEmpty()) << r.out.toStdString();
    }
}

// The profiles a PC/SC reader can be given are listed with their readers, the standard one first.
TEST(CliPcsc, ReadersHelpListsTheProfiles) {
    const Result r = RunCli({"readers", "--help"});
    EXPECT_EQ(r.exit, kExitOk);
    const qsizetype profiles = r.out.indexOf("The profiles:");
    ASSERT_GE(profiles, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.mid(profiles).contains(QRegularExpression("\n  standard +\\S")));
    EXPECT_TRUE(r.out.mid(profiles).contains(QRegularExpression("\n  acr122u +ACS ACR122U")));
    EXPECT_LT(r.out.indexOf("  standard"), r.out.indexOf("  acr122u"));
}
