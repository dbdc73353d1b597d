#pragma once

// Checks of the arguments the whole-card commands share. Each refusal is a bad argument whose
// message names the option or the file.

#include "card/card_image.h"
#include "card/image_file.h"

#include <CLI/CLI.hpp>

#include <QString>

#include <array>
#include <string>
#include <vector>

namespace cardrw::cli {

// The keys of the files in order, each key once; the default list when no file is given.
std::vector<Key> KeyListArgument(const std::vector<std::string>& files);
// "0-15", "1,3,5-7": sectors 0 to 15, each once, in order.
std::vector<size_t> SectorListArgument(const QString& option, const std::string& text);
// Four access bytes as 8 hexadecimal digits, whose inverted copies agree.
std::array<uint8_t, card::kAccessBytes> AccessBytesArgument(const QString& option, const std::string& text);
// The format of a card file by its extension.
card::ImageFormat FormatArgument(const QString& what, const std::string& path);
// The extension of a path FormatArgument took, with its dot and in lower case, as card/ names formats.
std::string FormatExtension(const std::string& path);
// Refuses a path that exists unless `force`: a file the operator has is never replaced unasked.
// Loads a card file; a file that cannot be read or parsed is a bad argument.
card::CardImage LoadImageArgument(const std::string& path);

// Adds the repeatable --keys FILE option.
void AddKeyFilesOption(CLI::App& command, std::vector<std::string>& files);

} // namespace cardrw::cli
