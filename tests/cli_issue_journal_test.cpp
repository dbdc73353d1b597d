// `cardrw-cli issue` keeps one journal of every card it wrote: a journal moved or removed during a
// run stops it, and a card that holds another job's record is not written over unless asked.
// Against real SQLite files and the real cardrw-sim; the simulator's card files show what reached
// each card.
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "issuance_cli_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace cardrw;
using namespace cardrw::cli;

namespace {
const QStringList& kFast = kFastIssue;

class CliIssueJournal : public IssuanceFolderTest {
protected:
    QString List(const QString& name, int rows) {
        WriteText(Path(name), IssuanceCsv(rows));
        return Path(name);
    }
    QStringList Issue(const QString& port, const QString& list, const QString& journal) const {
        return kFast + QStringList{"--port", port,        "issue", "--from", list, "--sector",
                                   "2",      "--journal", journal, "--poll", "20"};
    }
};

// What happens to the journal under a run, after its first card.
enum class Loss { Moved, MovedBack, Removed, RemovedWithItsLog, Replaced, Emptied, WrittenOver };

struct LossCase {
    const char* name;
    Loss loss;
    const char* said; // what the run says of it
};
} // namespace

// The journal is taken from under a run after R001: the run writes no card more, says where every
// attempt is and exits with the journal's status; the old name is then refused, so that no run
// starts the job afresh or on the wrong file, until the file with the attempts is back under it.
TEST_F(CliIssueJournal, AJournalLostDuringARunStopsItAndNoRecordGoesToTwoCards) {
    const LossCase cases[] = {
        {"moved", Loss::Moved, "was moved while this run used it"},
        {"moved back", Loss::MovedBack, "was moved while this run used it"},
        {"removed", Loss::Removed, "was removed while this run used it"},
        {"removed with its log", Loss::RemovedWithItsLog, "was removed while this run used it"},
        {"replaced", Loss::Replaced, "was replaced by another file while this run used it"},
        {"emptied", Loss::Emptied, "was emptied or cut short by another program while this run used it"},
        {"written over", Loss::WrittenOver, "was written over by another program, not through SQLite"},
    };
    int cards = 0;
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString journal = Path(QString("%1.sqlite").arg(c.name));
        const QString elsewhere = Path(QString("%1-elsewhere.sqlite").arg(c.name));
        const QString list = List("staff.csv", 3);
        const QString a = CardUid(++cards), b = CardUid(++cards);
        Sim sim({"--control", "--card", Cards()});
        CliProcess cli(Issue(sim.path, list, journal));
        Hand hand(sim, cli);
        ASSERT_TRUE(hand.Turn(a)) << cli.out.toStdString();
#ifdef _WIN32
        // Windows keeps a journal in use under its name: SQLite opens it without FILE_SHARE_DELETE,
        // so no program moves, removes or replaces it while the run has it.
        if (c.loss != Loss::Emptied && c.loss != Loss::WrittenOver) {
            EXPECT_FALSE(QFile::rename(journal, elsewhere));
            EXPECT_FALSE(QFile::remove(journal));
            EXPECT_TRUE(QFileInfo(journal).isFile());
            continue;
        }
#endif
        switch (c.loss) {
        case Loss::Moved:
        case Loss::MovedBack:
            ASSERT_TRUE(QFile::rename(journal, elsewhere));
            break;
        case Loss::RemovedWithItsLog:
            ASSERT_TRUE(QFile::remove(journal + "-wal") && QFile::remove(journal + "-shm"));
            [[fallthrough]];
        case Loss::Removed:
            ASSERT_TRUE(QFile::remove(journal));
            break;
        case Loss::Replaced: // a copy put in its place, as a backup is restored
            ASSERT_TRUE(QFile::copy(journal, elsewhere));
            ASSERT_EQ(std::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(journal).constData()), 0);
            break;
        case Loss::Emptied:
            ASSERT_TRUE(QFile::resize(journal, 0));
            break;
        case Loss::WrittenOver: { // the same bytes written back in place, as a copy put over it would be
            QFile file(journal);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            ASSERT_TRUE(file.seek(0) && file.write(bytes) == bytes.size());
            break;
        }
        }
        ASSERT_TRUE(sim.Command("present " + b));
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, kExitJournalFailed) << r.err.toStdString();
        const std::vector<uint8_t> onB = SavedSector(Cards(), b, 2);
        EXPECT_TRUE(onB.empty() || onB == std::vector<uint8_t>(48, 0)) << "nothing reaches the next card";
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();

        // Where the attempts are now: the moved file, or a copy saved beside the old name.
        QString kept = elsewhere;
        if (c.loss != Loss::Moved && c.loss != Loss::MovedBack) {
            const QStringList saved = QDir(dir_.path()).entryList({QFileInfo(journal).fileName() + ".saved-*"});
            ASSERT_EQ(saved.size(), 1) << r.err.toStdString();
            kept = Path(saved.front());
        }
        EXPECT_TRUE(r.err.contains(kept)) << r.err.toStdString();
        EXPECT_EQ(JournalLines(kept, "staff.csv"), (std::vector<std::string>{"R001 " + a.toStdString() + " issued"}));

        // The old name starts no job afresh, whatever lies there now.
        const Result fresh = RunCli(Issue(sim.path, list, journal));
        EXPECT_EQ(fresh.exit, kExitJournalFailed) << fresh.err.toStdString();
        EXPECT_TRUE(fresh.err.contains(journal + ".lost says the journal that was here was lost from under a run"))
            << fresh.err.toStdString();
        const Result status = RunCli({"journal", "status", "--journal", journal, "--from", list});
        EXPECT_EQ(status.exit, kExitJournalFailed) << status.out.toStdString();
        EXPECT_EQ(SavedSector(Cards(), b, 2), onB);

        // The file that has the attempts goes on with R002, under the old name once it is back there.
        QString next = kept;
        if (c.loss == Loss::MovedBack) {
            ASSERT_TRUE(QFile::rename(kept, journal));
            next = journal;
        }
        CliProcess again(Issue(sim.path, list, next) + QStringList{"--count", "1"});
        Hand turn(sim, again);
        ASSERT_TRUE(sim.Command("absent; polls 2", "absent") && sim.Await("polls 2"));
        ASSERT_TRUE(turn.LastTurn(b)) << again.out.toStdString();
        const Result resumed = again.Finish();
        EXPECT_EQ(resumed.exit, kExitOk) << resumed.err.toStdString();
        EXPECT_EQ(resumed.out, "R002 " + b + " issued\n");
        EXPECT_EQ(SavedSector(Cards(), b, 2), RowData(2));
        EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1));
        EXPECT_EQ(QFileInfo::exists(journal + ".lost"), c.loss != Loss::MovedBack);
    }
}

