// cardrw-cli on a PC/SC reader: a private pcscd whose virtual reader (vpcd) has the real cardrw-sim
// as its card (--pcsc). The same commands, the same promises as on a serial reader: keys, dump,
// restore and issue through APDUs, a swapped card told by its UID, the reader unplugged a lost port.
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "issuance_cli_fixtures.h"
#include "pcsc_stand.h"

#include <QJsonArray>

using namespace cardrw;
using namespace cardrw::cli;

namespace {
// The name selects the ACR122U's profile; the simulated card takes that reader's commands.
const std::string kReaderName = "ACS ACR122U PICC Interface";

class CliThroughPcsc : public PcscStandTest {
protected:
    void SetUp() override {
        PcscStandTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(Cards());
        stand_ = std::make_unique<PcscStand>(standName_);
        ASSERT_TRUE(stand_->Ready()) << stand_->Problem().toStdString();
        sim_ = std::make_unique<Sim>(QStringList{"--pcsc", QStringLiteral("127.0.0.1:%1").arg(stand_->VpcdPort(0)),
                                                 "--profile", simProfile_, "--control", "--card", Cards()},
                                     SimWire::Pty);
    }

    QString Name() const { return QString::fromStdString(stand_->ReaderName(0)); }
    QStringList Reader() const { return {"--reader", Name()}; }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Cards() const { return dir_.filePath("cards"); }

    // Puts the card in the field and waits until PC/SC has it there (vpcd looks a few times a second).
    bool Present(const QString& uid, const QString& shown) {
        if (!sim_->Command("present " + uid))
            return false;
        return WaitFor([&] { return RunCli(Reader() + QStringList{"serial"}).out.contains(shown); }, 30000);
    }

    std::string standName_ = kReaderName;
    QString simProfile_ = "acr122u"; // the kind of reader the simulated card is in
    QTemporaryDir dir_;
    std::unique_ptr<PcscStand> stand_;
    std::unique_ptr<Sim> sim_;
};

const QString kData = QString("11 22 33 ") + QString("00 ").repeated(45);
} // namespace

TEST_F(CliThroughPcsc, ReadersListsTheReaderWithTheProfileItsNameSelects) {
    Result r = RunCli({"readers"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("pcsc\tpcsc:" + Name() + "\tprofile acr122u (ACS ACR122U)\n")) << r.out.toStdString();
    r = RunCli({"--json", "readers"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    const QJsonArray readers = JsonLine(r.out, 0)["readers"].toArray();
    const auto pcsc = std::find_if(readers.begin(), readers.end(),
                                   [](const QJsonValue& reader) { return reader["kind"].toString() == "pcsc"; });
    ASSERT_NE(pcsc, readers.end()) << r.out.toStdString();
    const QJsonObject reader = pcsc->toObject();
    EXPECT_EQ(reader["port"].toString(), "pcsc:" + Name());
    EXPECT_EQ(reader["profile"]["id"].toString(), "acr122u");
}

// A whole card through PC/SC: its keys found, a sector written and read back, the card dumped,
// changed, restored from the dump; the traffic lines are the APDUs and their responses.
TEST_F(CliThroughPcsc, KeysDumpAndRestoreWorkAsOnASerialReader) {
    ASSERT_TRUE(Present("12345678", kCard));
    Result r = RunCli(Reader() + QStringList{"--json", "keys"}, 60000);
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString();
    const QJsonArray sectors = JsonLine(r.out, 0)["sectors"].toArray();
    ASSERT_EQ(sectors.size(), 16) << r.out.toStdString();
    for (const QJsonValue& sector : sectors)
        EXPECT_EQ(sector["key_a"].toString(), "FFFFFFFFFFFF") << r.out.toStdString();

    r = RunCli(Reader() + QStringList{"--json", "write", "--sector", "2", "--data", "11 22 33", "--pad"});
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(JsonLine(r.out, 0)["verified"].toBool()) << r.out.toStdString();

    const QString dump = Path("dump.mct");
    r = RunCli(Reader() + QStringList{"--json", "dump", "--out", dump}, 60000);
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(JsonLine(r.out, 0)["sectors_read"].toArray().size(), 16) << r.out.toStdString();

    r = RunCli(Reader() + QStringList{"write", "--sector", "2", "--data", "44", "--pad"});
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString();
    r = RunCli(Reader() + QStringList{"restore", dump, "--sectors", "2", "--yes"}, 60000);
    ASSERT_EQ(r.exit, kExitOk) << r.out.toStdString() << r.err.toStdString();

    r = RunCli(Reader() + QStringList{"--verbose", "read", "--sector", "2"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, kCard + "\n" + kData + "\n");
    EXPECT_TRUE(r.err.contains("APDU> FF B0 00 08 10")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression("APDU< 11 22 33( 00){13} 90 00"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("串口")) << "no serial frame is shown: " << r.err.toStdString();
}

// The journal says which reader issued each card: pcsc:NAME.
TEST_F(CliThroughPcsc, IssueJournalsTheReaderAsItsPort) {
    ASSERT_TRUE(Present("A0000001", "A0-00-00-01"));
    const QString csv = Path("staff.csv");
    WriteText(csv, IssuanceCsv(1));
    const QString journal = Path("journal.sqlite");
    const Result r = RunCli(kFastIssue + Reader() +
                                QStringList{"issue", "--from", csv, "--sector", "2", "--journal", journal, "--job",
                                            "staff", "--count", "1", "--poll", "20"},
                            60000);
    ASSERT_EQ(r.exit, kExitOk) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(SavedSector(Cards(), "A0000001", 2), RowData(1));
    issuance::Journal read(journal.toStdString(), issuance::Journal::Access::Read);
    const auto attempts = read.Attempts("staff");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].port, "pcsc:" + Name());
    EXPECT_EQ(attempts[0].uid, "A0000001");
}

// Another card takes the place of the one polled as a request goes out: the request gets no answer
// (it may have reached a card), and the card that answers next is told by its own UID, never
// taken for the one before.
TEST_F(CliThroughPcsc, ACardSwappedIsToldByItsUid) {
    ASSERT_TRUE(Present("12345678", kCard));
    ASSERT_TRUE(sim_->Command("swap 87654321 later"));
    const Result r = RunCli(
        Reader() + QStringList{"--json", "batch", "read", "--sector", "1", "--count", "2", "--poll", "20"}, 60000);
    EXPECT_EQ(r.exit, kExitNoReply) << r.out.toStdString() << r.err.toStdString();
    const QJsonObject first = JsonLine(r.out, 0);
    EXPECT_EQ(first["card"].toString(), "12345678") << r.out.toStdString();
    EXPECT_EQ(first["exit"].toInt(), kExitNoReply) << r.out.toStdString();
    EXPECT_TRUE(first["error"].toString().contains("may still have reached the card")) << r.out.toStdString();
    const QJsonObject second = JsonLine(r.out, 1);
    EXPECT_EQ(second["card"].toString(), "87654321") << r.out.toStdString();
    EXPECT_EQ(second["exit"].toInt(-1), kExitOk) << r.out.toStdString();
    EXPECT_TRUE(sim_->Await("swapped 12345678>87654321"));
}

// The reader's buzzer: the beep command and a run's beeps sound it where the profile has a beep
// command; where it has none the run's beeps are left out and the beep command is refused, with
// nothing sent.
TEST_F(CliThroughPcsc, BeepsGoOnlyToAReaderThatCanBeep) {
    ASSERT_TRUE(Present("12345678", kCard));
    const QString beep = "APDU> FF 00 40 00 04 01 00 01 01";
    Result r = RunCli(Reader() + QStringList{"--verbose", "beep"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(beep)) << r.err.toStdString();
    const QStringList batch = {"--verbose", "--json", "batch", "read", "--sector", "1", "--count", "1"};
    r = RunCli(Reader() + batch);
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(beep)) << r.err.toStdString();
    r = RunCli(Reader() + QStringList{"--profile", "standard"} + batch);
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("APDU> FF B0")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("APDU> FF 00 40")) << r.err.toStdString();

    r = RunCli(Reader() + QStringList{"--verbose", "--profile", "standard", "beep"});
    EXPECT_EQ(r.exit, kExitReaderFailure) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot beep")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing was sent")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("APDU>")) << r.err.toStdString();
}

