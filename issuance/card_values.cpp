#include "issuance/card_values.h"

#include "protocol/hex_digits.h"

namespace cardrw::issuance {

std::string UidText(const Uid& uid) {
    return HexOf(uid);
}

} // namespace cardrw::issuance
