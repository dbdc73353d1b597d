// The station's issuance page on its real widgets, against a reader in the same process that
// presents cards one at a time: a list issued card by card with the journal's table kept current,
// pause and resume, a reply lost in a write, re-issue and release with a reason, and the exports.
#include "issuance/journal.h"
#include "issuance/journal_listing.h"
#include "station/file_dialogs.h"
#include "station/issuance_view.h"
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/record_table_model.h"
#include "station/station_window.h"

#include "accessible_names.h"
#include "qt_test_main.h"
#include "scripted_desk.h"
#include "sim_fixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>

#include <mutex>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace cardrw;
using namespace cardrw::station;
using namespace cardrw::station::testing;

namespace {
constexpr int kDeadlineMs = 30000;
} // namespace

#ifndef Q_OS_WIN
// The POSIX locks this process holds on the files, as the kernel lists them. (Windows' locks
// belong to the handle that took them: another handle's close drops none.)
int LocksOf(const QStringList& files) {
    QSet<QString> inodes;
    for (const QString& file : files) {
        struct stat status {};
        if (::stat(QFile::encodeName(file).constData(), &status) == 0)
            inodes << QString::number(status.st_ino);
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    int held = 0;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // "1: POSIX  ADVISORY  READ 18097 08:01:1234 128 128": the pid, then device:inode.
    for (const QString& line : QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() > 5 && fields[4] == pid && inodes.contains(fields[5].section(QLatin1Char(':'), 2)))
            ++held;
    }
    return held;
}
#endif

class IssuanceViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QTranslator english_; // the plural forms, as the station installs them

    QString Path(const QString& name) const { return dir_->filePath(name); }
    QString WriteFile(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }
    QString List(int rows, const QString& name = QStringLiteral("list.csv")) const {
        return WriteFile(name, RecordList(rows));
    }

    // A window on the desk, the port open, the issuance page filled in for the list.
    std::unique_ptr<StationWindow> OpenWindow(Desk& desk, const QString& list) {
        auto window = std::make_unique<StationWindow>();
        QSignalSpy opened(&window->Session(), &ReaderSession::opened);
        desk.OpenIn(window->Session());
        if (!opened.wait(kDeadlineMs))
            return nullptr;
        window->ShowIssuance();
        IssuanceView& view = window->Issuance();
        view.ListPath().setText(list);
        view.JobName().setText(QStringLiteral("staff-2027"));
        view.Sector().setValue(2);
        view.OperatorName().setText(QStringLiteral("Li Na"));
        view.JournalPath().setText(Path(QStringLiteral("journal.sqlite")));
        return window;
    }

    // A window with its port open on the real simulator.
    static std::unique_ptr<StationWindow> OpenOn(Sim& sim) {
        auto window = std::make_unique<StationWindow>();
        window->Bar().SetPort(sim.path);
        QSignalSpy opened(&window->Session(), &ReaderSession::opened);
        window->OpenPort();
        return opened.wait(kDeadlineMs) ? std::move(window) : nullptr;
    }

    // Puts card n in the field and waits until the view has reported it; then takes it away.
    static bool Hand(Desk& desk, IssuanceView& view, int n) {
        QSignalSpy done(&view, &IssuanceView::cardDone);
        desk.Present(n);
        const bool reported = done.wait(kDeadlineMs) || done.count() > 0;
        desk.TakeAway();
        return reported;
    }

    static QStringList States(IssuanceView& view) {
        QStringList states;
        for (int row = 0; row < view.Records().rowCount(); ++row) {
            const std::string_view name = issuance::RecordStateName(view.Records().StateOf(row));
            states << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        }
        return states;
    }

    static bool WaitForEnd(IssuanceView& view) {
        QSignalSpy ended(&view, &IssuanceView::runEnded);
        return view.CurrentState() == IssuanceView::State::Idle || view.CurrentState() == IssuanceView::State::Paused ||
               ended.wait(kDeadlineMs);
    }

    // Stops the run after the card in hand; true once the job has ended.
    static bool StopAndWait(IssuanceView& view) {
        view.Stop();
        return WaitForEnd(view) && view.CurrentState() == IssuanceView::State::Idle;
    }

