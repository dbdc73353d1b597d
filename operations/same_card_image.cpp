#include "operations/same_card_image.h"

#include "card/key_list.h"
#include "card/trailer_check.h"
#include "card/translated.h"
#include "issuance/data_digest.h"

#include <algorithm>
#include <map>

namespace cardrw {

using card::TranslatedText;

SameCardImage CheckSameCardImage(const card::CardImage& image) {
    SameCardImage checked;
    for (size_t s = 0; s < card::kSectors; ++s) {
        if (!image.SectorRead(s))
            continue;
        checked.sectors.push_back(s);
        for (size_t b = s == 0 ? 1 : 0; b < 3; ++b)
            if (!image.KnownBlock(s * card::kBlocksPerSector + b))
                checked.problems << TranslatedText(
                    QT_TRANSLATE_NOOP("cardrw", "sector %1: block %2 is not wholly known in the image"), s,
                    s * card::kBlocksPerSector + b);
        const auto trailer = image.KnownBlock(card::TrailerBlock(s));
        if (!trailer)
            continue;
        const std::span<const uint8_t> access(trailer->data() + card::kAccessOffset, card::kAccessBytes);
        if (const auto refusal = card::TrailerRefusal(access))
            checked.problems << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "sector %1: trailer refused: %2"), s,
                                               *refusal);
        else
            checked.trailers.push_back(s);
    }
    if (checked.sectors.empty())
        checked.problems << TranslatedText(QT_TRANSLATE_NOOP("cardrw", "the image holds no sector"));
    return checked;
}

QString SameCardDigest(const card::CardImage& image) {
    std::map<int, SectorData> sectors;
    for (size_t s = 0; s < card::kSectors; ++s) {
        if (!image.SectorRead(s))
            continue;
        SectorData data{};
        for (size_t b = s == 0 ? 1 : 0; b < 3; ++b)
            for (size_t i = 0; i < card::kBlockSize; ++i)
                data[b * card::kBlockSize + i] = image.At(s * card::kBlocksPerSector + b, i).value_or(0);
        sectors[static_cast<int>(s)] = data;
    }
    return issuance::SectorsSha256(sectors);
}

std::vector<Key> SameCardKeys(const card::CardImage& image, const std::vector<Key>& keys) {
    std::vector<Key> list;
    for (const card::SectorKeys& sector : card::KeysOfImage(image))
        for (const auto& key : {sector.a, sector.b})
            if (key)
                card::AppendNewKeys(list, std::span(&*key, 1));
    card::AppendNewKeys(list, keys);
    return list;
}

RestorePlan PlanSameCard(const SameCardImage& checked, const card::CardImage& image, const CardSearch& search) {
    // The plan leaves a sector alone when the card already holds it as read; but a read is no
    // write, and a card in doubt is to be written whole: only sector 0's blocks are kept as read,
    // for the plan's rules on block 0.
    card::CardImage asRead = search.image;
    for (size_t s = 1; s < card::kSectors; ++s)
        asRead.MarkNotRead(s);
    std::vector<size_t> dataOnly;
    std::ranges::set_difference(checked.sectors, checked.trailers, std::back_inserter(dataOnly));
    RestorePlan plan = PlanRestore(image, asRead, search.keys, checked.trailers, true);
    RestorePlan rest = PlanRestore(image, asRead, search.keys, dataOnly, false);
    plan.sectors.insert(plan.sectors.end(), std::make_move_iterator(rest.sectors.begin()),
                        std::make_move_iterator(rest.sectors.end()));
    std::ranges::sort(plan.sectors, {}, &SectorPlan::sector);
    return plan;
}

} // namespace cardrw
