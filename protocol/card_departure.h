#pragma once

#include "protocol/card_types.h"

#include <optional>
#include <vector>

namespace cardrw {

// Whether the cards just handled have left the field, poll by poll, so that none is taken again:
// they are gone once two polls in a row find the field empty, or as soon as the reader names a
// card that is none of them (the next card, put down at once). A poll that says neither (no reply,
// two cards) starts the count again.
class CardDeparture {
public:
    explicit CardDeparture(std::vector<Uid> handled) : handled_(std::move(handled)) {}

    // `card`: the card the poll found, if any; `empty`: the reader said no card is there. True once
    // the handled cards are gone.
    bool AfterPoll(const std::optional<Uid>& card, bool empty);

private:
    std::vector<Uid> handled_;
    int emptyInARow_ = 0;
};

} // namespace cardrw
