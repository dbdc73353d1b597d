#pragma once

#include "card/outcome.h"
#include "sim/virtual_card.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardrw::sim {

// One line of --control: what a test or a person does with the field.
struct ControlCommand {
    enum class Kind {
        Present, // `present UID`: this card is in the field, in place of any other; `present A>B`: card A,
                 // swapped for card B at the next request that works on a card, as A>B of --cards
        Absent,  // `absent`: the field is empty
        Swap,    // `swap UID`: this card instead of the one in the field; `swap UID later`: at the next
                 // request that works on a card (read, write, key change), as A>B of --cards
        Polls,   // `polls N`: answered once N more read-serial requests have been answered
        Lose,    // `lose read|write|keys`: the next request of that kind acts on the card as usual, but its
                 // reply never leaves, as a reply lost on the line after the card took the request
    };
    // The requests whose reply `lose` takes away: read sector; write sector; change key or change
    // keys and access.
    enum class Request { Read, Write, Keys };
    Kind kind = Kind::Absent;
    VirtualCard::Uid uid{};
    std::optional<VirtualCard::Uid> swapTo; // `present A>B`: B
    bool later = false;
    int count = 0;
    Request request = Request::Write; // `lose`: the kind of request
};

// A command line without its line end; words are separated by blanks, UIDs are 8 hexadecimal
// digits. A malformed line gives a message that says what it takes.
card::Outcome<ControlCommand> ParseControlCommand(std::string_view line);

// The acknowledgement printed once a command has taken effect: the command in its normal form
// ("present 12345678", "swap 9ABCDEF0 later", "polls 2", "lose write").
std::string ControlAcknowledgement(const ControlCommand& command);

// The field as --control drives it. Cards keep their changes for the whole run; a card is added
// the first time it is named. Card references stay valid while cards are added.
class ControlledField {
public:
    explicit ControlledField(std::vector<VirtualCard> cards);

    // The index of the card with this UID, or -1.
    int Find(const VirtualCard::Uid& uid) const;
    // Adds a card and returns its index.
    int Add(VirtualCard card);
    VirtualCard& Card(int index) { return cards_[static_cast<size_t>(index)]; }
    int Size() const { return static_cast<int>(cards_.size()); }

    // Applies a command whose card (if any) is card `index` (and `present A>B`'s card B is card
    // `swapIndex`), and returns the lines to print once
    // it has taken effect: none for `polls` until enough polls came. A swap with no card in the
    // field is refused with a line starting "error:".
    std::vector<std::string> Apply(const ControlCommand& command, int index, int swapIndex = -1);
    // Before each request is answered: the card that answers it (-1: the field is empty) and the
    // lines to print for what happened ("swapped A>B", a `polls` now reached).
    int CardFor(bool worksOnCard, bool isPoll, std::vector<std::string>& lines);
    // After a request was answered: whether its reply is lost (a `lose` waits for a request of its
    // kind), with the line to print when it is ("lost write"). Each `lose` loses one reply.
    bool LosesReply(uint8_t command, std::vector<std::string>& lines);
    // The card in the field, or -1.
    int Current() const { return current_; }

private:
    std::deque<VirtualCard> cards_;
    int current_ = -1;
    int swapTo_ = -1;     // a swap waiting for the next request that works on a card
    long long polls_ = 0; // read-serial requests answered so far
    struct Awaited {
        long long at;
        std::string line;
    };
    std::vector<Awaited> awaited_;
    int toLose_[3] = {0, 0, 0}; // replies still to lose, by ControlCommand::Request
};

} // namespace cardrw::sim
