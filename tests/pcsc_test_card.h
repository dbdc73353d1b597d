#pragma once

// The simulator's card behind a PC/SC reader of a profile, with the few reader faults the PC/SC
// line's tests need besides.
#include "hex_bytes.h"
#include "protocol/apdu.h"
#include "reader/pcsc_profile.h"
#include "sim/pcsc_card.h"
#include "sim/virtual_card.h"

#include <span>
#include <vector>

namespace cardrw {

inline std::vector<uint8_t> Sw(uint16_t sw) {
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

class TestCard {
public:
    TestCard(sim::VirtualCard& card, const ReaderProfile& profile) : card_(card, profile) {}

    void SetCard(sim::VirtualCard& card) { card_.SetCard(card); }
    void Reset() { card_.Reset(); }

    // A reader that does not know the general authenticate (answers it 6A 81).
    bool refuseGeneralAuthenticate = false;
    // A card whose UID is 7 bytes long.
    bool sevenByteUid = false;
    // Blocks the card took.
    int writes = 0;

    std::vector<uint8_t> Answer(std::span<const uint8_t> apdu) {
        if (apdu.size() > 1 && apdu[1] == kInsGeneralAuthenticate && refuseGeneralAuthenticate)
            return Sw(kSwNotSupported);
        if (apdu.size() > 1 && apdu[1] == kInsGetData && sevenByteUid)
            return Bytes("04 11 22 33 44 55 66 90 00");
        auto response = card_.Answer(apdu);
        writes += apdu.size() > 1 && apdu[1] == kInsUpdateBinary && card_.CardChanged();
        return response;
    }

private:
    sim::PcscSimCard card_;
};

} // namespace cardrw
