#pragma once

#include "protocol/card_types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cardrw {

// Length of the request that starts with `command`, or 0 for an unknown command.
size_t RequestFrameLength(uint8_t command);

// The fields of one request frame as a reader reads them. Each request sets the fields it carries
// and leaves the others zero.
struct RequestFields {
    uint8_t command = 0;
    uint16_t beepMs = 0;     // beep
    uint8_t sector = 0;      // the card requests
    uint8_t keyTypeByte = 0; // as sent: 1 key A, 0 key B
    Key key{};               // the key that authenticates
    SectorData data{};       // write sector
    Key newKeyA{};           // change key, change keys and access
    AccessBytes access{};    // change keys and access: bytes 6 to 9 of the trailer
    Key newKeyB{};           // change keys and access
    uint8_t mode = 0;        // change keys and access

    // A request that works on a card: a read, a write or a key change, not a poll or a beep.
    bool WorksOnCard() const;
    // The sector and key the request authenticates with; nothing for a sector past the card's
    // last or a key type byte that is neither A nor B.
    std::optional<SectorKey> Target() const;
};

// The fields of a frame a reader answers: nothing for a frame of the wrong length, a length byte
// that does not match, a failed check byte or an unknown command.
std::optional<RequestFields> ParseRequestFrame(std::span<const uint8_t> frame);

} // namespace cardrw
