#include "protocol/hex_digits.h"

namespace cardrw {

std::string HexOf(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::string UidText(std::span<const uint8_t> uid) {
    return HexOf(uid);
}

} // namespace cardrw
