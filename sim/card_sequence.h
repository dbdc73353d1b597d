#pragma once

#include "card/outcome.h"
#include "sim/virtual_card.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cardrw::sim {

// One turn in the field. With `swapTo` the operator swaps cards during the turn: `card` answers
// polls until the first request that works on a card, and from then on `swapTo` is in the field
// instead until the turn ends.
struct CardTurn {
    VirtualCard::Uid card{};
    std::optional<VirtualCard::Uid> swapTo;
};

// The turns of --cards: UIDs of exactly 8 hexadecimal digits, comma-separated, each alone or as
// A>B (two different cards). A malformed entry gives a message that names it.
card::Outcome<std::vector<CardTurn>> ParseCardTurns(std::string_view text);

// Every card the turns name, once each, in the order they first appear.
std::vector<VirtualCard::Uid> CardsOfTurns(const std::vector<CardTurn>& turns);

// Cards presented one after another, as an operator issuing cards does: each turn lasts
// `presentMs`, then the field is empty for `absentMs` before the next; after the last turn the
// field stays empty. Time counts from the first request the reader receives. A card with several
// turns is one card: it keeps every change made to it for the whole run.
class CardSequence {
public:
    CardSequence(const std::vector<VirtualCard::Uid>& uids, int presentMs, int absentMs);
    // The given cards, one turn each.
    CardSequence(std::vector<VirtualCard> cards, int presentMs, int absentMs);
    // `cards` holds the cards of CardsOfTurns(turns), in that order.
    CardSequence(const std::vector<CardTurn>& turns, std::vector<VirtualCard> cards, int presentMs, int absentMs);

    // Index of the turn `elapsedMs` into the sequence, or -1 when the field is empty.
    int TurnAt(int64_t elapsedMs) const;
    // Index of the card that answers a request `elapsedMs` into the sequence, or -1 when the field
    // is empty. A request that works on the card (not a poll) makes a swapping turn swap.
    int CardFor(int64_t elapsedMs, bool worksOnCard);
    VirtualCard& Card(int index) { return cards_[static_cast<size_t>(index)]; }
    // The number of distinct cards.
    int Size() const { return static_cast<int>(cards_.size()); }

private:
    struct Turn {
        int card;
        int swapTo; // -1 for a turn without a swap
        bool swapped;
    };

    std::vector<VirtualCard> cards_;
    std::vector<Turn> turns_;
    int presentMs_;
    int absentMs_;
};

} // namespace cardrw::sim
