#pragma once

#include "reader/pcsc_profile.h"
#include "sim/card_rights.h"
#include "sim/virtual_card.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace cardrw::sim {

// A card in a PC/SC reader: answers the pseudo-APDUs (class FF) as a reader of `profile` would,
// acting on the card. A key refused halts the card until it is powered again (Reset), as a MIFARE
// card does.
class PcscSimCard {
public:
    PcscSimCard(VirtualCard& card, const ReaderProfile& profile);

    // Another card in the reader (a swap): nothing is authenticated on it.
    void SetCard(VirtualCard& card);
    // The card was powered again: no sector is authenticated, and a halted card answers again.
    void Reset();
    // The response to one APDU: its data and status word.
    std::vector<uint8_t> Answer(std::span<const uint8_t> apdu);
    // Set when the last APDU changed the card, so the caller can save it.
    bool CardChanged() const { return changed_; }

private:
    // The sector the last authentication opened, with its key; `spent` once a read has used it on a
    // reader that authenticates before each read.
    struct Opened {
        size_t sector;
        CardKey key;
        bool spent = false;
    };

    std::vector<uint8_t> GetUid(std::span<const uint8_t> apdu) const;
    std::vector<uint8_t> LoadKey(std::span<const uint8_t> apdu);
    std::vector<uint8_t> GeneralAuthenticate(std::span<const uint8_t> apdu);
    std::vector<uint8_t> LegacyAuthenticate(std::span<const uint8_t> apdu);
    std::vector<uint8_t> Authenticate(uint8_t block, uint8_t keyType, uint8_t keyNumber);
    std::vector<uint8_t> ReadBinary(std::span<const uint8_t> apdu);
    std::vector<uint8_t> UpdateBinary(std::span<const uint8_t> apdu);
    std::vector<uint8_t> WriteTrailer(size_t sector, CardKey key, std::span<const uint8_t> data);
    // The status word that refuses block access for this block, or 0 when the block is open.
    uint16_t BlockRefusal(uint8_t block) const;

    VirtualCard* card_;
    ReaderProfile profile_;
    bool changed_ = false;
    std::map<uint8_t, Key> slots_; // the keys loaded into the reader, by slot (or key type)
    std::optional<Opened> opened_;
    bool halted_ = false; // a key was refused: the card answers nothing until powered again
};

// The answer to reset a PC/SC reader gives for a MIFARE Classic 1K card.
std::vector<uint8_t> MifareClassic1kAtr();

} // namespace cardrw::sim
