#include "operations/restore_plan.h"

#include "card/hex_text.h"
#include "card/trailer_check.h"
#include "card/translated.h"
#include "protocol/access_bits.h"

namespace cardrw {

namespace {
std::optional<KeyChoice> Choose(const card::SectorKeys& keys, KeyRight right) {
    if (right.keyA && keys.a)
        return KeyChoice{KeyType::A, *keys.a};
    if (right.keyB && keys.b)
        return KeyChoice{KeyType::B, *keys.b};
    return std::nullopt;
}

void Problem(SectorPlan& plan, const QString& problem) {
    plan.problems.push_back(problem);
}

using card::TranslatedText;

// `withoutConditions` says why `conditions` is missing: the file does not know the access bytes, or
// they are malformed.
void PlanData(SectorPlan& plan, const card::CardImage& file, const card::CardImage& card, const card::SectorKeys& keys,
              const std::optional<AccessConditions>& conditions, const QString& withoutConditions) {
    const size_t s = plan.sector;
    plan.firstBlockChecked = s == 0 ? 1 : 0;
    std::vector<uint8_t> data;
    bool same = true; // the card, as read before the plan, already holds these blocks
    for (size_t b = 0; b < 3; ++b) {
        const size_t block = s * card::kBlocksPerSector + b;
        const auto bytes = (s == 0 && b == 0) ? card.KnownBlock(block) : file.KnownBlock(block);
        if (!bytes) {
            Problem(plan,
                    s == 0 && b == 0
                        ? TranslatedText(
                              QT_TRANSLATE_NOOP(
                                  "cardrw", "sector %1: block 0 could not be read from the card, so it cannot be kept"),
                              s)
                        : TranslatedText(
                              QT_TRANSLATE_NOOP("cardrw",
                                                "sector %1: block %2 is unknown in the file; the data is not written"),
                              s, block));
            return;
        }
        same = same && card.KnownBlock(block) == bytes;
        data.insert(data.end(), bytes->begin(), bytes->end());
    }
    if (s == 0)
        plan.notes.push_back(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw",
                              "sector %1: block 0 is read-only and kept as the card has it; blocks 1-2 from the file"),
            s));
    if (same) {
        plan.unchanged = true;
        return;
    }
    if (s == 0)
        Problem(plan,
                TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: the reader writes blocks 0-2 in one go; a card "
                                                           "that keeps block 0 read-only refuses the whole write"),
                               s));
    const KeyRight writers = conditions ? card::DataWriters(*conditions, plan.firstBlockChecked) : KeyRight{true, true};
    plan.dataKey = Choose(keys, writers);
    if (!plan.dataKey) {
        Problem(plan,
                TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: no key known that may write the data"), s));
        return;
    }
    if (!conditions)
        plan.notes.push_back(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw", "sector %1: %2; the key is chosen without them"), s, withoutConditions));
    plan.data = std::move(data);
}

// Who may write the trailer depends on the access bytes the card has now, which the reader cannot
// read. A card restored onto itself has the file's, so the key they let write the trailer goes
// first (no refused attempt); key A when they let neither key or both. The other key is tried only
// when the card refuses the first.
void ChooseTrailerKeys(SectorPlan& plan, const card::SectorKeys& keys, const AccessConditions& fileConditions) {
    const KeyRight writers = card::TrailerWriters(fileConditions);
    std::optional<KeyChoice> a, b;
    if (keys.a)
        a = KeyChoice{KeyType::A, *keys.a};
    if (keys.b)
        b = KeyChoice{KeyType::B, *keys.b};
    const bool keyBFirst = !a || (b && writers.keyB && !writers.keyA);
    plan.trailerKey = keyBFirst ? b : a;
    plan.trailerFallback = keyBFirst ? a : b;

    const bool fileSaysSo = keyBFirst ? writers.keyB : writers.keyA;
    const QString first = KeyName(*plan.trailerKey);
    if (fileSaysSo && plan.trailerFallback)
        plan.notes.push_back(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw", "sector %1: the card's present access bytes cannot be read; the trailer is "
                                        "written with %2, which the file's access bytes let write it, and with %3 only "
                                        "if the card refuses %2"),
            plan.sector, first, KeyName(*plan.trailerFallback)));
    else if (fileSaysSo)
        plan.notes.push_back(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw", "sector %1: the card's present access bytes cannot be read; the trailer is "
                                        "written with %2, which the file's access bytes let write it; the other key "
                                        "is not known"),
            plan.sector, first));
    else if (plan.trailerFallback)
        plan.notes.push_back(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw", "sector %1: the card's present access bytes cannot be read; the trailer is "
                                        "written with %2, and with %3 only if the card refuses %2"),
            plan.sector, first, KeyName(*plan.trailerFallback)));
    else
        plan.notes.push_back(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw", "sector %1: the card's present access bytes cannot be read; the trailer is "
                                        "written with %2; the other key is not known"),
            plan.sector, first));
}

