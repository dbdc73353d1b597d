#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace cardrw::issuance {

// Which file a name leads to: a journal renamed or removed while it is open keeps its identity,
// and a new file under the old name has another, even one given the inode number of a file
// removed since (its birth time differs, where the file system keeps one). On Windows the device
// is the volume's serial number and the inode the file's index on it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t born = 0; // birth time in ns; 0 where the file system keeps none
    bool operator==(const FileIdentity&) const = default;
};

// What one look at a name tells: the file it leads to, its size and when it was last written.
struct FileFacts {
    FileIdentity identity;
    int64_t size = 0;
    int64_t modified = 0; // in ns
    uint64_t links = 0;   // its names (hard links)
};

// Nothing when the name leads to no file.
std::optional<FileFacts> FactsOf(const QString& path);
std::optional<FileIdentity> IdentityOf(const QString& path);

// The name under which a file this process holds open is found now; empty when it was removed
// (or no descriptor of this process leads to it).
QString CurrentNameOf(const FileIdentity& identity);

// A run that lost its journal from under it (moved, removed, replaced or cut short) leaves a note
// beside the name, NAME.lost: what happened, and which file holds the attempts now (`kept`, the
// moved file or a saved copy; none when they could not be saved).
void LeaveLostNote(const QString& file, const std::string& what, const std::optional<FileFacts>& kept);

// Refuses a name that would start the job afresh or on the wrong file, throwing JournalError that
// says why: one with a lost note beside it, unless the file there now is the one the note names
// (the journal moved back, or its saved copy renamed to the name: the note is then removed); and
// one whose file is missing or empty while its write-ahead log lies beside it (moved or removed
// while it was written, the log may hold its last attempts).
void RefuseLostJournal(const std::string& typed, const QString& file);

} // namespace cardrw::issuance
