#include "sim/card_rights.h"

namespace cardrw::sim {

bool KeyHolds(CardKey key, KeyRight right, const AccessConditions& conditions) {
    if (key == CardKey::A)
        return right.keyA;
    return right.keyB && !KeyBIsReadable(conditions[3]);
}

} // namespace cardrw::sim