void PlanTrailer(SectorPlan& plan, const card::CardImage& file, const card::SectorKeys& keys) {
    const size_t s = plan.sector;
    const auto trailer = file.KnownBlock(card::TrailerBlock(s));
    if (!trailer) {
        Problem(plan,
                TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: the trailer is not wholly known in the file "
                                                           "(keys or access bytes unknown); it is not written"),
                               s));
        return;
    }
    const std::span<const uint8_t> access(trailer->data() + card::kAccessOffset, card::kAccessBytes);
    if (const auto refusal = card::TrailerRefusal(access)) {
        Problem(plan, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: trailer refused: %2"), s, *refusal));
        return;
    }
    if (!keys.a && !keys.b) {
        Problem(plan,
                TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: no key known that may write the trailer"), s));
        return;
    }
    ChooseTrailerKeys(plan, keys, *DecodeAccessBits(access.first(3)));
    plan.trailer = trailer;
}
} // namespace

QString KeyName(const KeyChoice& choice) {
    return choice.type == KeyType::A ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "key A"))
                                     : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "key B"));
}

QString CountOf(size_t count, const QString& thing) {
    return QString::number(count) + " " + thing + (count == 1 ? "" : "s");
}

size_t RestorePlan::ProblemCount() const {
    size_t count = 0;
    for (const SectorPlan& plan : sectors)
        count += static_cast<size_t>(plan.problems.size());
    return count;
}

RestorePlan PlanRestore(const card::CardImage& file, const card::CardImage& card, const card::KeyTable& cardKeys,
                        const std::vector<size_t>& sectors, bool trailers) {
    RestorePlan restore;
    for (const size_t s : sectors) {
        SectorPlan plan;
        plan.sector = s;
        if (!file.SectorRead(s)) {
            Problem(plan, TranslatedText(
                              QT_TRANSLATE_NOOP(
                                  "cardrw", "sector %1: not in the file (it could not be read when the file was made)"),
                              s));
            restore.sectors.push_back(std::move(plan));
            continue;
        }
        if (!cardKeys[s].a && !cardKeys[s].b) {
            Problem(plan, TranslatedText(
                              QT_TRANSLATE_NOOP("cardrw", "sector %1: no key known that opens it on this card"), s));
            restore.sectors.push_back(std::move(plan));
            continue;
        }
        const auto access = file.AccessBytes(s);
        const std::optional<AccessConditions> conditions =
            access ? DecodeAccessBits(std::span<const uint8_t>(access->data(), 3)) : std::nullopt;
        const QString without =
            access ? TranslatedText(
                         QT_TRANSLATE_NOOP("cardrw",
                                           "the file's access bytes %1 are malformed (their inverted copies disagree)"),
                         HexOf(*access))
                   : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the file does not know the access bytes"));
        PlanData(plan, file, card, cardKeys[s], conditions, without);
        if (trailers)
            PlanTrailer(plan, file, cardKeys[s]);
        // Only a sector with nothing at all to write is unchanged: a trailer cannot be read to compare.
        const QString blocks = s == 0 ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "blocks 1-2"))
                                      : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "blocks 0-2"));
        if (plan.unchanged && plan.trailer)
            plan.notes.push_back(TranslatedText(
                QT_TRANSLATE_NOOP("cardrw",
                                  "sector %1: %2 already hold what the file holds; only the trailer is written"),
                s, blocks));
        else if (plan.unchanged && s == 0)
            plan.notes.push_back(TranslatedText(
                QT_TRANSLATE_NOOP("cardrw", "sector %1: %2 already hold what the file holds; nothing to write"), s,
                blocks));
        plan.unchanged = plan.unchanged && !plan.trailer && !plan.Skipped();
        restore.sectors.push_back(std::move(plan));
    }
    return restore;
}

} // namespace cardrw
