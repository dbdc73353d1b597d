#pragma once

#include "operations/work_observer.h"
#include "protocol/card_types.h"
#include "reader/reader.h"

namespace cardrw {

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

} // namespace cardrw
