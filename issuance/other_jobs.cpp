#include "issuance/other_jobs.h"

#include "card/translated.h"
#include "protocol/hex_digits.h"

namespace cardrw::issuance {

using card::Said;
using card::Say;

OtherJobsCheck CheckOtherJobs(Journal& journal, const QString& job, const Uid& uid, const std::set<int>& sectors,
                              const QString& operatorName, const OverwriteOtherJobs& overwrite) {
    const std::vector<AttemptRow> held = journal.OtherJobsOnCard(job, uid, sectors);
    if (held.empty())
        return {};
    if (overwrite && overwrite(uid, held)) {
        for (const AttemptRow& record : held)
            journal.ReleaseForJob(record, uid, job, operatorName);
        return {std::nullopt, held};
    }
    std::optional<Said> records;
    for (const AttemptRow& record : held) {
        const Said one = record.result == AttemptResult::Issued
                             ? Say(QT_TRANSLATE_NOOP("cardrw", "card %1 holds record %2 of job %3"), UidText(uid),
                                   record.record, record.job)
                             : Say(QT_TRANSLATE_NOOP("cardrw", "card %1 may hold record %2 of job %3"), UidText(uid),
                                   record.record, record.job);
        records = records ? Say(QT_TRANSLATE_NOOP("cardrw", "%1; %2"), *records, one) : one;
    }
    return {Say(QT_TRANSLATE_NOOP("cardrw", "%1; nothing was written (a card is written over another job's record "
                                            "only when the operator says so)"),
                *records),
            {}};
}

void DoubtTakenRecords(Journal& journal, const std::vector<AttemptRow>& taken, const Uid& uid, const QString& job,
                       const QString& port, const QString& operatorName, const QString& why) {
    for (const AttemptRow& record : taken)
        journal.RecordDoubt(record, port, operatorName,
                            "card " + CardText(uid) + " was to be written for job " + job +
                                " and may still hold this record: " + why);
}

void WorkOnTakenCard(Journal& journal, const std::vector<AttemptRow>& taken, const Uid& uid, const QString& job,
                     const QString& port, const QString& operatorName, const std::function<TakenCardEnd()>& work) {
    try {
        const TakenCardEnd end = work();
        if (!end.issued)
            DoubtTakenRecords(journal, taken, uid, job, port, operatorName, end.why);
    } catch (...) {
        try {
            DoubtTakenRecords(journal, taken, uid, job, port, operatorName,
                              "the run stopped before this card's outcome was known");
        } catch (...) {
            // The journal failed: that failure is what the operator is told.
        }
        throw;
    }
}

std::vector<AttemptRow> DoubtOtherJobsOnCard(Journal& journal, const QString& job, const Uid& card,
                                             const std::set<int>& sectors, const QString& port,
                                             const QString& operatorName) {
    std::vector<AttemptRow> doubted;
    for (const AttemptRow& held : journal.OtherJobsOnCard(job, card, sectors)) {
        if (held.result != AttemptResult::Issued)
            continue; // in doubt on it already
        const std::vector<int> written = held.Sectors();
        journal.DoubtIssue({held.job, held.record, card, written.front(), "", port, operatorName,
                            written.size() > 1 ? written : std::vector<int>{}},
                           "overwritten: the card may have taken a write of job " + job,
                           "card " + CardText(card) + " may have been written for job " + job + "; record " +
                               held.record + " stays with it until it is read back in this job or released");
        doubted.push_back(held);
    }
    return doubted;
}

} // namespace cardrw::issuance
