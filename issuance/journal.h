#pragma once

#include "issuance/attempt_result.h"
#include "issuance/card_values.h"

#include <QLockFile>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cardrw::issuance {

// Every journal failure, with a message that names the file and what is wrong with it.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What is known when a card is about to be written.
struct AttemptStart {
    std::string job;
    std::string record;
    Uid uid{};
    int sector = 0;
    std::string dataSha256; // empty for an attempt that writes nothing
    std::string port;
};

struct AttemptRow {
    int64_t id = 0;
    std::string job;
    std::string record;
    std::string uid;
    std::string replyUid; // the UID the reader answered with, when it was another card's
    int sector = 0;
    std::string started;  // UTC, ISO 8601
    std::string finished; // empty while the outcome is unknown
    AttemptResult result = AttemptResult::Unknown;
    std::string dataSha256;
    bool keysChanged = false;
    std::string port;
};

// The issuance journal: an SQLite file in WAL mode with one row per attempt at a card.
class Journal {
public:
    enum class Access {
        Issue, // read and write, and no other process may issue on the same journal meanwhile
        Read,  // only reads; the file must exist
    };

    // Whether a missing folder is made for the journal: only the default journal's is.
    enum class Folder { MustExist, Create };

    // $XDG_DATA_HOME/cardrw/journal.sqlite, or ~/.local/share/cardrw/journal.sqlite.
    static std::string DefaultPath();

    // Opens (for Issue: creates or migrates) the journal. Throws JournalError, before anything is
    // written, for a folder that is missing or cannot be made, a file that is not a journal, a
    // read-only file, a journal newer than this program, or one another process is issuing on.
    Journal(const std::string& path, Access access, Folder folder = Folder::MustExist);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& Path() const { return path_; }

    // Commits an attempt with the result "unknown"; returns its id.
    int64_t BeginAttempt(const AttemptStart& start);
    // Commits the outcome of a begun attempt.
    void FinishAttempt(int64_t id, AttemptResult result, bool keysChanged, std::optional<Uid> replyUid = {});
    // Commits an attempt that ended as soon as it began (a card already issued, not written).
    int64_t RecordAttempt(const AttemptStart& start, AttemptResult result);

    // The first of `records` (in order) that is not issued in the job and whose last attempt is
    // not "unknown" (such a row waits for its own card to come back and be checked).
    std::optional<std::string> NextRecordToIssue(const std::string& job, const std::vector<std::string>& records);
    // The records with an issued attempt in the job.
    std::set<std::string> IssuedRecords(const std::string& job);
    // The last issued attempt of this card in the job.
    std::optional<AttemptRow> IssuedTo(const std::string& job, const Uid& uid);
    // The last attempt of the record in the job.
    std::optional<AttemptRow> LastAttempt(const std::string& job, const std::string& record);
    // Attempts that are the last of their record, not issued, with the result "unknown"; for one
    // card when `uid` is given.
    std::vector<AttemptRow> UnknownRows(const std::string& job, std::optional<Uid> uid = {});
    // Every attempt, oldest first; of one job when `job` is given.
    std::vector<AttemptRow> Attempts(const std::optional<std::string>& job = {});

    // The result of PRAGMA integrity_check ("ok" for a sound file).
    std::string IntegrityCheck();

private:
    std::vector<AttemptRow> Select(const QString& where, const QVariantList& values);
    void Exec(const QString& sql, const QVariantList& values = {});

    std::string path_;
    QString connection_;
    std::unique_ptr<QLockFile> lock_;
};

// UTC now, ISO 8601 with milliseconds: 2026-12-15T10:07:05.123Z.
std::string UtcNow();

} // namespace cardrw::issuance
