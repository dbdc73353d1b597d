#pragma once

#include <cstdint>

namespace cardrw {

// Which request the next reply answers. Both key-changing requests record pkChangeKey.
enum TPendingKind : uint32_t {
    pkBeep = 0,
    pkReadSerial = 1,
    pkReadSector = 2,
    pkWriteSector = 3,
    pkChangeKey = 4,
};

} // namespace cardrw
