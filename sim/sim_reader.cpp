#include "sim/sim_reader.h"

#include "protocol/frame.h"
#include "protocol/hex_codec.h"
#include "protocol/reader_status.h"
#include "protocol/reply_decoder.h"
#include "protocol/request_frames.h"
#include "sim/card_rights.h"

#include <algorithm>

namespace cardrw::sim {

namespace {
std::vector<uint8_t> Sealed(std::vector<uint8_t> reply) {
    reply[0] = static_cast<uint8_t>(reply.size() - 2);
    reply.back() = FrameCheckByte(reply);
    return reply;
}
} // namespace

size_t SimReader::RequestLength(uint8_t command) {
    switch (command) {
    case CmdBeep:
        return std::tuple_size_v<BeepFrame>;
    case CmdReadSerial:
        return std::tuple_size_v<ReadSerialFrame>;
    case CmdReadSector:
        return std::tuple_size_v<ReadSectorFrame>;
    case CmdWriteSector:
        return std::tuple_size_v<WriteSectorFrame>;
    case CmdChangeKey:
        return std::tuple_size_v<ChangeKeyFrame>;
    case CmdChangeKeysAndAccess:
        return std::tuple_size_v<ChangeKeysAndAccessFrame>;
    default:
        return 0;
    }
}

namespace {
bool Answerable(std::span<const uint8_t> frame) {
    if (frame.size() < 3)
        return false;
    const size_t expected = SimReader::RequestLength(frame[1]);
    return expected != 0 && frame.size() == expected && frame[0] == expected - 2 &&
           FrameCheckByte(frame) == frame.back();
}
} // namespace

bool SimReader::WorksOnCard(std::span<const uint8_t> frame) {
    return Answerable(frame) && frame[1] != CmdBeep && frame[1] != CmdReadSerial;
}

std::optional<std::vector<uint8_t>> SimReader::Answer(std::span<const uint8_t> frame) {
    changed_ = false;
    if (!Answerable(frame))
        return std::nullopt;
    const uint8_t command = frame[1];

    if (command == CmdBeep)
        return StatusReply(kStatusOk);
    if (field == Field::TwoCards)
        return StatusReply(kStatusTwoCards);
    if (field == Field::NoCard)
        return StatusReply(kStatusNoCard);
    if (command == CmdReadSerial)
        return SerialReply(kStatusOk);

    const uint8_t sector = frame[kSectorOffset];
    const uint8_t keyType = frame[kKeyTypeOffset];
    if (sector >= VirtualCard::kSectors || keyType > 1)
        return SerialReply(kStatusKeyNotLoaded);

    const KeyUsed key = keyType == 1 ? KeyUsed::A : KeyUsed::B;
    const VirtualCard::Key cardKey = key == KeyUsed::A ? card_->KeyA(sector) : card_->KeyB(sector);
    if (!std::equal(cardKey.begin(), cardKey.end(), frame.begin() + kKeyOffset))
        return SerialReply(kStatusAuthFailed);

    const auto conditions = card_->Conditions(sector);
    if (!conditions)
        return SerialReply(kStatusNoRight); // malformed access bits have blocked the sector for good
    const Session session{sector, key, *conditions};

    switch (command) {
    case CmdReadSector:
        return ReadSector(session);
    case CmdWriteSector:
        return WriteSector(session, frame.subspan(kPayloadOffset, kSectorDataBytes));
    case CmdChangeKey:
        return ChangeKey(session, frame.subspan(kPayloadOffset, kKeyLength));
    default:
        return ChangeKeysAndAccess(session, frame);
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

    std::vector<uint8_t> reply(55, 0);
    reply[1] = status;
    const auto uid = card_->GetUid();
    std::copy(uid.begin(), uid.end(), reply.begin() + 2);
    for (size_t b = 0; b < blocksRead; ++b) {
        const auto block = card_->Block(s.sector, b);
        std::copy(block.begin(), block.end(), reply.begin() + 6 + b * VirtualCard::kBlockSize);
    }
    return Sealed(std::move(reply));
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
    if (!Allowed(s, s.key == KeyUsed::A ? rights.writeKeyA : rights.writeKeyB))
        return SerialReply(kStatusNoRight);
    auto trailer = card_->Block(s.sector, 3);
    std::copy(newKey.begin(), newKey.end(), trailer.begin() + (s.key == KeyUsed::A ? 0 : 10));
    changed_ = true;
    return SerialReply(kStatusOk);
}

std::vector<uint8_t> SimReader::ChangeKeysAndAccess(const Session& s, std::span<const uint8_t> frame) {
    const uint8_t mode = frame[kModeOffset];
    if (mode != kModeKeyA && mode != kModeKeysAB && mode != kModeKeysABAndAccess)
        return SerialReply(kStatusNoRight);
    const TrailerRights rights = TrailerRightsFor(s.conditions[3]);
    const bool permitted = Allowed(s, rights.writeKeyA) && (mode == kModeKeyA || Allowed(s, rights.writeKeyB)) &&
                           (mode != kModeKeysABAndAccess || Allowed(s, rights.writeAccess));
    if (!permitted)
        return SerialReply(kStatusNoRight);

    auto trailer = card_->Block(s.sector, 3);
    std::copy_n(frame.begin() + kPayloadOffset, kKeyLength, trailer.begin());
    if (mode != kModeKeyA)
        std::copy_n(frame.begin() + kNewKeyBOffset, kKeyLength, trailer.begin() + 10);
    if (mode == kModeKeysABAndAccess)
        std::copy_n(frame.begin() + kAccessOffset, kAccessLength, trailer.begin() + 6);
    changed_ = true;
    return SerialReply(kStatusOk);
}

std::vector<uint8_t> SimReader::StatusReply(uint8_t code) const {
    return Sealed({kStatusReplyTag, code, 0});
}

std::vector<uint8_t> SimReader::SerialReply(uint8_t code) const {
    const auto uid = card_->GetUid();
    return Sealed({kSerialReplyTag, code, uid[0], uid[1], uid[2], uid[3], 0});
}

} // namespace cardrw::sim
