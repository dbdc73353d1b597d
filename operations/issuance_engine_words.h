#pragma once

// What the record-by-record run's parts share: what a card request's answer tells of the card, and
// the words its reports are made of, in English for the journal and in the window's language.

#include "card/translated.h"
#include "issuance/attempt_result.h"
#include "operations/card_station.h"
#include "operations/issuance_engine.h"

#include <optional>
#include <string>
#include <vector>

namespace cardrw::engine_words {

// Whether the reader's answer says the request did nothing to the card: a key refused, no card
// selected, or never sent. Anything else (no reply, a failure, a reply of no known shape) may
// have left the card written.
bool NothingDone(CardStatus status);
// The result of a request that did nothing to the card (NothingDone).
issuance::AttemptResult DefiniteResult(CardStatus status);
// The reply names another card than the one polled.
bool AnsweredForOther(const std::optional<Uid>& replied, const Uid& polled);

card::Said StatusText(CardStatus status);
// What went wrong, and who keeps the record meanwhile.
card::Said InDoubt(const card::Said& what, const QString& record, const std::vector<Uid>& cards);
// A remark on one sector, named only when the row spans several.
card::Said InSector(bool several, int sector, const card::Said& text);
card::Said MayHoldPart(bool mayHoldRow, const card::Said& text);
card::Said OtherCardText(const Uid& other);
// `records` (names joined) were found not on the card when it was read back first.
card::Said WithFreed(const card::Said& text, const QString& records);

card::Said DetailOf(const CardReport& report);
void SetDetail(CardReport& report, const card::Said& detail);
CardReport Report(const QString& record, const Uid& uid, std::optional<issuance::AttemptResult> result,
                  const card::Said& detail, const QString& issuedAt = {});

} // namespace cardrw::engine_words
