#include "card/trailer_check.h"

#include "card/hex_text.h"
#include "card/translated.h"

namespace cardrw::card {

namespace {
bool Usable(KeyRight right, bool keyBIsData) {
    return right.keyA || (right.keyB && !keyBIsData);
}
} // namespace

AccessAssessment AssessAccessBytes(std::span<const uint8_t> access) {
    AccessAssessment result;
    const auto conditions = DecodeAccessBits(access.first(std::min<size_t>(access.size(), 3)));
    if (!conditions)
        return result;
    result.copiesMatch = true;
    const uint8_t trailer = (*conditions)[3];
    const bool keyBIsData = KeyBIsReadable(trailer);
    const TrailerRights rights = TrailerRightsFor(trailer);
    result.conditionsFrozen = !Usable(rights.writeAccess, keyBIsData);
    result.trailerLocked =
        result.conditionsFrozen && !Usable(rights.writeKeyA, keyBIsData) && !Usable(rights.writeKeyB, keyBIsData);
    return result;
}

std::optional<std::string> TrailerRefusal(std::span<const uint8_t> access) {
    const std::string hex = HexOf(access);
    if (access.size() < 3)
        return Translated(QT_TRANSLATE_NOOP("cardrw", "access bytes %1: three bytes of conditions are needed"), hex);
    const AccessAssessment assessment = AssessAccessBytes(access);
    if (!assessment.copiesMatch) {
        return Translated(
            QT_TRANSLATE_NOOP("cardrw",
                              "access bytes %1: their inverted copies do not match, which blocks the sector for good"),
            hex);
    }
    if (assessment.trailerLocked) {
        return Translated(
            QT_TRANSLATE_NOOP("cardrw", "access bytes %1: no key could ever write this sector's trailer again"), hex);
    }
    return std::nullopt;
}

KeyRight BlockWriters(const AccessConditions& conditions, size_t block) {
    const KeyRight write = DataBlockRightsFor(conditions[block]).write;
    return {write.keyA, write.keyB && !KeyBIsReadable(conditions[3])};
}

KeyRight DataWriters(const AccessConditions& conditions, size_t firstBlock) {
    KeyRight all{true, true};
    for (size_t block = firstBlock; block < 3; ++block) {
        const KeyRight one = BlockWriters(conditions, block);
        all = {all.keyA && one.keyA, all.keyB && one.keyB};
    }
    return all;
}

KeyRight TrailerWriters(const AccessConditions& conditions) {
    const TrailerRights rights = TrailerRightsFor(conditions[3]);
    const bool keyBIsData = KeyBIsReadable(conditions[3]);
    return {rights.writeKeyA.keyA && rights.writeAccess.keyA && rights.writeKeyB.keyA,
            rights.writeKeyA.keyB && rights.writeAccess.keyB && rights.writeKeyB.keyB && !keyBIsData};
}

} // namespace cardrw::card
