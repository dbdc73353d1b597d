// `cardrw-cli issue` and `journal` against real SQLite files, the real cardrw-sim and a reader the
// test plays.
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "gb18030_here.h"
#include "issuance_cli_fixtures.h"
#include "protocol/request_frames.h"
#include "windows_reasons.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace cardrw;
using namespace cardrw::cli;

namespace {
const QStringList& kFast = kFastIssue;

class CliIssue : public IssuanceFolderTest {
protected:
    QString Journal() const { return dir_.filePath("journal.sqlite"); }
    QString Csv(int rows) {
        const QString path = Path("staff.csv");
        WriteText(path, IssuanceCsv(rows));
        return path;
    }
    QStringList Issue(const QString& port, const QString& csv) const {
        return kFast + QStringList{"--port", port,        "issue",   "--from", csv, "--sector",
                                   "2",      "--journal", Journal(), "--poll", "20"};
    }
};
} // namespace

TEST_F(CliIssue, AFileWithProblemsIsRefusedWholeWithItsLineNumbersAndNoCardIsTouched) {
    // The simulated card is given as a file that does not exist yet. It is saved only when the
    // card is written, so its absence at the end shows that no write reached it.
    Sim sim({"--card", Cards() + "/12345678.bin"});
    WriteText(Path("bad.csv"), "record,data\n"
                               "R1," +
                                   HexOf(RowData(1)) +
                                   "\n"
                                   "R2,00112233\n"
                                   "R1," +
                                   HexOf(RowData(3)) +
                                   "\n"
                                   "R4," +
                                   HexOf(RowData(4)).replace(0, 2, "GG") +
                                   "\n"
                                   "=SUM(A1)," +
                                   HexOf(RowData(6)) +
                                   "\n"
                                   "R\x1B]7," +
                                   HexOf(RowData(7)) + "\n");
    const Result r = RunCli(Issue(sim.path, Path("bad.csv")));
    EXPECT_EQ(r.exit, kExitBadArgument);
    EXPECT_FALSE(r.err.contains('\x1B')); // the file's escape never reaches the terminal
    for (const char* line : {"line 3", "line 4", "line 5", "line 6, column 1: record: starts with '='",
                             "line 7, column 2: record: holds the control character U+001B"})
        EXPECT_TRUE(r.err.contains(line)) << line << "\n" << r.err.toStdString();
    // Standard output carries outcome lines for cards. A refused list has none, and its problems
    // go to standard error.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(QFileInfo::exists(Cards() + "/12345678.bin")); // the card never changed
    EXPECT_FALSE(QFileInfo::exists(Journal()));
}

// Arguments that name no usable journal or job are refused before the port opens (the port here
// does not exist: reaching it would end with 3).
TEST_F(CliIssue, AJournalFolderThatDoesNotExistAndABlankJobAreRefusedBeforeThePortOpens) {
    const QString csv = Csv(1);
    const QStringList issue = {"--port", "/dev/cardrw-no-such-device", "issue", "--from", csv, "--sector", "2"};
    struct Case {
        const char* name;
        QStringList arguments;
        QString says;
    };
    const Case cases[] = {
        {"journal in a missing folder", issue + QStringList{"--journal", Path("nodir/journal.sqlite")},
         "--journal: the folder " + Path("nodir") + " does not exist (only the default journal's folder is made)"},
        {"journal under a file", issue + QStringList{"--journal", csv + "/journal.sqlite"}, csv + " is not a folder"},
        {"empty job", issue + QStringList{"--journal", Journal(), "--job", ""}, "--job: an empty value"},
        {"blank job", issue + QStringList{"--journal", Journal(), "--job", " \t "}, "--job: an empty job name"},
        {"listing a blank job", {"journal", "--journal", Journal(), "--job", " "}, "--job: an empty job name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunCli(c.arguments);
        EXPECT_EQ(r.exit, kExitBadArgument);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Path("nodir")));
    EXPECT_FALSE(QFileInfo::exists(Journal()));

#ifndef _WIN32 // Qt asks Windows for AppData, which no variable moves for a test
    // The default journal's folder, in the user's data directory, is made.
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", Path("data"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(CARDRW_CLI_PATH), issue);
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), kExitPortFailed) << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(Path("data/cardrw/journal.sqlite")).isFile());
#endif
}

// --count N ends once the Nth card's outcome is journalled and printed, whatever it was, and never
// waits for that card to leave: nothing is sent after its last request.
TEST_F(CliIssue, CountEndsWithTheLastCardsLineWithoutWaitingForItToLeave) {
    std::vector<uint8_t> back = Concat({Bytes("00 00 AA AA AA AA"), RowData(1), Bytes("00")});
    back[0] = static_cast<uint8_t>(back.size() - 2);
    back.back() = cardrw::FrameCheckByte(back);
    struct Case {
        const char* name;
        bool issuedBefore;
        std::vector<std::vector<uint8_t>> replies; // after the poll that finds card AAAAAAAA
        QString line;
        int exit;
    };
    const Case cases[] = {
        {"issued", false, {Sealed("00 AA AA AA AA"), back, Sealed("00")}, "R001 AAAAAAAA issued", kExitOk},
        {"already issued", true, {}, "R001 AAAAAAAA skipped-already-issued", kExitOk},
        // A card not issued gets three short beeps.
        {"failed",
         false,
         {Sealed("0C AA AA AA AA"), Sealed("00"), Sealed("00"), Sealed("00")},
         "R001 AAAAAAAA auth-failed",
         kExitAuthFailed},
    };
    const QString csv = Csv(2);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString journal = Path(QString("count%1.sqlite").arg(++run));
        if (c.issuedBefore) {
            cardrw::issuance::Journal earlier(journal.toStdString(), cardrw::issuance::Journal::Access::Issue);
            earlier.FinishAttempt(earlier.BeginAttempt({"staff.csv", "R001", {0xAA, 0xAA, 0xAA, 0xAA}, 2, "", "x"}),
                                  {.result = cardrw::issuance::AttemptResult::Issued});
        }
        FarEnd reader;
        CliProcess cli({"--port", reader.Path(), "--wait", "300", "issue", "--from", csv, "--sector", "2", "--journal",
                        journal, "--poll", "10", "--count", "1"});
        EXPECT_EQ(reader.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdReadSerial);
        for (const auto& reply : c.replies)
            EXPECT_NE(reader.Answer(reply), 0);
        const Result r = cli.Finish(5000);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.line)) << r.out.toStdString();
        EXPECT_EQ(r.out.count('\n'), 1);
        EXPECT_FALSE(reader.NextRequest(100)); // the card was not waited for
    }
}

// An export never touches a file that is there, and says so before the journal is even opened
// (here there is none).
TEST_F(CliIssue, AnExportOntoAFileThatExistsIsABadArgumentAndTheFileIsLeftAlone) {
    WriteText(Path("mine.csv"), "the issuer's own file\n");
    std::vector<std::pair<const char*, const char*>> cases = {
        {"mine.csv", " already exists; it is left as it is (--force replaces it)\n"}};
#ifndef _WIN32 // symbolic links need an administrator or developer mode on Windows
    ASSERT_TRUE(QFile::link(Path("mine.csv"), Path("link.csv")));
    ASSERT_TRUE(QFile::link(Path("nowhere.csv"), Path("dangling.csv")));
    cases.push_back({"link.csv", " already exists; it is left as it is (--force replaces it)\n"});
    cases.push_back({"dangling.csv", ": a link to nothing; it is never replaced\n"});
#endif
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        const Result r = RunCli({"journal", "--journal", Path("none.sqlite"), "--export", Path(name)});
        EXPECT_EQ(r.exit, kExitBadArgument);
        EXPECT_EQ(r.err, "cardrw-cli: --export: " + Path(name) + why);
    }
    EXPECT_EQ(ReadText(Path("mine.csv")), "the issuer's own file\n");
