#include "card/hex_text.h"

namespace cardrw::card {

std::optional<BlockBytes> ParseBlockHex(std::string_view text) {
    if (text.size() != 2 * kBlockSize)
        return std::nullopt;
    BlockBytes block;
    for (size_t i = 0; i < kBlockSize; ++i) {
        const char high = text[2 * i], low = text[2 * i + 1];
        if (high == '-' && low == '-')
            continue;
        const auto b = HexPairValue(static_cast<unsigned char>(high), static_cast<unsigned char>(low));
        if (!b)
            return std::nullopt;
        block[i] = *b;
    }
    return block;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    text = WithoutByteOrderMark(text);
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

std::vector<NumberedLine> ContentLines(std::string_view text) {
    std::vector<NumberedLine> lines;
    size_t number = 0;
    for (const std::string_view raw : SplitLines(text)) {
        ++number;
        const std::string_view line = Trimmed(raw);
        if (!line.empty() && line.front() != '#')
            lines.push_back({number, line});
    }
    return lines;
}

} // namespace cardrw::card
