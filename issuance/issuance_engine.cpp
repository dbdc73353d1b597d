#include "issuance/issuance_engine.h"

#include "issuance/data_digest.h"

#include <algorithm>
#include <set>

namespace cardrw::issuance {

namespace {
// What a failed request means for the attempt. An answer that says nothing about the card leaves
// the attempt "unknown", so the card is checked when it comes back instead of being trusted.
AttemptResult ResultFor(CardStatus status) {
    switch (status) {
    case CardStatus::NoReply:
        return AttemptResult::NoReply;
    case CardStatus::NoCard:
        return AttemptResult::NoCard;
    case CardStatus::AuthFailed:
        return AttemptResult::AuthFailed;
    case CardStatus::Ok:
    case CardStatus::BadReply:
    case CardStatus::Failed:
        break;
    }
    return AttemptResult::Unknown;
}

std::string StatusText(CardStatus status) {
    switch (status) {
    case CardStatus::Ok:
        return "ok";
    case CardStatus::NoReply:
        return "no reply from the reader";
    case CardStatus::BadReply:
        return "a reply of no known shape";
    case CardStatus::NoCard:
        return "the reader found no card to work on";
    case CardStatus::AuthFailed:
        return "the key was refused";
    case CardStatus::Failed:
        return "the reader reported a failure";
    }
    return "";
}

bool OtherCard(const std::optional<Uid>& replied, const Uid& polled) {
    return replied && *replied != polled;
}
} // namespace

IssuanceEngine::IssuanceEngine(Journal& journal, CardStation& station, const IssuanceFile& file,
                               IssuanceSettings settings, std::function<void(const CardReport&)> report)
    : journal_(journal), station_(station), file_(file), settings_(std::move(settings)), records_(file.Records()),
      report_(std::move(report)) {}

const IssuanceRow* IssuanceEngine::RowOf(const std::string& record) const {
    const auto it =
        std::find_if(file_.rows.begin(), file_.rows.end(), [&](const auto& r) { return r.record == record; });
    return it == file_.rows.end() ? nullptr : &*it;
}

Key IssuanceEngine::ReadKeyAfterTrailer(const TrailerValues& trailer) const {
    return settings_.keyType == KeyType::A ? trailer.keyA : trailer.keyB;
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
        if (!WaitUntilGone(*inField_))
            return Step::Stopped;
        inField_.reset();
    }
    if (RowsLeft() == 0)
        return Step::AllIssued;
    Uid uid{};
    while (true) {
        const PollOutcome poll = station_.Poll();
        if (poll.kind == PollOutcome::Kind::Stopped)
            return Step::Stopped;
        if (poll.kind == PollOutcome::Kind::Card) {
            uid = poll.uid;
            break;
        }
    }
    report_(HandleCard(uid));
    inField_ = uid;
    return Step::CardDone;
}

bool IssuanceEngine::WaitUntilGone(const Uid& uid) {
    int noCardInARow = 0;
    while (noCardInARow < 2) {
        const PollOutcome poll = station_.Poll();
        switch (poll.kind) {
        case PollOutcome::Kind::Stopped:
            return false;
        case PollOutcome::Kind::Empty:
            ++noCardInARow;
            break;
        case PollOutcome::Kind::Card:
            if (poll.uid != uid)
                return true; // the next card is already there
            noCardInARow = 0;
            break;
        case PollOutcome::Kind::Unclear:
            noCardInARow = 0; // neither gone nor present
            break;
        }
    }
    return true;
}

CardReport IssuanceEngine::HandleCard(const Uid& uid) {
    for (const AttemptRow& pending : journal_.UnknownRows(settings_.job, uid)) {
        if (const IssuanceRow* row = RowOf(pending.record))
            return CheckUnknown(uid, *row);
    }
    if (!settings_.again) {
        if (const auto issued = journal_.IssuedTo(settings_.job, uid)) {
            journal_.RecordAttempt({settings_.job, issued->record, uid, settings_.sector, "", settings_.port},
                                   AttemptResult::SkippedAlreadyIssued);
            return {issued->record, uid, AttemptResult::SkippedAlreadyIssued,
                    "already issued in this job; not written again", issued->finished};
        }
    }
    const auto record = journal_.NextRecordToIssue(settings_.job, records_);
    if (!record)
        return {"", uid, std::nullopt, "no row left for this card: the rows not issued wait for their own cards", ""};
    return Issue(uid, *RowOf(*record), false);
}

