#include "operations/same_card_run.h"

#include "card/translated.h"
#include "issuance/card_values.h"
#include "operations/beeps.h"
#include "operations/card_in_hand_line.h"
#include "operations/card_walk.h"
#include "operations/field_poll.h"
#include "operations/restore_write.h"
#include "operations/same_card_image.h"
#include "protocol/card_departure.h"
#include "protocol/hex_digits.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace cardrw {

using card::TranslatedText;
using issuance::AttemptResult;

namespace {
// Remarks on single sectors ("sector 3: written, but ..."), passed on and kept for the card's detail.
class NoticeKeeper : public WorkObserver {
public:
    explicit NoticeKeeper(WorkObserver& next) : next_(next) {}
    void Progress(size_t step, size_t steps, size_t requests) override { next_.Progress(step, steps, requests); }
    void ProgressEnded() override { next_.ProgressEnded(); }
    void Notice(const QString& text) override {
        notices << text;
        next_.Notice(text);
    }
    QStringList notices;

private:
    WorkObserver& next_;
};

// What a failure before the first write says of the card: nothing was written to it.
AttemptResult NothingWrittenResult(Outcome code) {
    switch (code) {
    case Outcome::CardSwapped:
        return AttemptResult::Swapped;
    case Outcome::AuthFailed:
        return AttemptResult::AuthFailed;
    case Outcome::NoReply:
    case Outcome::BadCheck:
    case Outcome::BadReply:
        return AttemptResult::NoReply;
    default: // the card left, two cards answered, or the reader could not select it
        return AttemptResult::NoCard;
    }
}

struct CardEnd {
    AttemptResult result = AttemptResult::Unknown;
    QString detail;
};

// Issued only when nothing stopped the write and every written sector read back the same. Once a
// request of the write may have reached the card, a stop leaves it in doubt; before that, the
// stop's own result says nothing was written.
CardEnd EndOfWrite(const RestoreReport& report, const std::optional<Failure>& stopped, const QStringList& notices) {
    const bool touched = !report.written.empty() || !report.possiblyWritten.empty() || !report.failed.empty();
    QStringList why;
    if (stopped)
        why << stopped->message;
    why << notices;
    CardEnd end;
    if (stopped)
        end.result = touched ? AttemptResult::Unknown : NothingWrittenResult(stopped->code);
    else if (report.differs)
        end.result = AttemptResult::VerifyFailed;
    else if (!report.failed.empty()) // the card refused a write: a key, or the access bytes it holds now
        end.result = AttemptResult::AuthFailed;
    else if (!report.notVerified.empty() || !report.possiblyWritten.empty())
        end.result = AttemptResult::Unknown;
    else
        end.result = AttemptResult::Issued;
    if (end.result == AttemptResult::Unknown)
        why << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the card may hold part of the image; it is written again "
                                                          "whole when it comes back"));
    else if (end.result != AttemptResult::Issued && touched)
        why << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the card holds part of the image"));
    else if (stopped)
        why << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "nothing was written to this card"));
    if (end.result != AttemptResult::Issued)
        end.detail = why.join(QStringLiteral("; "));
    return end;
}

// Every sector the plan writes, in order.
std::vector<int> SectorsWritten(const RestorePlan& plan) {
    std::vector<int> sectors;
    for (const SectorPlan& s : plan.sectors)
        if (s.Writes())
            sectors.push_back(static_cast<int>(s.sector));
    return sectors;
}

QString PlanProblems(const RestorePlan& plan) {
    QStringList problems;
    for (const SectorPlan& s : plan.sectors)
        problems << s.problems;
    return problems.join(QStringLiteral("; "));
}

class SameCardRun {
public:
    SameCardRun(Reader& reader, issuance::Journal& journal, const card::CardImage& image,
                const SameCardSettings& settings, WorkObserver& observer,
                std::function<void(const SameCardReport&)> report)
        : reader_(reader), journal_(journal), image_(image), checked_(CheckSameCardImage(image)),
          digest_(SameCardDigest(image)), keys_(SameCardKeys(image, settings.keys)), settings_(settings),
          observer_(observer), report_(std::move(report)), field_(reader, settings.pollMs, observer) {}

    SameCardOutcome Run();

private:
    // The card's outcome; a card taken from other jobs that did not end written may still hold their records.
    SameCardReport HandleCard(const Uid& uid);
    SameCardReport HandleCardOfThisJob(const Uid& uid);
    // Finds the card's keys and plans the write; nothing is written when the card cannot take the image.
    SameCardReport Write(const Uid& uid, issuance::AttemptStart start);
    // Journals the attempt, writes the plan, reads every written sector back and journals the outcome.
    SameCardReport CarryWrite(CardLink& link, const RestorePlan& plan, issuance::AttemptStart start,
                              NoticeKeeper& keeper);
    SameCardReport NothingWritten(const issuance::AttemptStart& start, AttemptResult result, const QString& detail);
    // Counts the card, reports it and beeps.
    void Done(SameCardReport report);
    // Counts the card in doubt or failed (`now`), or in neither (null), in place of where it was
    // counted before: a card in doubt that came back and was written whole is in doubt no more.
    void Unresolved(const Uid& uid, size_t SameCardOutcome::*now);
    void Beep(AttemptResult result);

