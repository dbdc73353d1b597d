#include "operations/issuance_engine.h"

#include "card/translated.h"
#include "issuance/data_digest.h"
#include "issuance/other_jobs.h"
#include "protocol/hex_digits.h"

#include <algorithm>
#include <set>

namespace cardrw {

using namespace cardrw::issuance;
using card::Said;
using card::Say;
using card::Unsaid;

namespace {
Said StatusText(CardStatus status) {
    switch (status) {
    case CardStatus::Ok:
        return Say(QT_TRANSLATE_NOOP("cardrw", "ok"));
    case CardStatus::NoReply:
        return Say(QT_TRANSLATE_NOOP("cardrw", "no reply from the reader"));
    case CardStatus::BadReply:
        return Say(QT_TRANSLATE_NOOP("cardrw", "a reply of no known shape"));
    case CardStatus::NoCard:
        return Say(QT_TRANSLATE_NOOP("cardrw", "the reader found no card to work on"));
    case CardStatus::AuthFailed:
        return Say(QT_TRANSLATE_NOOP("cardrw", "the key was refused"));
    case CardStatus::Failed:
        return Say(QT_TRANSLATE_NOOP("cardrw", "the reader reported a failure"));
    case CardStatus::NotSent:
        return Say(QT_TRANSLATE_NOOP("cardrw", "not sent: the frame would leave the sector unusable"));
    }
    return {};
}

// Whether the reader's answer says the request did nothing to the card: a key refused, no card
// selected, or never sent. Anything else (no reply, a failure, a reply of no known shape) may
// have left the card written.
bool NothingDone(CardStatus status) {
    return status == CardStatus::AuthFailed || status == CardStatus::NoCard || status == CardStatus::NotSent;
}

AttemptResult DefiniteResult(CardStatus status) {
    return status == CardStatus::AuthFailed ? AttemptResult::AuthFailed : AttemptResult::NoCard;
}

bool OtherCard(const std::optional<Uid>& replied, const Uid& polled) {
    return replied && *replied != polled;
}

Said CardsText(const std::vector<Uid>& cards) {
    Said text;
    for (size_t i = 0; i < cards.size(); ++i)
        text = i == 0                  ? Unsaid(UidText(cards[i]))
               : i + 1 == cards.size() ? Say(QT_TRANSLATE_NOOP("cardrw", "%1 or %2"), text, UidText(cards[i]))
                                       : Say(QT_TRANSLATE_NOOP("cardrw", "%1, %2"), text, UidText(cards[i]));
    return text;
}

// What went wrong, and who keeps the record meanwhile.
Said InDoubt(const Said& what, const std::string& record, const std::vector<Uid>& cards) {
    if (cards.size() == 1)
        return Say(QT_TRANSLATE_NOOP("cardrw", "%1; record %2 stays with card %3 until that card is read back here or "
                                               "the record is released (cardrw-cli journal release)"),
                   what, record, CardsText(cards));
    return Say(QT_TRANSLATE_NOOP("cardrw", "%1; record %2 stays with card %3 until those cards are read back here or "
                                           "the record is released (cardrw-cli journal release)"),
               what, record, CardsText(cards));
}

// A remark on one sector, named only when the row spans several.
Said InSector(bool several, int sector, const Said& text) {
    return several ? Say(QT_TRANSLATE_NOOP("cardrw", "sector %1: %2"), sector, text) : text;
}

Said MayHoldPart(bool mayHoldRow, const Said& text) {
    return mayHoldRow ? Say(QT_TRANSLATE_NOOP("cardrw", "%1; the card may hold part of the row"), text) : text;
}

Said OtherCardText(const Uid& other) {
    return Say(QT_TRANSLATE_NOOP("cardrw", "the reader answered for card %1, not the card polled"), UidText(other));
}

// `records` (names joined) were found not on the card when it was read back first.
Said WithFreed(const Said& text, const std::string& records) {
    if (records.empty())
        return text;
    return Say(QT_TRANSLATE_NOOP("cardrw", "%1 (read back first: the card holds no data of %2, freed)"), text, records);
}

Said DetailOf(const CardReport& report) {
    return {report.detail, report.ShownDetail()};
}

void SetDetail(CardReport& report, const Said& detail) {
    report.detail = detail.english;
    report.shownDetail = detail.shown;
}

CardReport Report(const std::string& record, const Uid& uid, std::optional<AttemptResult> result, const Said& detail,
                  const std::string& issuedAt = "") {
    CardReport report{record, uid, result, "", issuedAt};
    SetDetail(report, detail);
    return report;
}
} // namespace

IssuanceEngine::IssuanceEngine(Journal& journal, CardStation& station, const IssuanceFile& file,
                               IssuanceSettings settings, std::function<void(const CardReport&)> report)
    : journal_(journal), station_(station), file_(file), settings_(std::move(settings)), records_(file.Records()),
      report_(std::move(report)) {
    for (const IssuanceRow& row : file_.rows)
        for (const auto& [sector, data] : SectorsOf(row))
            sectors_.insert(sector);
}

const IssuanceRow* IssuanceEngine::RowOf(const std::string& record) const {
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
    const std::set<std::string> issued = journal_.IssuedRecords(settings_.job);
    return static_cast<size_t>(
        std::count_if(records_.begin(), records_.end(), [&](const std::string& r) { return !issued.contains(r); }));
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
        const CardReport report = HandleCard(uid);
        if (report.result != AttemptResult::Issued)
            DoubtTakenRecords(journal_, taken_, uid, settings_.job, settings_.port, settings_.operatorName,
                              report.detail);
        taken_.clear();
        report_(report);
    } catch (...) {
        try {
            DoubtTakenRecords(journal_, taken_, uid, settings_.job, settings_.port, settings_.operatorName,
                              "the run stopped before this card's outcome was known");
        } catch (...) {
            // The journal failed: that failure is what the operator is told.
        }
        taken_.clear();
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
            return a.uid == UidText(uid) && a.finished.empty();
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
    OtherJobsCheck others =
        CheckOtherJobs(journal_, settings_.job, uid, sectors_, settings_.operatorName, settings_.overwriteOtherJobs);
    if (others.refusal) {
        CardReport report = Report("", uid, std::nullopt, *others.refusal);
        report.heldByOtherJob = true;
        return report;
    }
    taken_ = std::move(others.taken);
    // A card that may hold a record is read back for it first; it takes another record only once
    // it was read back holding none.
    std::string freed;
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
    const auto taken = journal_.TakeNextRecord(
        settings_.job, records_, [&](const std::string& record) { return StartFor(uid, *RowOf(record)); });
    if (!taken)
        return Report("", uid, std::nullopt,
                      Say(QT_TRANSLATE_NOOP("cardrw", "no row left for this card: the rows not issued are in doubt and "
                                                      "wait for their own cards")));
    return Issue(uid, *RowOf(taken->record), taken->attemptId, {});
}

std::vector<Key> IssuanceEngine::KeysToReadBack(const std::vector<AttemptRow>& doubts) const {
    // The row's new keys first where the keys request may have been done, then the key of the
    // settings, then the new keys of the rows whose keys request never went out.
    std::vector<Key> first, last;
    for (const AttemptRow& doubt : doubts) {
        const IssuanceRow& row = *RowOf(doubt.record);
        if (row.trailer)
            (doubt.keysUnknown || doubt.keysChanged ? first : last).push_back(ReadKeyAfterTrailer(*row.trailer));
    }
    std::vector<Key> keys;
    for (const auto& group : {first, std::vector<Key>{settings_.key}, last})
        for (const Key& key : group)
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
    return keys;
}

IssuanceEngine::ReadBackCard IssuanceEngine::ReadBack(const Uid& uid, const std::set<int>& sectors,
                                                      const std::vector<Key>& keys) {
    ReadBackCard card;
    for (const int sector : sectors) {
        SectorRead read;
        for (const Key& key : keys) {
            card.keys[sector] = key;
            read = station_.ReadSector(sector, settings_.keyType, key);
            if (read.status != CardStatus::AuthFailed || OtherCard(read.uid, uid))
                break;
        }
        if (OtherCard(read.uid, uid)) {
            card.otherCard = read.uid;
            card.why = InSector(sectors.size() > 1, sector, OtherCardText(*read.uid));
        } else if (read.status != CardStatus::Ok || !read.complete) {
            card.why = InSector(sectors.size() > 1, sector,
                                read.status == CardStatus::Ok
                                    ? Say(QT_TRANSLATE_NOOP("cardrw", "only part of the sector was read"))
                                    : StatusText(read.status));
        }
        if (card.why)
            return card;
        card.data[sector] = read.data;
    }
    return card;
}

std::optional<Said> IssuanceEngine::ReadAgain(const Uid& uid, const ReadBackCard& first) {
    for (const auto& [sector, data] : first.data) {
        const SectorRead again = station_.ReadSector(sector, settings_.keyType, first.keys.at(sector));
        if (OtherCard(again.uid, uid) || again.status != CardStatus::Ok || !again.complete || again.data != data)
            return first.data.size() > 1 ? Say(QT_TRANSLATE_NOOP("cardrw", "two readings of sector %1 differ"), sector)
                                         : Say(QT_TRANSLATE_NOOP("cardrw", "two readings of the sector differ"));
    }
    return std::nullopt;
}

CardReport IssuanceEngine::KeepInDoubt(const Uid& uid, const AttemptRow& doubt, const std::optional<Uid>& replied,
                                       const Said& why) {
    const IssuanceRow& row = *RowOf(doubt.record);
    const int64_t id = journal_.BeginAttempt(StartFor(uid, row));
    return Finish(uid, row, id,
                  {.result = AttemptResult::Unknown,
                   .keysChanged = doubt.keysChanged,
                   .keysUnknown = doubt.keysUnknown,
                   .replyUid = replied,
                   .holders = doubt.Holders()},
                  InDoubt(Say(QT_TRANSLATE_NOOP("cardrw", "read back: %1"), why), doubt.record, doubt.Holders()));
}

std::optional<CardReport> IssuanceEngine::CheckInDoubt(const Uid& uid, const std::vector<AttemptRow>& doubts,
                                                       std::string& freed) {
    // The card may hold the data of one of these records (of several, when it took more than one
    // write without a read-back): read it back with every key it may have now. A reading that
    // holds none of them frees this card of them only when a second reading says the same.
    std::set<int> sectors;
    for (const AttemptRow& doubt : doubts)
        for (const auto& [sector, data] : SectorsOf(*RowOf(doubt.record)))
            sectors.insert(sector);
    const ReadBackCard card = ReadBack(uid, sectors, KeysToReadBack(doubts));
    if (card.why)
        return KeepInDoubt(uid, doubts.front(), card.otherCard, *card.why);

    // How many of a row's sectors hold its data.
    const auto matching = [&](const IssuanceRow& row) {
        size_t count = 0;
        for (const auto& [sector, data] : SectorsOf(row))
            count += card.data.at(sector) == data ? 1 : 0;
        return count;
    };
    const auto holds = [&](const AttemptRow& d) {
        const IssuanceRow& row = *RowOf(d.record);
        return matching(row) == SectorsOf(row).size();
    };
    const auto held = std::find_if(doubts.begin(), doubts.end(), holds);

    // No record whole on the card: one whose write stopped midway holds some of its sectors. Only
    // a card that holds the row it was issued here, whole, is known to hold none of them.
    const AttemptRow* redo = nullptr;
    std::vector<const AttemptRow*> fragments; // partly on the card, written over by `redo`
    if (held == doubts.end()) {
        if (const auto why = ReadAgain(uid, card))
            return KeepInDoubt(uid, doubts.front(), {}, *why);
        const auto issued = journal_.IssuedTo(settings_.job, uid);
        const IssuanceRow* issuedRow = issued ? RowOf(issued->record) : nullptr;
        const bool holdsIssued = issuedRow != nullptr && matching(*issuedRow) == SectorsOf(*issuedRow).size();
        std::vector<const AttemptRow*> partial;
        for (const AttemptRow& doubt : doubts)
            if (!holdsIssued && matching(*RowOf(doubt.record)) > 0)
                partial.push_back(&doubt);
        // A stop midway leaves the row's first sectors written and the rest not. Where the reader
        // answered another card's write, only that card, holding such a start, is known to have taken it.
        const auto writtenHere = [&](const AttemptRow& d) {
            // A record in doubt because its card was overwritten was written by no attempt of its own.
            if (d.Holders() == std::vector<Uid>{uid})
                return !d.dataSha256.empty();
            if (d.replyUid != UidText(uid))
                return false;
            bool rest = false;
            for (const auto& [sector, data] : SectorsOf(*RowOf(d.record))) {
                const bool same = card.data.at(sector) == data;
                if (same && rest)
                    return false;
                rest = rest || !same;
            }
            return true;
        };
        std::vector<const AttemptRow*> written;
        for (const AttemptRow* doubt : partial)
            if (writtenHere(*doubt))
                written.push_back(doubt);
        if (!partial.empty() && written.size() != 1) {
            std::string records;
            for (const AttemptRow* doubt : partial)
                records += (records.empty() ? "" : ", ") + doubt->record;
            return KeepInDoubt(uid, *partial.front(), {},
                               Say(QT_TRANSLATE_NOOP("cardrw", "the card holds part of the data of %1"), records));
        }
        // The write that stopped midway went to this card: it takes the same row again, over what
        // is left of the others.
        if (written.size() == 1) {
            redo = written.front();
            for (const AttemptRow* doubt : partial)
                if (doubt != redo)
                    fragments.push_back(doubt);
        }
    }

    // The card was read: it holds at most one of the records, and none of the others.
    const std::string here = UidText(uid);
    const auto settleOthers = [&](const AttemptRow& doubt, const std::string& holds, std::string& names) {
        std::vector<Uid> others = doubt.Holders();
        std::erase(others, uid);
        const int64_t id = journal_.BeginAttempt(StartFor(uid, *RowOf(doubt.record)));
        if (others.empty()) {
            journal_.FinishAttempt(
                id, {.result = AttemptResult::VerifyFailed,
                     .detail = "read back: the card holds " + holds + "; the record goes to another card"});
            names += (names.empty() ? "" : ", ") + doubt.record;
        } else {
            journal_.FinishAttempt(
                id, {.result = AttemptResult::Unknown,
                     .keysChanged = doubt.keysChanged,
                     .keysUnknown = doubt.keysUnknown,
                     .holders = others,
                     .detail =
                         InDoubt(Unsaid("read back: card " + here + " holds " + holds), doubt.record, others).english});
        }
    };
    for (const AttemptRow& doubt : doubts) {
        const bool waits = std::find(fragments.begin(), fragments.end(), &doubt) != fragments.end();
        if ((held != doubts.end() && &doubt == &*held) || &doubt == redo || waits)
            continue;
        settleOthers(doubt, "other data", freed);
    }
    if (redo != nullptr) {
        const IssuanceRow& row = *RowOf(redo->record);
        const int64_t id = journal_.BeginAttempt(StartFor(uid, row));
        CardReport report = Issue(uid, row, id, {.mayHoldRow = true});
        // Written over whole: what was left of the others is gone. Otherwise they wait with it.
        std::string gone;
        if (report.result == AttemptResult::Issued)
            for (const AttemptRow* doubt : fragments)
                settleOthers(*doubt, "record " + row.record + " now", gone);
        Said detail = report.detail.empty()
                          ? Say(QT_TRANSLATE_NOOP("cardrw", "read back: the card held part of this row, written again"))
                          : Say(QT_TRANSLATE_NOOP("cardrw", "read back: the card held part of this row, written "
                                                            "again; %1"),
                                DetailOf(report));
        detail = WithFreed(detail, freed);
        if (!gone.empty())
            detail = Say(QT_TRANSLATE_NOOP("cardrw", "%1 (written over what was left of %2, freed)"), detail, gone);
        freed.clear();
        SetDetail(report, detail);
        return report;
    }
    if (held == doubts.end())
        return std::nullopt;

    const IssuanceRow& row = *RowOf(held->record);
    const int64_t id = journal_.BeginAttempt(StartFor(uid, row));
    OnCard onCard{.mayHoldRow = true};
    for (const auto& [sector, key] : card.keys) {
        onCard.data.insert(sector);
        if (row.trailer && key == ReadKeyAfterTrailer(*row.trailer) && key != settings_.key)
            onCard.keys.insert(sector);
    }
    if (row.trailer && onCard.keys.size() != onCard.data.size()) {
        CardReport report = Issue(uid, row, id, onCard);
        SetDetail(report, WithFreed(DetailOf(report), freed));
        freed.clear();
        return report;
    }
    journal_.FinishAttempt(id, {.result = AttemptResult::Issued,
                                .keysChanged = row.trailer.has_value(),
                                .detail = "read back: the card held this row"});
    station_.Beep();
    const Said checked = Say(QT_TRANSLATE_NOOP("cardrw", "checked: the card already held this row"));
    const Said detail = WithFreed(checked, freed);
    freed.clear();
    return Report(row.record, uid, AttemptResult::Issued, detail);
}

CardReport IssuanceEngine::Finish(const Uid& uid, const IssuanceRow& row, int64_t attemptId, AttemptEnd end,
                                  const Said& detail) {
    end.detail = detail.english;
    journal_.FinishAttempt(attemptId, end);
    CardReport report = Report(row.record, uid, end.result, detail);
    if (end.result == AttemptResult::Unknown && end.holders != std::vector<Uid>{uid})
        report.holders = end.holders;
    return report;
}

CardReport IssuanceEngine::Issue(const Uid& uid, const IssuanceRow& row, int64_t id, const OnCard& onCard) {
    // In doubt: the cards that may hold the data keep the record.
    const auto inDoubt = [&](std::vector<Uid> holders, std::optional<Uid> replied, const Said& detail,
                             bool keysUnknown = false) {
        const Said text = InDoubt(detail, row.record, holders);
        return Finish(uid, row, id,
                      {.result = AttemptResult::Unknown,
                       .keysUnknown = keysUnknown,
                       .replyUid = replied,
                       .holders = std::move(holders)},
                      text);
    };

    const std::map<int, SectorData> sectors = SectorsOf(row);
    const bool several = sectors.size() > 1;
    // Once part of the row may be on the card, no failure frees the record.
    bool mayHoldRow = onCard.mayHoldRow;
    // A card with a sector the key does not open (other keys, a swap's keys request) would be left
    // with part of the row: every sector after the first is opened before anything is written.
    if (!mayHoldRow)
        for (auto it = std::next(sectors.begin()); sectors.size() > 1 && it != sectors.end(); ++it) {
            const SectorRead check = station_.ReadSector(it->first, settings_.keyType, settings_.key);
            if (check.status == CardStatus::Ok && !OtherCard(check.uid, uid))
                continue;
            const Said why =
                Say(QT_TRANSLATE_NOOP("cardrw", "sector %1, opened before writing: %2; nothing was written"), it->first,
                    OtherCard(check.uid, uid) ? OtherCardText(*check.uid) : StatusText(check.status));
            const AttemptResult result = OtherCard(check.uid, uid)                ? AttemptResult::Swapped
                                         : check.status == CardStatus::AuthFailed ? AttemptResult::AuthFailed
                                         : check.status == CardStatus::NoCard     ? AttemptResult::NoCard
                                                                                  : AttemptResult::NoReply;
            return Finish(uid, row, id, {.result = result, .replyUid = check.uid}, why);
        }
    for (const auto& [sector, data] : sectors) {
        if (onCard.data.contains(sector))
            continue;
        // What is said of this sector: named when the row spans several.
        const auto here = [&](const Said& text) { return InSector(several, sector, text); };
        const CardReply write = station_.WriteSector(sector, settings_.keyType, settings_.key, data);
        if (OtherCard(write.uid, uid)) {
            const std::string other = UidText(*write.uid);
            if (NothingDone(write.status) && !mayHoldRow)
                return Finish(uid, row, id, {.result = AttemptResult::Swapped, .replyUid = write.uid},
                              Say(QT_TRANSLATE_NOOP("cardrw", "the reader answered for card %1, not the card polled; "
                                                              "nothing was written (%2)"),
                                  other, StatusText(write.status)));
            const auto answeredOther = [&] {
                return write.status == CardStatus::Ok
                           ? Say(QT_TRANSLATE_NOOP("cardrw", "write: the reader answered for card %1, not the card "
                                                             "polled"),
                                 other)
                           : Say(QT_TRANSLATE_NOOP("cardrw", "write: the reader answered for card %1, not the card "
                                                             "polled (%2)"),
                                 other, StatusText(write.status));
            };
            if (NothingDone(write.status))
                return inDoubt({uid}, write.uid, here(MayHoldPart(mayHoldRow, answeredOther())));
            // The card that answered most likely took the write; the reply may also have been one
            // meant for another request, and the polled card took it: both may hold the record.
            Said answered = answeredOther();
            if (const auto issued = journal_.IssuedTo(settings_.job, *write.uid)) {
                // That card's own record no longer counts as issued: it waits for the card to be read back.
                answered = Say(QT_TRANSLATE_NOOP("cardrw", "%1; card %2 was issued record %3 in this job and may no "
                                                           "longer hold its data: that record is in doubt on it"),
                               answered, other, issued->record);
                journal_.DoubtIssue(
                    {settings_.job, issued->record, *write.uid, issued->sector, "", settings_.port,
                     settings_.operatorName},
                    "overwritten: the card may have taken the write of record " + row.record,
                    InDoubt(Unsaid("card " + other + " may have been written with record " + row.record + "'s data"),
                            issued->record, {*write.uid})
                        .english);
            }
            for (const AttemptRow& held : DoubtOtherJobsOnCard(journal_, settings_.job, *write.uid, sectors_,
                                                               settings_.port, settings_.operatorName))
                answered = Say(QT_TRANSLATE_NOOP("cardrw", "%1; card %2 held record %3 of job %4 and may no longer "
                                                           "hold its data: that record is in doubt on it"),
                               answered, other, held.record, held.job);
            return inDoubt({*write.uid, uid}, write.uid, here(answered));
        }
        if (NothingDone(write.status) && !mayHoldRow)
            return Finish(uid, row, id, {.result = DefiniteResult(write.status)},
                          here(Say(QT_TRANSLATE_NOOP("cardrw", "write: %1"), StatusText(write.status))));
        if (NothingDone(write.status))
            return inDoubt(
                {uid}, {},
                here(MayHoldPart(mayHoldRow, Say(QT_TRANSLATE_NOOP("cardrw", "write: %1"), StatusText(write.status)))));
        if (write.status != CardStatus::Ok)
            return inDoubt({uid}, {},
                           here(Say(QT_TRANSLATE_NOOP("cardrw", "write: %1; the card may have been written"),
                                    StatusText(write.status))));

        const bool heldBefore = mayHoldRow;
        mayHoldRow = true;
        SectorRead read = station_.ReadSector(sector, settings_.keyType, settings_.key);
        if (OtherCard(read.uid, uid))
            return inDoubt({uid}, read.uid,
                           here(Say(QT_TRANSLATE_NOOP("cardrw", "written, not verified: the reader answered the "
                                                                "read-back for card %1"),
                                    UidText(*read.uid))));
        if (read.status != CardStatus::Ok || !read.complete)
            return inDoubt({uid}, {},
                           here(Say(QT_TRANSLATE_NOOP("cardrw", "written, not verified: %1"),
                                    read.status == CardStatus::Ok
                                        ? Say(QT_TRANSLATE_NOOP("cardrw", "only part of the sector was read"))
                                        : StatusText(read.status))));
        if (read.data != data) {
            // The card said it was written: other data is believed only when a second reading
            // says the same, since one reply may have been damaged on its way.
            const SectorRead again = station_.ReadSector(sector, settings_.keyType, settings_.key);
            const bool same = !OtherCard(again.uid, uid) && again.status == CardStatus::Ok && again.complete;
            const Said differs =
                Say(QT_TRANSLATE_NOOP("cardrw", "the sector read back twice differs from the row's data"));
            if (!same || (again.data != read.data && again.data != data))
                return inDoubt({uid}, {},
                               here(Say(QT_TRANSLATE_NOOP("cardrw", "written, not verified: two readings of the sector "
                                                                    "differ"))));
            if (again.data != data && heldBefore)
                return inDoubt({uid}, {}, here(MayHoldPart(true, differs)));
            if (again.data != data)
                return Finish(uid, row, id, {.result = AttemptResult::VerifyFailed}, here(differs));
        }
    }

    bool keysChanged = false;
    if (row.trailer) {
        // Journalled before the first request goes out: a stop from here on leaves the keys unknown.
        journal_.MarkKeysRequested(id);
        for (const auto& [sector, data] : sectors) {
            if (onCard.keys.contains(sector))
                continue;
            const auto verified = [&](const Said& text) {
                return Say(QT_TRANSLATE_NOOP("cardrw", "data written and verified; %1"),
                           InSector(several, sector, text));
            };
            const CardReply change = station_.ChangeTrailer(sector, settings_.keyType, settings_.key, *row.trailer);
            if (OtherCard(change.uid, uid))
                return inDoubt({uid}, change.uid,
                               verified(Say(QT_TRANSLATE_NOOP("cardrw", "the keys request was answered for card %1: "
                                                                        "the keys of either card may have been "
                                                                        "changed"),
                                            UidText(*change.uid))),
                               true);
            if (change.status != CardStatus::Ok)
                return inDoubt({uid}, {},
                               verified(NothingDone(change.status)
                                            ? Say(QT_TRANSLATE_NOOP("cardrw", "the reader says the keys were not "
                                                                              "changed: %1"),
                                                  StatusText(change.status))
                                            : Say(QT_TRANSLATE_NOOP("cardrw", "the keys may have been changed: %1"),
                                                  StatusText(change.status))),
                               true);
        }
        keysChanged = true;
    }
    // The outcome is on disk before the operator hears the beep and takes the card away.
    journal_.FinishAttempt(id, {.result = AttemptResult::Issued, .keysChanged = keysChanged});
    station_.Beep();
    return Report(row.record, uid, AttemptResult::Issued, {});
}

} // namespace cardrw
