#include "protocol/hex_codec.h"

#include "protocol/convert_error.h"

namespace cardrw {

namespace {
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The pair starting at `pos` (it may run short at the end of the text) as one byte.
uint8_t PairAt(const std::u16string& text, size_t pos) {
    const std::u16string pair = pos < text.size() ? text.substr(pos, 2) : std::u16string();
    const int high = pair.size() == 2 ? HexDigit(pair[0]) : -1;
    const int low = pair.size() == 2 ? HexDigit(pair[1]) : -1;
    if (high < 0 || low < 0)
        throw EConvertError(u"$" + pair);
    return static_cast<uint8_t>(high << 4 | low);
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
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(PairAt(working, 2 * i));
    return bytes;
}

std::array<uint8_t, kSectorDataLength> HexListToBytes(const std::vector<std::u16string>& lines) {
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
    for (size_t i = 0; i < kSectorDataLength; ++i)
        appendPiece(u"00");

    std::array<uint8_t, kSectorDataLength> bytes{};
    for (size_t i = 0; i < kSectorDataLength; ++i)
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
