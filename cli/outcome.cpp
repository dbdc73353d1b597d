#include "cli/outcome.h"

#include "protocol/frame.h"
#include "protocol/reply_decoder.h"

namespace cardrw::cli {

namespace {
constexpr uint8_t kNoCardStatus = 8;
constexpr uint8_t kAuthFailedStatus = 12;

ExitCode ExitForStatus(uint8_t status) {
    switch (status) {
    case 0:
        return kExitOk;
    case kNoCardStatus:
        return kExitNoCard;
    case kAuthFailedStatus:
        return kExitAuthFailed;
    default:
        return kExitReaderFailure;
    }
}
} // namespace

ReplyOutcome ClassifyReply(std::span<const uint8_t> reply) {
    ReplyOutcome outcome;
    if (!FrameCheckPasses(reply)) {
        outcome.exit = kExitBadCheck;
        return outcome;
    }
    if (reply.size() < 2)
        return outcome;
    const uint8_t tag = reply[0];
    const bool carriesUid = (tag == kSerialReplyTag || tag == kSectorReplyTag) && reply.size() >= 6;
    if (tag != kStatusReplyTag && !carriesUid)
        return outcome;

    outcome.status = reply[1];
    outcome.exit = ExitForStatus(reply[1]);
    if (carriesUid)
        outcome.uid = std::array<uint8_t, 4>{reply[2], reply[3], reply[4], reply[5]};
    if (tag == kSectorReplyTag && reply.size() >= 7)
        outcome.data = std::vector<uint8_t>(reply.begin() + 6, reply.end() - 1);
    return outcome;
}

} // namespace cardrw::cli
