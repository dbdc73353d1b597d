#include "sim/pcsc_card.h"

#include "protocol/apdu.h"

#include <algorithm>

namespace cardrw::sim {

namespace {
constexpr size_t kBlocks = VirtualCard::kSectors * 4;
constexpr size_t kHeader = 4; // CLA INS P1 P2

std::vector<uint8_t> Status(uint16_t sw) {
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

std::vector<uint8_t> WithStatus(std::vector<uint8_t> data, uint16_t sw) {
    data.push_back(static_cast<uint8_t>(sw >> 8));
    data.push_back(static_cast<uint8_t>(sw & 0xFF));
    return data;
}

bool IsKeyType(uint8_t keyType) {
    return keyType == kApduKeyA || keyType == kApduKeyB;
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
} // namespace

PcscSimCard::PcscSimCard(VirtualCard& card, const ReaderProfile& profile) : card_(&card), profile_(profile) {}

void PcscSimCard::SetCard(VirtualCard& card) {
    card_ = &card;
    Reset();
}

void PcscSimCard::Reset() {
    opened_.reset();
    halted_ = false;
}

std::vector<uint8_t> PcscSimCard::Answer(std::span<const uint8_t> apdu) {
    changed_ = false;
    if (apdu.size() < kHeader)
        return Status(kSwWrongLength);
    if (apdu[0] != kApduClass)
        return Status(kSwClassNotSupported);
    if (profile_.beep && SameBytes(apdu, *profile_.beep))
        return Status(kSwOk);
    switch (apdu[1]) {
    case kInsGetData:
        return GetUid(apdu);
    case kInsLoadKey:
        return LoadKey(apdu);
    case kInsGeneralAuthenticate:
        return GeneralAuthenticate(apdu);
    case kInsLegacyAuthenticate:
        return LegacyAuthenticate(apdu);
    case kInsReadBinary:
        return ReadBinary(apdu);
    case kInsUpdateBinary:
        return UpdateBinary(apdu);
    default:
        return Status(kSwInsNotSupported);
    }
}

// FF CA 00 00 Le: the UID the reader selected (00 asks for all of it).
std::vector<uint8_t> PcscSimCard::GetUid(std::span<const uint8_t> apdu) const {
    if (apdu.size() != kHeader + 1 || (apdu[4] != 0x00 && apdu[4] != 0x04))
        return Status(kSwWrongLength);
    if (apdu[2] != 0x00)
        return Status(kSwNotSupported); // P1 01 asks for the historical bytes: not a MIFARE Classic's
    if (apdu[3] != 0x00)
        return Status(kSwWrongParameters);
    if (halted_)
        return Status(kSwFailed);
    const auto uid = card_->GetUid();
    return WithStatus({uid.begin(), uid.end()}, kSwOk);
}

// FF 82 <structure> <slot> 06 <key>: into the reader's memory, so it works on a halted card too.
std::vector<uint8_t> PcscSimCard::LoadKey(std::span<const uint8_t> apdu) {
    if (apdu.size() != kHeader + 1 + 6 || apdu[4] != 6)
        return Status(kSwWrongLength);
    if (apdu[2] != profile_.keyStructure)
        return Status(kSwNotAllowed);
    const uint8_t slot = apdu[3];
    const bool known = profile_.keyTypeInLoadKey ? IsKeyType(slot)
                                                 : std::find(profile_.keySlots.begin(), profile_.keySlots.end(),
                                                             slot) != profile_.keySlots.end();
    if (!known)
        return Status(kSwKeyNumberInvalid);
    Key key{};
    std::copy_n(apdu.begin() + 5, key.size(), key.begin());
    slots_[slot] = key;
    return Status(kSwOk);
}

// FF 86 00 00 05 01 00 <block> <60|61> <slot>.
std::vector<uint8_t> PcscSimCard::GeneralAuthenticate(std::span<const uint8_t> apdu) {
    if (profile_.legacyAuthenticate)
        return Status(kSwNotSupported);
    if (apdu.size() != kHeader + 1 + 5 || apdu[4] != 5)
        return Status(kSwWrongLength);
    if (apdu[2] != 0x00 || apdu[3] != 0x00 || apdu[5] != 0x01 || apdu[6] != 0x00)
        return Status(kSwWrongParameters);
    return Authenticate(apdu[7], apdu[8], apdu[9]);
}

// FF 88 00 <block> <60|61> <slot>.
std::vector<uint8_t> PcscSimCard::LegacyAuthenticate(std::span<const uint8_t> apdu) {
    if (apdu.size() != kHeader + 2)
        return Status(kSwWrongLength);
    if (apdu[2] != 0x00)
        return Status(kSwWrongParameters);
    return Authenticate(apdu[3], apdu[4], apdu[5]);
}

std::vector<uint8_t> PcscSimCard::Authenticate(uint8_t block, uint8_t keyType, uint8_t keyNumber) {
    if (block >= kBlocks || !IsKeyType(keyType))
        return Status(kSwWrongParameters);
    // A reader that loads keys by type authenticates with the key loaded for that type.
    const auto loaded = slots_.find(profile_.keyTypeInLoadKey ? keyType : keyNumber);
    if (loaded == slots_.end())
        return Status(kSwKeyNumberInvalid);
    if (halted_)
        return Status(kSwFailed);
    const size_t sector = block / 4;
    const CardKey key = keyType == kApduKeyA ? CardKey::A : CardKey::B;
    if (loaded->second != (key == CardKey::A ? card_->KeyA(sector) : card_->KeyB(sector))) {
        opened_.reset();
        halted_ = true;
        return Status(kSwFailed);
    }
    opened_ = Opened{sector, key};
    return Status(kSwOk);
}

uint16_t PcscSimCard::BlockRefusal(uint8_t block) const {
    if (block >= kBlocks)
        return kSwWrongParameters;
    if (halted_)
        return kSwFailed;
    if (!opened_ || opened_->sector != block / 4u)
        return kSwSecurityNotSatisfied;
    if (!card_->Conditions(opened_->sector))
        return kSwSecurityNotSatisfied; // malformed access bits have blocked the sector for good
    return 0;
}

// FF B0 00 <block> 10. A trailer reads as a card gives it: key A as zeros, the access bytes and
// key B only where the key that opened the sector may read them.
std::vector<uint8_t> PcscSimCard::ReadBinary(std::span<const uint8_t> apdu) {
    if (apdu.size() != kHeader + 1 || (apdu[4] != kBlockBytes && apdu[4] != 0x00))
        return Status(kSwWrongLength);
    if (apdu[2] != 0x00)
        return Status(kSwWrongParameters);
    const uint8_t block = apdu[3];
    if (const uint16_t refusal = BlockRefusal(block))
        return Status(refusal);
    if (opened_->spent)
        return Status(kSwSecurityNotSatisfied);
    opened_->spent = profile_.authenticateEachRead;

    const size_t sector = block / 4, inSector = block % 4;
    const AccessConditions conditions = *card_->Conditions(sector);
    const auto bytes = card_->Block(sector, inSector);
    if (inSector < 3) {
        if (!KeyHolds(opened_->key, DataBlockRightsFor(conditions[inSector]).read, conditions))
            return Status(kSwSecurityNotSatisfied);
        return WithStatus({bytes.begin(), bytes.end()}, kSwOk);
    }
    const TrailerRights rights = TrailerRightsFor(conditions[3]);
    std::vector<uint8_t> trailer(kBlockBytes, 0x00);
    if (KeyHolds(opened_->key, rights.readAccess, conditions))
        std::copy(bytes.begin() + 6, bytes.begin() + 10, trailer.begin() + 6);
    if (KeyHolds(opened_->key, rights.readKeyB, conditions))
        std::copy(bytes.begin() + 10, bytes.end(), trailer.begin() + 10);
    return WithStatus(std::move(trailer), kSwOk);
}

// FF D6 00 <block> 10 <16 bytes>.
std::vector<uint8_t> PcscSimCard::UpdateBinary(std::span<const uint8_t> apdu) {
    if (apdu.size() != kHeader + 1 + kBlockBytes || apdu[4] != kBlockBytes)
        return Status(kSwWrongLength);
    if (apdu[2] != 0x00)
        return Status(kSwWrongParameters);
    const uint8_t block = apdu[3];
    if (const uint16_t refusal = BlockRefusal(block))
        return Status(refusal);
    const size_t sector = block / 4, inSector = block % 4;
    const auto data = apdu.subspan(kHeader + 1, kBlockBytes);
    if (IsManufacturerBlock(sector, inSector))
        return Status(kSwNotAllowed);
    if (inSector == 3)
        return WriteTrailer(sector, opened_->key, data);
    const AccessConditions conditions = *card_->Conditions(sector);
    if (!KeyHolds(opened_->key, DataBlockRightsFor(conditions[inSector]).write, conditions))
        return Status(kSwSecurityNotSatisfied);
    std::copy(data.begin(), data.end(), card_->Block(sector, inSector).begin());
    changed_ = true;
    return Status(kSwOk);
}

// The whole trailer in one write: each part it changes (key A; access bytes with byte 9; key B)
// needs the key's right to write that part, or nothing is written.
std::vector<uint8_t> PcscSimCard::WriteTrailer(size_t sector, CardKey key, std::span<const uint8_t> data) {
    const AccessConditions conditions = *card_->Conditions(sector);
    const TrailerRights rights = TrailerRightsFor(conditions[3]);
    auto trailer = card_->Block(sector, 3);
    const auto changes = [&](size_t from, size_t count) {
        return !SameBytes(data.subspan(from, count), std::span<const uint8_t>(trailer).subspan(from, count));
    };
    const bool permitted = (!changes(0, 6) || KeyHolds(key, rights.writeKeyA, conditions)) &&
                           (!changes(6, 4) || KeyHolds(key, rights.writeAccess, conditions)) &&
                           (!changes(10, 6) || KeyHolds(key, rights.writeKeyB, conditions));
    if (!permitted)
        return Status(kSwSecurityNotSatisfied);
    std::copy(data.begin(), data.end(), trailer.begin());
    changed_ = true;
    return Status(kSwOk);
}

std::vector<uint8_t> MifareClassic1kAtr() {
    // 3B 8F 80 01 80 4F 0C, the registered application provider A0 00 00 03 06, the standard
    // (03: ISO 14443-3 type A), the card name (00 01: MIFARE Classic 1K), four bytes RFU, and
    // the check byte over all but the first byte.
    std::vector<uint8_t> atr{0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                             0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    uint8_t check = 0;
    for (size_t i = 1; i < atr.size(); ++i)
        check ^= atr[i];
    atr.push_back(check);
    return atr;
}

} // namespace cardrw::sim
