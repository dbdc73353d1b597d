#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace cardrw::issuance {

// Which file a name leads to: a journal renamed or removed while it is open keeps its identity,
// and a new file under the old name has another.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the name leads to no file.
std::optional<FileIdentity> IdentityOf(const QString& path);

// The name under which a file this process holds open is found now; empty when it was removed
// (or no descriptor of this process leads to it).
QString CurrentNameOf(const FileIdentity& identity);

// A journal whose file is missing or empty while its write-ahead log lies beside the name was
// moved or removed while it was written: the log may hold its last attempts, and opening the name
// would start an empty journal that issues its records again. Throws JournalError saying so.
void RefuseOrphanedLog(const std::string& typed, const QString& file);

} // namespace cardrw::issuance
