/*
 * Judges the bytes received so far by length first, and by check byte only at the announced
 * length.
 */
#include "protocol/reply_completeness.h"

#include "protocol/frame.h"

namespace cardrw {

ReplyCompleteness CheckReplyCompleteness(std::span<const uint8_t> received) {
    if (received.empty())
        return ReplyCompleteness::Incomplete;
    // A first byte of 0x35 (53) announces 55 bytes.
    const size_t announced = size_t{received[0]} + 2;
    if (received.size() < announced)
        return ReplyCompleteness::Incomplete;
    if (received.size() > announced || !FrameCheckPasses(received))
        return ReplyCompleteness::Broken;
    return ReplyCompleteness::Complete;
}

} // namespace cardrw
