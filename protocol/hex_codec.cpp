/*
 * Converts between hexadecimal text and bytes. Both parsers trim the text, append filler so that
 * short input can still yield the full count, and take their pairs through PairAt, which throws at
 * the first bad one, so no partial result is returned. Key and access fields hold pairs two
 * characters apart, the data box three.
 */
#include "protocol/hex_codec.h"

#include "protocol/convert_error.h"
#include "protocol/hex_digits.h"

namespace cardrw {

namespace {
// The pair starting at `pos` (it may run short at the end of the text) as one byte.
uint8_t PairAt(const std::u16string& text, size_t pos) {
    // substr throws for a start past the end, so such a position becomes an empty pair and is
    // reported as EConvertError instead.
    const std::u16string pair = pos < text.size() ? text.substr(pos, 2) : std::u16string();
    const auto byte = pair.size() == 2 ? HexPairValue(pair[0], pair[1]) : std::nullopt;
    if (!byte)
        throw EConvertError(u"$" + pair);
    return *byte;
}
} // namespace

std::u16string TrimBlanks(const std::u16string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] <= 0x20)
        ++begin;
    while (end > begin && text[end - 1] <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

std::vector<uint8_t> HexFieldToBytes(const std::u16string& text, const std::u16string& fill, size_t count) {
    // The fill is appended, not laid over the typed digits: "FF07" + "FF078069" gives FF 07 FF 07.
    const std::u16string working = TrimBlanks(text) + fill;
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    // An odd number of typed digits pairs the last one with the fill: "1" + "FF078069" gives 1F F0
    // 78 06.
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(PairAt(working, 2 * i));
    return bytes;
}

std::array<uint8_t, kSectorDataBytes> HexListToBytes(const std::vector<std::u16string>& lines) {
    std::u16string working;
    auto appendPiece = [&working](const std::u16string& piece) {
        if (!working.empty())
            working += u' ';
        working += piece;
    };
    for (const auto& line : lines) {
        const std::u16string trimmed = TrimBlanks(line);
        if (!trimmed.empty())
            appendPiece(trimmed);
    }
    // The padding alone fills all 48 places, so an empty box gives zeros; typed groups beyond the
    // 48th are not read.
    for (size_t i = 0; i < kSectorDataBytes; ++i)
        appendPiece(u"00");

    std::array<uint8_t, kSectorDataBytes> bytes{};
    for (size_t i = 0; i < kSectorDataBytes; ++i)
        bytes[i] = PairAt(working, 3 * i);
    return bytes;
}

void AppendHexByte(std::u16string& text, uint8_t byte) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
}

std::u16string BytesToHexText(std::span<const uint8_t> bytes) {
    std::u16string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        AppendHexByte(text, b);
        text += u' ';
    }
    return text;
}

} // namespace cardrw
