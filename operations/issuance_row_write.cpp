// One row written to the card in hand: every sector after the first opened before anything is
// written, each sector written and read back, then the keys of each. Once part of the row may be on
// the card, no failure frees the record: the cards that may hold it keep it, in doubt.
#include "issuance/other_jobs.h"
#include "operations/issuance_engine.h"
#include "operations/issuance_engine_words.h"
#include "protocol/hex_digits.h"

#include <iterator>

namespace cardrw {

using namespace cardrw::issuance;
using namespace cardrw::engine_words;
using card::Said;
using card::Say;
using card::Unsaid;

class IssuanceEngine::RowWrite {
public:
    RowWrite(IssuanceEngine& engine, const Uid& uid, const IssuanceRow& row, int64_t id, const OnCard& onCard)
        : engine_(engine), uid_(uid), row_(row), id_(id), onCard_(onCard), rowSectors_(engine.SectorsOf(row)),
          several_(rowSectors_.size() > 1), mayHoldRow_(onCard.mayHoldRow) {}

    CardReport Run();

private:
    // A card with a sector the key does not open (other keys, a swap's keys request) would be left
    // with part of the row: every sector after the first is opened before anything is written.
    std::optional<CardReport> OpenEverySectorAfterTheFirst();
    std::optional<CardReport> WriteAndVerify(int sector, const SectorData& data);
    std::optional<CardReport> WriteAnsweredForOther(int sector, const CardReply& write);
    // The card that answered may have taken the write: what it held of this job and of others is
    // in doubt on it now. `answered` with what became of those records.
    Said DoubtWhatTheOtherCardHeld(const Uid& other, Said answered);
    std::optional<CardReport> Verify(int sector, const SectorData& data, bool heldBefore);
    std::optional<CardReport> WriteKeys();
    CardReport KeepInDoubt(std::vector<Uid> holders, std::optional<Uid> replied, const Said& detail,
                           bool keysUnknown = false);
    CardReport Finish(AttemptEnd end, const Said& detail) { return engine_.Finish(uid_, row_, id_, end, detail); }
    // What is said of one sector: named when the row spans several.
    Said Here(int sector, const Said& text) const { return InSector(several_, sector, text); }

