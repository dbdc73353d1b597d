#include "card/card_file_kinds.h"

#include <algorithm>
#include <cctype>

namespace cardrw::card {

namespace {
std::string Joined(std::string_view before, std::string_view between) {
    std::string text;
    for (const CardFileKind& kind : kCardFileKinds)
        text += std::string(text.empty() ? "" : between) + std::string(before) + std::string(kind.extension);
    return text;
}
} // namespace

std::optional<ImageFormat> FormatForExtension(std::string_view extension) {
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const CardFileKind& kind : kCardFileKinds)
        if (kind.extension == lower)
            return kind.format;
    return std::nullopt;
}

std::string CardFilePatterns() {
    return Joined("*", " ");
}

std::string CardFileExtensions() {
    return Joined("", ", ");
}

} // namespace cardrw::card
