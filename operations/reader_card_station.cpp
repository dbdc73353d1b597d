#include "operations/reader_card_station.h"

#include "protocol/request_frames.h"

#include <utility>

namespace cardrw {

using namespace cardrw::issuance;

namespace {
SectorKey TargetFor(int sector, KeyType keyType, const Key& key) {
    return SectorKey{static_cast<uint8_t>(sector), keyType, key};
}

// Sends a frame and says what its reply tells of the card.
std::pair<CardStatus, std::optional<Reply>> AskCard(Reader& reader, std::span<const uint8_t> frame, TPendingKind kind) {
    const auto answer = reader.Request(frame, kind);
    if (!answer)
        return {CardStatus::NoReply, std::nullopt};
    const std::optional<Reply> reply = answer->reply;
    if (!reply->Taken())
        return {CardStatus::BadReply, reply};
    switch (reply->status) {
    case kStatusOk:
        return {CardStatus::Ok, reply};
    case kStatusNoCard:
    case kStatusTwoCards:
        return {CardStatus::NoCard, reply};
    case kStatusAuthFailed:
        return {CardStatus::AuthFailed, reply};
    default:
        return {CardStatus::Failed, reply};
    }
}
} // namespace

SectorRead ReaderCardStation::ReadSector(int sector, KeyType keyType, const Key& key) {
    const auto [status, reply] = AskCard(reader_, BuildReadSectorFrame(TargetFor(sector, keyType, key)), pkReadSector);
    SectorRead read{status, reply ? reply->uid : std::nullopt, {}, false};
    // Only blocks 0 or 0 and 1 could be read: the reply is whole, the sector is not.
    if (reply && reply->PartlyRead())
        read.status = CardStatus::Ok;
    if (const auto whole = reply ? reply->WholeSector() : std::nullopt) {
        read.data = *whole;
        read.complete = true;
    }
    return read;
}

CardReply ReaderCardStation::WriteSector(int sector, KeyType keyType, const Key& key, const SectorData& data) {
    const auto frame = BuildWriteSectorFrame(TargetFor(sector, keyType, key), data);
    const auto [status, reply] = AskCard(reader_, frame, pkWriteSector);
    return {status, reply ? reply->uid : std::nullopt};
}

CardReply ReaderCardStation::ChangeTrailer(int sector, KeyType keyType, const Key& key, const TrailerValues& trailer) {
    const auto frame = BuildChangeKeysAndAccessFrame(TargetFor(sector, keyType, key), trailer.keyA, trailer.access,
                                                     trailer.keyB, kModeKeysABAndAccess);
    // The issuance file was checked row by row; this is the last guard before the card.
    if (!ChangeKeysFrameIsSafe(frame))
        return {CardStatus::NotSent, std::nullopt};
    const auto [status, reply] = AskCard(reader_, frame, pkChangeKey);
    return {status, reply ? reply->uid : std::nullopt};
}

void ReaderCardStation::Beep() {
    if (!reader_.CanBeep())
        return; // a courtesy, as every beep of a run
    reader_.Request(BuildBeepFrame(beepMs_), pkBeep);
}

} // namespace cardrw