#ifndef _WIN32
    EXPECT_EQ(QFileInfo(Path("link.csv")).symLinkTarget(), Path("mine.csv"));
    EXPECT_EQ(QFileInfo(Path("dangling.csv")).symLinkTarget(), Path("nowhere.csv"));
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere.csv")));
#endif
    EXPECT_FALSE(QFileInfo::exists(Path("none.sqlite")));
    // Where the export cannot go is a bad argument too, not a journal problem.
    QDir(dir_.path()).mkdir("folder.csv");
    for (const auto& [target, why] : {std::pair{Path("nodir/x.csv"), QString(" does not exist")},
                                      std::pair{Path("folder.csv"), QString(" is a folder")}}) {
        const Result r = RunCli({"journal", "--journal", Path("none.sqlite"), "--export", target, "--force"});
        EXPECT_EQ(r.exit, kExitBadArgument) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(why)) << r.err.toStdString();
    }
}

// The path given as the journal holds plain text. The run must end with the journal's own exit
// code, leave the text byte for byte as it was and not write to the card waiting in the field.
TEST_F(CliIssue, AJournalThatCannotBeUsedIsRefusedBeforeAnyCardIsTouched) {
    Sim sim({"--card", Cards() + "/12345678.bin"});
    WriteText(Journal(), "these are the issuer's notes, not a database\n");
    const Result r = RunCli(Issue(sim.path, Csv(2)));
    EXPECT_EQ(r.exit, kExitJournalFailed);
    EXPECT_TRUE(r.err.contains("is not an SQLite database; it is left as it is")) << r.err.toStdString();
    EXPECT_EQ(ReadText(Journal()), "these are the issuer's notes, not a database\n");
    EXPECT_FALSE(QFileInfo::exists(Cards() + "/12345678.bin"));
}

TEST_F(CliIssue, AReadOnlyJournalIsRefusedBeforeAnyCardIsTouched) {
    Sim sim({"--control", "--card", Cards()});
    ASSERT_TRUE(sim.Command("present 12345678"));
    const QString csv = Csv(2);
    // A first run makes the journal, then it is made read-only.
    const Result first = RunCli(Issue(sim.path, csv) + QStringList{"--count", "1"}, 20000);
    ASSERT_EQ(first.exit, kExitOk) << first.err.toStdString();
    const std::string before = ReadText(Journal());
    const std::vector<uint8_t> card = SavedSector(Cards(), "12345678", 2);
    QStringList command = QStringList{QStringLiteral(CARDRW_CLI_PATH)} + Issue(sim.path, csv);
    QProcess cli;
#ifdef _WIN32
    // The read-only attribute binds every user, an administrator too.
    ASSERT_TRUE(
        QFile::setPermissions(Journal(), QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
    cli.start(command.takeFirst(), command);
#else
    chmod(Journal().toUtf8().constData(), 0444);
    // Root writes any file: the refusal is shown as an ordinary user, who may use the simulated port.
    if (geteuid() == 0) {
        chmod(dir_.path().toUtf8().constData(), 0777);
        chmod(sim.path.toUtf8().constData(), 0666);
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    }
    cli.start(geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command);
#endif
    ASSERT_TRUE(cli.waitForFinished(10000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), kExitJournalFailed) << err.toStdString();
    EXPECT_TRUE(err.contains("is read-only: issuing needs to write to it")) << err.toStdString();
    EXPECT_EQ(ReadText(Journal()), before);
    EXPECT_EQ(SavedSector(Cards(), "12345678", 2), card);
}

TEST_F(CliIssue, TwoIssuingProcessesOnOneJournalAreNeverBothAtWork) {
    Sim empty({"--no-card"});
    const QString csv = Csv(2);
    CliProcess first(Issue(empty.path, csv));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(Journal() + ".lock"); }, 10000));
    Sim sim({"--card", Cards() + "/12345678.bin"});
    const Result second = RunCli(Issue(sim.path, csv));
    EXPECT_EQ(second.exit, kExitJournalFailed);
    EXPECT_TRUE(second.err.contains("is in use by another issuing process")) << second.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Cards() + "/12345678.bin"));
#ifdef _WIN32
    first.process.kill(); // a console program takes no WM_CLOSE; its lock is taken over (JournalTest)
    first.Finish();
#else
    first.process.terminate();
    EXPECT_EQ(first.Finish().exit, 143);
#endif
}

// Each card its own row; a card presented again is reported with its record, not written again;
// the export says which card holds which record, as the cards themselves do.
TEST_F(CliIssue, IssuesEachRecordOnceSkipsARepeatedCardAndExportsWhatTheCardsHold) {
    const QString a = CardUid(1), b = CardUid(2), c = CardUid(3);
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(QStringList{"--json"} + Issue(sim.path, Csv(3)));
    Hand hand(sim, cli);
    // The && keeps the turns in order and stops at the first that fails. Card a comes back while
    // R003 is still open: if it were not recognised, it would take R003 and nothing would be left
    // for c.
    ASSERT_TRUE(hand.Turn(a) && hand.Turn(b) && hand.Turn(a) && hand.Turn(c)) << cli.out.toStdString();
    const Result r = cli.Finish();
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(JsonLine(r.out, 0)["record"].toString(), "R001");
    EXPECT_EQ(JsonLine(r.out, 0)["exit"].toInt(-1), kExitOk);
    EXPECT_EQ(JsonLine(r.out, 1)["record"].toString(), "R002");
    const QJsonObject repeat = JsonLine(r.out, 2);
    EXPECT_EQ(repeat["record"].toString(), "R001");
    EXPECT_EQ(repeat["uid"].toString(), a);
    EXPECT_EQ(repeat["result"].toString(), "skipped-already-issued");
    EXPECT_FALSE(repeat["issued_at"].toString().isEmpty());
    EXPECT_EQ(JsonLine(r.out, 3)["record"].toString(), "R003");
    // No --count was given: the run ends by itself because its third and last row is issued.
    EXPECT_TRUE(r.err.contains("every row of job 'staff.csv' is issued (3)")) << r.err.toStdString();

    // The journal holds four attempts for three records, since a skipped card is journalled as an
    // attempt too. The export further down has one line per record and leaves the skip out.
    const std::vector<std::string> expected = {
        "R001 " + a.toStdString() + " issued", "R002 " + b.toStdString() + " issued",
        "R001 " + a.toStdString() + " skipped-already-issued", "R003 " + c.toStdString() + " issued"};
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"), expected);
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1));
    EXPECT_EQ(SavedSector(Cards(), b, 2), RowData(2));
    EXPECT_EQ(SavedSector(Cards(), c, 2), RowData(3));

    const Result exported = RunCli({"journal", "--journal", Journal(), "--export", Path("out.csv")});
    ASSERT_EQ(exported.exit, kExitOk) << exported.err.toStdString();
    // The export ends its lines with CR LF. The size is asserted first because the checks below
    // index up to lines[3].
    const QStringList lines = QString::fromStdString(ReadText(Path("out.csv"))).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "record,uid,time,result,uid_decimal");
    EXPECT_TRUE(lines[1].startsWith("R001," + a + ",")) << lines[1].toStdString();
    // The last column is the UID read as one hexadecimal number: A0000001 is 10 × 268435456 + 1 =
    // 2684354561.
    EXPECT_TRUE(lines[1].endsWith(",issued,2684354561")) << lines[1].toStdString(); // A0000001
    EXPECT_TRUE(lines[3].startsWith("R003," + c + ","));

    // An existing file is never replaced without --force.
    WriteText(Path("keep.csv"), "the issuer's own file\n");
    const Result refused = RunCli({"journal", "--journal", Journal(), "--export", Path("keep.csv")});
    EXPECT_EQ(refused.exit, kExitBadArgument);
    EXPECT_TRUE(refused.err.contains("already exists; it is left as it is")) << refused.err.toStdString();
    EXPECT_EQ(ReadText(Path("keep.csv")), "the issuer's own file\n");
    EXPECT_EQ(RunCli({"journal", "--journal", Journal(), "--export", Path("keep.csv"), "--force"}).exit, kExitOk);
    EXPECT_EQ(ReadText(Path("keep.csv")), ReadText(Path("out.csv")));

    // Under --json the export says in one object what it wrote; the file is the same.
    const Result json = RunCli({"--json", "journal", "--journal", Journal(), "--export", Path("json.csv")});
    ASSERT_EQ(json.exit, kExitOk) << json.err.toStdString();
    EXPECT_EQ(json.out.count('\n'), 1) << json.out.toStdString();
    const QJsonObject said = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // The objects are compared whole, so an extra key fails as well as a wrong value. "records" is
    // 3: the skipped attempt is not counted.
    EXPECT_EQ(said, (QJsonObject{{"exit", 0}, {"export", Path("json.csv")}, {"records", 3}}));
    EXPECT_EQ(ReadText(Path("json.csv")), ReadText(Path("out.csv")));

    // Running the same command again touches no card: every row is issued.
    const Result again = RunCli(Issue(sim.path, Csv(3)));
    EXPECT_EQ(again.exit, kExitOk);
    EXPECT_EQ(again.out, "");
    // Still the four attempts of the first run: the finished job ended without starting another
    // one, although a simulator was there to poll.
    EXPECT_EQ(JournalLines(Journal(), "staff.csv").size(), 4u);
}

