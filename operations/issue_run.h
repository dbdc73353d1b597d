#pragma once

// A list issued record by record: the run that cardrw-cli issue and the station's issuance page
// both make, over a journal open for issuing and a reader.

#include "operations/field_poll.h"
#include "operations/issuance_engine.h"
#include "operations/work_observer.h"
#include "reader/reader.h"

#include <functional>
#include <optional>
#include <string>

namespace cardrw {

struct IssueRun {
    const issuance::IssuanceFile& file;
    IssuanceSettings settings;
    int pollMs = kDefaultPollMs;
    int beepMs = 50;
    int count = 0; // stop once this many cards were reported; 0: until every record is issued or cancelled
};

// What the run says: once it may start (the records left and the one the next card takes), then
// after each card, before its beeps.
struct IssueRunEvents {
    std::function<void(size_t rowsLeft, const std::optional<std::string>& next)> started;
    std::function<void(const CardReport& report, size_t rowsLeft, const std::optional<std::string>& next)> cardDone;
};

// Issues the file's records to the cards presented. A list whose records the job issued with
// other data is refused first (Failure, kExitBadArgument), before any card. The engine beeps once
// for a card issued; a card not issued (CardFailed) gets three short beeps. Returns how the run
// ended: every record issued, the work cancelled, or (with `count`) CardDone. A journal that fails
// throws JournalError; a lost port, Failure.
IssuanceEngine::Step RunIssue(issuance::Journal& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                              const IssueRunEvents& events = {});

} // namespace cardrw
