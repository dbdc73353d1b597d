#pragma once

#include "sim/virtual_card.h"

#include <cstdint>
#include <vector>

namespace cardrw::sim {

// Cards presented one after another, as an operator issuing cards does: each stays in the field
// for `presentMs`, then the field is empty for `absentMs` before the next; after the last card the
// field stays empty. Time counts from the first request the reader receives.
class CardSequence {
public:
    CardSequence(const std::vector<VirtualCard::Uid>& uids, int presentMs, int absentMs);
    // The given cards, each keeping every change made to it for the whole run.
    CardSequence(std::vector<VirtualCard> cards, int presentMs, int absentMs);

    // Index of the card in the field `elapsedMs` into the sequence, or -1 when it is empty.
    int CardAt(int64_t elapsedMs) const;
    VirtualCard& Card(int index) { return cards_[static_cast<size_t>(index)]; }
    int Size() const { return static_cast<int>(cards_.size()); }

private:
    std::vector<VirtualCard> cards_;
    int presentMs_;
    int absentMs_;
};

} // namespace cardrw::sim