// The reader answers the write for another card than the one polled, and that card refused the
// key: nothing was written anywhere, and the row goes to the next card.
TEST_F(CliIssue, ASwappedCardThatRefusedTheWriteLeavesItsRowForTheNext) {
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--wait", "300", "issue", "--from", Csv(1), "--sector", "2", "--journal",
                    Journal(), "--poll", "10"});
    EXPECT_EQ(reader.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(Sealed("0C BB BB BB BB")), cardrw::CmdWriteSector);
    // No read-back for a swapped card, three short beeps for a card not issued, then polls until it is gone.
    for (int beep = 0; beep < 3; ++beep)
        EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    EXPECT_EQ(reader.Answer(Sealed("08")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(Sealed("08")), cardrw::CmdReadSerial);
    // The next card gets the row.
    EXPECT_EQ(reader.Answer(Sealed("00 CC CC CC CC")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(Sealed("00 CC CC CC CC")), cardrw::CmdWriteSector);
    std::vector<uint8_t> back = Concat({Bytes("00 00 CC CC CC CC"), RowData(1), Bytes("00")});
    back[0] = static_cast<uint8_t>(back.size() - 2);
    back.back() = cardrw::FrameCheckByte(back);
    EXPECT_EQ(reader.Answer(back), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    reader.Answer(Sealed("08"));
    reader.Answer(Sealed("08"));
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitCardSwapped) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0], "R001 AAAAAAAA swapped: the reader answered for card BBBBBBBB, not the card polled; nothing "
                        "was written (the key was refused)");
    EXPECT_EQ(lines[1], "R001 CCCCCCCC issued");
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"),
              (std::vector<std::string>{"R001 AAAAAAAA swapped", "R001 CCCCCCCC issued"}));
}

// Card B slides in between A's poll and the write and takes the record: the record stays with B.
// A, presented again, gets the next record, never this one; B is read back (in the same turn, or
// in its own later) and issued without a second write.
TEST_F(CliIssue, ASwappedCardThatTookTheWriteKeepsTheRecordAndThePolledCardGetsAnother) {
    const QString a = CardUid(1), b = CardUid(2);
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(Issue(sim.path, Csv(2)));
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn(a + ">" + b, 2) && hand.Turn(a)) << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitReaderFailure) << r.err.toStdString() << r.out.toStdString();
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("R001 " + a + " unknown: write: the reader answered for card " + b +
                                    ", not the card polled; record R001 stays with card " + b))
        << lines[0].toStdString();
    lines.removeFirst();
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{"R001 " + b + " issued: checked: the card already held this row", "R002 " + a + " issued"}));
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(2));
    EXPECT_EQ(SavedSector(Cards(), b, 2), RowData(1));

    const Result listing = RunCli({"--json", "journal", "--journal", Journal()});
    ASSERT_EQ(listing.exit, kExitOk) << listing.err.toStdString();
    const QJsonArray attempts = QJsonDocument::fromJson(listing.out.toUtf8()).array();
    ASSERT_EQ(attempts.size(), 3);
    const QJsonObject swap = attempts[0].toObject();
    EXPECT_EQ(swap["uid"].toString(), a);
    EXPECT_EQ(swap["reply_uid"].toString(), b);
    EXPECT_EQ(swap["result"].toString(), "unknown");
    EXPECT_TRUE(swap["detail"].toString().contains("stays with card " + b));
}

