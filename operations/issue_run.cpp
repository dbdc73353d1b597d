#include "operations/issue_run.h"

#include "issuance/changed_records.h"
#include "operations/beeps.h"
#include "operations/card_report_text.h"
#include "operations/reader_card_station.h"

namespace cardrw {

using namespace cardrw::issuance;

IssuanceEngine::Step RunIssue(Journal& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                              const IssueRunEvents& events) {
    RefuseChangedRecords(journal, run.file, run.settings.job, run.settings.sector);
    const std::vector<std::string> records = run.file.Records();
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

} // namespace cardrw
