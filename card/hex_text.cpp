#include "card/hex_text.h"

namespace cardrw::card {

namespace {
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

std::optional<uint8_t> HexPair(char high, char low) {
    const int h = DigitValue(high), l = DigitValue(low);
    if (h < 0 || l < 0)
        return std::nullopt;
    return static_cast<uint8_t>(h << 4 | l);
}

std::optional<std::vector<uint8_t>> ParseHexExact(std::string_view text, size_t count) {
    if (text.size() != count * 2)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        const auto b = HexPair(text[2 * i], text[2 * i + 1]);
        if (!b)
            return std::nullopt;
        bytes.push_back(*b);
    }
    return bytes;
}

std::string HexOf(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    if (text.size() > kShown)
        return "'" + std::string(text.substr(0, kShown)) + "...'";
    return "'" + std::string(text) + "'";
}

} // namespace cardrw::card
