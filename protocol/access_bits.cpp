#include "protocol/access_bits.h"

namespace cardrw {

namespace {
constexpr KeyRight kNever{false, false};
constexpr KeyRight kA{true, false};
constexpr KeyRight kB{false, true};
constexpr KeyRight kAB{true, true};

// Indexed by C1<<2 | C2<<1 | C3 (rows 000, 001, 010, 011, 100, 101, 110, 111).
constexpr DataBlockRights kDataRights[8] = {
    {kAB, kAB},       // 000 transport configuration
    {kAB, kNever},    // 001 value block, read/decrement only
    {kAB, kNever},    // 010 read-only
    {kB, kB},         // 011
    {kAB, kB},        // 100
    {kB, kNever},     // 101
    {kAB, kB},        // 110 value block
    {kNever, kNever}, // 111
};

// writeKeyA, readAccess, writeAccess, readKeyB, writeKeyB
constexpr TrailerRights kTrailerRights[8] = {
    {kA, kA, kNever, kA, kA},              // 000
    {kA, kA, kA, kA, kA},                  // 001 transport configuration
    {kNever, kA, kNever, kA, kNever},      // 010
    {kB, kAB, kB, kNever, kB},             // 011
    {kB, kAB, kNever, kNever, kB},         // 100
    {kNever, kAB, kB, kNever, kNever},     // 101
    {kNever, kAB, kNever, kNever, kNever}, // 110
    {kNever, kAB, kNever, kNever, kNever}, // 111
};
} // namespace

bool AccessBytesValid(std::span<const uint8_t> access) {
    if (access.size() < 3)
        return false;
    const uint8_t b6 = access[0], b7 = access[1], b8 = access[2];
    const bool c1Agrees = (b7 >> 4) == (~b6 & 0x0F);
    const bool c2Agrees = (b8 & 0x0F) == ((~b6 >> 4) & 0x0F);
    const bool c3Agrees = (b8 >> 4) == (~b7 & 0x0F);
    return c1Agrees && c2Agrees && c3Agrees;
}

std::optional<AccessConditions> DecodeAccessBits(std::span<const uint8_t> access) {
    if (!AccessBytesValid(access))
        return std::nullopt;
    const uint8_t c1 = access[1] >> 4, c2 = access[2] & 0x0F, c3 = access[2] >> 4;
    AccessConditions conditions{};
    for (int block = 0; block < 4; ++block) {
        conditions[block] =
            static_cast<uint8_t>(((c1 >> block) & 1) << 2 | ((c2 >> block) & 1) << 1 | ((c3 >> block) & 1));
    }
    return conditions;
}

std::array<uint8_t, 3> EncodeAccessBits(const AccessConditions& conditions) {
    uint8_t c1 = 0, c2 = 0, c3 = 0;
    for (int block = 0; block < 4; ++block) {
        c1 |= ((conditions[block] >> 2) & 1) << block;
        c2 |= ((conditions[block] >> 1) & 1) << block;
        c3 |= (conditions[block] & 1) << block;
    }
    return {static_cast<uint8_t>((~c2 & 0x0F) << 4 | (~c1 & 0x0F)), static_cast<uint8_t>(c1 << 4 | (~c3 & 0x0F)),
            static_cast<uint8_t>(c3 << 4 | c2)};
}

DataBlockRights DataBlockRightsFor(uint8_t condition) {
    return kDataRights[condition & 7];
}

TrailerRights TrailerRightsFor(uint8_t condition) {
    return kTrailerRights[condition & 7];
}

bool KeyBIsReadable(uint8_t trailerCondition) {
    return TrailerRightsFor(trailerCondition).readKeyB.keyA;
}

} // namespace cardrw
