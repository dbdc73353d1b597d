#include "operations/field_poll.h"

#include "protocol/card_departure.h"
#include "protocol/request_frames.h"

#include <utility>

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

FieldWatch::FieldWatch(Reader& reader, int pollMs, WorkObserver& observer)
    : FieldWatch(
          [&reader]() -> std::optional<FieldState> {
              if (reader.Cancelled())
                  return std::nullopt;
              return PollField(reader);
          },
          [&reader](int ms) { reader.Pause(ms); }, pollMs, observer) {}

std::optional<FieldState> FieldWatch::Look() {
    if (!std::exchange(firstLook_, false))
        pause_(pollMs_);
    const std::optional<FieldState> seen = look_();
    if (seen)
        silence_.AfterPoll(*seen);
    return seen;
}

std::optional<Uid> FieldWatch::WaitForCard() {
    while (const auto seen = Look())
        if (seen->kind == FieldState::Kind::Card)
            return seen->uid;
    return std::nullopt;
}

bool FieldWatch::WaitUntilGone(std::vector<Uid> handled) {
    CardDeparture departure(std::move(handled));
    while (const auto seen = Look()) {
        const bool card = seen->kind == FieldState::Kind::Card;
        if (departure.AfterPoll(card ? std::optional<Uid>(seen->uid) : std::nullopt,
                                seen->kind == FieldState::Kind::Empty))
            return true;
    }
    return false;
}

} // namespace cardrw
