#include "operations/issuance_engine.h"

#include "card/translated.h"
#include "issuance/data_digest.h"
#include "issuance/other_jobs.h"
#include "operations/issuance_engine_words.h"
#include "protocol/hex_digits.h"

#include <algorithm>
#include <set>

namespace cardrw {

using namespace cardrw::issuance;
using namespace cardrw::engine_words;
using card::Said;
using card::Say;

IssuanceEngine::IssuanceEngine(Journal& journal, CardStation& station, const IssuanceFile& file,
                               IssuanceSettings settings, std::function<void(const CardReport&)> report)
    : journal_(journal), station_(station), file_(file), settings_(std::move(settings)), records_(file.Records()),
      report_(std::move(report)) {
    for (const IssuanceRow& row : file_.rows)
        for (const auto& [sector, data] : SectorsOf(row))
            sectors_.insert(sector);
}

const IssuanceRow* IssuanceEngine::RowOf(const QString& record) const {
    const auto it =
        std::find_if(file_.rows.begin(), file_.rows.end(), [&](const auto& r) { return r.record == record; });
    return it == file_.rows.end() ? nullptr : &*it;
}

Key IssuanceEngine::ReadKeyAfterTrailer(const TrailerValues& trailer) const {
    return settings_.keyType == KeyType::A ? trailer.keyA : trailer.keyB;
}

std::map<int, SectorData> IssuanceEngine::SectorsOf(const IssuanceRow& row) const {
    return RowSectors(row, settings_.sector);
}

AttemptStart IssuanceEngine::StartFor(const Uid& uid, const IssuanceRow& row) const {
    const std::map<int, SectorData> sectors = SectorsOf(row);
    std::vector<int> numbers;
    for (const auto& [sector, data] : sectors)
        numbers.push_back(sector);
    return {settings_.job,
            row.record,
            uid,
            numbers.front(),
            SectorsSha256(sectors),
            settings_.port,
            settings_.operatorName,
            numbers.size() > 1 ? numbers : std::vector<int>{}};
}

size_t IssuanceEngine::RowsLeft() {
    const std::set<QString> issued = journal_.IssuedRecords(settings_.job);
    return static_cast<size_t>(
        std::count_if(records_.begin(), records_.end(), [&](const QString& r) { return !issued.contains(r); }));
}

IssuanceEngine::Step IssuanceEngine::Run() {
    while (true) {
        const Step step = IssueNextCard();
        if (step != Step::CardDone)
            return step;
    }
}

IssuanceEngine::Step IssuanceEngine::IssueNextCard() {
    // The card is not taken again, whatever happened to it.
    if (inField_) {
        if (!station_.Field().WaitUntilGone({*inField_}))
            return Step::Stopped;
        inField_.reset();
    }
    journal_.EnsureInPlace();
    if (RowsLeft() == 0)
        return Step::AllIssued;
    const std::optional<Uid> card = station_.Field().WaitForCard();
    if (!card)
        return Step::Stopped;
    const Uid uid = *card;
    try {
        report_(HandleCard(uid));
    } catch (...) {
        ReportUnfinished(uid);
        throw;
    }
    inField_ = uid;
    return Step::CardDone;
}

void IssuanceEngine::ReportUnfinished(const Uid& uid) noexcept {
    // The port or the journal failed midway: the card in hand still gets its line, which says
    // what the journal holds for it (its attempt left "unknown" when one was begun).
    try {
        const auto attempts = journal_.Attempts(settings_.job);
        const auto open = std::find_if(attempts.rbegin(), attempts.rend(), [&](const AttemptRow& a) {
            return a.uid == CardText(uid) && a.finished.isEmpty();
        });
        if (open != attempts.rend())
            report_(Report(open->record, uid, AttemptResult::Unknown,
                           InDoubt(Say(QT_TRANSLATE_NOOP("cardrw", "the run stopped before this attempt's outcome was "
                                                                   "known")),
                                   open->record, {uid})));
    } catch (...) {
        // The journal cannot be read either: the failure itself is what the operator is told.
    }
}

CardReport IssuanceEngine::HandleCard(const Uid& uid) {
    journal_.EnsureInPlace();
    const OtherJobsCheck others =
        CheckOtherJobs(journal_, settings_.job, uid, sectors_, settings_.operatorName, settings_.overwriteOtherJobs);
    if (others.refusal) {
        CardReport report = Report("", uid, std::nullopt, *others.refusal);
        report.heldByOtherJob = true;
        return report;
    }
    CardReport report;
    WorkOnTakenCard(journal_, others.taken, uid, settings_.job, settings_.port, settings_.operatorName, [&] {
        report = HandleCardOfThisJob(uid);
        return TakenCardEnd{report.result == AttemptResult::Issued, report.detail};
    });
    return report;
}

CardReport IssuanceEngine::HandleCardOfThisJob(const Uid& uid) {
    // A card that may hold a record is read back for it first; it takes another record only once
    // it was read back holding none.
    QString freed;
    const std::vector<AttemptRow> doubts = journal_.UnknownRows(settings_.job, uid);
    if (!doubts.empty()) {
        for (const AttemptRow& doubt : doubts) {
            if (RowOf(doubt.record) == nullptr)
                return Report(doubt.record, uid, std::nullopt,
                              Say(QT_TRANSLATE_NOOP("cardrw", "this card may hold record %1 of the job, which the file "
                                                              "no longer has; nothing was written (release the record "
                                                              "with cardrw-cli journal release to give the card "
                                                              "another)"),
                                  doubt.record));
        }
        if (auto report = CheckInDoubt(uid, doubts, freed))
            return *report;
    }
    CardReport report = IssueAnother(uid);
    SetDetail(report, WithFreed(DetailOf(report), freed));
    return report;
}

CardReport IssuanceEngine::IssueAnother(const Uid& uid) {
    if (!settings_.again) {
        if (const auto issued = journal_.IssuedTo(settings_.job, uid)) {
            journal_.RecordAttempt(
                {settings_.job, issued->record, uid, settings_.sector, "", settings_.port, settings_.operatorName},
                AttemptResult::SkippedAlreadyIssued);
            return Report(issued->record, uid, AttemptResult::SkippedAlreadyIssued,
                          Say(QT_TRANSLATE_NOOP("cardrw", "already issued in this job; not written again")),
                          issued->finished);
        }
        // A card lost or broken and replaced by a new one: found again, it takes no record. Nothing
        // is journalled under the record, whose own attempts (perhaps in doubt on the new card) stand.
        if (const auto replaced = journal_.ReplacedCard(settings_.job, uid))
            return Report("", uid, std::nullopt,
                          Say(QT_TRANSLATE_NOOP("cardrw", "this card was replaced in this job (record %1 re-issued: "
                                                          "%2); nothing was written (--again gives it a record)"),
                              replaced->record, replaced->releasedBy));
    }
    const auto taken = journal_.TakeNextRecord(settings_.job, records_,
                                               [&](const QString& record) { return StartFor(uid, *RowOf(record)); });
    if (!taken)
        return Report("", uid, std::nullopt,
                      Say(QT_TRANSLATE_NOOP("cardrw", "no row left for this card: the rows not issued are in doubt and "
                                                      "wait for their own cards")));
    return Issue(uid, *RowOf(taken->record), taken->attemptId, {});
}

CardReport IssuanceEngine::Finish(const Uid& uid, const IssuanceRow& row, int64_t attemptId, AttemptEnd end,
                                  const Said& detail) {
    end.detail = card::EnglishArgument(detail);
    journal_.FinishAttempt(attemptId, end);
    CardReport report = Report(row.record, uid, end.result, detail);
    if (end.result == AttemptResult::Unknown && end.holders != std::vector<Uid>{uid})
        report.holders = end.holders;
    return report;
}

} // namespace cardrw
