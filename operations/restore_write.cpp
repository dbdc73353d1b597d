#include "operations/restore_write.h"

#include "card/translated.h"
#include "protocol/hex_digits.h"
#include "protocol/request_frames.h"
#include "protocol/sector_list.h"

#include <algorithm>

namespace cardrw {

using card::TranslatedText;

QString KeyText(const KeyChoice& choice) {
    return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "key %1 %2"), choice.type == KeyType::A ? "A" : "B",
                          HexOf(choice.key));
}

QString SectorsText(const std::vector<size_t>& list) {
    return list.empty() ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "none"))
                        : QString::fromStdString(SectorListText(list));
}

// The plan was read and answered while the card lay in the field; a card taken away or put in its
// place meanwhile must not get the first sector.
void CheckTheCardPlanned(CardLink& link) {
    try {
        const ReplyOutcome outcome = link.Send(Request{BuildReadSerialFrame(), pkReadSerial});
        if (outcome.code == Outcome::NoCard)
            throw Failure{Outcome::NoCard, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the card left the field"))};
        if (outcome.code != Outcome::Ok || !outcome.uid)
            throw Failure{outcome.code,
                          TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the card in the field could not be checked"))};
        link.CheckSameCard(outcome);
    } catch (const Failure& failure) {
        throw Failure{failure.code,
                      TranslatedText(QT_TRANSLATE_NOOP("cardrw", "nothing was written: %1"), failure.message)};
    }
}

namespace {
SectorKey TargetFor(size_t sector, const KeyChoice& choice) {
    return {static_cast<uint8_t>(sector), choice.type, choice.key};
}

// Sends one write request of sector `s` (`what`: "data" or "trailer", as the operator reads it). Returns the card's
// refusal, or nothing when it took it. Throws Failure when the restore must stop, with the sector noted in the report:
// a lost reply or a card gone leaves the write unknown, and another card's reply means the request reached that card.
std::optional<ReplyOutcome> SendWrite(CardLink& link, size_t s, const Request& request, const QString& what,
                                      RestoreReport& report) {
    ReplyOutcome outcome;
    try {
        outcome = link.Send(request);
    } catch (const Failure& failure) {
        report.possiblyWritten.push_back(s);
        throw Failure{failure.code, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: %2; whether the card took "
                                                                               "the %3 is unknown"),
                                                   s, failure.message, what)};
    }
    if (link.reader.OtherCard(outcome.uid)) {
        const QString other = QString::fromStdString(UidText(*outcome.uid));
        if (outcome.code == Outcome::Ok) {
            report.otherCard << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1 (%2) to card %3"), s, what,
                                               other);
            report.otherCardUid = *outcome.uid;
            throw Failure{Outcome::CardSwapped,
                          TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the %1 of sector %2 was written to another card "
                                                                     "(%3), not to %4"),
                                         what, s, other, UidText(*link.Card()))};
        }
        report.failed.push_back(s);
        throw Failure{Outcome::CardSwapped,
                      TranslatedText(QT_TRANSLATE_NOOP("cardrw", "another card (%1) answered the %2 write of sector %3 "
                                                                 "and refused it"),
                                     other, what, s)};
    }
    if (outcome.code == Outcome::NoCard || outcome.code == Outcome::BadReply || outcome.code == Outcome::BadCheck) {
        report.possiblyWritten.push_back(s);
        const QString why = outcome.code == Outcome::NoCard
                                ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the card left the field"))
                                : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the reply was not understood"));
        throw Failure{outcome.code, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 during the %2 write of sector %3; "
                                                                               "whether the card took it is unknown"),
                                                   why, what, s)};
    }
    if (outcome.code != Outcome::Ok)
        return outcome;
    return std::nullopt;
}

QString ResultText(const ReplyOutcome& outcome) {
    return QString::fromStdU16String(outcome.resultText.value_or(u""));
}

// The card would not let this key do it; another key may.
bool KeyRefused(const ReplyOutcome& outcome) {
    return outcome.code == Outcome::AuthFailed || outcome.status == kStatusNoRight;
}

ChangeKeysAndAccessFrame TrailerFrame(const SectorPlan& s, const KeyChoice& key) {
    const auto& t = *s.trailer;
    auto field = [&t]<size_t N>(std::array<uint8_t, N> bytes, size_t offset) {
        std::copy_n(t.begin() + static_cast<long>(offset), N, bytes.begin());
        return bytes;
    };
    return BuildChangeKeysAndAccessFrame(TargetFor(s.sector, key), field(Key{}, card::kKeyAOffset),
                                         field(AccessBytes{}, card::kAccessOffset), field(Key{}, card::kKeyBOffset),
                                         kModeKeysABAndAccess);
}

