#include "operations/field_poll.h"

#include "protocol/request_frames.h"

namespace cardrw {

FieldState PollField(Reader& reader) {
    const auto answer = reader.Request(BuildReadSerialFrame(), pkReadSerial);
    if (!answer || !answer->reply.Taken())
        return {};
    const Reply& reply = answer->reply;
    if (reply.Succeeded() && reply.uid)
        return {FieldState::Kind::Card, *reply.uid, true};
    if (reply.status == kStatusNoCard)
        return {FieldState::Kind::Empty, {}, true};
    return {FieldState::Kind::Unclear, {}, true}; // two cards, or one not selected: neither present nor gone
}

void SilentReaderWarning::AfterPoll(const FieldState& seen) {
    if (seen.answered) {
        if (unansweredPolls_ >= kSilentPolls)
            observer_.ReaderAnswersAgain();
        unansweredPolls_ = 0;
        return;
    }
    if (++unansweredPolls_ == kSilentPolls)
        observer_.ReaderSilent(kSilentPolls);
}

} // namespace cardrw