// journal release frees a record in doubt, with its reason; anything else is refused and named.
TEST_F(CliIssue, JournalReleaseFreesARecordInDoubtWithItsReason) {
    {
        cardrw::issuance::Journal journal(Journal().toStdString(), cardrw::issuance::Journal::Access::Issue);
        journal.BeginAttempt({"staff.csv", "R001", {0xAA, 0xAA, 0xAA, 0xAA}, 2, "", "x"}); // never finished
        journal.FinishAttempt(journal.BeginAttempt({"staff.csv", "R002", {0xCC, 0xCC, 0xCC, 0xCC}, 2, "", "x"}),
                              {.result = cardrw::issuance::AttemptResult::Issued});
    }
    const QStringList release{"journal", "release", "--journal", Journal(), "--job", "staff.csv"};
    struct Refused {
        QStringList arguments;
        int exit;
        const char* says;
    };
    for (const Refused& c : std::vector<Refused>{
             {{"--record", "R001"}, kExitBadArgument, "--reason: a release needs the reason"},
             {{"--record", "R001", "--reason", "  "}, kExitBadArgument, "--reason: a release needs the reason"},
             {{"--record", "R001", "--reason", "lost\nsecond line"},
              kExitBadArgument,
              "holds the control character U+000A"},
             {{"--record", "R002", "--reason", "x"},
              kExitBadArgument,
              "nothing released: record 'R002' of job "
              "'staff.csv' is issued"},
             {{"--record", "R009", "--reason", "x"}, kExitBadArgument, "has no attempt in the job"},
         }) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(release + c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    const Result missing = RunCli(
        {"journal", "release", "--journal", Path("none.sqlite"), "--job", "j", "--record", "R1", "--reason", "x"});
    EXPECT_EQ(missing.exit, kExitJournalFailed) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("none.sqlite")));
    WriteText(Path("empty.sqlite"), "");
    const Result empty = RunCli(
        {"journal", "release", "--journal", Path("empty.sqlite"), "--job", "j", "--record", "R1", "--reason", "x"});
    EXPECT_EQ(empty.exit, kExitJournalFailed) << empty.err.toStdString();
    EXPECT_TRUE(empty.err.contains("is empty")) << empty.err.toStdString();
    EXPECT_EQ(ReadText(Path("empty.sqlite")), "");

    const Result r = RunCli(QStringList{"--json"} + release +
                            QStringList{"--record", "R001", "--reason", "card AAAAAAAA lost by its holder"});
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString() << r.out.toStdString();
    const QJsonObject said = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(said["exit"].toInt(-1), kExitOk);
    EXPECT_EQ(said["holder"].toString(), "AAAAAAAA");
    EXPECT_EQ(said["reason"].toString(), "card AAAAAAAA lost by its holder");
    EXPECT_FALSE(said["released"].toString().isEmpty());
    const Result again = RunCli(release + QStringList{"--record", "R001", "--reason", "x"});
    EXPECT_EQ(again.exit, kExitBadArgument);
    EXPECT_TRUE(again.err.contains("is not in doubt (its last attempt: unknown, released)")) << again.err.toStdString();

    const Result listing = RunCli({"journal", "--journal", Journal()});
    EXPECT_TRUE(listing.out.contains(": card AAAAAAAA lost by its holder")) << listing.out.toStdString();
    const Result typo = RunCli({"journal", "--journal", Journal(), "--job", "staff.cvs"});
    EXPECT_EQ(typo.exit, kExitBadArgument);
    EXPECT_TRUE(typo.err.contains("has no job 'staff.cvs'")) << typo.err.toStdString();
    ASSERT_EQ(RunCli({"journal", "--journal", Journal(), "--export", Path("out.csv")}).exit, kExitOk);
    // Released, the record is on no card: the export names none, the listing above keeps the card.
    EXPECT_NE(ReadText(Path("out.csv")).find("\r\nR001,,20"), std::string::npos) << ReadText(Path("out.csv"));
    EXPECT_NE(ReadText(Path("out.csv")).find(",released,\r\n"), std::string::npos) << ReadText(Path("out.csv"));
}

// Killed while the reply to the write is awaited: the journal is sound, the card "unknown"; the
// next run reads that card back first and neither skips nor issues a row twice.
TEST_F(CliIssue, AKillAfterTheWriteLeavesTheCardUnknownAndARerunFinishesWithoutDoubleIssue) {
    const QString a = CardUid(1), b = CardUid(2);
    const QString csv = Csv(2);
    {
        Sim slow({"--uid", a, "--card", Cards() + "/" + a + ".bin", "--delay", "1500"});
        CliProcess cli(
            {"--port", slow.path, "--wait", "3000", "issue", "--from", csv, "--sector", "2", "--journal", Journal()});
        // The simulated card saves itself the moment it is written; its reply is still on its way.
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(Cards() + "/" + a + ".bin"); }, 20000));
        cli.process.kill(); // SIGKILL; TerminateProcess on Windows
        cli.Finish();
    }
    {
        cardrw::issuance::Journal journal(Journal().toStdString(), cardrw::issuance::Journal::Access::Read);
        EXPECT_EQ(journal.IntegrityCheck(), "ok");
    }
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"), (std::vector<std::string>{"R001 " + a.toStdString() + " unknown"}));
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1));

    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(Issue(sim.path, csv));
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn(b) && hand.Turn(a)) << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString() << r.out.toStdString();
    const std::vector<std::string> expected = {"R001 " + a.toStdString() + " unknown",
                                               "R002 " + b.toStdString() + " issued",
                                               "R001 " + a.toStdString() + " issued"};
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"), expected);
    EXPECT_TRUE(r.out.contains("R001 " + a + " issued: checked: the card already held this row"))
        << r.out.toStdString();
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1));
    EXPECT_EQ(SavedSector(Cards(), b, 2), RowData(2));
}

TEST_F(CliIssue, HelpShowsTheDefaultJournalUnderTheUsersDataDirectory) {
    QProcess cli;
#ifdef _WIN32
    // Windows' own place for a program's data on this machine; no variable moves it.
    const QString data = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
#else
    const QString data = Path("data");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data);
    cli.setProcessEnvironment(env);
#endif
    cli.start(QStringLiteral(CARDRW_CLI_PATH), {"issue", "--help"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QDir::toNativeSeparators(data + "/cardrw/journal.sqlite"))) << out.toStdString();
    EXPECT_EQ(cli.exitCode(), 0);
}

// A device this user may not open: the message says what to do about it.
TEST(CliPort, OpeningWithoutPermissionGivesTheDialoutHint) {
#ifdef _WIN32
    GTEST_SKIP() << "a pseudo-terminal with POSIX permissions, and the dialout group, are Linux's";
#else
    cardrw::sim::PseudoTerminal pty;
    const QString device = QString::fromStdString(pty.SlavePath());
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), geteuid() == 0 ? 0600 : 0), 0);
    QStringList command = {QStringLiteral(CARDRW_CLI_PATH), "--port", device, "serial"};
    if (geteuid() == 0)
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    QProcess cli;
    cli.start(geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command);
    ASSERT_TRUE(cli.waitForFinished(10000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), kExitPortFailed) << err.toStdString();
    EXPECT_TRUE(err.contains("hint: to use serial ports without root, the user must be in the 'dialout' group"))
        << err.toStdString();

    // A device that is not there is no matter of permission.
    const Result missing = RunCli({"--port", "/dev/cardrw-no-such-device", "serial"});
    EXPECT_EQ(missing.exit, kExitPortFailed);
    EXPECT_FALSE(missing.err.contains("dialout")) << missing.err.toStdString();
#endif
}

