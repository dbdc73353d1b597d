/*
 * Carries a request through to a judged outcome: the frame goes out through the session, its reply
 * is classified, and a successful write that has a read-back is followed by a second request that
 * reads the sector again. The read-back changes only the exit, the note and the verdict; the
 * status, card number and text of the write stay.
 */
#include "cli/perform.h"

#include "cli/failure.h"
#include "protocol/reply_decoder.h"

namespace cardrw::cli {

namespace {
ReplyOutcome AskAndClassify(ReaderSession& session, const auto& frame, TPendingKind kind, int waitMs) {
    const auto reply = session.Request(frame, kind, waitMs);
    if (!reply)
        throw Failure{kExitNoReply, QStringLiteral("no reply from the reader within %1 ms; the request may still have "
                                                   "reached the card")
                                        .arg(waitMs)};
    ReplyOutcome outcome = OutcomeOf(*reply);
    // Copied now because the session clears its texts when the next request begins, which for a
    // write is the read-back.
    if (reply->Taken() && session.ResultText())
        outcome.resultText = session.ResultText()->toStdU16String();
    return outcome;
}

void Verify(ReaderSession& session, const Request& request, ReplyOutcome& outcome, int waitMs) {
    // Set first, so that each early return below leaves the write unverified.
    outcome.verified = false;
    std::optional<ReplyOutcome> back;
    try {
        back = AskAndClassify(session, *request.readBack, pkReadSector, waitMs);
    } catch (const Failure& failure) {
        if (failure.code != kExitNoReply)
            throw; // a lost port ends everything
        outcome.exit = kExitNotVerified;
        outcome.note = u"no reply to the read-back";
        return;
    }
    if (back->exit != kExitOk) {
        outcome.exit = kExitNotVerified;
        const auto why = back->status ? StatusMessage(*back->status) : std::nullopt;
        outcome.note = why ? u"the read-back says " + *why : u"the key cannot read the sector back";
        return;
    }
    // Compared before the data, since another card may hold the same bytes and would pass for the
    // written one.
    if (back->uid != outcome.uid) {
        outcome.exit = kExitVerifyFailed;
        outcome.note = u"another card answered the read-back";
        return;
    }
    if (*back->data != request.written) {
        outcome.exit = kExitVerifyFailed;
        outcome.note = u"the sector reads back otherwise";
        return;
    }
    outcome.verified = true;
}
} // namespace

ReplyOutcome Perform(ReaderSession& session, const Request& request, int waitMs) {
    ReplyOutcome outcome = std::visit(
        [&](const auto& frame) { return AskAndClassify(session, frame, request.kind, waitMs); }, request.frame);
    if (request.readBack && outcome.exit == kExitOk)
        Verify(session, request, outcome, waitMs);
    return outcome;
}

} // namespace cardrw::cli
