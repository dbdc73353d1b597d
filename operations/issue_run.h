#pragma once

// The issuance runs as cardrw-cli issue and the station's issuance page start them: a list issued
// record by record, or one card image written to every card, over a journal open for issuing and
// a reader.

#include "card/card_image.h"
#include "issuance/journal.h"
#include "operations/field_poll.h"
#include "operations/issuance_engine.h"
#include "operations/same_card_run.h"
#include "operations/work_observer.h"
#include "reader/reader.h"

#include <functional>
#include <optional>
#include <string>

namespace cardrw {

// Where the journal of a run is, for a run that opens it itself.
struct JournalPlace {
    std::string path;
    issuance::Journal::Folder folder = issuance::Journal::Folder::MustExist; // only the default journal's is made
};

// Opens the journal for issuing, so that no other process issues on it meanwhile. A journal that
// cannot be used throws Failure (Outcome::JournalFailed).
issuance::Journal OpenJournalForIssuing(const JournalPlace& place);

struct IssueRun {
    const issuance::IssuanceFile& file;
    IssuanceSettings settings;
    int pollMs = kDefaultPollMs;
    int beepMs = 50;
    int count = 0; // stop once this many cards were reported; 0: until every record is issued or cancelled
};

// What a run says: once it may start (the records left and the one the next card takes), then
// after each card, before its beeps.
struct IssueRunEvents {
    std::function<void(size_t rowsLeft, const std::optional<QString>& next)> started;
    std::function<void(const CardReport& report, size_t rowsLeft, const std::optional<QString>& next)> cardDone;
};

// Issues the file's records to the cards presented. A list whose records the job issued with
// other data is refused first (Failure, Outcome::BadArgument), before any card. The engine beeps once
// for a card issued; a card not issued (CardFailed) gets three short beeps. Returns how the run
// ended: every record issued, the work cancelled, or (with `count`) CardDone. A journal that fails
// throws Failure (Outcome::JournalFailed); a lost port, Failure (Outcome::PortFailed).
IssuanceEngine::Step RunIssue(issuance::Journal& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                              const IssueRunEvents& events = {});
// The same over the journal at `journal`, open for issuing from before `started` until the run ends.
IssuanceEngine::Step RunIssue(const JournalPlace& journal, Reader& reader, WorkObserver& observer, const IssueRun& run,
                              const IssueRunEvents& events = {});

// A card of a same-image run as a record run reports it: the card is its own record, so none is
// named; a card refused for another job's record was not tried, and says so as a record run's does.
CardReport AsCardReport(const SameCardReport& card);

// Writes `image` to the cards presented (RunSameCard) over the journal at `journal`, open for
// issuing for the run's length. `started` comes once the journal is open and the job may take the
// image (no rows: nothing left, no next), `cardDone` after each card (AsCardReport). A job that
// cannot take the image throws Failure (Outcome::BadArgument, the problems a line each) before any
// card is touched; a journal that fails, Failure (Outcome::JournalFailed).
SameCardOutcome RunSameImage(const JournalPlace& journal, Reader& reader, WorkObserver& observer,
                             const card::CardImage& image, const SameCardSettings& settings,
                             const IssueRunEvents& events = {});

} // namespace cardrw
