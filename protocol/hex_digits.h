#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cardrw {

// The value of one hexadecimal digit of either case, or -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

// The byte two hexadecimal digits spell, high digit first.
constexpr std::optional<uint8_t> HexPairValue(char32_t high, char32_t low) {
    const int h = HexDigitValue(high), l = HexDigitValue(low);
    if (h < 0 || l < 0)
        return std::nullopt;
    return static_cast<uint8_t>(h << 4 | l);
}

// Upper-case digits, no separators: {0x0A, 0xFF} -> "0AFF".
std::string HexOf(std::span<const uint8_t> bytes);

// "12345678": a card's UID as every program shows, logs and names files by it, byte 0 first.
std::string UidText(std::span<const uint8_t> uid);

} // namespace cardrw
