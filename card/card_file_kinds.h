#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cardrw::card {

// The file formats of card images, told apart by the file's extension.
enum class ImageFormat { Raw, Eml, Mct, Json };

struct CardFileKind {
    std::string_view extension; // lower case, with the dot
    ImageFormat format;
};

// Every extension a card file may have, in the order the programs list them: the formats that can
// hold unknown bytes first.
inline constexpr CardFileKind kCardFileKinds[] = {
    {".mct", ImageFormat::Mct}, {".json", ImageFormat::Json}, {".bin", ImageFormat::Raw},
    {".mfd", ImageFormat::Raw}, {".dump", ImageFormat::Raw},  {".eml", ImageFormat::Eml},
};

// The format of an extension with its dot, of any case; nothing for an extension not in the table.
std::optional<ImageFormat> FormatForExtension(std::string_view extension);
// "*.mct *.json *.bin *.mfd *.dump *.eml", for a file dialog's filter.
std::string CardFilePatterns();
// ".mct, .json, .bin, .mfd, .dump, .eml", for help texts.
std::string CardFileExtensions();

} // namespace cardrw::card
