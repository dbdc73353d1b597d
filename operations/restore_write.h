#pragma once

// Writing a restore plan to the card in the field, and reading every written sector back from the
// same card.

#include "operations/card_walk.h"
#include "operations/restore_plan.h"
#include "operations/work_observer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cardrw {

// What became of every sector, as the report lists it.
struct RestoreReport {
    std::vector<size_t> written;  // every request of the sector taken by this card
    std::vector<size_t> verified; // of those, read back the same
    std::vector<size_t> unchanged, skipped;
    std::vector<size_t> failed;          // a write refused, or the sector reads back otherwise
    std::vector<size_t> notVerified;     // written, but not read back and compared
    std::vector<size_t> possiblyWritten; // in flight when the card or the line went: unknown
    std::vector<size_t> notReached;      // the restore stopped before them
    QStringList otherCard;               // "sector n to card UID": writes another card took
    std::optional<Uid> otherCardUid;     // the card that took them, when one did
    QStringList trailerKeys;             // "n with key B": the key each written trailer took
    bool differs = false;                // a sector reads back otherwise
};

// "key A FFFFFFFFFFFF".
QString KeyText(const KeyChoice& choice);
// "1, 3, 5", or "none".
QString SectorsText(const std::vector<size_t>& list);

// Checks that the card in the field is still the one planned: the plan was read and answered while
// it lay there, and a card taken away or put in its place meanwhile must not get the first sector.
// Throws Failure, and nothing is written, when it is not.
void CheckTheCardPlanned(CardLink& link);

// Writes every sector the plan writes, then reads each one written back; what became of each sector
// goes into `report`, remarks on single sectors to the observer. Returns why the writing stopped
// early (the card or the line went, another card answered, cancelled), or nothing; its words say
// what happened to the card, the caller says what its run does next (a restore ends, an issue run
// writes the card again when it comes back).
std::optional<Failure> WriteRestore(CardLink& link, const RestorePlan& plan, const card::CardImage& file,
                                    RestoreReport& report, WorkObserver& observer);

} // namespace cardrw