// A reader whose name tells nothing (vpcd's own) gets the standard profile, which a reader that
// takes the key type in Load Key (an SCL3711) refuses; --profile gives it the one it takes.
class CliThroughUnknownPcsc : public CliThroughPcsc {
protected:
    CliThroughUnknownPcsc() {
        standName_ = "Virtual PCD";
        simProfile_ = "scl3711";
    }
};

TEST_F(CliThroughUnknownPcsc, AProfileGivenOverridesTheOneTheNameSelects) {
    Result r = RunCli({"readers"});
    EXPECT_TRUE(r.out.contains("pcsc:" + Name() + "\tprofile standard")) << r.out.toStdString();
    ASSERT_TRUE(Present("12345678", kCard));
    r = RunCli(Reader() + QStringList{"--verbose", "read", "--sector", "1"});
    EXPECT_NE(r.exit, kExitOk) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("APDU> FF 82 00 00 06 FF FF FF FF FF FF")) << r.err.toStdString();
    r = RunCli(Reader() + QStringList{"--verbose", "--profile", "scl3711", "read", "--sector", "1"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("APDU> FF 82 00 60 06 FF FF FF FF FF FF")) << r.err.toStdString();
}

// The reader unplugged (its PC/SC service gone) while a run waits for the next card: the port is
// lost, said with the reader's name.
TEST_F(CliThroughPcsc, TheReaderUnpluggedIsALostPort) {
    ASSERT_TRUE(Present("12345678", kCard));
    CliProcess cli(Reader() + QStringList{"--json", "batch", "read", "--sector", "1", "--count", "2", "--poll", "20"});
    ASSERT_TRUE(cli.AwaitLines(1)) << cli.out.toStdString();
    EXPECT_EQ(JsonLine(cli.out, 0)["exit"].toInt(-1), kExitOk) << cli.out.toStdString();
    stand_->Unplug();
    const Result r = cli.Finish(30000);
    EXPECT_EQ(r.exit, kExitPortFailed) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE((r.out + r.err).contains(Name())) << r.out.toStdString() << r.err.toStdString();
}