// A whole run as an issuer does it: 200 records, one card presented twice, and one card taken
// away after its poll with another slid in before the write. Every record is issued exactly once,
// to a card that was read back; the record the slid-in card took stays with it and is issued to it
// once read back; the export says what the simulated cards hold.
TEST_F(CliIssue, TwoHundredCardsWithARepeatAndASwapEachRecordIssuedOnce) {
    constexpr int kRecords = 200;
    QStringList uids;
    for (int i = 1; i <= kRecords; ++i) // the polled card of the swap takes none
        uids << CardUid(i);
    uids.insert(2, CardUid(1)); // the first card comes back once
    const QString polled = CardUid(5), landed = QStringLiteral("B0000001");
    ASSERT_EQ(uids[5], polled);
    uids[5] = polled + ">" + landed; // the polled card's record and the landed card's line
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(Issue(sim.path, Csv(kRecords)));
    Hand hand(sim, cli);
    for (int i = 0; i < uids.size(); ++i)
        ASSERT_TRUE(hand.Turn(uids[i], i == 5 ? 2 : 1)) << uids[i].toStdString() << "\n" << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitReaderFailure) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("every row of job 'staff.csv' is issued (200)")) << r.err.toStdString();

    using cardrw::issuance::AttemptResult;
    std::map<QString, int> issued;
    std::map<QString, cardrw::issuance::AttemptRow> issuedRow;
    std::vector<cardrw::issuance::AttemptRow> inDoubt;
    int skipped = 0;
    {
        cardrw::issuance::Journal journal(Journal().toStdString(), cardrw::issuance::Journal::Access::Read);
        EXPECT_EQ(journal.IntegrityCheck(), "ok");
        for (const auto& a : journal.Attempts(QString("staff.csv"))) {
            if (a.result == AttemptResult::Issued) {
                ++issued[a.record];
                issuedRow[a.record] = a;
            }
            skipped += a.result == AttemptResult::SkippedAlreadyIssued;
            if (a.result == AttemptResult::Unknown)
                inDoubt.push_back(a);
        }
        EXPECT_TRUE(journal.UnknownRows("staff.csv").empty());
    }
    EXPECT_EQ(issued.size(), static_cast<size_t>(kRecords));
    for (const auto& [record, times] : issued)
        EXPECT_EQ(times, 1) << record.toStdString();
    EXPECT_EQ(skipped, 1);

    // The swapped attempt: journalled for the card polled, naming the card that answered the write
    // as the card that may hold the record. Every record in doubt was issued later to the card named.
    std::vector<cardrw::issuance::AttemptRow> toLanded;
    for (const auto& a : inDoubt) {
        if (a.replyUid == landed)
            toLanded.push_back(a);
        ASSERT_TRUE(issuedRow.contains(a.record)) << a.record.toStdString();
        EXPECT_GT(issuedRow[a.record].id, a.id) << a.record.toStdString();
        EXPECT_TRUE(a.Holder().contains(issuedRow[a.record].uid)) << a.record.toStdString();
    }
    ASSERT_EQ(toLanded.size(), 1u) << r.out.toStdString();
    EXPECT_EQ(inDoubt.size(), 1u) << "no card leaves the field but when the hand takes it";
    const auto& swap = toLanded.front();
    EXPECT_EQ(swap.uid, polled);
    // The card that answered first; the polled card too, since a reply may answer another request.
    EXPECT_EQ(swap.Holder(), landed + " " + polled);
    EXPECT_TRUE(r.out.contains(swap.record + " " + polled + " unknown: write: the reader answered for card " + landed +
                               ", not the card polled"))
        << r.out.toStdString();
    const Result listing = RunCli({"journal", "--journal", Journal(), "--csv"});
    ASSERT_EQ(listing.exit, kExitOk) << listing.err.toStdString();
    const QString swapLine = swap.record + "," + polled + "," + landed + ",";
    EXPECT_TRUE(listing.out.contains(swapLine)) << listing.out.toStdString();
    EXPECT_EQ(SavedSector(Cards(), polled, 2), std::vector<uint8_t>{}) << "the card polled was never written";
    const int swapRow = swap.record.mid(1).toInt();
    EXPECT_EQ(SavedSector(Cards(), landed, 2), RowData(swapRow));

    ASSERT_EQ(RunCli({"journal", "--journal", Journal(), "--export", Path("out.csv")}).exit, kExitOk);
    const QStringList lines = QString::fromStdString(ReadText(Path("out.csv"))).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kRecords + 1);
    for (int row = 1; row <= kRecords; ++row) {
        const QStringList fields = lines[row].split(',');
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields[0].toStdString(), RecordName(row));
        EXPECT_EQ(fields[3], "issued");
        EXPECT_EQ(SavedSector(Cards(), fields[1], 2), RowData(row)) << fields[1].toStdString();
    }
}

// SIGTERM while the write's reply is awaited: the card is finished (reply, read-back, beep), its
// true outcome journalled, and only then does the run end with 143.
TEST_F(CliIssue, AnInterruptFinishesTheCardInHandAndJournalsItsOutcome) {
#ifdef _WIN32
    GTEST_SKIP() << kSignalBeforeTheReply;
#else
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--wait", "2000", "issue", "--from", Csv(2), "--sector", "2", "--journal",
                    Journal(), "--poll", "10"});
    EXPECT_EQ(reader.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdReadSerial);
    const auto write = reader.NextRequest();
    ASSERT_TRUE(write && (*write)[1] == cardrw::CmdWriteSector);
    cli.process.terminate();
    reader.Send(Sealed("00 AA AA AA AA"));
    std::vector<uint8_t> back = Concat({Bytes("00 00 AA AA AA AA"), RowData(1), Bytes("00")});
    back[0] = static_cast<uint8_t>(back.size() - 2);
    back.back() = cardrw::FrameCheckByte(back);
    EXPECT_EQ(reader.Answer(back), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, 143) << r.err.toStdString();
    EXPECT_EQ(r.out, "R001 AAAAAAAA issued\n");
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"), (std::vector<std::string>{"R001 AAAAAAAA issued"}));
    EXPECT_FALSE(reader.NextRequest(300)); // nothing more is sent
#endif
}

// The device goes away while issuing: the run ends with 3 and the journal stays sound.
TEST_F(CliIssue, ALostDeviceEndsTheRun) {
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--wait", "300", "issue", "--from", Csv(2), "--sector", "2", "--journal",
                    Journal(), "--poll", "10"});
    EXPECT_EQ(reader.Answer(Sealed("08")), cardrw::CmdReadSerial);
    reader.Hangup();
    const Result r = cli.Finish(5000);
    EXPECT_EQ(r.exit, kExitPortFailed);
    EXPECT_EQ(r.err, "cardrw-cli: " + reader.LostLine() + "\n");
    EXPECT_EQ(r.out, "");

    // Lost in the middle of a card: its line says it is in doubt before the run ends.
    FarEnd second;
    CliProcess during({"--port", second.Path(), "--wait", "300", "issue", "--from", Csv(2), "--sector", "2",
                       "--journal", Journal(), "--poll", "10"});
    EXPECT_EQ(second.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdReadSerial);
    EXPECT_EQ(second.Answer({}), cardrw::CmdWriteSector); // read, then gone
    second.Hangup();
    const Result lost = during.Finish(5000);
    EXPECT_EQ(lost.exit, kExitPortFailed) << lost.err.toStdString();
    EXPECT_TRUE(lost.out.startsWith("R001 AAAAAAAA unknown: the run stopped before this attempt's outcome was known"))
        << lost.out.toStdString();
}

// A job name and a release reason are one line of printable text, shown and exported as they are;
// a reason has no blank around it.
TEST_F(CliIssue, AJobOrReasonThatIsNotOnePrintableLineIsRefused) {
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const QString csv = Csv(1);
    const QStringList release{"journal", "release", "--journal", Journal(), "--job", "j", "--record", "R1", "--reason"};
    for (const Case& c : std::vector<Case>{
             {{"issue", "--from", csv, "--sector", "2", "--journal", Journal(), "--job", "x\x1B[2Jy"},
              "--job: 'x\\x1B[2Jy' holds the control character U+001B"},
             {{"journal", "--journal", Journal(), "--job", "=HYPERLINK(1)"}, "--job: '=HYPERLINK(1)' starts with '='"},
             {release + QStringList{"=cmd|' /C calc'!A0"}, "--reason: '=cmd|' /C calc'!A0' starts with '='"},
             {release + QStringList{QString::fromUtf8("lost\u202Ecard")}, "--reason: 'lost\\u202Ecard' holds the "
                                                                          "invisible character U+202E"},
             {release + QStringList{"lost "}, "--reason: 'lost ' begins or ends with a blank"},
         }) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(QStringList{"--port", "/dev/cardrw-no-such-device"} + c.arguments);
        EXPECT_EQ(r.exit, kExitBadArgument) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
}

