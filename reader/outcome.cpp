#include "reader/outcome.h"

namespace cardrw {

namespace {
ExitCode ExitForStatus(uint8_t status) {
    switch (status) {
    case kStatusOk:
        return kExitOk;
    case kStatusNoCard:
        return kExitNoCard;
    case kStatusAuthFailed:
        return kExitAuthFailed;
    default:
        return kExitReaderFailure;
    }
}
} // namespace

ReplyOutcome OutcomeOf(TPendingKind kind, const Reply& reply) {
    ReplyOutcome outcome; // a bad reply until shown otherwise
    outcome.kind = kind;
    if (reply.verdict == Reply::Verdict::BadCheck)
        outcome.exit = kExitBadCheck;
    if (!reply.Taken())
        return outcome;
    outcome.status = reply.status;
    outcome.exit = ExitForStatus(reply.status);
    outcome.uid = reply.uid;
    if (!reply.data.empty()) // a sector reply
        outcome.data = reply.data;
    return outcome;
}

ReplyOutcome ClassifyReply(TPendingKind kind, std::span<const uint8_t> reply) {
    return OutcomeOf(kind, ParseReply(kind, reply));
}

} // namespace cardrw
