#include "cli/commands.h"

#include <algorithm>

namespace cardrw::cli {

ReplyOutcome AskAndClassify(ReaderSession& session, const Request& request, int waitMs) {
    const auto reply =
        std::visit([&](const auto& frame) { return session.Ask(frame, request.kind, waitMs); }, request.frame);
    if (!reply)
        throw Failure{kExitNoReply, "no reply from the reader"};
    return ClassifyReply(*reply);
}

namespace {
using Uid = std::array<uint8_t, 4>;

// Asks which card is in the field: its UID, or an empty value when the field is empty. Nothing at
// all when the reader did not answer, which says neither.
std::optional<std::optional<Uid>> CardInField(ReaderSession& session, int waitMs) {
    const auto reply = session.Ask(BuildReadSerialFrame(), pkReadSerial, waitMs);
    if (!reply)
        return std::nullopt;
    const ReplyOutcome outcome = ClassifyReply(*reply);
    return outcome.exit == kExitOk ? outcome.uid : std::optional<Uid>();
}

void Pause(int ms) {
    WaitUntil([] { return false; }, ms);
}
} // namespace

int RunBatch(ReaderSession& session, const Request& request, const QCommandLineParser& p, const CommandOptions& o,
             const Output& output, int waitMs) {
    const int32_t limit = Number(p.value(o.count));
    const int32_t pollMs = std::max(10, Number(p.value(o.poll)));
    const auto beep = BuildBeepFrame(Number(p.value(o.ms)));
    int worst = kExitOk;
    for (int done = 0; (limit <= 0 || done < limit) && !Interrupted(); ++done) {
        std::optional<Uid> card;
        while (!Interrupted()) {
            const auto seen = CardInField(session, waitMs);
            if (seen && *seen) {
                card = *seen;
                break;
            }
            Pause(pollMs);
        }
        if (!card)
            break;

        int result = kExitOk;
        try {
            ReplyOutcome outcome = AskAndClassify(session, request, waitMs);
            if (!outcome.uid)
                outcome.uid = card;
            output.Reply(outcome, session);
            result = outcome.exit;
        } catch (const Failure& failure) {
            output.Error(failure);
            result = failure.code;
        }
        worst = std::max(worst, result);
        // The beep tells the operator the card is done; a card that failed gets none.
        if (result == kExitOk)
            session.Ask(beep, pkBeep, waitMs);

        // The card is not taken again, whatever happened to it: wait until the reader sees it gone.
        while (!Interrupted()) {
            const auto seen = CardInField(session, waitMs);
            if (seen && *seen != card)
                break;
            Pause(pollMs);
        }
    }
    return worst;
}

} // namespace cardrw::cli