// While a card stays in the field, the polls that wait for it to leave keep the poll interval: each
// comes at least --poll ms after the answer to the one before (a slower machine only makes the gap
// longer, so the bound holds however loaded it is).
TEST_F(CliIssue, PollsKeepTheirIntervalWhileACardStaysInTheField) {
    constexpr int kPollMs = 100;
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--wait", "1000", "issue", "--from", Csv(2), "--sector", "2", "--journal",
                    Journal(), "--poll", QString::number(kPollMs)});
    EXPECT_EQ(reader.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdReadSerial);
    EXPECT_EQ(reader.Answer(Sealed("00 AA AA AA AA")), cardrw::CmdWriteSector);
    std::vector<uint8_t> back = Concat({Bytes("00 00 AA AA AA AA"), RowData(1), Bytes("00")});
    back[0] = static_cast<uint8_t>(back.size() - 2);
    back.back() = cardrw::FrameCheckByte(back);
    EXPECT_EQ(reader.Answer(back), cardrw::CmdReadSector);
    EXPECT_EQ(reader.Answer(Sealed("00")), cardrw::CmdBeep);
    ASSERT_TRUE(cli.AwaitLines(1));
    EXPECT_EQ(cli.out, "R001 AAAAAAAA issued\n");
    // The clock starts before each answer leaves: the program may take it and start its pause
    // before this thread runs again.
    QElapsedTimer sinceAnswer;
    for (int poll = 0; poll <= 5; ++poll) {
        const auto request = reader.NextRequest();
        ASSERT_TRUE(request && request->size() > 1 && (*request)[1] == cardrw::CmdReadSerial) << poll;
        if (poll > 0) // the card stays
            EXPECT_GE(sinceAnswer.elapsed(), kPollMs) << "poll " << poll << " came too soon";
        sinceAnswer.start();
        reader.Send(Sealed("00 AA AA AA AA"));
    }
    EXPECT_TRUE(cli.Terminate());
}

// A reader that answers nothing must not look like an empty field.
// Both commands that wait for cards poll the same way, and both say when the reader goes silent.
TEST_F(CliIssue, AReaderThatStopsAnsweringIsSaidOnceAndAgainWhenItAnswers) {
    for (const bool issue : {true, false}) {
        SCOPED_TRACE(issue ? "issue" : "batch");
        FarEnd reader;
        const QStringList command = issue ? QStringList{"issue",   "--from", Csv(1), "--sector", "2", "--journal",
                                                        Journal(), "--poll", "10",   "--count",  "1"}
                                          : QStringList{"batch", "read", "--poll", "10", "--count", "1"};
        CliProcess cli(QStringList{"--port", reader.Path(), "--wait", "100"} + command);
        for (int poll = 0; poll < 4; ++poll)
            EXPECT_EQ(reader.Answer({}), cardrw::CmdReadSerial);
        QByteArray err;
        const auto said = [&](const char* text) {
            return WaitFor([&] {
                err += cli.process.readAllStandardError();
                return err.contains(text);
            });
        };
        EXPECT_TRUE(said("the reader does not answer (3 polls without a reply it could take)")) << err.toStdString();
        EXPECT_EQ(reader.Answer(Sealed("08")), cardrw::CmdReadSerial);
        EXPECT_TRUE(said("the reader answers again")) << err.toStdString();
        EXPECT_EQ(err.count("does not answer"), 1);
        EXPECT_TRUE(cli.Terminate());
    }
}

// The job issued R001 with its data; a file of the same name where R001 holds other data is refused
// before the port opens, so the new data is never taken for issued.
TEST_F(CliIssue, AFileWhoseIssuedRecordsNowHoldOtherDataIsRefused) {
    Sim sim({"--control", "--card", Cards()});
    ASSERT_TRUE(sim.Command("present AAAAAAAA"));
    const QString csv = Csv(2);
    ASSERT_EQ(RunCli(Issue(sim.path, csv) + QStringList{"--count", "1"}, 20000).exit, kExitOk);

    std::string changed = IssuanceCsv(3);
    const std::string old = HexOf(RowData(1));
    changed.replace(changed.find(old), old.size(), HexOf(RowData(9)));
    WriteText(csv, changed);
    FarEnd reader; // a request sent would show as one received
    const Result r = RunCli(Issue(reader.Path(), csv));
    EXPECT_EQ(r.exit, kExitBadArgument);
    EXPECT_TRUE(r.err.contains("job 'staff.csv' issued this record with other data than the list holds now") &&
                r.err.contains("line 2: record R001"))
        << r.err.toStdString();
    EXPECT_FALSE(reader.NextRequest(200));
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"), (std::vector<std::string>{"R001 AAAAAAAA issued"}));
}

namespace {
const char* const kStaffLayout = R"({"cardrw_layout": 1, "record": "employee", "fill": "FF", "fields": [
  {"name": "Number", "column": "employee", "sector": 3, "block": 0, "length": 4, "type": "uint", "order": "bcd"},
  {"name": "Name", "column": "name", "sector": 3, "block": 0, "offset": 4, "length": 12, "type": "text",
   "charset": "gb18030"},
  {"name": "Balance", "column": "balance", "sector": 3, "block": 1, "type": "value"},
  {"name": "Site", "sector": 4, "block": 0, "length": 2, "type": "constant", "value": "5A5A"}]})";

// fromHex() skips characters that are not hex digits, so the text may hold spaces between the
// bytes.
std::vector<uint8_t> Bytes(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return {bytes.begin(), bytes.end()};
}
} // namespace

