// A card that may hold the data of records in doubt (of several, when it took more than one write
// without a read-back) is read back with every key it may have now, before it takes any other
// record. A reading that holds none of them frees this card of them only when a second reading
// says the same.
#include "operations/issuance_engine.h"
#include "operations/issuance_engine_words.h"
#include "protocol/hex_digits.h"

#include <algorithm>
#include <map>
#include <set>

namespace cardrw {

using namespace cardrw::issuance;
using namespace cardrw::engine_words;
using card::Said;
using card::Say;
using card::Unsaid;

class IssuanceEngine::DoubtCheck {
public:
    DoubtCheck(IssuanceEngine& engine, const Uid& uid, const std::vector<AttemptRow>& doubts, QString& freed)
        : engine_(engine), uid_(uid), doubts_(doubts), freed_(freed) {}

    std::optional<CardReport> Run();

private:
    // The card read back, sector by sector; `why` says what kept it from being read whole.
    struct ReadBackCard {
        std::map<int, SectorData> data;
        std::map<int, Key> keys; // the key that opened each sector
        std::optional<Uid> otherCard;
        std::optional<Said> why;
    };

    std::vector<Key> KeysToReadBack() const;
    ReadBackCard ReadBack(const std::set<int>& sectors, const std::vector<Key>& keys);
    // A second reading with the keys that opened each sector: nothing when it says the same.
    std::optional<Said> ReadAgain();
    // How many of the row's sectors hold its data.
    size_t Matching(const IssuanceRow& row) const;
    bool HoldsWhole(const IssuanceRow& row) const { return Matching(row) == engine_.SectorsOf(row).size(); }
    // No record whole on the card: one whose write stopped midway holds some of its sectors. Finds
    // the one written here (`redo_`) and the others it holds part of (`fragments_`); a report when
    // which one cannot be told.
    std::optional<CardReport> FindWriteStoppedMidway();
    bool WrittenHere(const AttemptRow& doubt) const;
    // The card holds `holds`, not this record: it goes to another card, or stays with the others
    // that may hold it. `names` gathers the records freed.
    void SettleElsewhere(const AttemptRow& doubt, const QString& holds, QString& names);
    // The write that stopped midway went to this card: it takes the same row again, over what is
    // left of the others.
    CardReport WriteAgain();
    // The card holds the record whole: its keys are written where they are not yet, else it is issued.
    CardReport ConfirmHeld(const AttemptRow& held);
    CardReport KeepInDoubt(const AttemptRow& doubt, const std::optional<Uid>& replied, const Said& why);
    const IssuanceRow& RowOf(const AttemptRow& doubt) const { return *engine_.RowOf(doubt.record); }

