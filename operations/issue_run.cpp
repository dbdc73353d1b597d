#include "operations/issue_run.h"

#include "issuance/changed_records.h"
#include "operations/beeps.h"
#include "operations/card_report_text.h"
#include "operations/reader_card_station.h"
#include "reader/failure.h"

#include <QStringList>

namespace cardrw {

using namespace cardrw::issuance;

namespace {
// Runs `work`; a journal that fails in it ends it as every command's failure does.
template <typename Work> auto JournalFailureAsFailure(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const JournalError& e) {
        throw Failure{Outcome::JournalFailed, e.Message()};
    }
}

IssuanceEngine::Step IssueCards(Journal& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                                const IssueRunEvents& events) {
    RefuseChangedRecords(journal, run.file, run.settings.job, run.settings.sector);
    const std::vector<QString> records = run.file.Records();
    ReaderCardStation station(reader, run.pollMs, run.beepMs, observer);
    IssuanceEngine engine(journal, station, run.file, run.settings, [&](const CardReport& report) {
        // Said first: the beeps may wait for a line that lost a reply to go quiet.
        if (events.cardDone)
            events.cardDone(report, engine.RowsLeft(), journal.NextRecordToIssue(run.settings.job, records));
        if (CardFailed(report))
            Beeps(reader, run.beepMs, 3);
    });
    if (events.started)
        events.started(engine.RowsLeft(), journal.NextRecordToIssue(run.settings.job, records));
    IssuanceEngine::Step step = IssuanceEngine::Step::CardDone;
    for (int cards = 0; step == IssuanceEngine::Step::CardDone && (run.count == 0 || cards < run.count); ++cards)
        step = engine.IssueNextCard();
    return step;
}
} // namespace

Journal OpenJournalForIssuing(const JournalPlace& place) {
    return JournalFailureAsFailure([&] { return Journal(place.path, Journal::Access::Issue, place.folder); });
}

IssuanceEngine::Step RunIssue(Journal& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                              const IssueRunEvents& events) {
    return JournalFailureAsFailure([&] { return IssueCards(journal, reader, observer, run, events); });
}

IssuanceEngine::Step RunIssue(const JournalPlace& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                              const IssueRunEvents& events) {
    Journal opened = OpenJournalForIssuing(journal);
    return RunIssue(opened, reader, observer, run, events);
}

CardReport AsCardReport(const SameCardReport& card) {
    CardReport report{{}, card.uid, card.result, card.detail, card.issuedAt};
    if (card.heldByOtherJob) {
        report.result.reset(); // nothing was journalled for it in this job
        report.heldByOtherJob = true;
    }
    return report;
}

SameCardOutcome RunSameImage(const JournalPlace& journal, Reader& reader, WorkObserver& observer,
                             const card::CardImage& image, const SameCardSettings& settings,
                             const IssueRunEvents& events) {
    Journal opened = OpenJournalForIssuing(journal);
    return JournalFailureAsFailure([&] {
        if (const QStringList problems = SameCardRefusal(opened, settings.job, image); !problems.isEmpty())
            throw Failure{Outcome::BadArgument, problems.join(QLatin1Char('\n'))};
        if (events.started)
            events.started(0, std::nullopt);
        return RunSameCard(reader, opened, image, settings, observer, [&](const SameCardReport& card) {
            if (events.cardDone)
                events.cardDone(AsCardReport(card), 0, std::nullopt);
        });
    });
}

} // namespace cardrw
