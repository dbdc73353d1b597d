#include "sim/card_sequence.h"

#include "protocol/hex_parse.h"

#include <algorithm>
#include <string>

namespace cardrw::sim {

namespace {
int IndexOf(const std::vector<VirtualCard::Uid>& uids, const VirtualCard::Uid& uid) {
    return static_cast<int>(std::find(uids.begin(), uids.end(), uid) - uids.begin());
}
} // namespace

card::Outcome<std::vector<CardTurn>> ParseCardTurns(std::string_view text) {
    using Result = card::Outcome<std::vector<CardTurn>>;
    std::vector<CardTurn> turns;
    size_t begin = 0;
    while (true) {
        const size_t end = std::min(text.find(',', begin), text.size());
        const std::string_view entry = text.substr(begin, end - begin);
        const size_t arrow = entry.find('>');
        const auto first = UidFromText(entry.substr(0, arrow));
        const auto second = arrow == std::string_view::npos ? std::nullopt : UidFromText(entry.substr(arrow + 1));
        if (!first || (arrow != std::string_view::npos && !second))
            return Result::Fail("--cards takes UIDs of exactly 8 hexadecimal digits, comma-separated, each alone or "
                                "as A>B (card A swapped for card B), not '" +
                                std::string(entry) + "'");
        if (second && *second == *first)
            return Result::Fail("--cards swaps a card for another card, not for itself: '" + std::string(entry) + "'");
        turns.push_back({*first, second});
        if (end == text.size())
            return Result::Ok(std::move(turns));
        begin = end + 1;
    }
}

// Keeps the order of first appearance: turns A>B, C, A give A, B, C. Cards passed to the
// constructor that takes turns must follow this order, because turns point at them by position.
std::vector<VirtualCard::Uid> CardsOfTurns(const std::vector<CardTurn>& turns) {
    std::vector<VirtualCard::Uid> uids;
    const auto add = [&](const VirtualCard::Uid& uid) {
        if (std::find(uids.begin(), uids.end(), uid) == uids.end())
            uids.push_back(uid);
    };
    for (const auto& turn : turns) {
        add(turn.card);
        if (turn.swapTo)
            add(*turn.swapTo);
    }
    return uids;
}

CardSequence::CardSequence(const std::vector<VirtualCard::Uid>& uids, int presentMs, int absentMs)
    : presentMs_(presentMs), absentMs_(absentMs) {
    std::vector<CardTurn> turns;
    for (const auto& uid : uids)
        turns.push_back({uid, std::nullopt});
    const std::vector<VirtualCard::Uid> distinct = CardsOfTurns(turns);
    for (const auto& uid : distinct)
        cards_.emplace_back(uid);
    for (const auto& uid : uids)
        turns_.push_back({IndexOf(distinct, uid), -1, false});
}

CardSequence::CardSequence(std::vector<VirtualCard> cards, int presentMs, int absentMs)
    : cards_(std::move(cards)), presentMs_(presentMs), absentMs_(absentMs) {
    for (int i = 0; i < Size(); ++i)
        turns_.push_back({i, -1, false});
}

CardSequence::CardSequence(const std::vector<CardTurn>& turns, std::vector<VirtualCard> cards, int presentMs,
                           int absentMs)
    : cards_(std::move(cards)), presentMs_(presentMs), absentMs_(absentMs) {
    const std::vector<VirtualCard::Uid> uids = CardsOfTurns(turns);
    for (const auto& turn : turns)
        turns_.push_back({IndexOf(uids, turn.card), turn.swapTo ? IndexOf(uids, *turn.swapTo) : -1, false});
}

int CardSequence::TurnAt(int64_t elapsedMs) const {
    // Widened before adding, so that two large int values cannot overflow.
    const int64_t period = int64_t{presentMs_} + absentMs_;
    if (elapsedMs < 0 || period <= 0)
        return -1;
    const int64_t index = elapsedMs / period;
    // With 3000 ms present and 1000 ms absent, 4500 ms is 500 ms into turn 1, while 3500 ms falls
    // in the gap after turn 0. After the last turn the sequence does not start over.
    if (index >= static_cast<int64_t>(turns_.size()) || elapsedMs % period >= presentMs_)
        return -1;
    return static_cast<int>(index);
}

int CardSequence::CardFor(int64_t elapsedMs, bool worksOnCard) {
    const int index = TurnAt(elapsedMs);
    if (index < 0)
        return -1;
    Turn& turn = turns_[static_cast<size_t>(index)];
    // The first request that works on the card makes the swap and already meets the new card: with
    // A>B, requests that do not work on the card see A until then, and B for the rest of the turn.
    // The mark belongs to the turn, so a later turn with A begins with A.
    if (turn.swapTo >= 0 && worksOnCard)
        turn.swapped = true;
    return turn.swapped ? turn.swapTo : turn.card;
}

} // namespace cardrw::sim
