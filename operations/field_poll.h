#pragma once

#include "operations/work_observer.h"
#include "protocol/card_types.h"
#include "reader/reader.h"

#include <functional>
#include <optional>
#include <utility>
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
// flood the line), and a reader that stops answering is said once. Nothing once the work is to
// stop.
class FieldWatch {
public:
    // One look at the field; nothing once the work is to stop.
    using LookAtField = std::function<std::optional<FieldState>()>;
    // The wait before a look; it may end early, when the work is to stop.
    using PauseBetweenLooks = std::function<void(int ms)>;

    FieldWatch(LookAtField look, PauseBetweenLooks pause, int pollMs, WorkObserver& observer)
        : look_(std::move(look)), pause_(std::move(pause)), pollMs_(pollMs), silence_(observer) {}
    // Over the reader: PollField, paced by the reader's pause, until the reader's work is cancelled.
    FieldWatch(Reader& reader, int pollMs, WorkObserver& observer);

    std::optional<FieldState> Look();
    // The next card in the field.
    std::optional<Uid> WaitForCard();
    // Until none of `handled` is in the field, by the card-departure rule; false once stopped.
    bool WaitUntilGone(std::vector<Uid> handled);

private:
    LookAtField look_;
    PauseBetweenLooks pause_;
    int pollMs_;
    bool firstLook_ = true;
    SilentReaderWarning silence_;
};

} // namespace cardrw
