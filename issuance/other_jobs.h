#pragma once

#include "card/translated.h"
#include "issuance/journal.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cardrw::issuance {

// Whether a card that holds records of other jobs (`held`) on a sector the job writes is written
// all the same, those records released as overwritten. Unset: such a card is refused.
using OverwriteOtherJobs = std::function<bool(const Uid& card, const std::vector<AttemptRow>& held)>;

// A card about to be written for `job`, checked against every other job of the journal.
struct OtherJobsCheck {
    std::optional<card::Said> refusal; // why the card is not written: the records it holds
    std::vector<AttemptRow> taken;     // released for this card at the operator's word
};

// Asks the journal what the card holds of other jobs on `sectors`; refuses the card unless
// `overwrite` says otherwise, and then releases those records as overwritten before anything is
// written to the card.
OtherJobsCheck CheckOtherJobs(Journal& journal, const QString& job, const Uid& uid, const std::set<int>& sectors,
                              const QString& operatorName, const OverwriteOtherJobs& overwrite);

// The card taken from other jobs did not end issued for `job`: it may still hold their records,
// which are in doubt on it again.
void DoubtTakenRecords(Journal& journal, const std::vector<AttemptRow>& taken, const Uid& uid, const QString& job,
                       const QString& port, const QString& operatorName, const QString& why);

// What became of a card taken from other jobs: issued for the job, or not, and why.
struct TakenCardEnd {
    bool issued = false;
    QString why;
};

// Runs `work`, the card's work for `job`, on a card that other jobs' records (`taken`) were
// released for at the operator's word: unless it ends issued, they are in doubt on the card again
// (DoubtTakenRecords), with why it did not, or, when the work throws, because the run stopped
// before the card's outcome was known. The work's exception goes on; a journal failing meanwhile
// leaves it to be told.
void WorkOnTakenCard(Journal& journal, const std::vector<AttemptRow>& taken, const Uid& uid, const QString& job,
                     const QString& port, const QString& operatorName, const std::function<TakenCardEnd()>& work);

// A write of `job` may have reached `card`, another card than the one it was meant for: each
// record of another job issued to that card on `sectors` is put in doubt on it (released as
// overwritten, waiting for its own job to read the card back). Returns those records.
std::vector<AttemptRow> DoubtOtherJobsOnCard(Journal& journal, const QString& job, const Uid& card,
                                             const std::set<int>& sectors, const QString& port,
                                             const QString& operatorName);

} // namespace cardrw::issuance