// Both sectors the layout names are written, each read back before the card counts as issued.
TEST_F(CliIssue, ALayoutTurnsTheListsColumnsIntoTheBytesEachCardGets) {
    if (Gb18030Missing())
        GTEST_SKIP() << kNoGb18030 << ": the layout's names are GB18030";
    WriteText(Path("badge.json"), kStaffLayout);
    WriteText(Path("staff.csv"), "employee,name,balance\n4711,张三,1500\n42,Ann,-3\n");

    const Result preview =
        RunCli({"layout", "preview", Path("badge.json"), "--from", Path("staff.csv"), "--record", "42"});
    ASSERT_EQ(preview.exit, kExitOk) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains("block 0  00 00 00 42 41 6E 6E 00 00 00 00 00 00 00 00 00"))
        << preview.out.toStdString();
    EXPECT_TRUE(preview.out.contains("Balance: block 1, bytes 0-15, value block, address 13, column 'balance' = '-3'"))
        << preview.out.toStdString();
    EXPECT_TRUE(preview.out.contains("block 2, bytes 0-15: no field, written as the fill FF"))
        << preview.out.toStdString();

    const QString a = CardUid(1), b = CardUid(2);
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(kFast + QStringList{"--port", sim.path, "issue", "--from", Path("staff.csv"), "--layout",
                                       Path("badge.json"), "--journal", Journal(), "--poll", "20"});
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn(a) && hand.Turn(b)) << cli.out.toStdString();
    const Result r = cli.Finish();
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("sector 3, block 2, bytes 0-15: no field of the layout, written as the fill FF"))
        << r.err.toStdString();
    EXPECT_EQ(SavedSector(Cards(), a, 3), Bytes("00004711D5C5C8FD0000000000000000"
                                                "DC05000023FAFFFFDC0500000DF20DF2"
                                                "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
    EXPECT_EQ(SavedSector(Cards(), a, 4), Bytes("5A5AFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                                "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                                "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
    EXPECT_EQ(SavedSector(Cards(), b, 3).at(4), 'A');
    EXPECT_EQ(SavedSector(Cards(), b, 4).at(0), 0x5A);
    const std::vector<std::string> expected = {"4711 " + a.toStdString() + " issued",
                                               "42 " + b.toStdString() + " issued"};
    EXPECT_EQ(JournalLines(Journal(), "staff.csv"), expected);
}

TEST_F(CliIssue, AListTheLayoutCannotWriteIsRefusedWholeBeforeThePortOpens) {
    if (Gb18030Missing())
        GTEST_SKIP() << kNoGb18030 << ": the layout's names are GB18030";
    WriteText(Path("badge.json"), kStaffLayout);
    WriteText(Path("staff.csv"), "employee,name,balance\n4711,A name far too long,1500\n42,Ann,lots\n");
    const QStringList issue = {"--port",   Path("no-such-port"), "issue",     "--from", Path("staff.csv"),
                               "--layout", Path("badge.json"),   "--journal", Journal()};
    const Result r = RunCli(issue);
    EXPECT_EQ(r.exit, kExitBadArgument);
    EXPECT_TRUE(r.err.contains("staff.csv: 2 problems, nothing written")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("line 2, column 6: Name: 'A name far too long' takes 19 bytes in GB18030; the field "
                               "holds 12"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("line 3, column 8: Balance: 'lots' is not a whole number")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Journal()));

    const Result both = RunCli(issue + QStringList{"--sector", "3"});
    EXPECT_EQ(both.exit, kExitBadArgument);
    EXPECT_TRUE(both.err.contains("--sector: the layout names the sectors it writes")) << both.err.toStdString();

    WriteText(Path("bad.json"), R"({"cardrw_layout": 1,
      "fields": [{"column": "name", "sector": 3, "block": 3, "length": 4, "type": "text"}]})");
    const Result badLayout = RunCli({"layout", "preview", Path("bad.json")});
    EXPECT_EQ(badLayout.exit, kExitBadArgument);
    EXPECT_TRUE(badLayout.err.contains("bad.json: 1 problem\n  line 2: \"block\" 3 is the sector trailer"))
        << badLayout.err.toStdString();
}

// A card lost by its holder: the record goes to the next card with the same data, and the
// journal keeps who was at the desk, the old card and the reason.
TEST_F(CliIssue, AReissuedRecordGoesToTheNextCardAndTheJournalKeepsWhyAndWho) {
    const QString a = CardUid(1), b = CardUid(2), c = CardUid(3);
    const QString csv = Csv(2);
    {
        Sim sim({"--control", "--card", Cards()});
        CliProcess cli(Issue(sim.path, csv) + QStringList{"--operator", "Li Na"});
        Hand hand(sim, cli);
        ASSERT_TRUE(hand.Turn(a) && hand.Turn(b)) << cli.out.toStdString();
        ASSERT_EQ(cli.Finish().exit, kExitOk);
    }
    const QStringList reissue{"journal", "reissue", "--journal", Journal(), "--job", "staff.csv"};
    const Result refused = RunCli(reissue + QStringList{"--record", "R009", "--reason", "lost"});
    EXPECT_EQ(refused.exit, kExitBadArgument);
    EXPECT_TRUE(refused.err.contains("nothing re-issued: record 'R009' of job 'staff.csv' has no attempt in the job"))
        << refused.err.toStdString();
    const Result blanks = RunCli(reissue + QStringList{"--record", "R001", "--reason", "lost", "--operator", "  "});
    EXPECT_EQ(blanks.exit, kExitBadArgument);
    EXPECT_TRUE(blanks.err.contains("--operator: only blanks")) << blanks.err.toStdString();
    const Result badName = RunCli(reissue + QStringList{"--record", "R001", "--reason", "lost", "--operator", "a\tb"});
    EXPECT_EQ(badName.exit, kExitBadArgument);
    EXPECT_TRUE(badName.err.contains("--operator: 'a\\x09b' holds the control character U+0009"))
        << badName.err.toStdString();

    const Result done = RunCli(
        reissue + QStringList{"--record", "R001", "--reason", "card lost by its holder", "--operator", "Wang Wei"});
    ASSERT_EQ(done.exit, kExitOk) << done.err.toStdString();
    EXPECT_TRUE(done.out.contains("re-issued record R001 of job 'staff.csv': card " + a + " is journalled as replaced"))
        << done.out.toStdString();
    const Result twice = RunCli(reissue + QStringList{"--record", "R001", "--reason", "again"});
    EXPECT_EQ(twice.exit, kExitBadArgument);
    EXPECT_TRUE(twice.err.contains("re-issued already")) << twice.err.toStdString();

    // Where each record stands: the re-issued one waits for its new card, on none meanwhile (the
    // journal's attempts keep the old one).
    const QStringList status{"journal", "status", "--journal", Journal(), "--from", csv};
    const Result standing = RunCli(status);
    ASSERT_EQ(standing.exit, kExitOk) << standing.err.toStdString();
    const QStringList lines = standing.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << standing.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("R001    re-issued  ")) << standing.out.toStdString();
    EXPECT_FALSE(lines[1].contains(a)) << standing.out.toStdString();
    EXPECT_TRUE(lines[2].startsWith("R002    issued     " + b)) << standing.out.toStdString();
    EXPECT_TRUE(lines[2].endsWith("  1")) << standing.out.toStdString();
    EXPECT_EQ(lines[3], "2 records: 1 issued, 1 re-issued");
    const Result problems = RunCli(QStringList{"--json"} + status + QStringList{"--show", "problems"});
    ASSERT_EQ(problems.exit, kExitOk) << problems.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(problems.out.toUtf8()).object();
    ASSERT_EQ(shown["records"].toArray().size(), 1) << problems.out.toStdString();
    EXPECT_EQ(shown["records"].toArray()[0].toObject()["state"].toString(), "re-issued");
    EXPECT_EQ(shown["records"].toArray()[0].toObject()["line"].toInt(), 2);
    EXPECT_EQ(shown["counts"].toObject()["issued"].toInt(), 1);
    const Result otherJob = RunCli(status + QStringList{"--job", "staff"});
    EXPECT_EQ(otherJob.exit, kExitOk);
    EXPECT_TRUE(otherJob.err.contains("has no attempt of job 'staff' yet")) << otherJob.err.toStdString();
    EXPECT_TRUE(otherJob.out.contains("2 records: 0 issued, 2 waiting")) << otherJob.out.toStdString();
    // A list changed since: the issued record whose data differs is named, as issue would refuse it.
    WriteText(Path("changed.csv"), "record,data\nR001," + HexOf(RowData(1)) + "\nR002," + HexOf(RowData(7)) + "\n");
    const Result changed =
        RunCli({"journal", "status", "--journal", Journal(), "--from", Path("changed.csv"), "--job", "staff.csv"});
    EXPECT_EQ(changed.exit, kExitBadArgument);
    EXPECT_TRUE(changed.out.contains("issued with other data than the list holds now")) << changed.out.toStdString();
    EXPECT_TRUE(changed.err.contains("issued this record with other data than the list holds now"))
        << changed.err.toStdString();
    EXPECT_TRUE(changed.err.contains("line 3: record R002")) << changed.err.toStdString();
    // Under --json: the same exit, the record marked, and every state counted, those of no record too.
    const Result changedJson = RunCli({"--json", "journal", "status", "--journal", Journal(), "--from",
                                       Path("changed.csv"), "--job", "staff.csv", "--show", "problems"});
    EXPECT_EQ(changedJson.exit, kExitBadArgument);
    const QJsonObject changedShown = QJsonDocument::fromJson(changedJson.out.toUtf8()).object();
    EXPECT_EQ(changedShown["exit"].toInt(), kExitBadArgument);
    const QJsonArray changedRecords = changedShown["records"].toArray();
    ASSERT_EQ(changedRecords.size(), 2) << changedJson.out.toStdString();
    EXPECT_FALSE(changedRecords[0].toObject()["other_data"].toBool());
    EXPECT_TRUE(changedRecords[1].toObject()["other_data"].toBool());
    EXPECT_EQ(
        changedShown["counts"].toObject(),
        (QJsonObject{{"issued", 1}, {"waiting", 0}, {"in-doubt", 0}, {"failed", 0}, {"released", 0}, {"re-issued", 1}}))
        << changedJson.out.toStdString();

    {
        Sim sim({"--control", "--card", Cards()});
        CliProcess cli(Issue(sim.path, csv) + QStringList{"--operator", "Wang Wei"});
        Hand hand(sim, cli);
        // The lost card, found again, takes no record; the new card takes the one re-issued.
        ASSERT_TRUE(hand.Turn(a) && hand.Turn(c)) << cli.out.toStdString();
        const Result r = cli.Finish();
        ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("- " + a +
                                   " not-journalled: this card was replaced in this job (record R001 "
                                   "re-issued: card lost by its holder); nothing was written"))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("R001 " + c + " issued")) << r.out.toStdString();
    }
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1)) << "the replaced card was not written";
    EXPECT_EQ(SavedSector(Cards(), c, 2), RowData(1));
    const Result listing = RunCli({"journal", "--journal", Journal(), "--csv"});
    EXPECT_TRUE(listing.out.contains(",card lost by its holder,reissue,Li Na,Wang Wei,\r\n"))
        << listing.out.toStdString();
    EXPECT_TRUE(listing.out.contains(",issued,")) << listing.out.toStdString();
    ASSERT_EQ(RunCli({"journal", "--journal", Journal(), "--export", Path("out.csv")}).exit, kExitOk);
    const std::string exported = ReadText(Path("out.csv"));
    EXPECT_NE(exported.find("R001," + c.toStdString() + ","), std::string::npos) << exported;
    EXPECT_NE(exported.find("R002," + b.toStdString() + ","), std::string::npos) << exported;

    const Result audit = RunCli({"--json", "journal", "--journal", Journal(), "--audit", Path("audit.csv")});
    ASSERT_EQ(audit.exit, kExitOk) << audit.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(audit.out.toUtf8()).object()["events"].toInt(), 4) << audit.out.toStdString();
    const std::string trail = ReadText(Path("audit.csv"));
    EXPECT_NE(
        trail.find(",reissue,staff.csv,R001," + a.toStdString() + ",2684354561,,,Wang Wei,card lost by its holder,"),
        std::string::npos)
        << trail;
    EXPECT_EQ(RunCli({"journal", "--journal", Journal(), "--audit", Path("audit.csv")}).exit, kExitBadArgument)
        << "an audit file is never replaced without --force";
}

