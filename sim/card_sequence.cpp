#include "sim/card_sequence.h"

namespace cardrw::sim {

CardSequence::CardSequence(const std::vector<VirtualCard::Uid>& uids, int presentMs, int absentMs)
    : presentMs_(presentMs), absentMs_(absentMs) {
    for (const auto& uid : uids)
        cards_.emplace_back(uid);
}

CardSequence::CardSequence(std::vector<VirtualCard> cards, int presentMs, int absentMs)
    : cards_(std::move(cards)), presentMs_(presentMs), absentMs_(absentMs) {}

int CardSequence::CardAt(int64_t elapsedMs) const {
    const int64_t period = int64_t{presentMs_} + absentMs_;
    if (elapsedMs < 0 || period <= 0)
        return -1;
    const int64_t index = elapsedMs / period;
    if (index >= Size() || elapsedMs % period >= presentMs_)
        return -1;
    return static_cast<int>(index);
}

} // namespace cardrw::sim
