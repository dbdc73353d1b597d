#include "station/issuance_job.h"

#include "issuance/journal.h"
#include "operations/issue_run.h"
#include "reader/failure.h"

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

IssuanceEngine::Step RunIssuanceJob(const IssuanceJob& job, Reader& reader, WorkObserver& observer,
                                    const IssuanceEvents& events) {
    Journal journal = OpenForIssuing(job.journalPath, job.createJournalFolder);
    try {
        return RunIssue(journal, reader, observer, {*job.file, job.settings, job.pollMs, job.beepMs},
                        {events.started, events.cardDone});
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