struct TrailerKeyRefusal {
    QString why;     // "key A refused (...)"
    bool keyRefused; // the card would not let this key write it; the other key may
};

std::optional<TrailerKeyRefusal> TryTrailerKey(CardLink& link, const SectorPlan& s, const KeyChoice& key,
                                               RestoreReport& report) {
    const Request request{TrailerFrame(s, key), pkChangeKey};
    const auto refusal =
        SendWrite(link, s.sector, request, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "trailer")), report);
    if (!refusal)
        return std::nullopt;
    return TrailerKeyRefusal{
        TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 refused (%2)"), KeyName(key), ResultText(*refusal)),
        KeyRefused(*refusal)};
}

// Writes the trailer with the plan's first key and, only when the card refuses that key, with the
// other one. The second try is a request of its own: the reader selects and authenticates the
// card anew for each request, as a card halted by a refused key needs.
std::optional<QString> WriteTrailer(CardLink& link, const SectorPlan& s, RestoreReport& report,
                                    WorkObserver& observer) {
    if (!ChangeKeysFrameIsSafe(TrailerFrame(s, *s.trailerKey)))
        return QString::fromUtf16(kUnsafeAccessBytesMessage);
    const QString sector = QString::number(s.sector);
    const auto first = TryTrailerKey(link, s, *s.trailerKey, report);
    if (!first) {
        report.trailerKeys << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 with %2"), sector, KeyName(*s.trailerKey));
        return std::nullopt;
    }
    if (!first->keyRefused || !s.trailerFallback)
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the trailer write was refused: %1"), first->why);
    observer.Notice(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: the trailer: %2; trying %3"), sector,
                                   first->why, KeyName(*s.trailerFallback)));
    const auto second = TryTrailerKey(link, s, *s.trailerFallback, report);
    if (!second) {
        report.trailerKeys << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 with %2 (%3 refused)"), sector,
                                             KeyName(*s.trailerFallback), KeyName(*s.trailerKey));
        return std::nullopt;
    }
    return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the trailer write was refused: %1, then %2"), first->why,
                          second->why);
}

std::optional<QString> Write(CardLink& link, const SectorPlan& s, RestoreReport& report, WorkObserver& observer) {
    if (s.data && s.dataKey) {
        SectorData data{}; // a shorter image is written with zeros after it, as the window pads
        std::copy_n(s.data->begin(), std::min(s.data->size(), data.size()), data.begin());
        const Request request{BuildWriteSectorFrame(TargetFor(s.sector, *s.dataKey), data), pkWriteSector};
        if (const auto refusal =
                SendWrite(link, s.sector, request, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "data")), report))
            return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the data write was refused (%1)"), ResultText(*refusal));
    }
    if (s.trailer && s.trailerKey)
        return WriteTrailer(link, s, report, observer);
    return std::nullopt;
}

enum class Check { Verified, NotVerified, Differs };
struct CheckResult {
    Check check;
    QString why;
};

