#include "reader/outcome.h"

namespace cardrw {

namespace {
Outcome OfStatus(uint8_t status) {
    switch (status) {
    case kStatusOk:
        return Outcome::Ok;
    case kStatusNoCard:
        return Outcome::NoCard;
    case kStatusAuthFailed:
        return Outcome::AuthFailed;
    default:
        return Outcome::ReaderFailure;
    }
}
} // namespace

ReplyOutcome OutcomeOf(TPendingKind kind, const Reply& reply) {
    ReplyOutcome outcome; // a bad reply until shown otherwise
    outcome.kind = kind;
    if (reply.verdict == Reply::Verdict::BadCheck)
        outcome.code = Outcome::BadCheck;
    if (!reply.Taken())
        return outcome;
    outcome.status = reply.status;
    outcome.code = OfStatus(reply.status);
    outcome.uid = reply.uid;
    if (!reply.data.empty()) // a sector reply
        outcome.data = reply.data;
    return outcome;
}

ReplyOutcome ClassifyReply(TPendingKind kind, std::span<const uint8_t> reply) {
    return OutcomeOf(kind, ParseReply(kind, reply));
}

} // namespace cardrw
