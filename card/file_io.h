#pragma once

// Reading and saving the user's files: small files read whole with a bound, and saves that either
// put the whole new content in place or leave the old file as it was.

#include "card/outcome.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>

namespace cardrw::card {

// No card file of a 1K card comes near this; a bound keeps a wrong file from filling memory.
inline constexpr size_t kMaxCardFileBytes = 1 << 20;
// A key list of a million keys.
inline constexpr size_t kMaxKeyFileBytes = 16 << 20;

// Why the path cannot be taken as a plain file (a folder, a device, a pipe, a link to nothing),
// starting with the path; nothing when it can, or when nothing is there.
std::optional<std::string> WhyNotAPlainFile(const std::string& path);

// The whole content of a regular file of at most maxBytes. Errors name the file and say why.
Outcome<QByteArray> ReadSmallFile(const std::string& path, size_t maxBytes);

enum class Replace { No, Yes };

// Writes the content beside the file, then renames it over the file. Refuses a path that is not a
// regular file (a device, a pipe, a folder, a link to nothing), and with Replace::No a file that
// exists by now. A failed write (a full disk) leaves the old file. A new file is readable and writable
// by its user only; a file replaced keeps its mode. Returns why, or nothing on success.
std::optional<std::string> SaveWhole(const std::string& path, const QByteArray& content, Replace replace);

} // namespace cardrw::card
