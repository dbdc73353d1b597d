#include "operations/issuance_engine_words.h"

#include "protocol/hex_digits.h"

namespace cardrw::engine_words {

using card::Said;
using card::Say;
using card::Unsaid;
using issuance::AttemptResult;

namespace {
Said CardsText(const std::vector<Uid>& cards) {
    Said text;
    for (size_t i = 0; i < cards.size(); ++i)
        text = i == 0                  ? Unsaid(UidText(cards[i]))
               : i + 1 == cards.size() ? Say(QT_TRANSLATE_NOOP("cardrw", "%1 or %2"), text, UidText(cards[i]))
                                       : Say(QT_TRANSLATE_NOOP("cardrw", "%1, %2"), text, UidText(cards[i]));
    return text;
}
} // namespace

Said StatusText(CardStatus status) {
    switch (status) {
    case CardStatus::Ok:
        return Say(QT_TRANSLATE_NOOP("cardrw", "ok"));
    case CardStatus::NoReply:
        return Say(QT_TRANSLATE_NOOP("cardrw", "no reply from the reader"));
    case CardStatus::BadReply:
        return Say(QT_TRANSLATE_NOOP("cardrw", "a reply of no known shape"));
    case CardStatus::NoCard:
        return Say(QT_TRANSLATE_NOOP("cardrw", "the reader found no card to work on"));
    case CardStatus::AuthFailed:
        return Say(QT_TRANSLATE_NOOP("cardrw", "the key was refused"));
    case CardStatus::Failed:
        return Say(QT_TRANSLATE_NOOP("cardrw", "the reader reported a failure"));
    case CardStatus::NotSent:
        return Say(QT_TRANSLATE_NOOP("cardrw", "not sent: the frame would leave the sector unusable"));
    }
    return {};
}

bool NothingDone(CardStatus status) {
    return status == CardStatus::AuthFailed || status == CardStatus::NoCard || status == CardStatus::NotSent;
}

AttemptResult DefiniteResult(CardStatus status) {
    return status == CardStatus::AuthFailed ? AttemptResult::AuthFailed : AttemptResult::NoCard;
}

bool AnsweredForOther(const std::optional<Uid>& replied, const Uid& polled) {
    return replied && *replied != polled;
}

Said InDoubt(const Said& what, const QString& record, const std::vector<Uid>& cards) {
    if (cards.size() == 1)
        return Say(QT_TRANSLATE_NOOP("cardrw", "%1; record %2 stays with card %3 until that card is read back here or "
                                               "the record is released (cardrw-cli journal release)"),
                   what, record, CardsText(cards));
    return Say(QT_TRANSLATE_NOOP("cardrw", "%1; record %2 stays with card %3 until those cards are read back here or "
                                           "the record is released (cardrw-cli journal release)"),
               what, record, CardsText(cards));
}

Said InSector(bool several, int sector, const Said& text) {
    return several ? Say(QT_TRANSLATE_NOOP("cardrw", "sector %1: %2"), sector, text) : text;
}

Said MayHoldPart(bool mayHoldRow, const Said& text) {
    return mayHoldRow ? Say(QT_TRANSLATE_NOOP("cardrw", "%1; the card may hold part of the row"), text) : text;
}

Said OtherCardText(const Uid& other) {
    return Say(QT_TRANSLATE_NOOP("cardrw", "the reader answered for card %1, not the card polled"), UidText(other));
}

Said WithFreed(const Said& text, const QString& records) {
    if (records.isEmpty())
        return text;
    return Say(QT_TRANSLATE_NOOP("cardrw", "%1 (read back first: the card holds no data of %2, freed)"), text, records);
}

// A Said is card/'s, in std::string; a report's detail is text like every message of operations/.
Said DetailOf(const CardReport& report) {
    return {report.detail.toStdString(), report.ShownDetail().toStdString()};
}

void SetDetail(CardReport& report, const Said& detail) {
    report.detail = QString::fromStdString(detail.english);
    report.shownDetail = QString::fromStdString(detail.shown);
}

CardReport Report(const QString& record, const Uid& uid, std::optional<AttemptResult> result, const Said& detail,
                  const QString& issuedAt) {
    CardReport report{record, uid, result, {}, issuedAt};
    SetDetail(report, detail);
    return report;
}

} // namespace cardrw::engine_words
