#include "operations/perform.h"

#include "protocol/reply_decoder.h"
#include "reader/failure.h"

namespace cardrw {

namespace {
ReplyOutcome AskAndClassify(Reader& reader, std::span<const uint8_t> frame, TPendingKind kind) {
    const auto answer = reader.Request(frame, kind);
    if (!answer)
        throw Failure{kExitNoReply, QStringLiteral("no reply from the reader within %1 ms; the request may still have "
                                                   "reached the card")
                                        .arg(reader.WaitMs())};
    ReplyOutcome outcome = OutcomeOf(answer->reply);
    if (answer->reply.Taken())
        outcome.resultText = DecodeReply(kind, answer->bytes).resultText;
    else if (kind == pkWriteSector || kind == pkChangeKey) // a reply not understood says nothing of the card
        outcome.note = u"the request may still have reached the card";
    return outcome;
}

void Verify(Reader& reader, const Request& request, ReplyOutcome& outcome) {
    outcome.verified = false;
    std::optional<ReplyOutcome> back;
    try {
        back = AskAndClassify(reader, *request.readBack, pkReadSector);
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

ReplyOutcome Perform(Reader& reader, const Request& request) {
    ReplyOutcome outcome =
        std::visit([&](const auto& frame) { return AskAndClassify(reader, frame, request.kind); }, request.frame);
    if (request.readBack && outcome.exit == kExitOk)
        Verify(reader, request, outcome);
    return outcome;
}

} // namespace cardrw
