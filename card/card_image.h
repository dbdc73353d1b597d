#pragma once

#include "protocol/card_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cardrw::card {

inline constexpr size_t kSectors = 16;
inline constexpr size_t kBlocksPerSector = 4;
inline constexpr size_t kBlocks = kSectors * kBlocksPerSector;
inline constexpr size_t kBlockSize = 16;
inline constexpr size_t kImageSize = kBlocks * kBlockSize;

using RawImage = std::array<uint8_t, kImageSize>;
// One byte of a card image: nothing when it was not (or could not be) read.
using MaybeByte = std::optional<uint8_t>;
using BlockBytes = std::array<MaybeByte, kBlockSize>;

inline constexpr size_t TrailerBlock(size_t sector) {
    return sector * kBlocksPerSector + 3;
}
inline constexpr size_t SectorOf(size_t block) {
    return block / kBlocksPerSector;
}
// Offsets inside a trailer: key A, the access bytes (three of conditions, one for the user), key B.
inline constexpr size_t kKeyAOffset = 0;
inline constexpr size_t kAccessOffset = 6;
inline constexpr size_t kAccessBytes = 4;
inline constexpr size_t kKeyBOffset = 10;

// A MIFARE Classic 1K card as far as it is known: 64 blocks of 16 bytes, each byte known or not,
// the UID, and which sectors were read at all. A plain value: no I/O, no format.
class CardImage {
public:
    // Nothing known: every sector not read.
    CardImage() = default;
    // Every byte known, every sector read; the UID is taken from block 0.
    static CardImage FromRaw(std::span<const uint8_t, kImageSize> bytes);

    MaybeByte At(size_t block, size_t offset) const { return bytes_[block * kBlockSize + offset]; }
    // Setting a byte marks its sector read.
    void Set(size_t block, size_t offset, MaybeByte value);
    BlockBytes Block(size_t block) const;
    void SetBlock(size_t block, std::span<const uint8_t, kBlockSize> bytes);
    void SetBlock(size_t block, const BlockBytes& bytes);
    // The block when all 16 bytes are known.
    std::optional<std::array<uint8_t, kBlockSize>> KnownBlock(size_t block) const;

    std::optional<Key> KeyA(size_t sector) const { return KnownKey(sector, kKeyAOffset); }
    std::optional<Key> KeyB(size_t sector) const { return KnownKey(sector, kKeyBOffset); }
    std::optional<std::array<uint8_t, kAccessBytes>> AccessBytes(size_t sector) const;
    void SetKeyA(size_t sector, const Key& key) { SetKey(sector, kKeyAOffset, key); }
    void SetKeyB(size_t sector, const Key& key) { SetKey(sector, kKeyBOffset, key); }

    bool SectorRead(size_t sector) const { return read_[sector]; }
    // Forgets every byte of the sector and marks it not read.
    void MarkNotRead(size_t sector);
    void MarkRead(size_t sector) { read_[sector] = true; }

    bool FullyKnown() const;
    size_t UnknownCount() const;
    // The first unknown byte as (block, offset).
    std::optional<std::pair<size_t, size_t>> FirstUnknown() const;
    // The 1024 bytes when every one is known.
    std::optional<RawImage> Raw() const;

    // The UID as the card reports it; empty when unknown.
    std::vector<uint8_t> uid;

    bool operator==(const CardImage&) const = default;

private:
    std::optional<Key> KnownKey(size_t sector, size_t offset) const;
    void SetKey(size_t sector, size_t offset, const Key& key);

    std::array<MaybeByte, kImageSize> bytes_{};
    std::array<bool, kSectors> read_{};
};

// The UID held in block 0 (its first four bytes), when they are known.
std::vector<uint8_t> UidFromBlockZero(const CardImage& image);

} // namespace cardrw::card
