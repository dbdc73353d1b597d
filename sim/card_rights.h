#pragma once

#include "protocol/access_bits.h"

#include <cstddef>

namespace cardrw::sim {

// The key a sector was opened with.
enum class CardKey { A, B };

// Whether `key` holds `right` in a sector whose conditions are these. A key B that the trailer
// lets be read is plain data, not a key: it holds no right at all.
bool KeyHolds(CardKey key, KeyRight right, const AccessConditions& conditions);

// Block 0 of sector 0 holds the UID and the manufacturer's bytes: no key may write it.
inline bool IsManufacturerBlock(size_t sector, size_t block) {
    return sector == 0 && block == 0;
}

} // namespace cardrw::sim