    IssuanceEngine& engine_;
    const Uid& uid_;
    const std::vector<AttemptRow>& doubts_;
    QString& freed_;
    ReadBackCard card_;
    const AttemptRow* redo_ = nullptr;
    std::vector<const AttemptRow*> fragments_; // partly on the card, written over by `redo_`
};

std::optional<CardReport> IssuanceEngine::DoubtCheck::Run() {
    std::set<int> sectors;
    for (const AttemptRow& doubt : doubts_)
        for (const auto& [sector, data] : engine_.SectorsOf(RowOf(doubt)))
            sectors.insert(sector);
    card_ = ReadBack(sectors, KeysToReadBack());
    if (card_.why)
        return KeepInDoubt(doubts_.front(), card_.otherCard, *card_.why);
    const auto held =
        std::find_if(doubts_.begin(), doubts_.end(), [&](const AttemptRow& d) { return HoldsWhole(RowOf(d)); });
    if (held == doubts_.end())
        if (auto undecided = FindWriteStoppedMidway())
            return undecided;

    // The card was read: it holds at most one of the records, and none of the others.
    for (const AttemptRow& doubt : doubts_) {
        const bool waits = std::find(fragments_.begin(), fragments_.end(), &doubt) != fragments_.end();
        if ((held != doubts_.end() && &doubt == &*held) || &doubt == redo_ || waits)
            continue;
        SettleElsewhere(doubt, "other data", freed_);
    }
    if (redo_ != nullptr)
        return WriteAgain();
    if (held == doubts_.end())
        return std::nullopt;
    return ConfirmHeld(*held);
}

std::vector<Key> IssuanceEngine::DoubtCheck::KeysToReadBack() const {
    // The row's new keys first where the keys request may have been done, then the key of the
    // settings, then the new keys of the rows whose keys request never went out.
    std::vector<Key> first, last;
    for (const AttemptRow& doubt : doubts_) {
        const IssuanceRow& row = RowOf(doubt);
        if (row.trailer)
            (doubt.keysUnknown || doubt.keysChanged ? first : last)
                .push_back(engine_.ReadKeyAfterTrailer(*row.trailer));
    }
    std::vector<Key> keys;
    for (const auto& group : {first, std::vector<Key>{engine_.settings_.key}, last})
        for (const Key& key : group)
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
    return keys;
}

IssuanceEngine::DoubtCheck::ReadBackCard IssuanceEngine::DoubtCheck::ReadBack(const std::set<int>& sectors,
                                                                              const std::vector<Key>& keys) {
    ReadBackCard card;
    for (const int sector : sectors) {
        SectorRead read;
        for (const Key& key : keys) {
            card.keys[sector] = key;
            read = engine_.station_.ReadSector(sector, engine_.settings_.keyType, key);
            if (read.status != CardStatus::AuthFailed || AnsweredForOther(read.uid, uid_))
                break;
        }
        if (AnsweredForOther(read.uid, uid_)) {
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

std::optional<Said> IssuanceEngine::DoubtCheck::ReadAgain() {
    for (const auto& [sector, data] : card_.data) {
        const SectorRead again = engine_.station_.ReadSector(sector, engine_.settings_.keyType, card_.keys.at(sector));
        if (AnsweredForOther(again.uid, uid_) || again.status != CardStatus::Ok || !again.complete ||
            again.data != data)
            return card_.data.size() > 1 ? Say(QT_TRANSLATE_NOOP("cardrw", "two readings of sector %1 differ"), sector)
                                         : Say(QT_TRANSLATE_NOOP("cardrw", "two readings of the sector differ"));
    }
    return std::nullopt;
}

size_t IssuanceEngine::DoubtCheck::Matching(const IssuanceRow& row) const {
    size_t count = 0;
    for (const auto& [sector, data] : engine_.SectorsOf(row))
        count += card_.data.at(sector) == data ? 1 : 0;
    return count;
}

std::optional<CardReport> IssuanceEngine::DoubtCheck::FindWriteStoppedMidway() {
    if (const auto why = ReadAgain())
        return KeepInDoubt(doubts_.front(), {}, *why);
    // Only a card that holds the row it was issued here, whole, is known to hold none of them.
    const auto issued = engine_.journal_.IssuedTo(engine_.settings_.job, uid_);
    const IssuanceRow* issuedRow = issued ? engine_.RowOf(issued->record) : nullptr;
    const bool holdsIssued = issuedRow != nullptr && HoldsWhole(*issuedRow);
    std::vector<const AttemptRow*> partial;
    for (const AttemptRow& doubt : doubts_)
        if (!holdsIssued && Matching(RowOf(doubt)) > 0)
            partial.push_back(&doubt);
    std::vector<const AttemptRow*> written;
    for (const AttemptRow* doubt : partial)
        if (WrittenHere(*doubt))
            written.push_back(doubt);
    if (!partial.empty() && written.size() != 1) {
        QString records;
        for (const AttemptRow* doubt : partial)
            records += (records.isEmpty() ? "" : ", ") + doubt->record;
        return KeepInDoubt(*partial.front(), {},
                           Say(QT_TRANSLATE_NOOP("cardrw", "the card holds part of the data of %1"), records));
    }
    if (written.size() == 1) {
        redo_ = written.front();
        for (const AttemptRow* doubt : partial)
            if (doubt != redo_)
                fragments_.push_back(doubt);
    }
    return std::nullopt;
}

bool IssuanceEngine::DoubtCheck::WrittenHere(const AttemptRow& doubt) const {
    // A record in doubt because its card was overwritten was written by no attempt of its own.
    if (doubt.Holders() == std::vector<Uid>{uid_})
        return !doubt.dataSha256.isEmpty();
    // A stop midway leaves the row's first sectors written and the rest not. Where the reader
    // answered another card's write, only that card, holding such a start, is known to have taken it.
    if (doubt.replyUid != CardText(uid_))
        return false;
    bool rest = false;
    for (const auto& [sector, data] : engine_.SectorsOf(RowOf(doubt))) {
        const bool same = card_.data.at(sector) == data;
        if (same && rest)
            return false;
        rest = rest || !same;
    }
    return true;
}

void IssuanceEngine::DoubtCheck::SettleElsewhere(const AttemptRow& doubt, const QString& holds, QString& names) {
    Journal& journal = engine_.journal_;
    std::vector<Uid> others = doubt.Holders();
    std::erase(others, uid_);
    const int64_t id = journal.BeginAttempt(engine_.StartFor(uid_, RowOf(doubt)));
    if (others.empty()) {
        journal.FinishAttempt(id,
                              {.result = AttemptResult::VerifyFailed,
                               .detail = "read back: the card holds " + holds + "; the record goes to another card"});
        names += (names.isEmpty() ? "" : ", ") + doubt.record;
        return;
    }
    journal.FinishAttempt(
        id, {.result = AttemptResult::Unknown,
             .keysChanged = doubt.keysChanged,
             .keysUnknown = doubt.keysUnknown,
             .holders = others,
             .detail = card::EnglishArgument(
                 InDoubt(Unsaid("read back: card " + CardText(uid_) + " holds " + holds), doubt.record, others))});
}

CardReport IssuanceEngine::DoubtCheck::WriteAgain() {
    const IssuanceRow& row = RowOf(*redo_);
    const int64_t id = engine_.journal_.BeginAttempt(engine_.StartFor(uid_, row));
    CardReport report = engine_.Issue(uid_, row, id, {.mayHoldRow = true});
    // Written over whole: what was left of the others is gone. Otherwise they wait with it.
    QString gone;
    if (report.result == AttemptResult::Issued)
        for (const AttemptRow* doubt : fragments_)
            SettleElsewhere(*doubt, "record " + row.record + " now", gone);
    Said detail = report.detail.isEmpty()
                      ? Say(QT_TRANSLATE_NOOP("cardrw", "read back: the card held part of this row, written again"))
                      : Say(QT_TRANSLATE_NOOP("cardrw", "read back: the card held part of this row, written again; %1"),
                            DetailOf(report));
    detail = WithFreed(detail, freed_);
    if (!gone.isEmpty())
        detail = Say(QT_TRANSLATE_NOOP("cardrw", "%1 (written over what was left of %2, freed)"), detail, gone);
    freed_.clear();
    SetDetail(report, detail);
    return report;
}

CardReport IssuanceEngine::DoubtCheck::ConfirmHeld(const AttemptRow& held) {
    const IssuanceRow& row = RowOf(held);
    const int64_t id = engine_.journal_.BeginAttempt(engine_.StartFor(uid_, row));
    OnCard onCard{.mayHoldRow = true};
    for (const auto& [sector, key] : card_.keys) {
        onCard.data.insert(sector);
        if (row.trailer && key == engine_.ReadKeyAfterTrailer(*row.trailer) && key != engine_.settings_.key)
            onCard.keys.insert(sector);
    }
    if (row.trailer && onCard.keys.size() != onCard.data.size()) {
        CardReport report = engine_.Issue(uid_, row, id, onCard);
        SetDetail(report, WithFreed(DetailOf(report), freed_));
        freed_.clear();
        return report;
    }
    engine_.journal_.FinishAttempt(id, {.result = AttemptResult::Issued,
                                        .keysChanged = row.trailer.has_value(),
                                        .detail = "read back: the card held this row"});
    engine_.station_.Beep();
    const Said checked = Say(QT_TRANSLATE_NOOP("cardrw", "checked: the card already held this row"));
    const Said detail = WithFreed(checked, freed_);
    freed_.clear();
    return Report(row.record, uid_, AttemptResult::Issued, detail);
}

CardReport IssuanceEngine::DoubtCheck::KeepInDoubt(const AttemptRow& doubt, const std::optional<Uid>& replied,
                                                   const Said& why) {
    const IssuanceRow& row = RowOf(doubt);
    const int64_t id = engine_.journal_.BeginAttempt(engine_.StartFor(uid_, row));
    return engine_.Finish(
        uid_, row, id,
        {.result = AttemptResult::Unknown,
         .keysChanged = doubt.keysChanged,
         .keysUnknown = doubt.keysUnknown,
         .replyUid = replied,
         .holders = doubt.Holders()},
        InDoubt(Say(QT_TRANSLATE_NOOP("cardrw", "read back: %1"), why), doubt.record, doubt.Holders()));
}

std::optional<CardReport> IssuanceEngine::CheckInDoubt(const Uid& uid, const std::vector<AttemptRow>& doubts,
                                                       QString& freed) {
    return DoubtCheck(*this, uid, doubts, freed).Run();
}

} // namespace cardrw