    Reader& reader_;
    issuance::Journal& journal_;
    const card::CardImage& image_;
    const SameCardImage checked_;
    const QString digest_;
    const std::vector<Key> keys_;
    const SameCardSettings& settings_;
    WorkObserver& observer_;
    std::function<void(const SameCardReport&)> report_;
    FieldWatch field_;
    SameCardOutcome outcome_;
    std::map<Uid, size_t SameCardOutcome::*> unresolved_; // in doubt or failed, as they stand
};

SameCardOutcome SameCardRun::Run() {
    std::optional<Uid> inField; // the card handled last, until it has left
    while (true) {
        if (inField && !field_.WaitUntilGone({*inField}))
            break;
        journal_.EnsureInPlace();
        inField = field_.WaitForCard();
        if (!inField)
            break;
        Done(HandleCard(*inField));
        if (settings_.count > 0 && outcome_.cards >= static_cast<size_t>(settings_.count)) {
            outcome_.stop = SameCardOutcome::Stop::Count;
            break; // the work is done; the last card need not leave first
        }
    }
    reader_.Settle();
    return outcome_;
}

SameCardReport SameCardRun::HandleCard(const Uid& uid) {
    journal_.EnsureInPlace();
    const std::set<int> sectors(checked_.sectors.begin(), checked_.sectors.end());
    const issuance::OtherJobsCheck others = issuance::CheckOtherJobs(
        journal_, settings_.job, uid, sectors, settings_.operatorName, settings_.overwriteOtherJobs);
    if (others.refusal)
        return {.uid = uid,
                .result = AttemptResult::Unknown,
                .detail = QString::fromStdString(others.refusal->shown),
                .heldByOtherJob = true};
    SameCardReport report;
    issuance::WorkOnTakenCard(journal_, others.taken, uid, settings_.job, settings_.port, settings_.operatorName, [&] {
        report = HandleCardOfThisJob(uid);
        return issuance::TakenCardEnd{report.result == AttemptResult::Issued, report.detail};
    });
    return report;
}

SameCardReport SameCardRun::HandleCardOfThisJob(const Uid& uid) {
    // The record is the card itself: "a card already written in the job" is whether it was issued.
    const issuance::AttemptStart start{
        settings_.job,  issuance::CardText(uid), uid, static_cast<int>(checked_.sectors.front()), "",
        settings_.port, settings_.operatorName};
    if (!settings_.again)
        if (const auto issued = journal_.IssuedTo(settings_.job, uid)) {
            journal_.RecordAttempt(start, AttemptResult::SkippedAlreadyIssued);
            return {uid, AttemptResult::SkippedAlreadyIssued,
                    TranslatedText(QT_TRANSLATE_NOOP("cardrw", "already written in this job; not written again")),
                    issued->finished};
        }
    return Write(uid, start);
}

SameCardReport SameCardRun::Write(const Uid& uid, issuance::AttemptStart start) {
    // The card's work runs to its end through a reader pinned to it; a cancel waits for the next poll.
    CardInHandLine hand(reader_);
    Reader inHand(hand, reader_.WaitMs());
    inHand.Pin(uid);
    CardLink link(inHand);
    NoticeKeeper keeper(observer_);

    const CardSearch search = SearchCard(link, {keys_, checked_.sectors, true}, keeper);
    if (search.stopped) {
        if (search.stopped->code == Outcome::PortFailed)
            throw *search.stopped;
        return NothingWritten(
            start, NothingWrittenResult(search.stopped->code),
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "nothing was written: %1"), search.stopped->message));
    }
    const RestorePlan plan = PlanSameCard(checked_, image_, search);
    if (plan.ProblemCount() > 0)
        return NothingWritten(
            start, AttemptResult::AuthFailed,
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "refused, nothing was written: %1"), PlanProblems(plan)));
    try {
        CheckTheCardPlanned(link);
    } catch (const Failure& failure) {
        if (failure.code == Outcome::PortFailed)
            throw;
        return NothingWritten(start, NothingWrittenResult(failure.code), failure.message);
    }
    return CarryWrite(link, plan, std::move(start), keeper);
}

