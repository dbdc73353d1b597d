#pragma once

#include <cstdint>

namespace cardrw {

// The status byte of the reader's replies (byte 1). Codes 4 to 7 and above 12 are not sent.
enum ReaderStatus : uint8_t {
    kStatusOk = 0,
    kStatusNoRight = 1,      // authenticated, but the card refused the operation
    kStatusBlock0Only = 2,   // a read got only the sector's first block
    kStatusBlocks01Only = 3, // a read got only the first two blocks
    kStatusNoCard = 8,
    kStatusTwoCards = 9,
    kStatusNotSelected = 10, // the card could not be selected
    kStatusKeyNotLoaded = 11,
    kStatusAuthFailed = 12,
};

} // namespace cardrw
