#pragma once

#include "protocol/card_types.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace cardrw {

// Where a hexadecimal text may set its bytes apart with one blank.
enum class HexGaps {
    None,      // "0A1B2C" only
    AllOrNone, // "0A1B2C" or "0A 1B 2C": between every two bytes or nowhere
    Any,       // "0A1B 2C" as well: between any two bytes or not
};

// For ParseHex: as many bytes as the text holds, at least one.
inline constexpr size_t kAnyHexCount = std::numeric_limits<size_t>::max();

// Exactly `count` bytes, each two hexadecimal digits of either case, apart as `gaps` allows; nothing
// for any other text (blanks at the ends included: the caller trims where its rule does).
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text, size_t count, HexGaps gaps);

// The UID that UidText spells: eight hexadecimal digits of either case, byte 0 first.
std::optional<Uid> UidFromText(std::string_view text);

} // namespace cardrw
