#pragma once

#include "reader/pcsc_profile.h"
#include "sim/virtual_card.h"

#include <cstdint>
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
    VirtualCard* card_;
    ReaderProfile profile_;
    bool changed_ = false;
    // The reader's key slots, the sector authenticated and with which key, and a halted card's
    // state live here too; see the .cpp.
};

// The answer to reset a PC/SC reader gives for a MIFARE Classic 1K card (PC/SC part 3).
std::vector<uint8_t> MifareClassic1kAtr();

} // namespace cardrw::sim
