#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cardrw::issuance {

using Uid = std::array<uint8_t, 4>;
using SectorData = std::array<uint8_t, 48>;
using Key = std::array<uint8_t, 6>;
using AccessBytes = std::array<uint8_t, 4>;

enum class KeyType { A, B };

// What a row writes into the sector trailer after its data.
struct TrailerValues {
    Key keyA{};
    AccessBytes access{};
    Key keyB{};
    bool operator==(const TrailerValues&) const = default;
};

// "12345678": the UID as the journal and the reports show it, byte 0 first.
std::string UidText(const Uid& uid);

// Upper-case hexadecimal digits of the bytes, no separators.
std::string HexText(const uint8_t* bytes, size_t count);

} // namespace cardrw::issuance
