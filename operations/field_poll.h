#pragma once

#include "operations/work_observer.h"
#include "protocol/card_types.h"
#include "reader/reader.h"

#include <optional>
#include <vector>

namespace cardrw {

// How often every run looks for a card, unless it is told otherwise.
inline constexpr int kDefaultPollMs = 200;

// What one poll of the field says. A missing, garbled or unexpected answer says neither.
struct FieldState {
    enum class Kind { Card, Empty, Unclear };
    Kind kind = Kind::Unclear;
    Uid uid{};
    bool answered = false; // the reader gave a reply it could take (two cards in the field is one)
};

// Asks the reader which card is in the field.
FieldState PollField(Reader& reader);

// Tells the observer once when polls go unanswered, and again when the reader answers.
class SilentReaderWarning {
public:
    explicit SilentReaderWarning(WorkObserver& observer) : observer_(observer) {}
    void AfterPoll(const FieldState& seen);

    static constexpr int kSilentPolls = 3;

private:
    WorkObserver& observer_;
    int unansweredPolls_ = 0; // in a row
};

// The field looked at in turns, as every run takes cards: each look but the first waits the poll
// interval first, whether or not a card is there (waiting for a card to leave is no reason to
// flood the line), and a reader that stops answering is said once. Nothing once the work is
// cancelled.
class FieldWatch {
public:
    FieldWatch(Reader& reader, int pollMs, WorkObserver& observer)
        : reader_(reader), pollMs_(pollMs), silence_(observer) {}

    std::optional<FieldState> Look();
    // The next card in the field.
    std::optional<Uid> WaitForCard();
    // Until none of `handled` is in the field, by the card-departure rule; false once cancelled.
    bool WaitUntilGone(std::vector<Uid> handled);

private:
    Reader& reader_;
    int pollMs_;
    bool firstLook_ = true;
    SilentReaderWarning silence_;
};

} // namespace cardrw
