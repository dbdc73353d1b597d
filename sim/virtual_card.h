#pragma once

#include "protocol/access_bits.h"
#include "protocol/card_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardrw::sim {

// A MIFARE Classic 1K card: 16 sectors of 4 blocks of 16 bytes. Block 3 of each sector is its
// trailer: key A (0-5), access bytes (6-9), key B (10-15). Block 0 of sector 0 holds the UID,
// its check byte (BCC) and the manufacturer's bytes.
class VirtualCard {
public:
    static constexpr size_t kSectors = 16;
    static constexpr size_t kBlockSize = 16;
    static constexpr size_t kMemorySize = kSectors * 4 * kBlockSize;
    using Uid = cardrw::Uid;
    using Key = cardrw::Key;
    using Memory = std::array<uint8_t, kMemorySize>;

    // Factory state: keys all FF, access bytes FF 07 80 69, data zero.
    explicit VirtualCard(const Uid& uid = {0x12, 0x34, 0x56, 0x78});
    explicit VirtualCard(const Memory& memory) : memory_(memory) {}

    Uid GetUid() const;
    const Memory& GetMemory() const { return memory_; }

    std::span<uint8_t, kBlockSize> Block(size_t sector, size_t block);
    std::span<const uint8_t, kBlockSize> Block(size_t sector, size_t block) const;

    Key KeyA(size_t sector) const;
    Key KeyB(size_t sector) const;
    // The conditions of blocks 0-3, or nothing when the trailer's access bits are malformed and
    // the sector is blocked for good.
    std::optional<AccessConditions> Conditions(size_t sector) const;

private:
    Memory memory_{};
};

} // namespace cardrw::sim

namespace cardrw::sim {

// The whole card in an image file of any format the card library knows (by extension); loading
// gives nothing for a file that cannot be read or leaves a byte unknown. Saving is atomic.
std::optional<VirtualCard::Memory> LoadDump(const std::string& path);
bool SaveDump(const std::string& path, const VirtualCard::Memory& memory);

} // namespace cardrw::sim
