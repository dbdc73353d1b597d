#pragma once

// A MIFARE Classic card as a PC/SC reader of a profile shows it, for the PC/SC line's tests.
#include "hex_bytes.h"
#include "protocol/access_bits.h"
#include "protocol/apdu.h"
#include "reader/pcsc_profile.h"
#include "sim/virtual_card.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace cardrw {

inline std::vector<uint8_t> Sw(uint16_t sw) {
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

// A MIFARE Classic card in a reader of `profile`: key slots, one sector authenticated at a time,
// halted by a refused key until connected again.
class TestCard {
public:
    TestCard(sim::VirtualCard& card, const ReaderProfile& profile) : card_(&card), profile_(profile) {}

    void SetCard(sim::VirtualCard& card) { card_ = &card; }
    void Reset() {
        authenticated_.reset();
        halted_ = false;
    }
    bool refuseGeneralAuthenticate = false;
    bool sevenByteUid = false;

    std::vector<uint8_t> Answer(std::span<const uint8_t> apdu) {
        if (apdu.size() < 5 || apdu[0] != kApduClass)
            return Sw(kSwClassNotSupported);
        switch (apdu[1]) {
        case 0x00: // the buzzer: 90 and the lights' state
            return Bytes("90 00");
        case kInsGetData: {
            if (sevenByteUid)
                return Bytes("04 11 22 33 44 55 66 90 00");
            const auto uid = card_->GetUid();
            std::vector<uint8_t> out(uid.begin(), uid.end());
            return Concat({out, Sw(kSwOk)});
        }
        case kInsLoadKey: {
            const bool slotOk = profile_.keyTypeInLoadKey
                                    ? (apdu[3] == kApduKeyA || apdu[3] == kApduKeyB)
                                    : std::count(profile_.keySlots.begin(), profile_.keySlots.end(), apdu[3]) > 0;
            if (apdu[2] != profile_.keyStructure || !slotOk || apdu.size() != 11)
                return Sw(kSwKeyNumberInvalid);
            std::copy_n(apdu.begin() + 5, 6, slots_[apdu[3]].begin());
            return Sw(kSwOk);
        }
        case kInsGeneralAuthenticate:
            if (refuseGeneralAuthenticate)
                return Sw(kSwNotSupported);
            return Authenticate(apdu[7], apdu[8], apdu[9]);
        case kInsLegacyAuthenticate:
            return Authenticate(apdu[3], apdu[4], apdu[5]);
        case kInsReadBinary:
            return Read(apdu[3]);
        case kInsUpdateBinary:
            return Write(apdu[3], apdu.subspan(5));
        default:
            return Sw(kSwInsNotSupported);
        }
    }

private:
    struct Session {
        size_t sector;
        bool keyA;
    };

    std::vector<uint8_t> Authenticate(uint8_t block, uint8_t type, uint8_t number) {
        const uint8_t slot = profile_.keyTypeInLoadKey ? type : number;
        const size_t sector = block / 4;
        authenticated_.reset();
        if (halted_ || !slots_.count(slot) || sector >= sim::VirtualCard::kSectors) {
            halted_ = true;
            return Sw(kSwFailed);
        }
        const Key cardKey = type == kApduKeyA ? card_->KeyA(sector) : card_->KeyB(sector);
        if (slots_[slot] != cardKey) {
            halted_ = true;
            return Sw(kSwFailed);
        }
        authenticated_ = Session{sector, type == kApduKeyA};
        return Sw(kSwOk);
    }

    bool Allowed(KeyRight right) const {
        const auto conditions = card_->Conditions(authenticated_->sector);
        const bool keyBIsData = KeyBIsReadable((*conditions)[3]);
        return authenticated_->keyA ? right.keyA : (right.keyB && !keyBIsData);
    }

    std::vector<uint8_t> Refuse() {
        authenticated_.reset();
        halted_ = true;
        return Sw(kSwSecurityNotSatisfied);
    }

    std::vector<uint8_t> Read(uint8_t block) {
        if (!authenticated_ || authenticated_->sector != block / 4u || !card_->Conditions(block / 4))
            return Refuse();
        const auto conditions = *card_->Conditions(block / 4);
        auto bytes = card_->Block(block / 4, block % 4);
        std::vector<uint8_t> out(bytes.begin(), bytes.end());
        if (block % 4 == 3) {
            const TrailerRights rights = TrailerRightsFor(conditions[3]);
            std::fill_n(out.begin(), 6, 0); // key A is never read back
            if (!Allowed(rights.readKeyB))
                std::fill_n(out.begin() + 10, 6, 0);
        } else if (!Allowed(DataBlockRightsFor(conditions[block % 4]).read)) {
            return Refuse();
        }
        return Concat({out, Sw(kSwOk)});
    }

    std::vector<uint8_t> Write(uint8_t block, std::span<const uint8_t> data) {
        if (!authenticated_ || authenticated_->sector != block / 4u || block == 0 || data.size() != 16 ||
            !card_->Conditions(block / 4))
            return Refuse();
        const auto conditions = *card_->Conditions(block / 4);
        auto target = card_->Block(block / 4, block % 4);
        if (block % 4 == 3) {
            const TrailerRights rights = TrailerRightsFor(conditions[3]);
            const bool accessSame = std::equal(data.begin() + 6, data.begin() + 10, target.begin() + 6);
            const bool keyBSame = std::equal(data.begin() + 10, data.end(), target.begin() + 10);
            if (!Allowed(rights.writeKeyA) || (!accessSame && !Allowed(rights.writeAccess)) ||
                (!keyBSame && !Allowed(rights.writeKeyB)))
                return Refuse();
        } else if (!Allowed(DataBlockRightsFor(conditions[block % 4]).write)) {
            return Refuse();
        }
        std::copy(data.begin(), data.end(), target.begin());
        ++writes;
        return Sw(kSwOk);
    }

public:
    int writes = 0;

private:
    sim::VirtualCard* card_;
    ReaderProfile profile_;
    std::map<uint8_t, Key> slots_;
    std::optional<Session> authenticated_;
    bool halted_ = false;
};

} // namespace cardrw