private slots:
    void initTestCase() {
        QVERIFY(english_.load(QStringLiteral("cardrw-station_en"), QStringLiteral(":/i18n")));
        QCoreApplication::installTranslator(&english_);
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // Each card takes the next record; a card presented again is not written again; the table
    // follows the journal card by card, and the issuer's export says what the cards hold.
    void issuesEachRecordOnceAndTheTableFollowsTheJournal() {
        Desk desk(3);
        auto window = OpenWindow(desk, List(3));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        QTRY_COMPARE_WITH_TIMEOUT(view.NextText(), QStringLiteral("Place the card for R001"), kDeadlineMs);
        QCOMPARE(States(view), QStringList({"waiting", "waiting", "waiting"}));

        QVERIFY(Hand(desk, view, 1));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✓ R001 issued to card A0000001")),
                 qPrintable(view.OutcomeText()));
        QCOMPARE(view.NextText(), QStringLiteral("Place the card for R002"));
        QCOMPARE(States(view), QStringList({"issued", "waiting", "waiting"}));
        QCOMPARE(view.Records().index(0, RecordTableModel::kCard).data().toString(), QStringLiteral("A0000001"));
        QCOMPARE(view.Records().index(0, RecordTableModel::kCardNumber).data().toString(),
                 QStringLiteral("2684354561"));

        QVERIFY(Hand(desk, view, 2));
        QVERIFY(Hand(desk, view, 1)); // again: it holds R001
        QVERIFY2(view.OutcomeText().contains(QStringLiteral("holds R001 already")), qPrintable(view.OutcomeText()));
        QCOMPARE(States(view), QStringList({"issued", "issued", "waiting"}));
        QVERIFY(Hand(desk, view, 3));
        QVERIFY(WaitForEnd(view));
        const double minutes = static_cast<double>(sinceStart.elapsed()) / 60000.0;
        QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
        // From the first card to the last no longer than the test watched: the rate is no lower than the test's.
        static const QRegularExpression rate(QStringLiteral("; ([0-9.]+) cards a minute$"));
        const QRegularExpressionMatch shown = rate.match(view.CountsText());
        QVERIFY2(shown.hasMatch(), qPrintable(view.CountsText()));
        QVERIFY2(shown.captured(1).toDouble() >= 3 / minutes * 0.99, qPrintable(view.CountsText()));
        QVERIFY2(view.Status().contains(QStringLiteral("every record is issued")), qPrintable(view.Status()));
        QVERIFY2(view.CountsText().startsWith(QStringLiteral("3 of 3 issued, 0 left; 4 cards presented")),
                 qPrintable(view.CountsText()));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(desk.Sector(n, 2), std::vector<uint8_t>(48, static_cast<uint8_t>(n)));

        // The filter and the search box narrow the table, never the journal.
        view.Filter().SetShow(RecordFilter::Show::Issued);
        QCOMPARE(view.Filter().rowCount(), 3);
        view.Filter().SetShow(RecordFilter::Show::Problems);
        QCOMPARE(view.Filter().rowCount(), 0);
        view.Filter().SetShow(RecordFilter::Show::All);
        view.Filter().SetSearch(QStringLiteral("a0000002"));
        QCOMPARE(view.Filter().rowCount(), 1);
        QCOMPARE(view.Filter().index(0, RecordTableModel::kRecord).data().toString(), QStringLiteral("R002"));
        view.Filter().SetSearch(QString());

        QVERIFY2(view.ExportIssuer(Path(QStringLiteral("cards.csv"))), qPrintable(view.Status()));
        QFile exported(Path(QStringLiteral("cards.csv")));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray bytes = exported.readAll();
        // Excel reads the export as UTF-8 only after the mark; elsewhere it is cardrw-cli's bytes.
#ifdef Q_OS_WIN
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFrecord,"));
#else
        QVERIFY(bytes.startsWith("record,"));
#endif
        const QString csv = QString::fromUtf8(bytes);
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(csv.contains(QStringLiteral("R00%1,A000000%1,").arg(n)), qPrintable(csv));
        // An export never replaces a file.
        QVERIFY(!view.ExportIssuer(Path(QStringLiteral("cards.csv"))));
    }

    // A list with faults is listed line by line, and no card is touched.
    void aListWithProblemsIsListedByLineAndNothingIsWritten() {
        Desk desk(1);
        const QString list =
            WriteFile(QStringLiteral("bad.csv"), "record,data\nR001," + RowData(1).toUtf8() + "\nR002,11 22\n=cmd()," +
                                                     RowData(3).toUtf8() + "\nR001," + RowData(4).toUtf8() + "\n");
        auto window = OpenWindow(desk, list);
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        desk.Present(1);
        QVERIFY(!view.Start());
        QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
        QVERIFY2(view.Status().contains(QStringLiteral("3 problems")), qPrintable(view.Status()));
        QCOMPARE(view.Problems().rowCount(), 3);
        QStringList lines;
        for (int row = 0; row < view.Problems().rowCount(); ++row)
            lines << view.Problems().item(row, 0)->text();
        QCOMPARE(lines, QStringList({"3", "4", "5"}));
        QCOMPARE(desk.cardRequests.load(), size_t{0});
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("journal.sqlite"))));
    }

    // Without a job name the list's file name is the job, as cardrw-cli issue names it.
    void theListsFileNameIsTheJobWhenNoneIsGiven() {
        Desk desk(1);
        auto window = OpenWindow(desk, List(1, QStringLiteral("staff.csv")));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        view.JobName().clear();
        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 1));
        QCOMPARE(view.JobName().text(), QStringLiteral("staff.csv"));
        QCOMPARE(States(view), QStringList({"issued"}));
    }

    // Fields that are wrong are named, and nothing starts.
    void aWrongFieldIsNamedAndNothingStarts() {
        struct Case {
            const char* name;
            std::function<void(IssuanceView&)> spoil;
            QString said;
        } cases[] = {
            {"formula job", [](IssuanceView& v) { v.JobName().setText("=HYPERLINK(1)"); }, "The job name"},
            {"short key", [](IssuanceView& v) { v.KeyText().setText("FFFF"); }, "is not 12 hexadecimal digits"},
            {"no list", [](IssuanceView& v) { v.ListPath().clear(); }, "Choose the list of records first"},
            {"operator refused", [](IssuanceView& v) { v.OperatorName().clear(); },
             "the job needs the operator's name"},
            {"operator of 102 bytes", [](IssuanceView& v) { v.OperatorName().setText(QString(34, QChar(0x674E))); },
             "The operator's name is longer than 100 bytes."},
        };
        for (const Case& c : cases) {
            qInfo() << c.name;
            Desk desk(1);
            auto window = OpenWindow(desk, List(1));
            QVERIFY(window);
            IssuanceView& view = window->Issuance();
            view.ask = [](const QString&, const QString&) { return std::optional<QString>(); };
            c.spoil(view);
            desk.Present(1);
            QVERIFY(!view.Start());
            QVERIFY2(view.Status().contains(c.said), qPrintable(view.Status()));
            QCOMPARE(desk.cardRequests.load(), size_t{0});
        }
    }

    // With no name given, the operator is asked once, and the name goes with every attempt.
    void theOperatorIsAskedOnceAndJournalledWithEveryCard() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        view.OperatorName().clear();
        int asked = 0;
        view.ask = [&](const QString&, const QString&) {
            ++asked;
            return std::optional<QString>(QStringLiteral("Wang Wei"));
        };
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        QVERIFY(Hand(desk, view, 1));
        view.Pause();
        QVERIFY(WaitForEnd(view));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Paused);
        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 2));
        QVERIFY(WaitForEnd(view));
        QCOMPARE(asked, 1);
        issuance::Journal journal(Path(QStringLiteral("journal.sqlite")).toStdString(),
                                  issuance::Journal::Access::Read);
        const auto attempts = journal.Attempts(QString("staff-2027"));
        QCOMPARE(attempts.size(), size_t{2});
        for (const auto& attempt : attempts)
            QCOMPARE(attempt.operatorName, QStringLiteral("Wang Wei"));
    }

    // Pause finishes the card in hand; a card presented while paused is not touched; Resume goes on
    // with the next record.
    void aPausedJobTouchesNoCardUntilResumed() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(3));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 1));
        view.Pause();
        QVERIFY(WaitForEnd(view));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Paused);
        QVERIFY(desk.PresentUntouched(2, kDeadlineMs));
        QVERIFY(view.Start());
        QCOMPARE(view.CurrentState(), IssuanceView::State::Running);
        QVERIFY(Hand(desk, view, 2));
        QCOMPARE(States(view), QStringList({"issued", "issued", "waiting"}));
        QVERIFY(StopAndWait(view));
    }

    // A write whose reply is lost leaves the record in doubt: three beeps, the outcome says so, the
    // record goes to no other card, and a release with a reason frees it for the next.
    void aLostWriteReplyLeavesTheRecordInDoubtUntilReleased() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        desk.LoseNextWriteReply();
        const size_t beeps = desk.beeps;
        QVERIFY(Hand(desk, view, 1));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("? R001 in doubt on card A0000001")),
                 qPrintable(view.OutcomeText()));
        // The beeps follow the outcome shown, once the line that lost a reply is quiet again.
        QTRY_COMPARE_WITH_TIMEOUT(desk.beeps.load(), beeps + 3, kDeadlineMs);
        QCOMPARE(States(view).first(), QStringLiteral("in-doubt"));
        QCOMPARE(view.NextText(), QStringLiteral("Place the card for R002"));
        QVERIFY(StopAndWait(view));

        // The release button speaks for the chosen row only when it is in doubt.
        view.RecordView().selectRow(0);
        QVERIFY(!view.Release(QStringLiteral("R001"), QStringLiteral("   ")));
        QVERIFY2(view.Status().contains(QStringLiteral("give the reason")), qPrintable(view.Status()));
        QVERIFY2(view.Release(QStringLiteral("R001"), QStringLiteral("card destroyed at the desk")),
                 qPrintable(view.Status()));
        QCOMPARE(States(view).first(), QStringLiteral("released"));
        QVERIFY(!view.Release(QStringLiteral("R001"), QStringLiteral("again")));

        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 2));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✓ R001 issued to card A0000002")),
                 qPrintable(view.OutcomeText()));
        QVERIFY(StopAndWait(view));
        QVERIFY(view.ExportAudit(Path(QStringLiteral("audit.csv"))));
        QFile audit(Path(QStringLiteral("audit.csv")));
        QVERIFY(audit.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(audit.readAll());
        QVERIFY2(text.contains(QStringLiteral("Li Na,card destroyed at the desk")), qPrintable(text));
    }

    // Under the Chinese translation the run's reasons and the journal's errors show in Chinese,
    // while the journal keeps the English a script or cardrw-cli reads.
    void theRunSpeaksTheWindowsLanguageAndTheJournalEnglish() {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral("cardrw-station_zh_CN"), QStringLiteral(":/i18n")));
        QCoreApplication::installTranslator(&chinese);
        const auto english = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        Desk desk(1);
        auto window = OpenWindow(desk, List(1));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        desk.LoseNextWriteReply();
        QVERIFY(Hand(desk, view, 1));
        QVERIFY(view.LastReport());
        const QString shown = view.LastReport()->ShownDetail();
        QVERIFY2(shown.startsWith(QStringLiteral("写卡：读卡器没有应答；卡可能已被写入；记录 R001 留在卡 A0000001 上")),
                 qPrintable(shown));
        QVERIFY(StopAndWait(view));
        const QString journalled = "write: no reply from the reader; the card may have been written; record R001 "
                                   "stays with card A0000001 until that card is read back here or the record is "
                                   "released (cardrw-cli journal release)";
        QCOMPARE(view.LastReport()->detail, journalled);
        {
            issuance::Journal journal(Path(QStringLiteral("journal.sqlite")).toStdString(),
                                      issuance::Journal::Access::Read);
            QCOMPARE(journal.Attempts(QString("staff-2027")).back().detail, journalled);
        }
        issuance::Journal other(Path(QStringLiteral("journal.sqlite")).toStdString(), issuance::Journal::Access::Issue);
        QVERIFY(view.Start());
        QVERIFY(WaitForEnd(view));
        QVERIFY2(view.Status().contains(QStringLiteral("正被另一个发卡进程使用")), qPrintable(view.Status()));
    }

    // A card that holds another job's record is written only at the operator's word, on the real
    // simulator: asked, "don't write" leaves the card as it was; presented again, "write" writes it
    // and the journal releases the other job's record as overwritten, with the operator's name.
    void asksBeforeWritingOverAnotherJobsCard() {
        const QString cards = Path(QStringLiteral("cards"));
        QVERIFY(QDir().mkpath(cards));
        Sim sim({"--control", "--card", cards});
        const auto window = OpenOn(sim);
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QStringList questions;
        QList<bool> answers{false, true};
        view.confirmOverwrite = [&](const QString& question) {
            questions << question;
            return !answers.isEmpty() && answers.takeFirst();
        };
        view.ListPath().setText(List(1, QStringLiteral("staff.csv")));
        view.JobName().setText(QStringLiteral("staff.csv"));
        view.Sector().setValue(2);
        view.OperatorName().setText(QStringLiteral("Li Na"));
        view.JournalPath().setText(Path(QStringLiteral("journal.sqlite")));
        // The same card comes again: the run sees the field empty before it is presented anew.
        const auto hand = [&](const QString& card) {
            QSignalSpy done(&view, &IssuanceView::cardDone);
            return sim.Command(QStringLiteral("present ") + card) && (done.count() > 0 || done.wait(kDeadlineMs)) &&
                   sim.Command(QStringLiteral("absent; polls 2"), QStringLiteral("absent")) &&
                   sim.Await(QStringLiteral("polls 2"));
        };
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        QVERIFY(hand(QStringLiteral("A0000001")));
        QVERIFY(WaitForEnd(view));
        QVERIFY(questions.isEmpty());
        QFile file(cards + QStringLiteral("/A0000001.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray staffCard = file.readAll();
        file.close();
        QCOMPARE(staffCard.mid(2 * 64, 48), QByteArray(48, char(1)));

        view.ListPath().setText(WriteFile(QStringLiteral("visitors.csv"),
                                          QStringLiteral("record,data\nV001,%1\n").arg(RowData(9)).toUtf8()));
        view.JobName().setText(QStringLiteral("visitors"));
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        QVERIFY(hand(QStringLiteral("A0000001")));
        QCOMPARE(questions, QStringList{QStringLiteral("Card A0000001 holds record R001 of job staff.csv.\nWrite it "
                                                       "for this job? Record R001 is then released as overwritten.")});
        QVERIFY(view.LastReport() && view.LastReport()->heldByOtherJob);
        QVERIFY2(!view.OutcomeText().startsWith(QStringLiteral("✓")), qPrintable(view.OutcomeText()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), staffCard);
        file.close();

        QVERIFY(hand(QStringLiteral("A0000001")));
        QVERIFY(WaitForEnd(view));
        QCOMPARE(questions.size(), 2);
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✓ V001 issued to card A0000001")),
                 qPrintable(view.OutcomeText()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().mid(2 * 64, 48), QByteArray(48, char(9)));
        issuance::Journal journal(Path(QStringLiteral("journal.sqlite")).toStdString(),
                                  issuance::Journal::Access::Read);
        const std::vector<issuance::ReleaseRow> releases = journal.Releases(QString("staff.csv"));
        QCOMPARE(releases.size(), size_t{1});
        QCOMPARE(releases.front().record, QStringLiteral("R001"));
        QVERIFY(releases.front().kind == issuance::ReleaseKind::Overwritten);
        QCOMPARE(releases.front().operatorName, QStringLiteral("Li Na"));
        QVERIFY2(releases.front().reason.contains(QStringLiteral("for job visitors")),
                 qPrintable(releases.front().reason));
    }

    // A lost card's record is re-issued with a reason: the next card takes it, the old card takes
    // nothing of the job when it comes back.
    void aReissuedRecordGoesToTheNextCardWithItsReason() {
        Desk desk(3);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 1));
        QVERIFY(!view.Reissue(QStringLiteral("R002"), QStringLiteral("lost")));
        QVERIFY2(view.Status().contains(QStringLiteral("is not issued")), qPrintable(view.Status()));
        QVERIFY2(view.Reissue(QStringLiteral("R001"), QStringLiteral("lost on the bus")), qPrintable(view.Status()));
        QCOMPARE(States(view).first(), QStringLiteral("re-issued"));
        QVERIFY(Hand(desk, view, 2));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✓ R001 issued to card A0000002")),
                 qPrintable(view.OutcomeText()));
        QVERIFY(Hand(desk, view, 1)); // the lost card, found again
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✗")), qPrintable(view.OutcomeText()));
        QCOMPARE(States(view), QStringList({"issued", "waiting"}));
        QVERIFY(Hand(desk, view, 3));
        QCOMPARE(States(view), QStringList({"issued", "issued"}));
    }

    // The port lost in the middle of a card ends the run with the error on screen. Whether the write
    // reached the card nobody knows: its record waits in doubt for that card, and the next card,
    // once the port is open again, takes the next record.
    void aLostPortEndsTheRunWithTheErrorOnScreen() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        {
            const std::lock_guard lock(desk.mutex);
            desk.portLostAtNextWrite = true;
        }
        QSignalSpy ended(&view, &IssuanceView::runEnded);
        desk.Present(1);
        QVERIFY(ended.wait(kDeadlineMs));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
        QVERIFY2(view.Status().startsWith(QStringLiteral("Error:")) && view.Status().contains(QStringLiteral("port")),
                 qPrintable(view.Status()));
        QVERIFY(!window->Session().IsOpen());
        desk.TakeAway();
        QSignalSpy opened(&window->Session(), &ReaderSession::opened);
        desk.OpenIn(window->Session());
        QVERIFY(opened.wait(kDeadlineMs));
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        QVERIFY(Hand(desk, view, 2));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✓ R002 issued to card A0000002")),
                 qPrintable(view.OutcomeText()));
        QCOMPARE(States(view), QStringList({"in-doubt", "issued"}));
        QCOMPARE(view.Records().index(0, RecordTableModel::kCard).data().toString(), QStringLiteral("A0000001"));
    }

    // A list changed since its records were issued is a new job: the run is refused before any card.
    void aChangedListUnderTheSameJobIsRefusedBeforeAnyCard() {
        Desk desk(2);
        const QString list = List(1);
        {
            auto window = OpenWindow(desk, list);
            QVERIFY(window);
            QVERIFY(window->Issuance().Start());
            QVERIFY(Hand(desk, window->Issuance(), 1));
            QVERIFY(StopAndWait(window->Issuance()));
        }
        WriteFile(QStringLiteral("list.csv"), "record,data\nR001," + RowData(9).toUtf8() + "\n");
        auto window = OpenWindow(desk, list);
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        const size_t before = desk.cardRequests;
        desk.Present(2);
        QVERIFY(view.Start());
        QVERIFY(WaitForEnd(view));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
        QVERIFY2(view.Status().contains(QStringLiteral("with other data than the list holds now")),
                 qPrintable(view.Status()));
        QVERIFY2(view.Status().contains(QStringLiteral("line 2: record R001")), qPrintable(view.Status()));
        QCOMPARE(desk.cardRequests.load(), before);
        QCOMPARE(desk.Sector(2, 2), std::vector<uint8_t>(48, 0));
    }

    // The real simulator on a pseudo-terminal, cards coming and going when told, one swapped for
    // another between poll and write: each record lands on one card, as the cards' files show.
    void issuesThroughTheSimulatorOnARealPort() {
        const QString cards = Path(QStringLiteral("cards"));
        QVERIFY(QDir().mkpath(cards));
        Sim sim({"--control", "--card", cards});
        const auto window = OpenOn(sim);
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        view.ListPath().setText(List(3));
        view.JobName().setText(QStringLiteral("visitors"));
        view.Sector().setValue(2);
        view.OperatorName().setText(QStringLiteral("Li Na"));
        view.JournalPath().setText(Path(QStringLiteral("journal.sqlite")));
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        const auto hand = [&](const QString& card) {
            QSignalSpy done(&view, &IssuanceView::cardDone);
            return sim.Command(QStringLiteral("present ") + card) && (done.count() > 0 || done.wait(kDeadlineMs)) &&
                   sim.Command(QStringLiteral("absent"));
        };
        QVERIFY(hand(QStringLiteral("A0000001")));
        // Polled as A0000002, written as B0000001: never reported as a success.
        QVERIFY(hand(QStringLiteral("A0000002>B0000001")));
        QVERIFY2(!view.OutcomeText().startsWith(QStringLiteral("✓")), qPrintable(view.OutcomeText()));
        // The card that took the write is read back when it comes, and keeps what it holds.
        QVERIFY(hand(QStringLiteral("B0000001")));
        QVERIFY(hand(QStringLiteral("A0000003")));
        QVERIFY2(WaitForEnd(view), qPrintable(States(view).join(' ') + '\n' + view.OutcomeText()));
        QCOMPARE(States(view), QStringList({"issued", "issued", "issued"}));
        issuance::Journal journal(Path(QStringLiteral("journal.sqlite")).toStdString(),
                                  issuance::Journal::Access::Read);
        std::map<QString, QString> holders; // record -> card, from the journal's issued attempts
        for (const auto& attempt : journal.Attempts(QString("visitors")))
            if (attempt.result == issuance::AttemptResult::Issued)
                holders[attempt.record] = attempt.uid;
        QCOMPARE(holders.size(), size_t{3});
        for (const auto& [record, uid] : holders) {
            const int n = record.mid(1).toInt();
            QFile file(cards + "/" + uid + ".bin");
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QCOMPARE(file.readAll().mid(2 * 64, 48), QByteArray(48, static_cast<char>(n)));
        }
    }

    // One card image to every card presented: each written and read back, a card presented again
    // is not written twice, and the table lists every card of the job.
    void theSameImageGoesToEveryCardPresented() {
        // Sector 0 as a new card has it: the reader writes its block 0, the card's own, with the rest.
        QByteArray image(1024, char(0x5A));
        image.replace(0, 48, QByteArray(48, 0));
        for (int sector = 0; sector < 16; ++sector)
            image.replace(sector * 64 + 48, 16, QByteArray::fromHex("FFFFFFFFFFFFFF078069FFFFFFFFFFFF"));
        const QString path = WriteFile(QStringLiteral("visitor.bin"), image);
        Desk desk(2);
        auto window = OpenWindow(desk, QString());
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        view.SetMode(IssuanceView::Mode::SameImage);
        view.ImagePath().setText(path);
        view.JobName().clear();
        QVERIFY2(view.Start(), qPrintable(view.Status()));
        QCOMPARE(view.JobName().text(), QStringLiteral("visitor.bin"));
        QVERIFY(Hand(desk, view, 1));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("✓ Card A0000001 written and verified")),
                 qPrintable(view.OutcomeText()));
        QVERIFY(Hand(desk, view, 2));
        QVERIFY(Hand(desk, view, 1));
        QVERIFY2(view.OutcomeText().startsWith(QStringLiteral("• Card A0000001 was written in this job already")),
                 qPrintable(view.OutcomeText()));
        QVERIFY2(view.CountsText().startsWith(QStringLiteral("2 written and verified; 3 cards presented")),
                 qPrintable(view.CountsText()));
        QCOMPARE(States(view), QStringList({"issued", "issued"}));
        QCOMPARE(view.Records().index(1, RecordTableModel::kCard).data().toString(), QStringLiteral("A0000002"));
        for (int n = 1; n <= 2; ++n)
            for (size_t sector = 1; sector < 16; ++sector)
                QCOMPARE(desk.Sector(n, sector), std::vector<uint8_t>(48, 0x5A));
        QVERIFY(StopAndWait(view));
    }

    // Only the fields of the chosen kind of job show and take input, and none while a run goes on.
    void theFieldsFollowTheJobsKindAndTheRun() {
        Desk desk(1);
        auto window = OpenWindow(desk, List(1));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.ListPath().isEnabled() && view.ListPath().isVisibleTo(&view));
        QVERIFY(!view.ImagePath().isEnabled() && !view.ImagePath().isVisibleTo(&view));
        view.SetMode(IssuanceView::Mode::SameImage);
        QVERIFY(!view.ListPath().isEnabled() && !view.ListPath().isVisibleTo(&view));
        QVERIFY(!view.KeyText().isEnabled() && !view.KeyText().isVisibleTo(&view));
        QVERIFY(view.ImagePath().isEnabled() && view.ImagePath().isVisibleTo(&view));
        view.SetMode(IssuanceView::Mode::Records);
        QVERIFY(view.Start());
        for (QLineEdit* field : {&view.ListPath(), &view.JobName(), &view.OperatorName(), &view.JournalPath()})
            QVERIFY2(!field->isEnabled(), qPrintable(field->accessibleName()));
        for (QPushButton* button : view.findChildren<QPushButton*>())
            if (button->accessibleName().startsWith(QStringLiteral("Choose")))
                QVERIFY2(!button->isEnabled(), qPrintable(button->accessibleName()));
        QVERIFY(StopAndWait(view));
    }

    // A file dialog that lists the journal's folder while this process issues on it: it must not
    // open the journal's log or shared memory to tell their types, for closing them would drop this
    // process's locks on them, and cardrw-cli, closing the journal after a release, would take
    // itself for the last one and delete the log the issue still writes to.
    void aFileDialogOnTheJournalsFolderLeavesTheJournalsLogAlone() {
        const std::string path = Path(QStringLiteral("journal.sqlite")).toStdString();
        issuance::Journal journal(path, issuance::Journal::Access::Issue);
        const issuance::AttemptStart start{"job", "R001", CardUid(1), 2, "00", "port"};
        journal.FinishAttempt(journal.BeginAttempt(start), {.result = issuance::AttemptResult::Issued});
#ifndef Q_OS_WIN
        const QStringList files{Path(QStringLiteral("journal.sqlite")), Path(QStringLiteral("journal.sqlite-shm"))};
        const int before = LocksOf(files);
        QVERIFY2(before > 0, "no lock of this process on the journal: the check below would prove nothing");
#endif

        QFileDialog dialog(nullptr, QStringLiteral("a dialog"), dir_->path());
        ListFilesByName(dialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        // The listing is done once the log's type is known: what told it has looked at the file.
        for (const char* name : {"journal.sqlite", "journal.sqlite-shm", "journal.sqlite-wal"})
            QTRY_VERIFY_WITH_TIMEOUT(!model->type(model->index(Path(QString::fromLatin1(name)))).isEmpty(),
                                     kDeadlineMs);
        dialog.close();
        // None lost: under heavy load a lock taken for a moment has been seen beside them, and
        // a lock more drops nothing.
#ifndef Q_OS_WIN
        QVERIFY2(LocksOf(files) >= before, "a lock of this process on the journal was dropped");
#endif

        // Another process that settles a record and closes the journal leaves its log in place.
        QProcess cli;
        cli.start(QStringLiteral(CARDRW_CLI_PATH), {"journal", "--journal", QString::fromStdString(path), "reissue",
                                                    "--job", "job", "--record", "R001", "--reason", "lost"});
        QVERIFY(cli.waitForFinished(kDeadlineMs));
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY2(QFileInfo::exists(Path(QStringLiteral("journal.sqlite-wal"))), "the journal's log was deleted");
    }

    // Checking the list again and again while the journal's path changes: the table lets go of
    // each journal it showed.
    void theTableLetsGoOfAJournalItNoLongerShows() {
        {
            issuance::Journal journal(Path(QStringLiteral("journal.sqlite")).toStdString(),
                                      issuance::Journal::Access::Issue);
        }
        Desk desk(1);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.CheckList());
        QCOMPARE(view.Records().rowCount(), 2);
        view.JournalPath().setText(Path(QStringLiteral("not-yet.sqlite")));
        QVERIFY(view.CheckList());
        QVERIFY(view.CheckList());
        QCOMPARE(view.Records().rowCount(), 0);
        view.JournalPath().setText(Path(QStringLiteral("journal.sqlite")));
        QVERIFY(view.CheckList());
        QCOMPARE(view.Records().rowCount(), 2);
    }

    // A journal name refused (a journal lost from under a run, its note beside the name) is said
    // when the list is checked, not only at Start: the page does not say the job has no attempts.
    void aRefusedJournalNameIsSaidWhenTheListIsChecked() {
        const QString journal = Path(QStringLiteral("journal.sqlite"));
        issuance::LeaveLostNote(journal, "journal journal.sqlite was moved while this run used it", std::nullopt);
        Desk desk(1);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.CheckList());
        QVERIFY2(view.Status().contains(QStringLiteral("The journal cannot be used")), qPrintable(view.Status()));
        QVERIFY2(view.Status().contains(QStringLiteral(".lost says")), qPrintable(view.Status()));
        QVERIFY2(!view.Status().contains(QStringLiteral("no attempts yet")), qPrintable(view.Status()));
        view.Start();
        QVERIFY(WaitForEnd(view));
        QVERIFY2(view.Status().contains(QStringLiteral(".lost says")), qPrintable(view.Status()));
        QCOMPARE(desk.Sector(1, 2), std::vector<uint8_t>(48, 0));
    }

    // F5 starts and resumes (also after the button's text changed), Alt+U pauses, Shift+F5 stops,
    // and Esc on the card map page leaves the run alone; the large line says when no card is taken.
    void theKeysStartPauseResumeAndStopARun() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(3));
        QVERIFY(window);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        IssuanceView& view = window->Issuance();
        QTest::keyClick(window->windowHandle(), Qt::Key_F5);
        // A button's shortcut clicks it as a person would see it pressed: a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(view.CurrentState(), IssuanceView::State::Running, kDeadlineMs);
        QVERIFY(Hand(desk, view, 1));
        QTest::keyClick(window->windowHandle(), Qt::Key_U, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(view.CurrentState() != IssuanceView::State::Running, kDeadlineMs);
        QVERIFY(WaitForEnd(view));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Paused);
        QCOMPARE(view.NextText(), QStringLiteral("Paused: no card is taken until Resume (F5)."));
        QTest::keyClick(window->windowHandle(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(view.CurrentState(), IssuanceView::State::Running, kDeadlineMs);
        window->ShowCardMap();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QCOMPARE(view.CurrentState(), IssuanceView::State::Running);
        window->ShowIssuance();
        QVERIFY(Hand(desk, view, 2));
        QCOMPARE(States(view), QStringList({"issued", "issued", "waiting"}));
        QTest::keyClick(window->windowHandle(), Qt::Key_F5, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(view.CurrentState() != IssuanceView::State::Running, kDeadlineMs);
        QVERIFY(WaitForEnd(view));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
        QCOMPARE(view.NextText(), QStringLiteral("Stopped: no card is taken."));
    }

    // The job takes the file's name while the operator has not named it, and keeps a name typed.
    void theJobsNameFollowsTheListUntilOneIsTyped() {
        Desk desk(1);
        auto window = OpenWindow(desk, List(1, QStringLiteral("first.csv")));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        view.JobName().clear();
        QVERIFY(view.CheckList());
        QCOMPARE(view.JobName().text(), QStringLiteral("first.csv"));
        view.ListPath().setText(List(1, QStringLiteral("second.csv")));
        QVERIFY(view.CheckList());
        QCOMPARE(view.JobName().text(), QStringLiteral("second.csv"));
        view.JobName().setText(QStringLiteral("badges-2027"));
        view.ListPath().setText(List(1, QStringLiteral("third.csv")));
        QVERIFY(view.CheckList());
        QCOMPARE(view.JobName().text(), QStringLiteral("badges-2027"));
        view.SetMode(IssuanceView::Mode::SameImage);
        QCOMPARE(view.JobName().text(), QStringLiteral("badges-2027"));
        QCOMPARE(view.Records().rowCount(), 0);
    }

    // The counts say what the journal says: a run refused the journal counts what its table shows,
    // and a list checked anew counts its own records.
    void theCountsFollowTheJournalAndTheList() {
        Desk desk(1);
        auto window = OpenWindow(desk, List(3));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 1));
        QVERIFY(StopAndWait(view));
        {
            // Another issuer holds the journal: the page is refused and counts one issued.
            issuance::Journal other(Path(QStringLiteral("journal.sqlite")).toStdString(),
                                    issuance::Journal::Access::Issue);
            QVERIFY(view.Start());
            QVERIFY(WaitForEnd(view));
            QVERIFY2(view.Status().contains(QStringLiteral("in use by another issuing process")),
                     qPrintable(view.Status()));
            QVERIFY2(view.CountsText().startsWith(QStringLiteral("1 of 3 issued, 2 left")),
                     qPrintable(view.CountsText()));
        }
        view.ListPath().setText(List(1, QStringLiteral("one.csv")));
        view.JournalPath().setText(Path(QStringLiteral("new.sqlite")));
        QVERIFY(view.CheckList());
        QVERIFY2(view.CountsText().startsWith(QStringLiteral("0 of 1 issued, 1 left")), qPrintable(view.CountsText()));
    }

    // A card already in the field at Start is handled at once: the rate counts from the second
    // card's outcome on, never over the instant before the first.
    void theRateCountsFromTheSecondCard() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(3));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QSignalSpy done(&view, &IssuanceView::cardDone);
        desk.Present(1);
        QVERIFY(view.Start());
        QVERIFY(done.wait(kDeadlineMs) || done.count() > 0);
        desk.TakeAway();
        static const QRegularExpression rate(QStringLiteral("[0-9.]+ cards a minute"));
        QVERIFY2(!rate.match(view.CountsText()).hasMatch(), qPrintable(view.CountsText()));
        QVERIFY2(view.CountsText().endsWith(QStringLiteral("1 card presented since Start; cards a minute from the "
                                                           "second card on")),
                 qPrintable(view.CountsText()));
        QVERIFY(Hand(desk, view, 2));
        QVERIFY2(rate.match(view.CountsText()).hasMatch(), qPrintable(view.CountsText()));
        QVERIFY(StopAndWait(view));
        QVERIFY2(rate.match(view.CountsText()).hasMatch(), qPrintable(view.CountsText()));
    }

    // The reader bar names each card the run handles, not only the one the field watch saw last.
    void theReaderBarNamesEachCardOfTheRun() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(3));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        for (int n = 1; n <= 2; ++n) {
            QVERIFY(Hand(desk, view, n));
            QCOMPARE(window->Bar().FieldText(), QStringLiteral("Card A000000%1 in the field").arg(n));
        }
        QVERIFY(StopAndWait(view));
    }

    // Another issuer (cardrw-cli issue through the real simulator) issues on the page's journal
    // while the page is paused, stopped or has only checked the list: the table and the counts
    // follow the journal, and a paused job whose last record went elsewhere is done.
    void theTableFollowsAnotherIssuer_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<bool>("done");
        QTest::newRow("paused") << "pause" << QStringList{"issued", "issued"} << "2 of 2 issued, 0 left" << true;
        QTest::newRow("stopped") << "stop" << QStringList{"issued", "issued"} << "2 of 2 issued, 0 left" << true;
        QTest::newRow("list checked, no journal yet")
            << "check" << QStringList{"issued", "waiting"} << "1 of 2 issued, 1 left" << false;
    }
    void theTableFollowsAnotherIssuer() {
        QFETCH(QString, before);
        QFETCH(QStringList, states);
        QFETCH(QString, counts);
        QFETCH(bool, done);
        Desk desk(1);
        const QString list = List(2);
        auto window = OpenWindow(desk, list);
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        view.SetJournalWatchInterval(100);
        if (before == QLatin1String("check")) {
            QVERIFY(view.CheckList());
        } else {
            QVERIFY(view.Start());
            QVERIFY(Hand(desk, view, 1));
            if (before == QLatin1String("pause"))
                view.Pause();
            else
                view.Stop();
            QVERIFY(WaitForEnd(view));
            QCOMPARE(view.CurrentState(),
                     before == QLatin1String("pause") ? IssuanceView::State::Paused : IssuanceView::State::Idle);
        }

        const QString cards = Path(QStringLiteral("cards"));
        QVERIFY(QDir().mkpath(cards));
        Sim sim({QStringLiteral("--control"), QStringLiteral("--card"), cards});
        QVERIFY(sim.Command(QStringLiteral("present 12345678")));
        QProcess cli;
        cli.start(QStringLiteral(CARDRW_CLI_PATH),
                  {"--timeout", "5", "--wait", "1000", "--port", sim.path, "issue", "--from", list, "--sector", "2",
                   "--journal", view.JournalPath().text(), "--job", view.JobName().text(), "--count", "1", "--poll",
                   "20"});
        QVERIFY(cli.waitForFinished(kDeadlineMs));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());

        QTRY_COMPARE_WITH_TIMEOUT(States(view), states, kDeadlineMs);
        QVERIFY2(view.CountsText().startsWith(counts), qPrintable(view.CountsText()));
        if (done) {
            QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
            QVERIFY2(view.Status().contains(QStringLiteral("is done: every record is issued")),
                     qPrintable(view.Status()));
        }
    }

    // A job done says so, with nothing to pause or stop; the next list checked starts clean.
    void aJobDoneSaysSoAndTheNextListStartsClean() {
        Desk desk(2);
        auto window = OpenWindow(desk, List(2));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(view.Start());
        QVERIFY(Hand(desk, view, 1));
        QVERIFY(Hand(desk, view, 2));
        QVERIFY(WaitForEnd(view));
        QCOMPARE(view.CurrentState(), IssuanceView::State::Idle);
        QCOMPARE(view.NextText(), QStringLiteral("Every record of the job is issued."));
        QVERIFY2(view.Status().contains(QStringLiteral("is done: every record is issued")), qPrintable(view.Status()));
        for (QPushButton* button : view.findChildren<QPushButton*>())
            if (button->accessibleName().startsWith(QStringLiteral("Pause")) ||
                button->accessibleName().startsWith(QStringLiteral("Stop")))
                QVERIFY2(!button->isEnabled(), qPrintable(button->accessibleName()));

        view.ListPath().setText(List(1, QStringLiteral("next.csv")));
        view.JobName().setText(QStringLiteral("next-job"));
        QVERIFY(view.CheckList());
        QCOMPARE(view.OutcomeText(), QString());
        QCOMPARE(view.NextText(), QString());
        QVERIFY2(view.CountsText().startsWith(QStringLiteral("0 of 1 issued, 1 left; 0 cards presented since Start; "
                                                             "no card yet")),
                 qPrintable(view.CountsText()));
    }

    // A reason refused says what was wrong with it, as cardrw-cli journal does.
    void aRefusedReasonNamesWhatWasWrong_data() {
        QTest::addColumn<bool>("reissue");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("said");
        QTest::newRow("formula") << false << "=HYPERLINK()"
                                 << "Nothing released: the reason \"=HYPERLINK()\" starts with '='";
        QTest::newRow("two lines") << true << "lost\nfound"
                                   << "Nothing re-issued: the reason \"lost";
        QTest::newRow("control") << false << "lost\tcard"
                                 << "holds the control character";
        QTest::newRow("too long") << true << QString(501, QLatin1Char('x'))
                                  << "Nothing re-issued: the reason is longer than 500 bytes.";
    }
    void aRefusedReasonNamesWhatWasWrong() {
        QFETCH(bool, reissue);
        QFETCH(QString, reason);
        QFETCH(QString, said);
        Desk desk(1);
        auto window = OpenWindow(desk, List(1));
        QVERIFY(window);
        IssuanceView& view = window->Issuance();
        QVERIFY(
            !(reissue ? view.Reissue(QStringLiteral("R001"), reason) : view.Release(QStringLiteral("R001"), reason)));
        QVERIFY2(view.Status().contains(said), qPrintable(view.Status()));
    }

    // A screen reader can say what every control of the page does.
    void everyControlOfTheIssuancePageHasAName() {
        StationWindow window;
        window.show();
        window.ShowIssuance();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const ReachableControls controls = ControlsUnder(window.Issuance(), window);
        QVERIFY2(controls.unnamed.isEmpty(), qPrintable(controls.unnamed.join(QStringLiteral(", "))));
        QVERIFY(controls.count > 10);
    }
};

CARDRW_WIDGET_TEST_MAIN(IssuanceViewTest)
#include "issuance_view_test.moc"
