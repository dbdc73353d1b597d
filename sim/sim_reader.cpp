#include "sim/sim_reader.h"

#include "protocol/hex_codec.h"
#include "protocol/reader_status.h"
#include "protocol/reply_frames.h"
#include "protocol/request_fields.h"
#include "protocol/request_frames.h"
#include "sim/card_rights.h"

#include <algorithm>

namespace cardrw::sim {

bool SimReader::WorksOnCard(std::span<const uint8_t> frame) {
    const auto fields = ParseRequestFrame(frame);
    return fields && fields->WorksOnCard();
}

std::optional<std::vector<uint8_t>> SimReader::Answer(std::span<const uint8_t> frame) {
    changed_ = false;
    const auto request = ParseRequestFrame(frame);
    if (!request)
        return std::nullopt;

    if (request->command == CmdBeep)
        return StatusReplyFrame(kStatusOk);
    if (field == Field::TwoCards)
        return StatusReplyFrame(kStatusTwoCards);
    if (field == Field::NoCard)
        return StatusReplyFrame(kStatusNoCard);
    if (request->command == CmdReadSerial)
        return SerialReply(kStatusOk);

    const auto target = request->Target();
    if (!target)
        return SerialReply(kStatusKeyNotLoaded);
    const uint8_t sector = target->sector;
    const KeyUsed key = target->keyType == KeyType::A ? KeyUsed::A : KeyUsed::B;
    const VirtualCard::Key cardKey = key == KeyUsed::A ? card_->KeyA(sector) : card_->KeyB(sector);
    if (cardKey != target->key)
        return SerialReply(kStatusAuthFailed);

    const auto conditions = card_->Conditions(sector);
    if (!conditions)
        return SerialReply(kStatusNoRight); // malformed access bits have blocked the sector for good
    const Session session{sector, key, *conditions};

    switch (request->command) {
    case CmdReadSector:
        return ReadSector(session);
    case CmdWriteSector:
        return WriteSector(session, request->data);
    case CmdChangeKey:
        return ChangeKey(session, request->newKeyA);
    default:
        return ChangeKeysAndAccess(session, *request);
    }
}

bool SimReader::Allowed(const Session& s, KeyRight right) const {
    return KeyHolds(s.key == KeyUsed::A ? CardKey::A : CardKey::B, right, s.conditions);
}

std::vector<uint8_t> SimReader::ReadSector(const Session& s) {
    bool readable[3];
    for (size_t b = 0; b < 3; ++b)
        readable[b] = Allowed(s, DataBlockRightsFor(s.conditions[b]).read);
    if (!readable[0])
        return SerialReply(kStatusNoRight);
    const size_t blocksRead = !readable[1] ? 1 : (!readable[2] ? 2 : 3);
    const uint8_t status = blocksRead == 3 ? kStatusOk : (blocksRead == 2 ? kStatusBlocks01Only : kStatusBlock0Only);

    std::vector<uint8_t> blocks;
    for (size_t b = 0; b < blocksRead; ++b) {
        const auto block = card_->Block(s.sector, b);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return SectorReplyFrame(status, card_->GetUid(), blocks);
}

std::vector<uint8_t> SimReader::WriteSector(const Session& s, std::span<const uint8_t> data) {
    for (size_t b = 0; b < 3; ++b) {
        if (IsManufacturerBlock(s.sector, b) || !Allowed(s, DataBlockRightsFor(s.conditions[b]).write))
            return SerialReply(kStatusNoRight);
    }
    for (size_t b = 0; b < 3; ++b) {
        const auto piece = data.subspan(b * VirtualCard::kBlockSize, VirtualCard::kBlockSize);
        std::copy(piece.begin(), piece.end(), card_->Block(s.sector, b).begin());
    }
    changed_ = true;
    return SerialReply(kStatusOk);
}

// Replaces the key that authenticated.
std::vector<uint8_t> SimReader::ChangeKey(const Session& s, std::span<const uint8_t> newKey) {
    const TrailerRights rights = TrailerRightsFor(s.conditions[3]);
    // The right that counts is that of the key being replaced, used by that same key.
    if (!Allowed(s, s.key == KeyUsed::A ? rights.writeKeyA : rights.writeKeyB))
        return SerialReply(kStatusNoRight);
    auto trailer = card_->Block(s.sector, 3);
    // Key A starts at byte 0 of the trailer and key B at byte 10; the access bytes between them
    // stay as they are.
    std::copy(newKey.begin(), newKey.end(), trailer.begin() + (s.key == KeyUsed::A ? 0 : 10));
    changed_ = true;
    return SerialReply(kStatusOk);
}

std::vector<uint8_t> SimReader::ChangeKeysAndAccess(const Session& s, const RequestFields& request) {
    const uint8_t mode = request.mode;
    if (mode != kModeKeyA && mode != kModeKeysAB && mode != kModeKeysABAndAccess)
        return SerialReply(kStatusNoRight);
    const TrailerRights rights = TrailerRightsFor(s.conditions[3]);
    const bool permitted = Allowed(s, rights.writeKeyA) && (mode == kModeKeyA || Allowed(s, rights.writeKeyB)) &&
                           (mode != kModeKeysABAndAccess || Allowed(s, rights.writeAccess));
    if (!permitted)
        return SerialReply(kStatusNoRight);

    auto trailer = card_->Block(s.sector, 3);
    std::copy(request.newKeyA.begin(), request.newKeyA.end(), trailer.begin());
    if (mode != kModeKeyA)
        std::copy(request.newKeyB.begin(), request.newKeyB.end(), trailer.begin() + 10);
    if (mode == kModeKeysABAndAccess)
        std::copy(request.access.begin(), request.access.end(), trailer.begin() + 6);
    changed_ = true;
    return SerialReply(kStatusOk);
}

std::vector<uint8_t> SimReader::SerialReply(uint8_t code) const {
    return SerialReplyFrame(code, card_->GetUid());
}

} // namespace cardrw::sim
