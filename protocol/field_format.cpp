#include "protocol/field_format.h"

#include "protocol/hex_codec.h"

#include <algorithm>

namespace cardrw {

namespace {
bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
} // namespace

bool IsHexDigits(const std::u16string& text, size_t count) {
    const std::u16string trimmed = TrimBlanks(text);
    return trimmed.size() == count && std::all_of(trimmed.begin(), trimmed.end(), IsHexDigit);
}

bool IsKeyText(const std::u16string& text) {
    return IsHexDigits(text, 2 * kKeyLength);
}

bool IsAccessText(const std::u16string& text) {
    return IsHexDigits(text, 2 * kAccessLength);
}

bool DataSeparatorsHoldNoDigit(const std::vector<std::u16string>& lines) {
    // The text HexListToBytes reads: the trimmed non-empty lines joined by one blank. Groups start
    // every three characters; the padding it adds after them holds blanks in every separator place.
    std::u16string joined;
    for (const auto& line : lines) {
        const std::u16string trimmed = TrimBlanks(line);
        if (trimmed.empty())
            continue;
        if (!joined.empty())
            joined += u' ';
        joined += trimmed;
    }
    for (size_t group = 0; group + 1 < kSectorDataBytes; ++group) {
        const size_t separator = 3 * group + 2;
        if (separator < joined.size() && IsHexDigit(joined[separator]))
            return false;
    }
    return true;
}

} // namespace cardrw
