#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cardrw {

// The values every layer passes around when it talks about a MIFARE Classic 1K card.
using Uid = std::array<uint8_t, 4>;
using Key = std::array<uint8_t, 6>;
using AccessBytes = std::array<uint8_t, 4>;
inline constexpr size_t kBlockBytes = 16;
inline constexpr size_t kSectorDataBytes = 48;
// The three data blocks of a sector, as one request reads or writes them.
using SectorData = std::array<uint8_t, kSectorDataBytes>;

enum class KeyType { A, B };

// What a card request authenticates with: the sector and one of its keys.
struct SectorKey {
    uint8_t sector = 0;
    KeyType keyType = KeyType::A;
    Key key{};
};

} // namespace cardrw
