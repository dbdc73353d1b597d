#pragma once

#include "operations/field_poll.h"
#include "operations/issuance_engine.h"
#include "operations/same_card_run.h"
#include "operations/work_observer.h"
#include "reader/reader.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cardrw::station {

// An issuance run as the station starts it: the checked list, where its journal is, and how the
// reader is paced.
struct IssuanceJob {
    std::string journalPath;
    bool createJournalFolder = false; // only the default journal's folder is made
    std::shared_ptr<const issuance::IssuanceFile> file;
    IssuanceSettings settings;
    int pollMs = kDefaultPollMs;
    int beepMs = 50;
};

// What the run says on the reader's thread: once the journal is open (the records left and the
// one the next card takes), then after each card.
struct IssuanceEvents {
    std::function<void(size_t rowsLeft, const std::optional<std::string>& next)> started;
    std::function<void(const CardReport& report, size_t rowsLeft, const std::optional<std::string>& next)> cardDone;
};

// Issues the job's records to the cards presented, on the reader's thread, until every record is
// issued or the work is cancelled (after the card in hand). The journal is opened for issuing here,
// so that no other process issues on it meanwhile, and closed when the run ends. A card that was
// not issued is told by three short beeps; the engine beeps once for a card issued. A journal that
// cannot be used throws Failure (kExitJournalFailed), before any card is touched.
IssuanceEngine::Step RunIssuanceJob(const IssuanceJob& job, Reader& reader, WorkObserver& observer,
                                    const IssuanceEvents& events);

// A same-card run as the station starts it: one card image written to every card presented.
struct SameCardJob {
    std::string journalPath;
    bool createJournalFolder = false;
    std::shared_ptr<const card::CardImage> image;
    SameCardSettings settings;
};

// Writes the job's image to the cards presented, on the reader's thread, until the work is
// cancelled (after the card in hand). `started` comes once the journal is open and the job may
// take the image; `cardDone` after each card, as an issuance run's report (no record). A journal
// that cannot be used, or a job that wrote another image, throws Failure before any card is touched.
void RunSameCardJob(const SameCardJob& job, Reader& reader, WorkObserver& observer, const IssuanceEvents& events);

} // namespace cardrw::station
