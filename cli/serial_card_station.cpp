#include "cli/serial_card_station.h"

#include "cli/outcome.h"
#include "cli/output.h"
#include "protocol/hex_codec.h"
#include "protocol/request_frames.h"

#include <utility>

namespace cardrw::cli {

using namespace cardrw::issuance;

namespace {
SectorKey TargetFor(int sector, KeyType keyType, const Key& key) {
    return SectorKey{static_cast<uint8_t>(sector), keyType, key};
}

// Sends a frame and takes its reply, or says why there is none to take.
template <size_t N>
std::pair<CardStatus, ReplyOutcome> AskCard(ReaderSession& session, const std::array<uint8_t, N>& frame,
                                            TPendingKind kind, int waitMs) {
    const auto reply = session.Ask(frame, kind, waitMs);
    if (!reply)
        return {CardStatus::NoReply, {}};
    ReplyOutcome outcome = ClassifyReply(kind, *reply);
    if (outcome.exit == kExitBadReply || outcome.exit == kExitBadCheck) {
        session.DistrustLine();
        return {CardStatus::BadReply, outcome};
    }
    switch (*outcome.status) {
    case 0:
        return {CardStatus::Ok, outcome};
    case kStatusNoCard:
    case kStatusTwoCards:
        return {CardStatus::NoCard, outcome};
    case kStatusAuthFailed:
        return {CardStatus::AuthFailed, outcome};
    default:
        return {CardStatus::Failed, outcome};
    }
}
} // namespace

void SerialCardStation::ReportSilence(bool unanswered) {
    constexpr int kSilentPolls = 3;
    if (!unanswered) {
        if (unansweredPolls_ >= kSilentPolls)
            PrintLine(stderr, "cardrw-cli: the reader answers again");
        unansweredPolls_ = 0;
        return;
    }
    if (++unansweredPolls_ == kSilentPolls)
        PrintLine(stderr,
                  QString("cardrw-cli: the reader does not answer (%1 polls without a reply it could take); still "
                          "polling, Ctrl+C ends")
                      .arg(kSilentPolls));
}

PollOutcome SerialCardStation::Poll() {
    // Paced whether or not a card is there: waiting for a card to leave is no reason to flood the line.
    if (!std::exchange(firstPoll_, false))
        session_.Pause(pollMs_);
    if (Interrupted())
        return {PollOutcome::Kind::Stopped, {}};
    const auto [status, outcome] = AskCard(session_, BuildReadSerialFrame(), pkReadSerial, waitMs_);
    ReportSilence(status == CardStatus::NoReply || status == CardStatus::BadReply);
    if (status == CardStatus::Ok && outcome.uid)
        return {PollOutcome::Kind::Card, *outcome.uid};
    if (status == CardStatus::NoCard && outcome.status == kStatusNoCard)
        return {PollOutcome::Kind::Empty, {}};
    return {PollOutcome::Kind::Unclear, {}};
}

SectorRead SerialCardStation::ReadSector(int sector, KeyType keyType, const Key& key) {
    auto [status, outcome] =
        AskCard(session_, BuildReadSectorFrame(TargetFor(sector, keyType, key)), pkReadSector, waitMs_);
    SectorRead read{status, outcome.uid, {}, false};
    // Only blocks 0 or 0 and 1 could be read: the reply is whole, the sector is not.
    if (status == CardStatus::Failed && outcome.data &&
        (outcome.status == kStatusBlock0Only || outcome.status == kStatusBlocks01Only))
        read.status = CardStatus::Ok;
    if (read.status == CardStatus::Ok && outcome.data && outcome.data->size() == read.data.size()) {
        std::copy(outcome.data->begin(), outcome.data->end(), read.data.begin());
        read.complete = true;
    }
    return read;
}

CardReply SerialCardStation::WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) {
    const auto frame = BuildWriteSectorFrame(TargetFor(sector, keyType, key), data);
    const auto [status, outcome] = AskCard(session_, frame, pkWriteSector, waitMs_);
    return {status, outcome.uid};
}

CardReply SerialCardStation::ChangeTrailer(int sector, KeyType keyType, const Key& key, const TrailerValues& trailer) {
    const auto frame = BuildChangeKeysAndAccessFrame(TargetFor(sector, keyType, key), trailer.keyA, trailer.access,
                                                     trailer.keyB, kModeKeysABAndAccess);
    // The issuance file was checked row by row; this is the last guard before the card.
    if (!ChangeKeysFrameIsSafe(frame))
        return {CardStatus::NotSent, std::nullopt};
    const auto [status, outcome] = AskCard(session_, frame, pkChangeKey, waitMs_);
    return {status, outcome.uid};
}

void SerialCardStation::Beep() {
    session_.Ask(BuildBeepFrame(beepMs_), pkBeep, waitMs_);
}

} // namespace cardrw::cli
