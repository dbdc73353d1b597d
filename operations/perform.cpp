#include "operations/perform.h"

#include "card/translated.h"
#include "protocol/reply_decoder.h"
#include "reader/failure.h"

namespace cardrw {

namespace {
// A note on an outcome, which is kept as UTF-16.
template <typename... Arguments> std::u16string Said(const char* english, const Arguments&... arguments) {
    return card::TranslatedText(english, arguments...).toStdU16String();
}

bool ChangesTheCard(TPendingKind kind) {
    return kind == pkWriteSector || kind == pkChangeKey;
}

// The request went out and the line went before its reply came: the card may have taken it.
std::optional<Answer> RequestSayingWhatMayHaveHappened(Reader& reader, std::span<const uint8_t> frame,
                                                       TPendingKind kind) {
    const size_t sentBefore = reader.BytesSent();
    try {
        return reader.Request(frame, kind);
    } catch (const Failure& failure) {
        if (failure.code != Outcome::PortFailed || !ChangesTheCard(kind) || reader.BytesSent() == sentBefore)
            throw;
        throw Failure{failure.code, card::TranslatedText(
                                        QT_TRANSLATE_NOOP("cardrw", "%1; the request may still have reached the card"),
                                        failure.message)};
    }
}

ReplyOutcome AskAndClassify(Reader& reader, std::span<const uint8_t> frame, TPendingKind kind) {
    const auto answer = RequestSayingWhatMayHaveHappened(reader, frame, kind);
    if (!answer && reader.WhyNoReply())
        throw Failure{
            Outcome::NoReply,
            card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1; the request may still have reached the card"),
                                 *reader.WhyNoReply())};
    if (!answer)
        throw Failure{Outcome::NoReply,
                      card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "no reply from the reader within %1 ms; the "
                                                                       "request may still have reached the card"),
                                           reader.WaitMs())};
    ReplyOutcome outcome = OutcomeOf(kind, answer->reply);
    if (answer->reply.Taken())
        outcome.resultText = DecodeReply(kind, answer->bytes).resultText;
    else if (ChangesTheCard(kind)) // a reply not understood says nothing of the card
        outcome.note = Said(QT_TRANSLATE_NOOP("cardrw", "the request may still have reached the card"));
    return outcome;
}

void Verify(Reader& reader, const Request& request, ReplyOutcome& outcome) {
    outcome.verified = false;
    std::optional<ReplyOutcome> back;
    try {
        back = AskAndClassify(reader, *request.readBack, pkReadSector);
    } catch (const Failure& failure) {
        if (failure.code == Outcome::PortFailed) {
            // The write's own reply came: it is written, and the loss is what ends the work.
            outcome.code = Outcome::PortFailed;
            outcome.note = failure.message.toStdU16String();
            return;
        }
        if (failure.code != Outcome::NoReply)
            throw;
        outcome.code = Outcome::NotVerified;
        outcome.note = Said(QT_TRANSLATE_NOOP("cardrw", "no reply to the read-back"));
        return;
    }
    if (back->code == Outcome::BadReply || back->code == Outcome::BadCheck) {
        // No reply of its own came: what came says nothing of the card.
        outcome.code = Outcome::NotVerified;
        outcome.note = back->code == Outcome::BadCheck
                           ? Said(QT_TRANSLATE_NOOP("cardrw", "the read-back's reply has a wrong check byte"))
                           : Said(QT_TRANSLATE_NOOP("cardrw", "the read-back got no reply of its own: what came is "
                                                              "garbled or answers another request"));
        return;
    }
    if (back->code != Outcome::Ok) {
        outcome.code = Outcome::NotVerified;
        const auto why = back->status ? StatusMessage(*back->status) : std::nullopt;
        outcome.note = why ? Said(QT_TRANSLATE_NOOP("cardrw", "the read-back says %1"), *why)
                           : Said(QT_TRANSLATE_NOOP("cardrw", "the key cannot read the sector back"));
        return;
    }
    if (back->uid != outcome.uid) {
        outcome.code = Outcome::VerifyFailed;
        outcome.note = Said(QT_TRANSLATE_NOOP("cardrw", "another card answered the read-back"));
        return;
    }
    if (*back->data != request.written) {
        outcome.code = Outcome::VerifyFailed;
        outcome.note = Said(QT_TRANSLATE_NOOP("cardrw", "the sector reads back otherwise"));
        return;
    }
    outcome.verified = true;
}
} // namespace

ReplyOutcome Perform(Reader& reader, const Request& request) {
    ReplyOutcome outcome =
        std::visit([&](const auto& frame) { return AskAndClassify(reader, frame, request.kind); }, request.frame);
    if (request.readBack && outcome.code == Outcome::Ok)
        Verify(reader, request, outcome);
    return outcome;
}

} // namespace cardrw
