#include "station/issuance_job.h"

#include "issuance/card_report_text.h"
#include "issuance/changed_records.h"
#include "issuance/journal.h"
#include "operations/beeps.h"
#include "operations/reader_card_station.h"
#include "reader/failure.h"

#include <QCoreApplication>
#include <QStringList>

namespace cardrw::station {

using namespace cardrw::issuance;

namespace {
Journal OpenForIssuing(const std::string& path, bool createFolder) {
    try {
        return Journal(path, Journal::Access::Issue,
                       createFolder ? Journal::Folder::Create : Journal::Folder::MustExist);
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
}
} // namespace

namespace {
// A record the job issued with other data than the list holds now: the list changed since, and its
// new data would land on no card.
void RefuseChangedRecords(Journal& journal, const IssuanceJob& job) {
    const std::vector<std::string> changed = ChangedRecords(journal, *job.file, job.settings.job, job.settings.sector);
    if (changed.empty())
        return;
    QStringList lines;
    for (const std::string& line : changed)
        lines << QString::fromStdString(line);
    const int count = static_cast<int>(changed.size()); // lupdate misses a cast among translate's arguments
    const QString message =
        QCoreApplication::translate("cardrw::station::IssuanceView",
                                    "Job \"%1\" issued %n record(s) with other data than the list holds now; "
                                    "nothing was written. A changed list is a new job: give it another name.\n%2",
                                    nullptr, count)
            .arg(QString::fromStdString(job.settings.job), lines.join(QLatin1Char('\n')));
    throw Failure{kExitBadArgument, message};
}

} // namespace

IssuanceEngine::Step RunIssuanceJob(const IssuanceJob& job, Reader& reader, WorkObserver& observer,
                                    const IssuanceEvents& events) {
    Journal journal = OpenForIssuing(job.journalPath, job.createJournalFolder);
    try {
        RefuseChangedRecords(journal, job);
        const std::vector<std::string> records = job.file->Records();
        ReaderCardStation station(reader, job.pollMs, job.beepMs, observer);
        IssuanceEngine engine(journal, station, *job.file, job.settings, [&](const CardReport& report) {
            // Shown first: the beeps may wait for a line that lost a reply to go quiet.
            if (events.cardDone)
                events.cardDone(report, engine.RowsLeft(), journal.NextRecordToIssue(job.settings.job, records));
            if (CardFailed(report))
                Beeps(reader, job.beepMs, 3);
        });
        if (events.started)
            events.started(engine.RowsLeft(), journal.NextRecordToIssue(job.settings.job, records));
        return engine.Run();
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
}

void RunSameCardJob(const SameCardJob& job, Reader& reader, WorkObserver& observer, const IssuanceEvents& events) {
    Journal journal = OpenForIssuing(job.journalPath, job.createJournalFolder);
    try {
        if (const QStringList problems = SameCardRefusal(journal, job.settings.job, *job.image); !problems.isEmpty())
            throw Failure{kExitBadArgument, problems.join(QLatin1Char('\n'))};
        if (events.started)
            events.started(0, std::nullopt);
        RunSameCard(reader, journal, *job.image, job.settings, observer, [&](const SameCardReport& card) {
            if (events.cardDone)
                events.cardDone(CardReport{{}, card.uid, card.result, card.detail.toStdString(), card.issuedAt}, 0,
                                std::nullopt);
        });
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
}

} // namespace cardrw::station
