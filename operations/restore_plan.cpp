#include "operations/restore_plan.h"

#include "card/hex_text.h"
#include "card/trailer_check.h"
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

void Problem(SectorPlan& plan, std::string problem) {
    plan.problems.push_back(std::move(problem));
}

std::string Sector(size_t sector) {
    return "sector " + std::to_string(sector) + ": ";
}

// `withoutConditions` says why `conditions` is missing: the file does not know the access bytes, or
// they are malformed.
void PlanData(SectorPlan& plan, const card::CardImage& file, const card::CardImage& card, const card::SectorKeys& keys,
              const std::optional<AccessConditions>& conditions, const std::string& withoutConditions) {
    const size_t s = plan.sector;
    plan.firstBlockChecked = s == 0 ? 1 : 0;
    std::vector<uint8_t> data;
    bool same = true; // the card, as read before the plan, already holds these blocks
    for (size_t b = 0; b < 3; ++b) {
        const size_t block = s * card::kBlocksPerSector + b;
        const auto bytes = (s == 0 && b == 0) ? card.KnownBlock(block) : file.KnownBlock(block);
        if (!bytes) {
            Problem(plan,
                    Sector(s) + (s == 0 && b == 0 ? "block 0 could not be read from the card, so it cannot be kept"
                                                  : "block " + std::to_string(block) +
                                                        " is unknown in the file; the data is not written"));
            return;
        }
        same = same && card.KnownBlock(block) == bytes;
        data.insert(data.end(), bytes->begin(), bytes->end());
    }
    if (s == 0)
        plan.notes.push_back(Sector(s) + "block 0 is read-only and kept as the card has it; blocks 1-2 from the file");
    if (same) {
        plan.unchanged = true;
        return;
    }
    if (s == 0)
        Problem(plan, Sector(s) + "the reader writes blocks 0-2 in one go; a card that keeps block 0 read-only "
                                  "refuses the whole write");
    const KeyRight writers = conditions ? card::DataWriters(*conditions, plan.firstBlockChecked) : KeyRight{true, true};
    plan.dataKey = Choose(keys, writers);
    if (!plan.dataKey) {
        Problem(plan, Sector(s) + "no key known that may write the data");
        return;
    }
    if (!conditions)
        plan.notes.push_back(Sector(s) + withoutConditions + "; the key is chosen without them");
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
    const std::string first = KeyName(*plan.trailerKey);
    std::string note = Sector(plan.sector) + "the card's present access bytes cannot be read; ";
    note += "the trailer is written with " + first;
    if (fileSaysSo)
        note += ", which the file's access bytes let write it";
    if (plan.trailerFallback)
        note += ", and with " + KeyName(*plan.trailerFallback) + " only if the card refuses " + first;
    else
        note += "; the other key is not known";
    plan.notes.push_back(note);
}

void PlanTrailer(SectorPlan& plan, const card::CardImage& file, const card::SectorKeys& keys) {
    const size_t s = plan.sector;
    const auto trailer = file.KnownBlock(card::TrailerBlock(s));
    if (!trailer) {
        Problem(plan, Sector(s) + "the trailer is not wholly known in the file (keys or access bytes "
                                  "unknown); it is not written");
        return;
    }
    const std::span<const uint8_t> access(trailer->data() + card::kAccessOffset, card::kAccessBytes);
    if (const auto refusal = card::TrailerRefusal(access)) {
        Problem(plan, Sector(s) + "trailer refused: " + *refusal);
        return;
    }
    if (!keys.a && !keys.b) {
        Problem(plan, Sector(s) + "no key known that may write the trailer");
        return;
    }
    ChooseTrailerKeys(plan, keys, *DecodeAccessBits(access.first(3)));
    plan.trailer = trailer;
}
} // namespace

std::string KeyName(const KeyChoice& choice) {
    return choice.type == KeyType::A ? "key A" : "key B";
}

std::string CountOf(size_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

size_t RestorePlan::ProblemCount() const {
    size_t count = 0;
    for (const SectorPlan& plan : sectors)
        count += plan.problems.size();
    return count;
}

RestorePlan PlanRestore(const card::CardImage& file, const card::CardImage& card, const card::KeyTable& cardKeys,
                        const std::vector<size_t>& sectors, bool trailers) {
    RestorePlan restore;
    for (const size_t s : sectors) {
        SectorPlan plan;
        plan.sector = s;
        if (!file.SectorRead(s)) {
            Problem(plan, Sector(s) + "not in the file (it could not be read when the file was made)");
            restore.sectors.push_back(std::move(plan));
            continue;
        }
        if (!cardKeys[s].a && !cardKeys[s].b) {
            Problem(plan, Sector(s) + "no key known that opens it on this card");
            restore.sectors.push_back(std::move(plan));
            continue;
        }
        const auto access = file.AccessBytes(s);
        const std::optional<AccessConditions> conditions =
            access ? DecodeAccessBits(std::span<const uint8_t>(access->data(), 3)) : std::nullopt;
        const std::string without =
            access ? "the file's access bytes " + HexOf(*access) + " are malformed (their inverted copies disagree)"
                   : "the file does not know the access bytes";
        PlanData(plan, file, card, cardKeys[s], conditions, without);
        if (trailers)
            PlanTrailer(plan, file, cardKeys[s]);
        // Only a sector with nothing at all to write is unchanged: a trailer cannot be read to compare.
        const std::string blocks = s == 0 ? "blocks 1-2" : "blocks 0-2";
        if (plan.unchanged && plan.trailer)
            plan.notes.push_back(Sector(s) + blocks + " already hold what the file holds; only the trailer is written");
        else if (plan.unchanged && s == 0)
            plan.notes.push_back(Sector(s) + blocks + " already hold what the file holds; nothing to write");
        plan.unchanged = plan.unchanged && !plan.trailer && !plan.Skipped();
        restore.sectors.push_back(std::move(plan));
    }
    return restore;
}

} // namespace cardrw
