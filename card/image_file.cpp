#include "card/image_file.h"

#include "card/eml_format.h"
#include "card/json_format.h"
#include "card/mct_format.h"
#include "card/raw_format.h"
#include "card/translated.h"

namespace cardrw::card {

namespace {
std::string_view AsText(std::span<const uint8_t> content) {
    return {reinterpret_cast<const char*>(content.data()), content.size()};
}

std::vector<uint8_t> AsBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string UnknownExtension(const std::string& path) {
    //: %1 is a card file's name, %2 the extensions known ("a .bin/.mfd/.dump, .eml, .mct or .json file").
    return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: unknown extension; a card image is %2"), path,
                      KnownExtensions());
}
} // namespace

std::optional<ImageFormat> FormatForPath(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return FormatForExtension(path.substr(dot));
}

std::string KnownExtensions() {
    //: What a card image file's name ends in, as in "a card image is a .bin/.mfd/.dump, .eml, .mct or .json file".
    return Translated(QT_TRANSLATE_NOOP("cardrw", "a .bin/.mfd/.dump, .eml, .mct or .json file"));
}

bool HoldsUnknownBytes(ImageFormat format) {
    // .json holds unknown blocks and trailer fields, not single unknown bytes: WriteImage says so.
    return format == ImageFormat::Mct || format == ImageFormat::Json;
}

Outcome<CardImage> ParseImage(ImageFormat format, std::span<const uint8_t> content) {
    switch (format) {
    case ImageFormat::Raw:
        return ParseRaw(content);
    case ImageFormat::Eml:
        return ParseEml(AsText(content));
    case ImageFormat::Mct:
        return ParseMct(AsText(content));
    case ImageFormat::Json:
        return ParseJson(AsText(content));
    }
    return Outcome<CardImage>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "unknown format")));
}

Outcome<std::vector<uint8_t>> WriteImage(ImageFormat format, const CardImage& image) {
    switch (format) {
    case ImageFormat::Raw:
        return WriteRaw(image);
    case ImageFormat::Eml: {
        const auto text = WriteEml(image);
        if (!text)
            return Outcome<std::vector<uint8_t>>::Fail(text.error());
        return Outcome<std::vector<uint8_t>>::Ok(AsBytes(*text));
    }
    case ImageFormat::Mct:
        return Outcome<std::vector<uint8_t>>::Ok(AsBytes(WriteMct(image)));
    case ImageFormat::Json: {
        const auto text = WriteJson(image);
        if (!text)
            return Outcome<std::vector<uint8_t>>::Fail(text.error());
        return Outcome<std::vector<uint8_t>>::Ok(AsBytes(*text));
    }
    }
    return Outcome<std::vector<uint8_t>>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "unknown format")));
}

Outcome<CardImage> LoadImageFile(const std::string& path) {
    const auto format = FormatForPath(path);
    if (!format) {
        return Outcome<CardImage>::Fail(UnknownExtension(path));
    }
    const auto read = ReadSmallFile(path, kMaxCardFileBytes);
    if (!read)
        return Outcome<CardImage>::Fail(read.error());
    const QByteArray& content = *read;
    auto image = ParseImage(
        *format, std::span(reinterpret_cast<const uint8_t*>(content.constData()), static_cast<size_t>(content.size())));
    if (!image) {
        //: %1 is a card file's name, %2 what is wrong with it ("holds 12 blocks; ...").
        return Outcome<CardImage>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "%1: %2"), path, image.error()));
    }
    return image;
}

Outcome<Done> SaveImageFile(const std::string& path, const CardImage& image, Replace replace) {
    const auto format = FormatForPath(path);
    if (!format) {
        return Outcome<Done>::Fail(UnknownExtension(path));
    }
    const auto content = WriteImage(*format, image);
    if (!content)
        return Outcome<Done>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "%1: %2"), path, content.error()));
    const QByteArray bytes(reinterpret_cast<const char*>(content->data()), static_cast<qsizetype>(content->size()));
    if (const auto why = SaveWhole(path, bytes, replace))
        return Outcome<Done>::Fail(*why);
    return Outcome<Done>::Ok({});
}

} // namespace cardrw::card
