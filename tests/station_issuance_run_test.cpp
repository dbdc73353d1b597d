// The station's issuance run without any widget (a QCoreApplication, on which none could be made):
// started, paused, resumed and stopped against a reader in the same process that presents cards one
// at a time; what it counts; and a failure that stays reported.
#include "issuance/issuance_file.h"
#include "issuance/journal.h"
#include "station/issuance_run.h"
#include "station/reader_session.h"

#include "scripted_desk.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace cardrw;
using namespace cardrw::station;
using namespace cardrw::station::testing;
using State = IssuanceRun::State;
using End = IssuanceRun::End;

Q_DECLARE_METATYPE(cardrw::station::IssuanceRun::End)

namespace {
constexpr int kDeadlineMs = 30000;

// Waits for the spy's signal, which may have come already.
bool Came(QSignalSpy& spy) {
    return spy.count() > 0 || spy.wait(kDeadlineMs);
}

bool SameCounts(const IssuanceRun::Counts& a, const IssuanceRun::Counts& b) {
    return a.presented == b.presented && a.issued == b.issued && a.notIssued == b.notIssued && a.left == b.left;
}

QString CountsText(const IssuanceRun::Counts& c) {
    return QStringLiteral("presented %1, issued %2, not issued %3, left %4")
        .arg(c.presented)
        .arg(c.issued)
        .arg(c.notIssued)
        .arg(c.left);
}
} // namespace

class IssuanceRunTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // The job of a list of `rows` records for sector 2, journalled in the test's folder.
    IssuanceRun::Job JobOf(int rows, const QByteArray& list = {}) const {
        QFile file(Path(QStringLiteral("list.csv")));
        const QByteArray text = list.isEmpty() ? RecordList(rows) : list;
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.close();
        IssuanceRun::Job job;
        job.file = std::make_shared<issuance::IssuanceFile>(issuance::LoadIssuanceFile(file.fileName().toStdString()));
        job.settings.job = "staff-2027";
        job.settings.sector = 2;
        job.settings.operatorName = "Li Na";
        job.settings.port = "desk";
        job.journalPath = Path(QStringLiteral("journal.sqlite")).toStdString();
        job.pollMs = 20;
        return job;
    }

    static bool Open(Desk& desk, ReaderSession& session) {
        QSignalSpy opened(&session, &ReaderSession::opened);
        desk.OpenIn(session);
        return Came(opened);
    }

    // Puts card n in the field and waits until the run has reported it; then takes it away.
    static bool Hand(Desk& desk, IssuanceRun& run, int n) {
        QSignalSpy done(&run, &IssuanceRun::cardDone);
        desk.Present(n);
        const bool reported = Came(done);
        desk.TakeAway();
        return reported;
    }

    // The way the last run ended, once it has.
    static std::optional<End> EndOf(QSignalSpy& ended) {
        if (!Came(ended))
            return std::nullopt;
        return ended.last().at(0).value<End>();
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // Start, pause, a card left alone while paused, resume, stop: the state follows each step, the
    // counts follow the cards, and the job is kept from Start to its end, the pause included.
    void aRunIsStartedPausedResumedAndStopped() {
        Desk desk(2);
        ReaderSession session;
        IssuanceRun run(session);
        QVERIFY(!run.Start(JobOf(3))); // no reader yet
        QCOMPARE(run.CurrentState(), State::Idle);
        QVERIFY(Open(desk, session));

        QSignalSpy opened(&run, &IssuanceRun::opened);
        QSignalSpy ended(&run, &IssuanceRun::ended);
        QVERIFY(run.Start(JobOf(3)));
        QCOMPARE(run.CurrentState(), State::Running);
        QVERIFY(!run.Start(JobOf(3))); // one job at a time
        QVERIFY(Came(opened));
        QCOMPARE(opened.first().at(0).value<size_t>(), size_t{3});

        QVERIFY(Hand(desk, run, 1));
        QVERIFY2(SameCounts(run.CurrentCounts(), {1, 1, 0, 2}), qPrintable(CountsText(run.CurrentCounts())));
        QVERIFY(run.LastReport() && run.LastReport()->record == "R001");
        QVERIFY(!run.CardsPerMinute()); // one card says nothing of the pace

        run.Pause();
        QCOMPARE(run.CurrentState(), State::Pausing);
        QCOMPARE(EndOf(ended), std::optional(End::Paused));
        QCOMPARE(run.CurrentState(), State::Paused);
        QVERIFY(run.CurrentJob());
        QVERIFY(desk.PresentUntouched(2, kDeadlineMs));

        ended.clear();
        QVERIFY(run.Resume());
        QCOMPARE(run.CurrentState(), State::Running);
        QVERIFY(Hand(desk, run, 2));
        QVERIFY2(SameCounts(run.CurrentCounts(), {2, 2, 0, 1}), qPrintable(CountsText(run.CurrentCounts())));

        run.Stop();
        QCOMPARE(run.CurrentState(), State::Stopping);
        QCOMPARE(EndOf(ended), std::optional(End::Stopped));
        QCOMPARE(run.CurrentState(), State::Idle);
        QVERIFY(!run.CurrentJob());
        QVERIFY(!run.Resume());
        QVERIFY2(SameCounts(run.CurrentCounts(), {2, 2, 0, 1}), qPrintable(CountsText(run.CurrentCounts())));
        QVERIFY(run.LastFailure().isEmpty());
        QCOMPARE(desk.Sector(2, 2), std::vector<uint8_t>(48, 2));
    }

    // A card not issued is counted as such and the run goes on; a run that fails ends with why,
    // and that stays reported, the port opened again too, until the next Start.
    void aCardNotIssuedIsCountedAndAFailureStaysReported_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("notIssued");
        QTest::newRow("a write's reply lost") << "lose reply" << true << int(End::Stopped) << QString() << 1;
        QTest::newRow("the port lost in a write") << "lose port" << true << int(End::Failed) << "port" << 1;
        QTest::newRow("the list changed since the job issued it")
            << "change list" << false << int(End::Failed) << "with other data than the list holds now" << 0;
    }
    void aCardNotIssuedIsCountedAndAFailureStaysReported() {
        QFETCH(QString, fault);
        QFETCH(bool, presented);
        QFETCH(int, end);
        QFETCH(QString, failure);
        QFETCH(int, notIssued);
        Desk desk(2);
        ReaderSession session;
        IssuanceRun run(session);
        QVERIFY(Open(desk, session));
        QSignalSpy ended(&run, &IssuanceRun::ended);
        if (fault == QLatin1String("change list")) {
            QVERIFY(run.Start(JobOf(2)));
            QVERIFY(Hand(desk, run, 1));
            run.Stop();
            QVERIFY(EndOf(ended));
            ended.clear();
            QVERIFY(run.Start(JobOf(0, "record,data\nR001," + RowData(9).toUtf8() + "\n")));
        } else {
            QVERIFY(run.Start(JobOf(2)));
            const std::lock_guard lock(desk.mutex);
            (fault == QLatin1String("lose reply") ? desk.loseNextWriteReply : desk.portLostAtNextWrite) = true;
        }
        if (presented) {
            // The card is reported, or the run ends without a report.
            QSignalSpy done(&run, &IssuanceRun::cardDone);
            desk.Present(1);
            QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0 || ended.count() > 0, kDeadlineMs);
            desk.TakeAway();
        }
        if (run.CurrentState() == State::Running)
            run.Stop();
        QCOMPARE(EndOf(ended), std::optional(static_cast<End>(end)));
        QCOMPARE(run.CurrentState(), State::Idle);
        QCOMPARE(run.CurrentCounts().notIssued, static_cast<size_t>(notIssued));
        QVERIFY2(failure.isEmpty() ? run.LastFailure().isEmpty() : run.LastFailure().contains(failure),
                 qPrintable(run.LastFailure()));
        if (failure.isEmpty())
            return;

        if (!session.IsOpen())
            QVERIFY(Open(desk, session));
        QVERIFY2(run.LastFailure().contains(failure), qPrintable(run.LastFailure()));
        ended.clear();
        QVERIFY(run.Start(JobOf(2)));
        QVERIFY(run.LastFailure().isEmpty());
        run.Stop();
        QVERIFY(EndOf(ended));
    }

    // The last record issued ends the job by itself. A card that holds another job's record is
    // written only at the operator's word: without anyone to ask, it is refused and left as it is.
    void aCardOfAnotherJobIsNotWrittenUnasked() {
        Desk desk(1);
        ReaderSession session;
        IssuanceRun run(session);
        QVERIFY(Open(desk, session));
        QSignalSpy ended(&run, &IssuanceRun::ended);
        QVERIFY(run.Start(JobOf(1)));
        QVERIFY(Hand(desk, run, 1));
        QCOMPARE(EndOf(ended), std::optional(End::AllIssued));
        QCOMPARE(run.CurrentState(), State::Idle);
        QVERIFY2(SameCounts(run.CurrentCounts(), {1, 1, 0, 0}), qPrintable(CountsText(run.CurrentCounts())));

        IssuanceRun::Job visitors = JobOf(0, "record,data\nV001," + RowData(7).toUtf8() + "\n");
        visitors.settings.job = "visitors";
        ended.clear();
        QVERIFY(run.Start(visitors));
        QVERIFY(Hand(desk, run, 1));
        QVERIFY(run.LastReport() && run.LastReport()->heldByOtherJob);
        QVERIFY2(SameCounts(run.CurrentCounts(), {1, 0, 1, 1}), qPrintable(CountsText(run.CurrentCounts())));
        QCOMPARE(desk.Sector(1, 2), std::vector<uint8_t>(48, 1));
        run.Stop();
        QCOMPARE(EndOf(ended), std::optional(End::Stopped));
    }
};

QTEST_GUILESS_MAIN(IssuanceRunTest)
#include "station_issuance_run_test.moc"
