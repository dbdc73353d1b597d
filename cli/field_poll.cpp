#include "cli/field_poll.h"

#include "cli/output.h"
#include "protocol/request_frames.h"

namespace cardrw::cli {

FieldState PollField(ReaderSession& session, int waitMs) {
    const auto reply = session.Request(BuildReadSerialFrame(), pkReadSerial, waitMs);
    if (!reply || !reply->Taken())
        return {};
    if (reply->Succeeded() && reply->uid)
        return {FieldState::Kind::Card, *reply->uid, true};
    if (reply->status == kStatusNoCard)
        return {FieldState::Kind::Empty, {}, true};
    return {FieldState::Kind::Unclear, {}, true}; // two cards, or one not selected: neither present nor gone
}

void SilentReaderWarning::AfterPoll(const FieldState& seen) {
    constexpr int kSilentPolls = 3;
    if (seen.answered) {
        if (unansweredPolls_ >= kSilentPolls)
            PrintLine(stderr, "cardrw-cli: the reader answers again");
        unansweredPolls_ = 0;
        return;
    }
    if (++unansweredPolls_ == kSilentPolls)
        PrintLine(stderr,
                  QString("cardrw-cli: the reader does not answer (%1 polls without a reply it could take); still "
                          "polling, Ctrl+C ends")
                      .arg(kSilentPolls));
}

} // namespace cardrw::cli
