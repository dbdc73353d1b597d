#include "operations/batch.h"

#include "card/translated.h"
#include "operations/beeps.h"
#include "operations/field_poll.h"
#include "operations/perform.h"
#include "protocol/card_departure.h"
#include "protocol/hex_digits.h"
#include "reader/failure.h"

#include <algorithm>

namespace cardrw {

namespace {
// The record of a card is the UID the reader reported for the request itself; a reply that
// names another card than the one polled is a swapped card, never a success.
void CheckSameCard(const Reader& reader, ReplyOutcome& outcome) {
    if (reader.OtherCard(outcome.uid)) {
        outcome.note = card::TranslatedText(QT_TRANSLATE_NOOP("cardrw", "polled %1, answered %2"),
                                            UidText(*reader.Pinned()), UidText(*outcome.uid))
                           .toStdU16String();
        outcome.code = Outcome::CardSwapped;
    } else if (!outcome.uid) {
        outcome.uid = reader.Pinned(); // the reply carries none: the polled card is all there is
    }
}
} // namespace

Outcome RunBatch(Reader& reader, const Request& request, const BatchSettings& settings, WorkObserver& observer) {
    Outcome worst = Outcome::Ok;
    FieldWatch field(reader, settings.pollMs, observer);
    for (int done = 0; (settings.count == 0 || done < settings.count) && !reader.Cancelled(); ++done) {
        const std::optional<Uid> card = field.WaitForCard();
        if (!card)
            break;

        reader.Pin(*card);
        Outcome result = Outcome::Ok;
        std::optional<Uid> answered;
        try {
            ReplyOutcome outcome = Perform(reader, request);
            answered = outcome.uid;
            CheckSameCard(reader, outcome);
            observer.CardDone(outcome);
            result = outcome.code;
        } catch (const Failure& failure) {
            if (failure.code == Outcome::PortFailed)
                throw;
            observer.CardFailed(*card, failure);
            result = failure.code;
        }
        reader.Unpin();
        worst = std::max(worst, result);
        const bool lastCard = settings.count != 0 && done + 1 >= settings.count;
        if (reader.Cancelled())
            break;
        // One beep tells the operator the card is done; three, as in every run, that it is not.
        Beeps(reader, settings.beepMs, result == Outcome::Ok ? 1 : 3);
        if (lastCard)
            break; // the work is done; the last card need not leave first

        // The card is not taken again, whatever happened to it; nor is a card that answered in its
        // place.
        std::vector<Uid> handled{*card};
        if (answered)
            handled.push_back(*answered);
        if (!field.WaitUntilGone(std::move(handled)))
            break;
    }
    reader.Settle();
    return worst;
}

} // namespace cardrw
