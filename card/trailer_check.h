#pragma once

#include "protocol/access_bits.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cardrw::card {

// What writing a trailer with these access bytes would do to its sector.
struct AccessAssessment {
    bool copiesMatch = false;      // the inverted copies agree (otherwise the sector is blocked for good)
    bool trailerLocked = false;    // no key could ever write the trailer again: keys and conditions fixed
    bool conditionsFrozen = false; // no key could ever change the access conditions again
};

// `access` is the trailer's bytes 6 to 8 (a fourth, the user byte, is allowed and ignored).
AccessAssessment AssessAccessBytes(std::span<const uint8_t> access);

// Why these access bytes must not be written, naming them: copies that disagree, or a trailer no
// key could write again. Nothing when they are safe to write.
std::optional<std::string> TrailerRefusal(std::span<const uint8_t> access);

// Which keys may write data block `block` (0-2) under the conditions. A key B that the trailer
// lets be read is plain data and grants nothing.
KeyRight BlockWriters(const AccessConditions& conditions, size_t block);
// Which keys may write every block from `firstBlock` to 2, as one write of the sector needs.
KeyRight DataWriters(const AccessConditions& conditions, size_t firstBlock = 0);
// Which keys may write the whole trailer (key A, the access bytes and key B), as the reader's
// keys-and-access request does in one go.
KeyRight TrailerWriters(const AccessConditions& conditions);

} // namespace cardrw::card
