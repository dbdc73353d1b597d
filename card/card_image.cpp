/*
 * Keeps the card as one flat array of optional bytes, indexed block * 16 + offset, beside a read
 * flag per sector. Writes to single bytes, blocks and keys all go through Set, which keeps the
 * flags in step. The getters for whole blocks, keys and images return nothing as soon as one byte
 * they need is unknown. The UID is a separate field that FromRaw fills, and later changes to block
 * 0 do not update it.
 */
#include "card/card_image.h"

#include <algorithm>

namespace cardrw::card {

CardImage CardImage::FromRaw(std::span<const uint8_t, kImageSize> bytes) {
    CardImage image;
    std::copy(bytes.begin(), bytes.end(), image.bytes_.begin());
    image.read_.fill(true);
    image.uid = UidFromBlockZero(image);
    return image;
}

void CardImage::Set(size_t block, size_t offset, MaybeByte value) {
    bytes_[block * kBlockSize + offset] = value;
    // This holds for an empty value too: a sector can be read and still have unknown bytes, such
    // as a key the card does not give out.
    read_[SectorOf(block)] = true;
}

BlockBytes CardImage::Block(size_t block) const {
    BlockBytes out;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(block * kBlockSize), kBlockSize, out.begin());
    return out;
}

void CardImage::SetBlock(size_t block, std::span<const uint8_t, kBlockSize> bytes) {
    for (size_t i = 0; i < kBlockSize; ++i)
        Set(block, i, bytes[i]);
}

void CardImage::SetBlock(size_t block, const BlockBytes& bytes) {
    for (size_t i = 0; i < kBlockSize; ++i)
        Set(block, i, bytes[i]);
}

std::optional<std::array<uint8_t, kBlockSize>> CardImage::KnownBlock(size_t block) const {
    std::array<uint8_t, kBlockSize> out{};
    for (size_t i = 0; i < kBlockSize; ++i) {
        const MaybeByte b = At(block, i);
        if (!b)
            return std::nullopt;
        out[i] = *b;
    }
    return out;
}

std::optional<std::array<uint8_t, kAccessBytes>> CardImage::AccessBytes(size_t sector) const {
    std::array<uint8_t, kAccessBytes> out{};
    for (size_t i = 0; i < kAccessBytes; ++i) {
        const MaybeByte b = At(TrailerBlock(sector), kAccessOffset + i);
        if (!b)
            return std::nullopt;
        out[i] = *b;
    }
    return out;
}

// The offset picks the key within the trailer: 0 for key A, 10 for key B.
std::optional<Key> CardImage::KnownKey(size_t sector, size_t offset) const {
    Key key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const MaybeByte b = At(TrailerBlock(sector), offset + i);
        if (!b)
            return std::nullopt;
        key[i] = *b;
    }
    return key;
}

void CardImage::SetKey(size_t sector, size_t offset, const Key& key) {
    for (size_t i = 0; i < key.size(); ++i)
        Set(TrailerBlock(sector), offset + i, key[i]);
}

void CardImage::MarkNotRead(size_t sector) {
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(sector * kBlocksPerSector * kBlockSize);
    // Written to the array directly, because Set would turn the read flag back on.
    std::fill(first, first + kBlocksPerSector * kBlockSize, std::nullopt);
    read_[sector] = false;
}

bool CardImage::FullyKnown() const {
    return UnknownCount() == 0;
}

size_t CardImage::UnknownCount() const {
    return static_cast<size_t>(std::count(bytes_.begin(), bytes_.end(), std::nullopt));
}

std::optional<std::pair<size_t, size_t>> CardImage::FirstUnknown() const {
    const auto it = std::find(bytes_.begin(), bytes_.end(), std::nullopt);
    if (it == bytes_.end())
        return std::nullopt;
    const auto index = static_cast<size_t>(it - bytes_.begin());
    // Index 70 is block 4, offset 6, since 70 = 4 * 16 + 6.
    return std::pair{index / kBlockSize, index % kBlockSize};
}

std::optional<RawImage> CardImage::Raw() const {
    RawImage raw{};
    for (size_t i = 0; i < kImageSize; ++i) {
        if (!bytes_[i])
            return std::nullopt;
        raw[i] = *bytes_[i];
    }
    return raw;
}

std::vector<uint8_t> UidFromBlockZero(const CardImage& image) {
    std::vector<uint8_t> uid;
    for (size_t i = 0; i < 4; ++i) {
        const MaybeByte b = image.At(0, i);
        // A partly known UID counts as unknown: the bytes gathered so far are dropped.
        if (!b)
            return {};
        uid.push_back(*b);
    }
    return uid;
}

} // namespace cardrw::card
