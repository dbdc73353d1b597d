#include "protocol/apdu.h"

#include <algorithm>
#include <initializer_list>

namespace cardrw {

uint8_t ApduKeyType(KeyType type) {
    return type == KeyType::A ? kApduKeyA : kApduKeyB;
}

std::optional<ApduResponse> SplitApduResponse(std::span<const uint8_t> response) {
    if (response.size() < 2)
        return std::nullopt;
    const size_t dataBytes = response.size() - 2;
    ApduResponse split;
    split.data.assign(response.begin(), response.begin() + static_cast<long>(dataBytes));
    split.sw = static_cast<uint16_t>(response[dataBytes] << 8 | response[dataBytes + 1]);
    return split;
}

std::vector<uint8_t> GetUidApdu() {
    return {kApduClass, kInsGetData, 0x00, 0x00, 0x00};
}

namespace {
// The header of a command with `data` after it, in one allocation (growing a vector after its
// header draws a false bounds warning from GCC 12).
std::vector<uint8_t> WithData(std::initializer_list<uint8_t> header, std::span<const uint8_t> data) {
    std::vector<uint8_t> apdu(header.size() + data.size());
    std::copy(header.begin(), header.end(), apdu.begin());
    std::copy(data.begin(), data.end(), apdu.begin() + static_cast<long>(header.size()));
    return apdu;
}
} // namespace

std::vector<uint8_t> LoadKeyApdu(uint8_t structure, uint8_t p2, const Key& key) {
    return WithData({kApduClass, kInsLoadKey, structure, p2, static_cast<uint8_t>(key.size())}, key);
}

std::vector<uint8_t> GeneralAuthenticateApdu(uint8_t block, KeyType type, uint8_t slot) {
    // The data: version 01, block number MSB 00 and LSB, key type, key slot.
    return {kApduClass, kInsGeneralAuthenticate, 0x00, 0x00, 0x05, 0x01, 0x00, block, ApduKeyType(type), slot};
}

std::vector<uint8_t> LegacyAuthenticateApdu(uint8_t block, KeyType type, uint8_t slot) {
    return {kApduClass, kInsLegacyAuthenticate, 0x00, block, ApduKeyType(type), slot};
}

std::vector<uint8_t> ReadBinaryApdu(uint8_t block) {
    return {kApduClass, kInsReadBinary, 0x00, block, static_cast<uint8_t>(kBlockBytes)};
}

std::vector<uint8_t> UpdateBinaryApdu(uint8_t block, std::span<const uint8_t, kBlockBytes> data) {
    return WithData({kApduClass, kInsUpdateBinary, 0x00, block, static_cast<uint8_t>(kBlockBytes)}, data);
}

} // namespace cardrw