SameCardReport SameCardRun::CarryWrite(CardLink& link, const RestorePlan& plan, issuance::AttemptStart start,
                                       NoticeKeeper& keeper) {
    const std::vector<int> sectors = SectorsWritten(plan);
    if (!sectors.empty())
        start.sector = sectors.front();
    start.sectors = sectors.size() > 1 ? sectors : std::vector<int>{};
    start.dataSha256 = digest_;
    const int64_t id = journal_.BeginAttempt(start);
    RestoreReport written;
    const std::optional<Failure> stopped = WriteRestore(link, plan, image_, written, keeper);
    const CardEnd end = EndOfWrite(written, stopped, keeper.notices);
    const bool trailerInDoubt = std::ranges::any_of(written.possiblyWritten, [&](size_t s) {
        return std::ranges::find(checked_.trailers, s) != checked_.trailers.end();
    });
    issuance::AttemptEnd finished{.result = end.result,
                                  .keysChanged = !written.trailerKeys.isEmpty(),
                                  .keysUnknown = end.result == AttemptResult::Unknown && trailerInDoubt,
                                  .detail = end.detail};
    // A card swapped in that took part of the image is named in the journal, not only in words:
    // its keys may have changed with it.
    if (written.otherCardUid) {
        finished.replyUid = written.otherCardUid;
        if (end.result == AttemptResult::Unknown)
            finished.holders = {start.uid, *written.otherCardUid};
    }
    journal_.FinishAttempt(id, finished);
    // The card that answered in its place may have taken part of the image over another job's record.
    if (written.otherCardUid)
        issuance::DoubtOtherJobsOnCard(journal_, settings_.job, *written.otherCardUid,
                                       {checked_.sectors.begin(), checked_.sectors.end()}, settings_.port,
                                       settings_.operatorName);
    // A port lost midway is in `stopped`: the card is journalled in doubt and reported, and the beep,
    // the next request, throws the port's failure.
    return {start.uid, end.result, end.detail, {}};
}

SameCardReport SameCardRun::NothingWritten(const issuance::AttemptStart& start, AttemptResult result,
                                           const QString& detail) {
    journal_.RecordAttempt(start, result, detail);
    return {start.uid, result, detail, {}};
}

void SameCardRun::Done(SameCardReport report) {
    ++outcome_.cards;
    switch (report.heldByOtherJob ? AttemptResult::NoCard : report.result) {
    case AttemptResult::Issued:
        ++outcome_.written;
        Unresolved(report.uid, nullptr);
        break;
    case AttemptResult::SkippedAlreadyIssued:
        ++outcome_.skipped;
        break;
    case AttemptResult::Unknown:
        Unresolved(report.uid, &SameCardOutcome::inDoubt);
        break;
    default:
        Unresolved(report.uid, &SameCardOutcome::failed);
        break;
    }
    report.written = outcome_.written;
    // The outcome is journalled before the operator hears the beep and takes the card away.
    report_(report);
    Beep(report.heldByOtherJob ? AttemptResult::NoCard : report.result);
}

void SameCardRun::Unresolved(const Uid& uid, size_t SameCardOutcome::*now) {
    if (const auto before = unresolved_.find(uid); before != unresolved_.end()) {
        --(outcome_.*(before->second));
        unresolved_.erase(before);
    }
    if (now) {
        ++(outcome_.*now);
        unresolved_.emplace(uid, now);
    }
}

void SameCardRun::Beep(AttemptResult result) {
    if (result == AttemptResult::SkippedAlreadyIssued)
        return; // nothing was done to the card
    Beeps(reader_, settings_.beepMs, result == AttemptResult::Issued ? 1 : 3);
}
} // namespace

QStringList SameCardRefusal(issuance::Journal& journal, const QString& job, const card::CardImage& image) {
    QStringList problems = CheckSameCardImage(image).problems;
    const QString digest = SameCardDigest(image);
    for (const issuance::AttemptRow& attempt : journal.Attempts(job))
        if (attempt.result == AttemptResult::Issued && !attempt.dataSha256.isEmpty() && attempt.dataSha256 != digest) {
            problems << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "job '%1' wrote card %2 with other data than this "
                                                                   "image holds; a changed image is a new job"),
                                       job, attempt.uid);
            break;
        }
    return problems;
}

SameCardOutcome RunSameCard(Reader& reader, issuance::Journal& journal, const card::CardImage& image,
                            const SameCardSettings& settings, WorkObserver& observer,
                            std::function<void(const SameCardReport&)> report) {
    if (const QStringList problems = SameCardRefusal(journal, settings.job, image); !problems.isEmpty())
        throw Failure{Outcome::BadArgument,
                      TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the image is written to no card: %1"),
                                     problems.join(QStringLiteral("; ")))};
    return SameCardRun(reader, journal, image, settings, observer, std::move(report)).Run();
}

} // namespace cardrw
