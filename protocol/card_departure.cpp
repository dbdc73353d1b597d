/*
 * Decides from successive polls whether the handled cards are gone.
 */
#include "protocol/card_departure.h"

#include <algorithm>

namespace cardrw {

bool CardDeparture::AfterPoll(const std::optional<Uid>& card, bool empty) {
    // A handled card found again falls through to the count.
    if (card && std::find(handled_.begin(), handled_.end(), *card) == handled_.end())
        return true;
    emptyInARow_ = empty ? emptyInARow_ + 1 : 0;
    return emptyInARow_ >= 2;
}

} // namespace cardrw