// Whether the card now holds what was written: the trailer's new keys accepted, the data read back
// with the key that is valid after the write. Every reply is first checked to come from the card
// written; throws Failure when none comes, the card left, or another card answered.
CheckResult Verify(CardLink& link, const SectorPlan& s, const card::CardImage& file) {
    std::optional<KeyChoice> reader = s.dataKey;
    if (s.trailer) {
        const auto keyA = file.KeyA(s.sector);
        const auto keyB = file.KeyB(s.sector);
        if (JudgeKey(link, link.Read(s.sector, KeyType::A, *keyA)) != KeyVerdict::Opens)
            return {Check::Differs, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the new key A is not accepted"))};
        if (JudgeKey(link, link.Read(s.sector, KeyType::B, *keyB)) != KeyVerdict::Opens)
            return {Check::Differs, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the new key B is not accepted"))};
        if (reader)
            reader = KeyChoice{reader->type, reader->type == KeyType::A ? *keyA : *keyB};
    }
    if (!s.data || !reader)
        return {Check::Verified, {}};
    const ReplyOutcome back = link.Read(s.sector, reader->type, reader->key);
    if (JudgeKey(link, back) != KeyVerdict::Opens)
        return {Check::NotVerified,
                TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 no longer opens the sector"), KeyText(*reader))};
    const size_t from = s.firstBlockChecked * kBlockBytes;
    if (!back.data || back.data->size() <= from)
        return {
            Check::NotVerified,
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 may not read the written blocks back"), KeyText(*reader))};
    if (!std::equal(back.data->begin() + static_cast<long>(from), back.data->end(),
                    s.data->begin() + static_cast<long>(from)))
        return {Check::Differs, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the sector reads back otherwise"))};
    if (back.data->size() < s.data->size())
        return {
            Check::NotVerified,
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 may read only part of the sector back"), KeyText(*reader))};
    return {Check::Verified, {}};
}

void WriteAll(CardLink& link, const RestorePlan& plan, RestoreReport& report, std::optional<Failure>& stopped,
              WorkObserver& observer) {
    for (const SectorPlan& s : plan.sectors) {
        if (s.Skipped()) {
            report.skipped.push_back(s.sector);
            continue;
        }
        if (s.unchanged || !s.Writes()) {
            report.unchanged.push_back(s.sector);
            continue;
        }
        if (!stopped && link.reader.Cancelled())
            stopped = Failure{Outcome::Interrupted, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "interrupted"))};
        if (stopped) {
            report.notReached.push_back(s.sector);
            continue;
        }
        try {
            if (const auto why = Write(link, s, report, observer)) {
                observer.Notice(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: %2"), s.sector, *why));
                report.failed.push_back(s.sector);
                continue;
            }
            report.written.push_back(s.sector);
        } catch (const Failure& failure) {
            stopped = failure;
            if (link.reader.Cancelled())
                stopped->code = Outcome::Interrupted;
        }
    }
}

void Record(RestoreReport& report, size_t s, const CheckResult& result, WorkObserver& observer) {
    switch (result.check) {
    case Check::Verified:
        report.verified.push_back(s);
        return;
    case Check::Differs:
        observer.Notice(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: written, but %2"), s, result.why));
        report.failed.push_back(s);
        report.differs = true;
        return;
    case Check::NotVerified:
        observer.Notice(
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: written, not verified: %2"), s, result.why));
        report.notVerified.push_back(s);
        return;
    }
}

// Reads back every written sector from the card written, never from another one. A read-back that
// cannot go on leaves the rest written but not verified.
void VerifyAll(CardLink& link, const RestorePlan& plan, const card::CardImage& file, RestoreReport& report,
               std::optional<Failure>& stopped, WorkObserver& observer) {
    for (size_t i = 0; i < report.written.size(); ++i) {
        const size_t s = report.written[i];
        const SectorPlan& sector =
            *std::find_if(plan.sectors.begin(), plan.sectors.end(), [s](const SectorPlan& p) { return p.sector == s; });
        try {
            if (link.reader.Cancelled())
                throw Failure{Outcome::Interrupted, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "interrupted"))};
            Record(report, s, Verify(link, sector, file), observer);
            continue;
        } catch (const Failure& ended) {
            const std::vector<size_t> rest(report.written.begin() + static_cast<long>(i), report.written.end());
            report.notVerified.insert(report.notVerified.end(), rest.begin(), rest.end());
            const QString unverified =
                rest.size() == 1
                    ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1 is written but not verified"),
                                     SectorsText(rest))
                    : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sectors %1 are written but not verified"),
                                     SectorsText(rest));
            if (link.reader.Cancelled())
                stopped = Failure{
                    Outcome::Interrupted,
                    TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the read-back was interrupted; %1"), unverified)};
            else if (ended.code == Outcome::CardSwapped)
                stopped = Failure{Outcome::CardSwapped,
                                  TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the read-back stopped: %1; nothing was "
                                                                             "compared with it; %2"),
                                                 ended.message, unverified)};
            else
                stopped = Failure{Outcome::NotVerified,
                                  TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the read-back stopped: %1; %2"),
                                                 ended.message, unverified)};
            return;
        }
    }
}

} // namespace

std::optional<Failure> WriteRestore(CardLink& link, const RestorePlan& plan, const card::CardImage& file,
                                    RestoreReport& report, WorkObserver& observer) {
    std::optional<Failure> stopped;
    WriteAll(link, plan, report, stopped, observer);
    if (!stopped)
        VerifyAll(link, plan, file, report, stopped, observer);
    else // the restore stopped before the read-back: nothing written was checked
        report.notVerified = report.written;
    return stopped;
}

} // namespace cardrw
