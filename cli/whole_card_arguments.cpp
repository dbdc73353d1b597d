#include "cli/whole_card_arguments.h"

#include "card/key_list.h"
#include "cli/text.h"
#include "protocol/access_bits.h"
#include "protocol/hex_parse.h"
#include "reader/failure.h"

#include <QRegularExpression>

#include <algorithm>

namespace cardrw::cli {

namespace {
[[noreturn]] void Refuse(const QString& what) {
    throw Failure{Outcome::BadArgument, what};
}
} // namespace

std::vector<Key> KeyListArgument(const std::vector<std::string>& files) {
    if (files.empty())
        return card::DefaultKeys();
    std::vector<Key> keys;
    for (const std::string& file : files) {
        const auto loaded = card::LoadKeyFile(file);
        if (!loaded)
            Refuse("--keys: " + Text(loaded.error()));
        card::AppendNewKeys(keys, *loaded);
    }
    if (keys.empty())
        Refuse("--keys: the files hold no key");
    return keys;
}

std::vector<size_t> SectorListArgument(const QString& option, const std::string& text) {
    static const QRegularExpression item("^(\\d{1,2})(?:-(\\d{1,2}))?$");
    std::array<bool, card::kSectors> chosen{};
    for (const QString& part : Text(text).split(',')) {
        const auto match = item.match(part.trimmed());
        const int first = match.hasMatch() ? match.captured(1).toInt() : -1;
        const int last = match.hasMatch() && match.hasCaptured(2) ? match.captured(2).toInt() : first;
        if (!match.hasMatch() || first > 15 || last > 15 || last < first)
            Refuse(option + ": '" + part + "' is not a sector 0 to 15 or a range such as 0-15");
        for (int s = first; s <= last; ++s)
            chosen[static_cast<size_t>(s)] = true;
    }
    std::vector<size_t> sectors;
    for (size_t s = 0; s < card::kSectors; ++s)
        if (chosen[s])
            sectors.push_back(s);
    return sectors;
}

std::array<uint8_t, card::kAccessBytes> AccessBytesArgument(const QString& option, const std::string& text) {
    const QString digits = Text(text);
    const auto bytes = ParseHex(text, card::kAccessBytes, HexGaps::None);
    if (!bytes)
        Refuse(option + ": '" + digits + "' is not access bytes of 8 hexadecimal digits");
    std::array<uint8_t, card::kAccessBytes> access{};
    std::copy(bytes->begin(), bytes->end(), access.begin());
    if (!AccessBytesValid(access))
        Refuse(option + ": the inverted copies in " + digits.toUpper() + " do not match");
    return access;
}

card::ImageFormat FormatArgument(const QString& what, const std::string& path) {
    const auto format = card::FormatForPath(path);
    if (!format)
        Refuse(what + ": '" + Text(path) + "' is not " + Text(card::KnownExtensions()));
    return *format;
}

std::string FormatExtension(const std::string& path) {
    std::string extension = path.substr(path.rfind('.'));
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
}

card::CardImage LoadImageArgument(const std::string& path) {
    FormatArgument("card file", path);
    auto loaded = card::LoadImageFile(path);
    if (!loaded)
        Refuse(Text(loaded.error()));
    return std::move(*loaded);
}

void AddKeyFilesOption(CLI::App& command, std::vector<std::string>& files) {
    command
        .add_option("--keys", files,
                    "A key file: one key of 12 hexadecimal digits a line, # comments; may be repeated. Default: "
                    "the well-known keys installed with cardrw.")
        ->type_name("FILE")
        ->allow_extra_args(false);
}

} // namespace cardrw::cli
