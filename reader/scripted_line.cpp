#include "reader/scripted_line.h"

#include "card/translated.h"
#include "reader/failure.h"

namespace cardrw {

std::optional<std::vector<uint8_t>> ScriptedLine::Exchange(std::span<const uint8_t> frame, TPendingKind, int) {
    const size_t index = sent_.size();
    const auto fault = faults_.find(index);
    if (fault != faults_.end() && fault->second == Fault::PortLost)
        throw Failure{Outcome::PortFailed,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reader's port was lost"))};
    sent_.emplace_back(frame.begin(), frame.end());
    bytesSent_ += frame.size();

    // A late reply still on its way arrives first, and is taken as this request's reply.
    std::optional<std::vector<uint8_t>> stale;
    if (!onTheWay_.empty()) {
        stale = std::move(onTheWay_.front());
        onTheWay_.erase(onTheWay_.begin());
    }
    std::optional<std::vector<uint8_t>> reply = answer_(frame);
    if (reply && fault != faults_.end()) {
        switch (fault->second) {
        case Fault::Lost:
            reply.reset();
            break;
        case Fault::Late:
            onTheWay_.push_back(std::move(*reply));
            reply.reset();
            break;
        case Fault::Garbled:
            if (!reply->empty())
                reply->back() ^= 0xFF;
            break;
        case Fault::PortLost:
            break;
        }
    }
    if (stale) {
        if (reply) // then this one's own reply is on its way
            onTheWay_.push_back(std::move(*reply));
        reply = std::move(stale);
    }
    if (reply)
        bytesReceived_ += reply->size();
    return reply;
}

bool ScriptedLine::WaitQuiet(int) {
    ++quietWaits_;
    // When cancelled, the late replies stay queued and can still reach a later request.
    if (Cancelled())
        return false;
    for (const auto& late : onTheWay_)
        bytesReceived_ += late.size();
    onTheWay_.clear();
    return true;
}

void ScriptedLine::Pause(int) {
    ++pauses_;
}

} // namespace cardrw
