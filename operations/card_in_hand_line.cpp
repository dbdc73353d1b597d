#include "operations/card_in_hand_line.h"

namespace cardrw {

std::optional<std::vector<uint8_t>> CardInHandLine::Exchange(std::span<const uint8_t> frame, TPendingKind kind,
                                                             int /*waitMs*/) {
    // The reader below waits its own answer window, and keeps the line in doubt when the reply
    // was lost or could not be taken; the bytes that came are handed up as they came.
    auto answer = below_.Request(frame, kind);
    if (!answer)
        return std::nullopt;
    return std::move(answer->bytes);
}

bool CardInHandLine::WaitQuiet(int /*quietMs*/) {
    // Should the line below still be in doubt (cancelled while waiting), its next request sends
    // nothing and comes back with no reply: the reader above then stays in doubt too.
    below_.Settle();
    return true;
}

} // namespace cardrw
