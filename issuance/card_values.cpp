#include "issuance/card_values.h"

namespace cardrw::issuance {

std::string HexText(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string UidText(const Uid& uid) {
    return HexText(uid.data(), uid.size());
}

} // namespace cardrw::issuance
