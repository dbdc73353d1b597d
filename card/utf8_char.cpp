#include "card/utf8_char.h"

#include <QByteArrayView>

#include <cstdint>

namespace cardrw::card {

namespace {
// How many bytes the sequence a lead byte starts takes, or 0 for a byte that starts none.
size_t SequenceSize(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}
} // namespace

std::optional<Utf8Char> DecodeUtf8(std::string_view text, size_t at) {
    const size_t size = SequenceSize(static_cast<uint8_t>(text[at]));
    if (size == 0 || at + size > text.size())
        return std::nullopt;
    const std::string_view sequence = text.substr(at, size);
    if (!QByteArrayView(sequence.data(), static_cast<qsizetype>(size)).isValidUtf8())
        return std::nullopt;
    // Qt has checked the sequence: its bits are the code.
    constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<uint8_t>(sequence[0]) & kLeadBits[size];
    for (size_t i = 1; i < size; ++i)
        code = code << 6 | (static_cast<uint8_t>(sequence[i]) & 0x3F);
    return Utf8Char{code, size};
}

} // namespace cardrw::card
