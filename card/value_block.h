#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace cardrw::card {

// A value block: the value (signed, little-endian), its inverse, the value again, then the
// address, its inverse, the address, its inverse.
struct ValueBlock {
    int32_t value = 0;
    uint8_t address = 0;
    bool operator==(const ValueBlock&) const = default;
};

// The value and address, only when every copy matches.
std::optional<ValueBlock> DecodeValueBlock(std::span<const uint8_t, 16> block);
std::array<uint8_t, 16> EncodeValueBlock(const ValueBlock& value);

} // namespace cardrw::card
