#include "station/issuance_job.h"

#include "issuance/changed_records.h"
#include "issuance/journal.h"
#include "operations/reader_card_station.h"
#include "reader/failure.h"

#include <QCoreApplication>
#include <QStringList>

namespace cardrw::station {

using namespace cardrw::issuance;

bool CardFailed(const CardReport& report) {
    return !report.result ||
           (*report.result != AttemptResult::Issued && *report.result != AttemptResult::SkippedAlreadyIssued);
}

IssuanceEngine::Step RunIssuanceJob(const IssuanceJob& job, Reader& reader, WorkObserver& observer,
                                    const IssuanceEvents& events) {
    std::optional<Journal> journal;
    try {
        journal.emplace(job.journalPath, Journal::Access::Issue,
                        job.createJournalFolder ? Journal::Folder::Create : Journal::Folder::MustExist);
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
    const std::vector<std::string> changed = ChangedRecords(*journal, *job.file, job.settings.job, job.settings.sector);
    if (!changed.empty()) {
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
    const std::vector<std::string> records = job.file->Records();
    ReaderCardStation station(reader, job.pollMs, job.beepMs, observer);
    IssuanceEngine engine(*journal, station, *job.file, job.settings, [&](const CardReport& report) {
        // Three short beeps, apart enough to be heard as three.
        if (CardFailed(report))
            for (int beep = 0; beep < 3; ++beep) {
                if (beep > 0)
                    reader.Pause(job.beepMs * 2);
                station.Beep();
            }
        if (events.cardDone)
            events.cardDone(report, engine.RowsLeft(), journal->NextRecordToIssue(job.settings.job, records));
    });
    try {
        if (events.started)
            events.started(engine.RowsLeft(), journal->NextRecordToIssue(job.settings.job, records));
        return engine.Run();
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
}

} // namespace cardrw::station
