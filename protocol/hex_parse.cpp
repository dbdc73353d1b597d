#include "protocol/hex_parse.h"

#include "protocol/hex_digits.h"

#include <algorithm>

namespace cardrw {

namespace {
// The bytes of `text` with a blank allowed before any byte but the first; nothing for any other text.
std::optional<std::vector<uint8_t>> ReadBytes(std::string_view text, bool blanks) {
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at < text.size();) {
        if (blanks && !bytes.empty() && text[at] == ' ')
            ++at;
        const auto byte = at + 1 < text.size() ? HexPairValue(static_cast<unsigned char>(text[at]),
                                                              static_cast<unsigned char>(text[at + 1]))
                                               : std::nullopt;
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        at += 2;
    }
    return bytes;
}
} // namespace

std::optional<std::vector<uint8_t>> ParseHex(std::string_view text, size_t count, HexGaps gaps) {
    auto bytes = ReadBytes(text, gaps != HexGaps::None);
    if (!bytes)
        return std::nullopt;
    const bool counted = count == kAnyHexCount ? !bytes->empty() : bytes->size() == count;
    const bool spaced = text.size() > bytes->size() * 2;
    const bool everyGap = bytes->empty() || text.size() == bytes->size() * 3 - 1;
    if (!counted || (gaps == HexGaps::AllOrNone && spaced && !everyGap))
        return std::nullopt;
    return bytes;
}

std::optional<Uid> UidFromText(std::string_view text) {
    const auto bytes = ParseHex(text, Uid{}.size(), HexGaps::None);
    if (!bytes)
        return std::nullopt;
    Uid uid{};
    std::copy(bytes->begin(), bytes->end(), uid.begin());
    return uid;
}

} // namespace cardrw
