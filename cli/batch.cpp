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
// The card in the field, by asking for its serial number; nothing when there is none.
std::optional<std::array<uint8_t, 4>> CardInField(ReaderSession& session, int waitMs) {
    const auto reply = session.Ask(BuildReadSerialFrame(), pkReadSerial, waitMs);
    if (!reply)
        return std::nullopt;
    const ReplyOutcome outcome = ClassifyReply(*reply);
    return outcome.exit == kExitOk ? outcome.uid : std::nullopt;
}

} // namespace

int RunBatch(ReaderSession& session, const Request& request, const QCommandLineParser& p, const CommandOptions& o,
             const Output& output, int waitMs) {
    const int32_t limit = Number(p.value(o.count));
    const int32_t pollMs = std::max(10, Number(p.value(o.poll)));
    const auto beep = BuildBeepFrame(Number(p.value(o.ms)));
    int worst = kExitOk;
    for (int done = 0; limit <= 0 || done < limit; ++done) {
        std::optional<std::array<uint8_t, 4>> card;
        while (!(card = CardInField(session, waitMs)) && !Interrupted())
            WaitUntil([] { return false; }, pollMs);
        if (Interrupted())
            break;

        ReplyOutcome outcome;
        try {
            outcome = AskAndClassify(session, request, waitMs);
        } catch (const Failure& failure) {
            output.Error(failure);
            worst = std::max(worst, static_cast<int>(failure.code));
            continue;
        }
        if (!outcome.uid)
            outcome.uid = card;
        output.Reply(outcome, session);
        worst = std::max(worst, static_cast<int>(outcome.exit));
        session.Ask(beep, pkBeep, waitMs);

        // The same card stays until it is taken away; only then comes the next.
        while (CardInField(session, waitMs) == card && !Interrupted())
            WaitUntil([] { return false; }, pollMs);
        if (Interrupted())
            break;
    }
    return worst;
}

} // namespace cardrw::cli
