/*
 * Keeps the card as one flat array, with keys, UID and access conditions read out of it on demand
 * rather than stored twice. A write through Block therefore takes effect at the next key or rights
 * check. The dump functions pass the same array to and from the image file library.
 */
#include "sim/virtual_card.h"

#include <algorithm>

namespace cardrw::sim {

VirtualCard::VirtualCard(const Uid& uid) {
    for (size_t sector = 0; sector < kSectors; ++sector) {
        // Only trailers and block 0 need filling, as memory_ starts zeroed.
        auto trailer = Block(sector, 3);
        std::fill(trailer.begin(), trailer.end(), 0xFF);
        const uint8_t factoryAccess[] = {0xFF, 0x07, 0x80, 0x69};
        std::copy(std::begin(factoryAccess), std::end(factoryAccess), trailer.begin() + 6);
    }
    auto block0 = Block(0, 0);
    std::copy(uid.begin(), uid.end(), block0.begin());
    // The check byte is the XOR of the UID bytes: 12, 34, 56, 78 (hex) give 08.
    block0[4] = uid[0] ^ uid[1] ^ uid[2] ^ uid[3];
    const uint8_t manufacturer[] = {0x08, 0x04, 0x00, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
    // Eleven bytes fill positions 5-15, the rest of the block.
    std::copy(std::begin(manufacturer), std::end(manufacturer), block0.begin() + 5);
}

VirtualCard::Uid VirtualCard::GetUid() const {
    Uid uid{};
    std::copy_n(memory_.begin(), uid.size(), uid.begin());
    return uid;
}

// The view points into memory_, so writing to it changes the card and it must not outlive the
// card. Callers keep sector below 16 and block below 4, as nothing checks them here. Sector 1,
// block 3 starts at (4 + 3) * 16 = 112.
std::span<uint8_t, VirtualCard::kBlockSize> VirtualCard::Block(size_t sector, size_t block) {
    return std::span<uint8_t, kBlockSize>(memory_.data() + (sector * 4 + block) * kBlockSize, kBlockSize);
}

std::span<const uint8_t, VirtualCard::kBlockSize> VirtualCard::Block(size_t sector, size_t block) const {
    return std::span<const uint8_t, kBlockSize>(memory_.data() + (sector * 4 + block) * kBlockSize, kBlockSize);
}

VirtualCard::Key VirtualCard::KeyA(size_t sector) const {
    Key key{};
    const auto trailer = Block(sector, 3);
    std::copy_n(trailer.begin(), key.size(), key.begin());
    return key;
}

VirtualCard::Key VirtualCard::KeyB(size_t sector) const {
    Key key{};
    const auto trailer = Block(sector, 3);
    std::copy_n(trailer.begin() + 10, key.size(), key.begin());
    return key;
}

std::optional<AccessConditions> VirtualCard::Conditions(size_t sector) const {
    // Only bytes 6-8 hold access bits; byte 9 is left out of the decoding.
    return DecodeAccessBits(Block(sector, 3).subspan(6, 3));
}

} // namespace cardrw::sim

#include "card/image_file.h"

namespace cardrw::sim {

std::optional<VirtualCard::Memory> LoadDump(const std::string& path) {
    const auto image = card::LoadImageFile(path);
    if (!image)
        return std::nullopt;
    return image->Raw();
}

bool SaveDump(const std::string& path, const VirtualCard::Memory& memory) {
    return card::SaveImageFile(path, card::CardImage::FromRaw(memory)).ok();
}

} // namespace cardrw::sim
