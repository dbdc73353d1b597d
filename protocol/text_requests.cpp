/*
 * Turns the texts and box indexes of a request into typed values and hands them to the builder
 * overloads that take a SectorKey. Each request starts with SectorKeyOf, so the key text is
 * converted before the other texts. A text that fails to convert throws on the way, before the
 * frame is built.
 */
#include "protocol/text_requests.h"

#include "protocol/hex_codec.h"

#include <algorithm>

namespace cardrw {

namespace {
template <size_t N> std::array<uint8_t, N> HexField(const std::u16string& text, const std::u16string& fill) {
    const auto bytes = HexFieldToBytes(text, fill, N);
    std::array<uint8_t, N> field{};
    // Relies on HexFieldToBytes giving at most N bytes, since the copy does not check; with fewer,
    // the rest of the field stays zero.
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

SectorKey SectorKeyOf(const CardTarget& target) {
    return SectorKey{static_cast<uint8_t>(target.sectorIndex), target.keyTypeIndex == 1 ? KeyType::A : KeyType::B,
                     HexField<kKeyLength>(target.keyText, kKeyFill)};
}
} // namespace

ReadSectorFrame BuildReadSectorFrame(const CardTarget& target) {
    return BuildReadSectorFrame(SectorKeyOf(target));
}

WriteSectorFrame BuildWriteSectorFrame(const CardTarget& target, const std::vector<std::u16string>& dataLines) {
    const SectorKey key = SectorKeyOf(target);
    return BuildWriteSectorFrame(key, HexListToBytes(dataLines));
}

ChangeKeyFrame BuildChangeKeyFrame(const CardTarget& target, const std::u16string& newKeyText) {
    const SectorKey key = SectorKeyOf(target);
    return BuildChangeKeyFrame(key, HexField<kKeyLength>(newKeyText, kKeyFill));
}

ChangeKeysAndAccessFrame BuildChangeKeysAndAccessFrame(const CardTarget& target, const std::u16string& newKeyAText,
                                                       const std::u16string& accessText,
                                                       const std::u16string& newKeyBText, int modeIndex) {
    // Each text gets its own statement because C++ leaves the order of function arguments open;
    // inside one call, the text converted first could vary.
    const SectorKey key = SectorKeyOf(target);
    const auto newKeyA = HexField<kKeyLength>(newKeyAText, kKeyFill);
    const auto access = HexField<kAccessLength>(accessText, kAccessFill);
    const auto newKeyB = HexField<kKeyLength>(newKeyBText, kKeyFill);
    return BuildChangeKeysAndAccessFrame(key, newKeyA, access, newKeyB, ModeByteForIndex(modeIndex));
}

uint8_t ModeByteForIndex(int modeIndex) {
    if (modeIndex == 0)
        return kModeKeyA;
    if (modeIndex == 1)
        return kModeKeysAB;
    return kModeKeysABAndAccess;
}

} // namespace cardrw
