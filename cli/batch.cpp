#include "cli/batch.h"

#include "cli/failure.h"
#include "cli/field_poll.h"
#include "cli/perform.h"

#include <algorithm>

namespace cardrw::cli {

namespace {
QString UidText(const Uid& uid) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(uid.data()), 4).toHex().toUpper());
}

// The record of a card is the UID the reader reported for the request itself; a reply that
// names another card than the one polled is a swapped card, never a success.
void CheckSameCard(ReplyOutcome& outcome, const Uid& polled) {
    if (outcome.uid && *outcome.uid != polled) {
        outcome.note =
            u"polled " + UidText(polled).toStdU16String() + u", answered " + UidText(*outcome.uid).toStdU16String();
        outcome.exit = kExitCardSwapped;
    } else if (!outcome.uid) {
        outcome.uid = polled; // the reply carries none: the polled card is all there is
    }
}
} // namespace

int RunBatch(ReaderLine& line, const Request& request, const BatchSettings& settings) {
    ReaderSession& session = *line.session;
    const int waitMs = line.waitMs;
    const auto beep = BuildBeepFrame(settings.beepMs);
    int worst = kExitOk;
    SilentReaderWarning silence;
    const auto poll = [&] {
        const FieldState seen = PollField(session, waitMs);
        silence.AfterPoll(seen);
        return seen;
    };
    for (int done = 0; (settings.count == 0 || done < settings.count) && !Interrupted(); ++done) {
        std::optional<Uid> card;
        while (!Interrupted()) {
            const FieldState seen = poll();
            if (seen.kind == FieldState::Kind::Card) {
                card = seen.uid;
                break;
            }
            session.Pause(settings.pollMs);
        }
        if (!card)
            break;

        int result = kExitOk;
        std::optional<Uid> answered;
        try {
            ReplyOutcome outcome = Perform(session, request, waitMs);
            answered = outcome.uid;
            CheckSameCard(outcome, *card);
            line.output.Reply(outcome);
            result = outcome.exit;
        } catch (const Failure& failure) {
            if (failure.code == kExitPortFailed)
                throw;
            line.output.Error(failure);
            result = failure.code;
        }
        worst = std::max(worst, result);
        if (Interrupted())
            break;
        // The beep tells the operator the card is done; a card that failed gets none.
        if (result == kExitOk)
            session.Ask(beep, pkBeep, waitMs);

        // The card is not taken again, whatever happened to it: it is gone when two polls in a row
        // find the field empty, or when the reader names a card that is neither the one polled nor
        // the one that answered (a new card put down at once).
        int emptyPolls = 0;
        while (!Interrupted() && emptyPolls < 2) {
            const FieldState seen = poll();
            if (seen.kind == FieldState::Kind::Card && seen.uid != *card && seen.uid != answered)
                break;
            emptyPolls = seen.kind == FieldState::Kind::Empty ? emptyPolls + 1 : 0;
            if (emptyPolls < 2)
                session.Pause(settings.pollMs);
        }
    }
    session.Settle(waitMs);
    return Interrupted() ? InterruptExitStatus() : worst;
}

} // namespace cardrw::cli
