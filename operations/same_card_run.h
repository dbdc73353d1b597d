#pragma once

// Same-card mode: one card image written to every card presented (a batch of identical visitor
// cards), each card journalled as a record of its own, named by its UID.

#include "card/card_image.h"
#include "issuance/attempt_result.h"
#include "issuance/journal.h"
#include "issuance/other_jobs.h"
#include "operations/field_poll.h"
#include "operations/work_observer.h"
#include "reader/reader.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cardrw {

struct SameCardSettings {
    QString job;
    QString port;         // kept in the journal with each attempt
    QString operatorName; // kept in the journal with each attempt
    int pollMs = kDefaultPollMs;
    int beepMs = 50;
    int count = 0; // stop after this many cards, each that gets its report counting; 0: until cancelled
    // Tried on each sector after the image's own keys: the caller's profile keys, then the default keys.
    std::vector<Key> keys;
    bool again = false; // a card already written in the job is written again
    // Asked when a card holds other jobs' records on a sector the image writes.
    issuance::OverwriteOtherJobs overwriteOtherJobs = {};
};

// One card's outcome, once it is journalled.
struct SameCardReport {
    Uid uid{};
    issuance::AttemptResult result = issuance::AttemptResult::Unknown;
    QString detail;              // why, for anything but a plain success
    QString issuedAt = {};       // a card skipped as written before in the job: when it was
    size_t written = 0;          // cards written and verified in this run so far, this one included
    bool heldByOtherJob = false; // refused, nothing written or journalled: the card holds another job's record
};

struct SameCardOutcome {
    enum class Stop {
        Count,     // `count` cards were handled
        Cancelled, // the reader's work was cancelled: after the card in hand
    };
    Stop stop = Stop::Cancelled;
    size_t cards = 0;   // cards reported
    size_t written = 0; // written and verified (journalled issued)
    size_t skipped = 0; // written before in the job and not written again
    // The cards that stand so at the end: one that came back and was written is in neither.
    size_t inDoubt = 0; // may hold part of the image (journalled unknown): written whole when they come back
    size_t failed = 0;  // refused, or failed with nothing of theirs in doubt
};

// Why the job cannot take the image, one text a problem: the image is fit for no card (see
// CheckSameCardImage), or the job wrote cards with another image (a changed image is a new job).
// Empty when the run may start.
QStringList SameCardRefusal(issuance::Journal& journal, const QString& job, const card::CardImage& image);

// Writes `image` to every card presented, one at a time: waits for a card (for the last one to
// leave first: a card left in the field is never taken twice in a row), finds its keys, plans the
// write, writes every sector and reads each back, journals the outcome, reports it and beeps (once
// for a card written and verified, three times for any other outcome but a skip). A card already
// issued in the job is skipped unless `again`; a card that cannot take the image (a sector no key
// opens, a block a key may not write) is refused with nothing written. A card is issued only when
// every written sector read back the same; a lost reply, a card pulled or swapped once a write may
// have reached it leaves it in doubt (before that, failed with nothing written), and it is written
// again whole when it comes back.
//
// The journal is open for issuing on the thread that runs this. Throws Failure (Outcome::BadArgument)
// before any request when SameCardRefusal names a problem; a lost port throws Failure
// (Outcome::PortFailed) once the card in hand is journalled; a journal that fails throws JournalError.
// Cancelling stops the run at its next poll, after the card in hand is finished and journalled.
SameCardOutcome RunSameCard(Reader& reader, issuance::Journal& journal, const card::CardImage& image,
                            const SameCardSettings& settings, WorkObserver& observer,
                            std::function<void(const SameCardReport&)> report);

} // namespace cardrw