CardReport IssuanceEngine::CheckUnknown(const Uid& uid, const IssuanceRow& row) {
    // The card may or may not hold the row's data: an earlier run stopped before it knew. Read it
    // back; a card that holds it is issued without a second write.
    SectorRead read = station_.ReadSector(settings_.sector, settings_.keyType, settings_.key);
    bool keysAlreadyChanged = false;
    if (read.status == CardStatus::AuthFailed && row.trailer) {
        read = station_.ReadSector(settings_.sector, settings_.keyType, ReadKeyAfterTrailer(*row.trailer));
        keysAlreadyChanged = true;
    }
    const bool holdsData =
        read.status == CardStatus::Ok && read.complete && !OtherCard(read.uid, uid) && read.data == row.data;
    if (!holdsData)
        return Issue(uid, row, false);
    if (row.trailer && !keysAlreadyChanged)
        return Issue(uid, row, true);
    const int64_t id =
        journal_.BeginAttempt({settings_.job, row.record, uid, settings_.sector, DataSha256(row.data), settings_.port});
    journal_.FinishAttempt(id, AttemptResult::Issued, keysAlreadyChanged);
    station_.Beep();
    return {row.record, uid, AttemptResult::Issued, "checked: the card already held this row", ""};
}

CardReport IssuanceEngine::Issue(const Uid& uid, const IssuanceRow& row, bool dataAlreadyOnCard) {
    const int64_t id =
        journal_.BeginAttempt({settings_.job, row.record, uid, settings_.sector, DataSha256(row.data), settings_.port});
    const auto finish = [&](AttemptResult result, bool keysChanged, std::optional<Uid> replyUid, std::string detail) {
        journal_.FinishAttempt(id, result, keysChanged, replyUid);
        return CardReport{row.record, uid, result, std::move(detail), ""};
    };
    const auto swapped = [&](const Uid& other) {
        return finish(AttemptResult::Swapped, false, other,
                      "the reader answered for card " + UidText(other) + ", not the card polled");
    };

    if (!dataAlreadyOnCard) {
        const CardReply write = station_.WriteSector(settings_.sector, settings_.keyType, settings_.key, row.data);
        if (OtherCard(write.uid, uid))
            return swapped(*write.uid);
        if (write.status != CardStatus::Ok)
            return finish(ResultFor(write.status), false, {}, "write: " + StatusText(write.status));

        const SectorRead read = station_.ReadSector(settings_.sector, settings_.keyType, settings_.key);
        if (OtherCard(read.uid, uid))
            return swapped(*read.uid);
        if (read.status != CardStatus::Ok || !read.complete)
            return finish(AttemptResult::VerifyFailed, false, {},
                          "written, not verified: " + (read.status == CardStatus::Ok
                                                           ? "only part of the sector was read"
                                                           : StatusText(read.status)));
        if (read.data != row.data)
            return finish(AttemptResult::VerifyFailed, false, {}, "the sector read back differs from the row's data");
    }

    bool keysChanged = false;
    if (row.trailer) {
        const CardReply change =
            station_.ChangeTrailer(settings_.sector, settings_.keyType, settings_.key, *row.trailer);
        if (OtherCard(change.uid, uid))
            return swapped(*change.uid);
        if (change.status != CardStatus::Ok)
            return finish(ResultFor(change.status), false, {},
                          "data written and verified, keys not changed: " + StatusText(change.status));
        keysChanged = true;
    }
    // The outcome is on disk before the operator hears the beep and takes the card away.
    journal_.FinishAttempt(id, AttemptResult::Issued, keysChanged);
    station_.Beep();
    return {row.record, uid, AttemptResult::Issued, "", ""};
}

} // namespace cardrw::issuance
