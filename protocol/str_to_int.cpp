/*
 * Reads the text once from left to right, with one index that moves past the blanks, the sign, the
 * hexadecimal prefix and then the digits, and throws as soon as a stage meets something it cannot
 * take.
 */
#include "protocol/str_to_int.h"

#include "protocol/convert_error.h"
#include "protocol/hex_digits.h"

namespace cardrw {

namespace {
int DigitValue(char16_t c, int base) {
    const int v = HexDigitValue(c);
    return v < base ? v : -1;
}
} // namespace

int32_t StrToInt(const std::u16string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }

    if (i == n)
        throw EConvertError(text);

    // Decimal must fit a signed 32-bit number; hexadecimal may use all 32 bits.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            throw EConvertError(text);
        // Cannot wrap: value was at most 0xFFFFFFFF before this step, and 64 bits hold sixteen
        // times that plus a digit.
        value = value * base + digit;
        if (value > limit)
            throw EConvertError(text);
    }

    const auto bits = static_cast<uint32_t>(value);
    // Negating as unsigned avoids signed overflow: "-2147483648" has bits 0x80000000, and 0 - bits
    // is 0x80000000 again, the lowest int32_t. "$FFFFFFFF" comes out as -1.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

} // namespace cardrw