// A same-image card in doubt is spoken of as the issue run treats it, not as a restore that stopped.
TEST_F(CliIssue, AnImageCardInDoubtIsWrittenAgainNotARestoreThatStopped) {
    const QString a = CardUid(1);
    // Data in sector 1, every trailer as a fresh card holds it.
    std::string image(1024, '\0');
    for (int sector = 0; sector < 16; ++sector)
        image.replace(sector * 64 + 48, 16, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x07\x80\x69\xFF\xFF\xFF\xFF\xFF\xFF", 16);
    image.replace(64, 3, "\x11\x22\x33");
    WriteText(Path("visitors.bin"), image);
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(kFast + QStringList{"--port", sim.path, "issue", "--image", Path("visitors.bin"), "--journal",
                                       Journal(), "--poll", "20", "--count", "1"});
    Hand hand(sim, cli);
    ASSERT_TRUE(sim.Command("lose write") && hand.LastTurn(a)) << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitReaderFailure) << r.err.toStdString();
    const QString line = r.out.section('\n', 0, 0);
    EXPECT_TRUE(line.startsWith(a + " " + a + " unknown: sector 1: no reply")) << line.toStdString();
    EXPECT_TRUE(line.contains("whether the card took the data is unknown")) << line.toStdString();
    EXPECT_FALSE(line.contains("restore")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("it is written again whole when it comes back")) << line.toStdString();
}

// --image: one card file goes whole to every card presented, each card journalled under its UID; a
// card presented again is skipped, not written twice.
TEST_F(CliIssue, AnImageGoesWholeToEveryCardAndACardPresentedAgainIsSkipped) {
    const QString a = CardUid(1), b = CardUid(2);
    // A visitor card: sector 0 as a fresh card holds it but for its block 0, every other sector data of
    // its own, and in each trailer the site's keys with the transport access bytes.
    std::string image(1024, '\0');
    const std::string blockZero = "\xDE\xAD\xBE\xEF\x22\x08\x04";
    image.replace(0, blockZero.size(), blockZero);
    for (int sector = 0; sector < 16; ++sector) {
        for (int i = 0; sector > 0 && i < 48; ++i)
            image[sector * 64 + i] = static_cast<char>(sector * 3 + i);
        image.replace(sector * 64 + 48, 16, "\xA0\xA1\xA2\xA3\xA4\xA5\xFF\x07\x80\x69\xB0\xB1\xB2\xB3\xB4\xB5", 16);
    }
    WriteText(Path("visitors.bin"), image);
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(kFast + QStringList{"--json", "--port", sim.path, "issue", "--image", Path("visitors.bin"),
                                       "--journal", Journal(), "--poll", "20", "--count", "3"});
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn(a) && hand.Turn(b) && hand.LastTurn(a)) << cli.out.toStdString();
    const Result r = cli.Finish();
    ASSERT_EQ(r.exit, kExitOk) << r.err.toStdString() << r.out.toStdString();

    EXPECT_EQ(JsonLine(r.out, 0)["uid"].toString(), a);
    EXPECT_EQ(JsonLine(r.out, 0)["result"].toString(), "issued") << r.out.toStdString();
    EXPECT_EQ(JsonLine(r.out, 1)["uid"].toString(), b);
    EXPECT_EQ(JsonLine(r.out, 1)["written"].toInt(), 2);
    const QJsonObject again = JsonLine(r.out, 2);
    EXPECT_EQ(again["record"].toString(), a);
    EXPECT_EQ(again["result"].toString(), "skipped-already-issued");
    EXPECT_EQ(again["exit"].toInt(-1), kExitOk);
    EXPECT_TRUE(r.err.contains("job 'visitors.bin': 2 written and verified, 1 skipped, 0 in doubt, 0 failed"))
        << r.err.toStdString();
    EXPECT_EQ(JournalLines(Journal(), "visitors.bin"),
              (std::vector<std::string>{a.toStdString() + " " + a.toStdString() + " issued",
                                        b.toStdString() + " " + b.toStdString() + " issued",
                                        a.toStdString() + " " + a.toStdString() + " skipped-already-issued"}));
    for (const QString& card : {a, b}) {
        const std::string saved = ReadText(Cards() + "/" + card + ".bin");
        ASSERT_EQ(saved.size(), 1024u) << card.toStdString();
        EXPECT_EQ(saved.substr(16), image.substr(16)) << card.toStdString() << ": the image, but for block 0";
    }
}