    IssuanceEngine& engine_;
    const Uid& uid_;
    const IssuanceRow& row_;
    const int64_t id_;
    const OnCard& onCard_;
    const std::map<int, SectorData> rowSectors_;
    const bool several_;
    bool mayHoldRow_;
};

CardReport IssuanceEngine::RowWrite::Run() {
    if (!mayHoldRow_)
        if (auto refused = OpenEverySectorAfterTheFirst())
            return *refused;
    for (const auto& [sector, data] : rowSectors_) {
        if (onCard_.data.contains(sector))
            continue;
        if (auto ended = WriteAndVerify(sector, data))
            return *ended;
    }
    if (row_.trailer)
        if (auto ended = WriteKeys())
            return *ended;
    // The outcome is on disk before the operator hears the beep and takes the card away.
    engine_.journal_.FinishAttempt(id_, {.result = AttemptResult::Issued, .keysChanged = row_.trailer.has_value()});
    engine_.station_.Beep();
    return Report(row_.record, uid_, AttemptResult::Issued, {});
}

std::optional<CardReport> IssuanceEngine::RowWrite::OpenEverySectorAfterTheFirst() {
    const IssuanceSettings& settings = engine_.settings_;
    for (auto it = std::next(rowSectors_.begin()); several_ && it != rowSectors_.end(); ++it) {
        const SectorRead check = engine_.station_.ReadSector(it->first, settings.keyType, settings.key);
        const bool other = AnsweredForOther(check.uid, uid_);
        if (check.status == CardStatus::Ok && !other)
            continue;
        const Said why = Say(QT_TRANSLATE_NOOP("cardrw", "sector %1, opened before writing: %2; nothing was written"),
                             it->first, other ? OtherCardText(*check.uid) : StatusText(check.status));
        const AttemptResult result = other                                    ? AttemptResult::Swapped
                                     : check.status == CardStatus::AuthFailed ? AttemptResult::AuthFailed
                                     : check.status == CardStatus::NoCard     ? AttemptResult::NoCard
                                                                              : AttemptResult::NoReply;
        return Finish({.result = result, .replyUid = check.uid}, why);
    }
    return std::nullopt;
}

std::optional<CardReport> IssuanceEngine::RowWrite::WriteAndVerify(int sector, const SectorData& data) {
    const IssuanceSettings& settings = engine_.settings_;
    const CardReply write = engine_.station_.WriteSector(sector, settings.keyType, settings.key, data);
    if (AnsweredForOther(write.uid, uid_))
        return WriteAnsweredForOther(sector, write);
    const Said status = Say(QT_TRANSLATE_NOOP("cardrw", "write: %1"), StatusText(write.status));
    if (NothingDone(write.status) && !mayHoldRow_)
        return Finish({.result = DefiniteResult(write.status)}, Here(sector, status));
    if (NothingDone(write.status))
        return KeepInDoubt({uid_}, {}, Here(sector, MayHoldPart(mayHoldRow_, status)));
    if (write.status != CardStatus::Ok)
        return KeepInDoubt({uid_}, {},
                           Here(sector, Say(QT_TRANSLATE_NOOP("cardrw", "write: %1; the card may have been written"),
                                            StatusText(write.status))));
    const bool heldBefore = mayHoldRow_;
    mayHoldRow_ = true;
    return Verify(sector, data, heldBefore);
}

std::optional<CardReport> IssuanceEngine::RowWrite::WriteAnsweredForOther(int sector, const CardReply& write) {
    const std::string other = UidText(*write.uid);
    if (NothingDone(write.status) && !mayHoldRow_)
        return Finish({.result = AttemptResult::Swapped, .replyUid = write.uid},
                      Say(QT_TRANSLATE_NOOP("cardrw", "the reader answered for card %1, not the card polled; nothing "
                                                      "was written (%2)"),
                          other, StatusText(write.status)));
    const Said answered =
        write.status == CardStatus::Ok
            ? Say(QT_TRANSLATE_NOOP("cardrw", "write: the reader answered for card %1, not the card polled"), other)
            : Say(QT_TRANSLATE_NOOP("cardrw", "write: the reader answered for card %1, not the card polled (%2)"),
                  other, StatusText(write.status));
    if (NothingDone(write.status))
        return KeepInDoubt({uid_}, write.uid, Here(sector, MayHoldPart(mayHoldRow_, answered)));
    // The card that answered most likely took the write; the reply may also have been one meant
    // for another request, and the polled card took it: both may hold the record.
    return KeepInDoubt({*write.uid, uid_}, write.uid, Here(sector, DoubtWhatTheOtherCardHeld(*write.uid, answered)));
}

Said IssuanceEngine::RowWrite::DoubtWhatTheOtherCardHeld(const Uid& otherUid, Said answered) {
    const IssuanceSettings& settings = engine_.settings_;
    Journal& journal = engine_.journal_;
    const std::string other = UidText(otherUid);
    if (const auto issued = journal.IssuedTo(settings.job, otherUid)) {
        // That card's own record no longer counts as issued: it waits for the card to be read back.
        answered = Say(QT_TRANSLATE_NOOP("cardrw", "%1; card %2 was issued record %3 in this job and may no longer "
                                                   "hold its data: that record is in doubt on it"),
                       answered, other, issued->record);
        journal.DoubtIssue(
            {settings.job, issued->record, otherUid, issued->sector, "", settings.port, settings.operatorName},
            "overwritten: the card may have taken the write of record " + row_.record,
            card::EnglishArgument(InDoubt(Unsaid("card " + QString::fromStdString(other) +
                                                 " may have been written with record " + row_.record + "'s data"),
                                          issued->record, {otherUid})));
    }
    for (const AttemptRow& held :
         DoubtOtherJobsOnCard(journal, settings.job, otherUid, engine_.sectors_, settings.port, settings.operatorName))
        answered = Say(QT_TRANSLATE_NOOP("cardrw", "%1; card %2 held record %3 of job %4 and may no longer hold its "
                                                   "data: that record is in doubt on it"),
                       answered, other, held.record, held.job);
    return answered;
}

std::optional<CardReport> IssuanceEngine::RowWrite::Verify(int sector, const SectorData& data, bool heldBefore) {
    const IssuanceSettings& settings = engine_.settings_;
    const SectorRead read = engine_.station_.ReadSector(sector, settings.keyType, settings.key);
    if (AnsweredForOther(read.uid, uid_))
        return KeepInDoubt({uid_}, read.uid,
                           Here(sector, Say(QT_TRANSLATE_NOOP("cardrw", "written, not verified: the reader answered "
                                                                        "the read-back for card %1"),
                                            UidText(*read.uid))));
    if (read.status != CardStatus::Ok || !read.complete)
        return KeepInDoubt({uid_}, {},
                           Here(sector, Say(QT_TRANSLATE_NOOP("cardrw", "written, not verified: %1"),
                                            read.status == CardStatus::Ok
                                                ? Say(QT_TRANSLATE_NOOP("cardrw", "only part of the sector was read"))
                                                : StatusText(read.status))));
    if (read.data == data)
        return std::nullopt;
    // The card said it was written: other data is believed only when a second reading says the
    // same, since one reply may have been damaged on its way.
    const SectorRead again = engine_.station_.ReadSector(sector, settings.keyType, settings.key);
    const bool same = !AnsweredForOther(again.uid, uid_) && again.status == CardStatus::Ok && again.complete;
    if (!same || (again.data != read.data && again.data != data))
        return KeepInDoubt(
            {uid_}, {},
            Here(sector, Say(QT_TRANSLATE_NOOP("cardrw", "written, not verified: two readings of the sector differ"))));
    if (again.data == data)
        return std::nullopt;
    const Said differs = Say(QT_TRANSLATE_NOOP("cardrw", "the sector read back twice differs from the row's data"));
    if (heldBefore)
        return KeepInDoubt({uid_}, {}, Here(sector, MayHoldPart(true, differs)));
    return Finish({.result = AttemptResult::VerifyFailed}, Here(sector, differs));
}

std::optional<CardReport> IssuanceEngine::RowWrite::WriteKeys() {
    const IssuanceSettings& settings = engine_.settings_;
    // Journalled before the first request goes out: a stop from here on leaves the keys unknown.
    engine_.journal_.MarkKeysRequested(id_);
    for (const auto& [sector, data] : rowSectors_) {
        if (onCard_.keys.contains(sector))
            continue;
        const auto verified = [&](const Said& text) {
            return Say(QT_TRANSLATE_NOOP("cardrw", "data written and verified; %1"), Here(sector, text));
        };
        const CardReply change = engine_.station_.ChangeTrailer(sector, settings.keyType, settings.key, *row_.trailer);
        if (AnsweredForOther(change.uid, uid_))
            return KeepInDoubt({uid_}, change.uid,
                               verified(Say(QT_TRANSLATE_NOOP("cardrw", "the keys request was answered for card %1: "
                                                                        "the keys of either card may have been "
                                                                        "changed"),
                                            UidText(*change.uid))),
                               true);
        if (change.status != CardStatus::Ok)
            return KeepInDoubt(
                {uid_}, {},
                verified(NothingDone(change.status)
                             ? Say(QT_TRANSLATE_NOOP("cardrw", "the reader says the keys were not changed: %1"),
                                   StatusText(change.status))
                             : Say(QT_TRANSLATE_NOOP("cardrw", "the keys may have been changed: %1"),
                                   StatusText(change.status))),
                true);
    }
    return std::nullopt;
}

CardReport IssuanceEngine::RowWrite::KeepInDoubt(std::vector<Uid> holders, std::optional<Uid> replied,
                                                 const Said& detail, bool keysUnknown) {
    const Said text = InDoubt(detail, row_.record, holders);
    return Finish({.result = AttemptResult::Unknown,
                   .keysUnknown = keysUnknown,
                   .replyUid = replied,
                   .holders = std::move(holders)},
                  text);
}

CardReport IssuanceEngine::Issue(const Uid& uid, const IssuanceRow& row, int64_t id, const OnCard& onCard) {
    return RowWrite(*this, uid, row, id, onCard).Run();
}

} // namespace cardrw
