#pragma once

#include "cli/reader_session.h"
#include "protocol/card_types.h"

namespace cardrw::cli {

// What one poll of the field says. A missing, garbled or unexpected answer says neither.
struct FieldState {
    enum class Kind { Card, Empty, Unclear };
    Kind kind = Kind::Unclear;
    Uid uid{};
    bool answered = false; // the reader gave a reply it could take (two cards in the field is one)
};

// Asks the reader which card is in the field.
FieldState PollField(ReaderSession& session, int waitMs);

// Says once on stderr when polls go unanswered, and again when the reader answers: a dead reader
// must not look like an empty field.
class SilentReaderWarning {
public:
    void AfterPoll(const FieldState& seen);

private:
    int unansweredPolls_ = 0; // in a row
};

} // namespace cardrw::cli