// Another program takes the run's last attempt out of the journal through SQLite itself (as an
// older copy restored into it would): the run writes no card more, and the name stays refused.
TEST_F(CliIssueJournal, AJournalRolledBackUnderARunStopsIt) {
    const QString journal = Path("journal.sqlite");
    const QString list = List("staff.csv", 3);
    const QString a = CardUid(1), b = CardUid(2), c = CardUid(3);
    Sim sim({"--control", "--card", Cards()});
    CliProcess cli(Issue(sim.path, list, journal));
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn(a) && hand.Turn(b)) << cli.out.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restore");
        db.setDatabaseName(journal);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("DELETE FROM attempt WHERE record = 'R002'")) << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("restore");
    ASSERT_TRUE(sim.Command("present " + c));
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitJournalFailed) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("no longer holds the attempt this run journalled for record R002 on card " + b))
        << r.err.toStdString();
    const std::vector<uint8_t> onC = SavedSector(Cards(), c, 2);
    EXPECT_TRUE(onC.empty() || onC == std::vector<uint8_t>(48, 0)) << "R002 goes to no second card";
    const Result again = RunCli(Issue(sim.path, list, journal));
    EXPECT_EQ(again.exit, kExitJournalFailed) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(journal + ".lost says")) << again.err.toStdString();
}

namespace {
// A second list on the same cards' sector: records V001 onwards, with other data than staff.csv's.
std::string VisitorsCsv(int rows) {
    std::string text = "record,data\n";
    for (int row = 1; row <= rows; ++row)
        text += "V00" + std::to_string(row) + "," + HexOf(RowData(40 + row)) + "\n";
    return text;
}
} // namespace

// A card of one job presented to another is refused with the job and record it holds; only the
// operator's word writes it, releasing that record as overwritten first.
TEST_F(CliIssueJournal, ACardThatHoldsAnotherJobsRecordIsRefusedUnlessTheOperatorSaysSo) {
    const QString journal = Path("journal.sqlite");
    const QString a = CardUid(1), b = CardUid(2);
    const QString staff = List("staff.csv", 2);
    WriteText(Path("visitors.csv"), VisitorsCsv(2));
    Sim sim({"--control", "--card", Cards()});
    {
        CliProcess cli(Issue(sim.path, staff, journal) + QStringList{"--count", "1"});
        Hand hand(sim, cli);
        ASSERT_TRUE(hand.LastTurn(a)) << cli.out.toStdString();
        ASSERT_EQ(cli.Finish().exit, kExitOk);
    }
    ASSERT_TRUE(sim.Command("absent"));
    {
        CliProcess cli(Issue(sim.path, Path("visitors.csv"), journal) + QStringList{"--count", "2"});
        Hand hand(sim, cli);
        ASSERT_TRUE(hand.Turn(a) && hand.LastTurn(b)) << cli.out.toStdString();
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, kExitCardOfOtherJob) << r.err.toStdString();
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(
            lines[0].startsWith("- " + a + " not-journalled: card " + a + " holds record R001 of job staff.csv"))
            << r.out.toStdString();
        EXPECT_TRUE(lines[0].contains("nothing was written")) << r.out.toStdString();
        EXPECT_EQ(lines[1], "V001 " + b + " issued");
    }
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1)) << "the staff card keeps its record";
    ASSERT_TRUE(sim.Command("absent"));

    // At the operator's word: R001 of staff.csv is released as overwritten, then the card written.
    CliProcess cli(Issue(sim.path, Path("visitors.csv"), journal) +
                   QStringList{"--count", "1", "--overwrite-other-jobs", "--operator", "Li Na"});
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.LastTurn(a)) << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, "V002 " + a + " issued\n");
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(42));

    const Result status = RunCli({"--json", "journal", "status", "--journal", journal, "--from", staff});
    ASSERT_EQ(status.exit, kExitOk) << status.err.toStdString();
    EXPECT_TRUE(status.out.contains("\"state\":\"released\"")) << status.out.toStdString();
    EXPECT_FALSE(status.out.contains(a)) << "R001 is on no card now: " << status.out.toStdString();
    ASSERT_EQ(RunCli({"journal", "--journal", journal, "--job", "staff.csv", "--audit", Path("audit.csv")}).exit,
              kExitOk);
    const QString audit = QString::fromStdString(ReadText(Path("audit.csv")));
    EXPECT_TRUE(audit.contains(",overwritten,staff.csv,R001," + a + ",")) << audit.toStdString();
    EXPECT_TRUE(audit.contains(",Li Na,overwritten: card " + a + " was written for job visitors.csv"))
        << audit.toStdString();

    // "-" is stdout, not a file of that name.
    const Result toStdout = RunCli({"journal", "--journal", journal, "--job", "staff.csv", "--audit", "-"});
    EXPECT_EQ(toStdout.exit, kExitOk) << toStdout.err.toStdString();
    EXPECT_EQ(toStdout.out, audit);
    EXPECT_FALSE(QFileInfo::exists("-"));
    EXPECT_EQ(RunCli({"--json", "journal", "--journal", journal, "--export", "-"}).exit, kExitBadArgument);

    // --bom: the mark Excel needs to read UTF-8, then the very same bytes.
    ASSERT_EQ(
        RunCli({"journal", "--journal", journal, "--job", "staff.csv", "--audit", Path("excel.csv"), "--bom"}).exit,
        kExitOk);
    EXPECT_EQ(ReadText(Path("excel.csv")), "\xEF\xBB\xBF" + ReadText(Path("audit.csv")));
    EXPECT_EQ(RunCli({"journal", "--journal", journal, "--bom"}).exit, kExitBadArgument);
}

// One card image for every card: a card that holds a list's record is refused the same way.
TEST_F(CliIssueJournal, AnImageIsWrittenToNoCardThatHoldsAListsRecord) {
    const QString journal = Path("journal.sqlite");
    const QString a = CardUid(1), b = CardUid(2);
    Sim sim({"--control", "--card", Cards()});
    {
        CliProcess cli(Issue(sim.path, List("staff.csv", 1), journal) + QStringList{"--count", "1"});
        Hand hand(sim, cli);
        ASSERT_TRUE(hand.LastTurn(a)) << cli.out.toStdString();
        ASSERT_EQ(cli.Finish().exit, kExitOk);
    }
    ASSERT_TRUE(sim.Command("absent"));
    // The image: sector 2 of a new card with other data, keys left as they are.
    std::string image(1024, '\0');
    for (int sector = 0; sector < 16; ++sector)
        image.replace(sector * 64 + 48, 16,
                      std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x07\x80\x69\xFF\xFF\xFF\xFF\xFF\xFF", 16));
    for (int i = 0; i < 48; ++i)
        image[2 * 64 + i] = static_cast<char>(0x5A);
    image.replace(0, 16, std::string("\xA0\x00\x00\x09\xA9\x08\x04\x00\x62\x63\x64\x65\x66\x67\x68\x69", 16));
    WriteText(Path("visitor.bin"), image);
    CliProcess cli(kFast + QStringList{"--port", sim.path, "issue", "--image", Path("visitor.bin"), "--journal",
                                       journal, "--poll", "20", "--count", "2"});
    Hand hand(sim, cli);
    ASSERT_TRUE(hand.Turn(a) && hand.LastTurn(b)) << cli.out.toStdString();
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitCardOfOtherJob) << r.err.toStdString() << r.out.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("- " + a + " not-journalled: card " + a + " holds record R001 of job staff.csv"))
        << r.out.toStdString();
    EXPECT_EQ(lines[1], b + " " + b + " issued");
    EXPECT_EQ(SavedSector(Cards(), a, 2), RowData(1));
    EXPECT_EQ(SavedSector(Cards(), b, 2), std::vector<uint8_t>(48, 0x5A));
}
