#pragma once

#include "issuance/attempt_result.h"
#include "issuance/card_values.h"
#include "issuance/journal_file.h"

#include <QLockFile>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cardrw::issuance {

// Every journal failure, with a message that names the file and what is wrong with it. The
// message is text for the programs; what() keeps it in UTF-8 for a handler of any std::exception.
class JournalError : public std::runtime_error {
public:
    explicit JournalError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    // The journal's own code builds its messages in UTF-8.
    explicit JournalError(const std::string& message)
        : std::runtime_error(message), message_(QString::fromStdString(message)) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// What is known when a card is about to be written.
struct AttemptStart {
    QString job;
    QString record;
    Uid uid{};
    int sector = 0;     // the first the record is written to
    QString dataSha256; // empty for an attempt that writes nothing
    QString port;
    QString operatorName = {};     // who was at the desk, when the station was told
    std::vector<int> sectors = {}; // every sector written, when there are more than one
};

// Why a record's attempt stopped counting.
enum class ReleaseKind {
    Release,     // the operator freed a record in doubt for other cards
    Overwritten, // the issued card was issued another record since
    Reissue,     // the operator sent an issued record to a new card: the old one is lost or broken
};
std::string_view ReleaseKindName(ReleaseKind kind); // "release", "overwritten", "reissue"

// How an attempt ended. An attempt that ends "unknown" is in doubt: each card of `holders` may
// hold the record's data, and the record goes to no other card until those cards are read back or
// the operator releases the record.
struct AttemptEnd {
    AttemptResult result = AttemptResult::Unknown;
    bool keysChanged = false;
    bool keysUnknown = false;         // the keys request got no answer that says whether it was done
    std::optional<Uid> replyUid = {}; // the card the reader answered for, when it was not the one polled
    std::vector<Uid> holders = {};    // in doubt: the cards that may hold the data (none named: the one polled)
    QString detail = {};              // why, for anything but a plain success
};

struct AttemptRow {
    int64_t id = 0;
    QString job;
    QString record;
    QString uid;
    QString replyUid; // the UID the reader answered with, when it was another card's
    int sector = 0;
    QString sectors;  // "1,2" when the record spans more than `sector`
    QString started;  // UTC, ISO 8601
    QString finished; // empty while the outcome is unknown
    AttemptResult result = AttemptResult::Unknown;
    QString dataSha256;
    bool keysChanged = false;
    bool keysUnknown = false;
    QString port;
    QString holderUid; // in doubt: the cards that may hold the record's data, blank-separated (none: the polled one)
    QString detail;
    QString releasedBy; // the reason of the release that settled this attempt, if any
    QString releasedAt;
    ReleaseKind releaseKind = ReleaseKind::Release;
    QString operatorName;       // who was at the desk for the attempt
    QString releasedByOperator; // who made the release

    // The cards that may hold the record's data while this attempt is in doubt, blank-separated.
    const QString& Holder() const { return holderUid.isEmpty() ? uid : holderUid; }
    std::vector<Uid> Holders() const;
    // Every sector the attempt wrote or was to write.
    std::vector<int> Sectors() const;
};

// The operator freed a record in doubt for other cards.
struct ReleaseRow {
    int64_t id = 0;
    QString job;
    QString record;
    int64_t attemptId = 0;
    QString holderUid; // the cards that were in doubt, blank-separated
    QString reason;
    QString released; // UTC, ISO 8601
    ReleaseKind kind = ReleaseKind::Release;
    QString operatorName = {};
};

// A record taken for a card, with its attempt begun.
struct TakenRecord {
    QString record;
    int64_t attemptId = 0;
};

// The issuance journal: an SQLite file in WAL mode with one row per attempt at a card.
class Journal {
public:
    enum class Access {
        Issue, // read and write, and no other process may issue on the same journal meanwhile
        Read,  // only reads; the file must exist (an older journal is read as brought up to date, left as it is)
        Amend, // settles records in doubt beside a running issue; the file must exist
    };

    // Whether a missing folder is made for the journal: only the default journal's is.
    enum class Folder { MustExist, Create };

    // $XDG_DATA_HOME/cardrw/journal.sqlite, or ~/.local/share/cardrw/journal.sqlite.
    static std::string DefaultPath();
    // Throws JournalError, as opening would, when the name is refused whether or not a journal is
    // there yet (a note of a journal lost from under a run, a write-ahead log left alone).
    static void CheckName(const std::string& path);

    // Opens (for Issue: creates or migrates) the journal. Throws JournalError, before anything is
    // written, for a folder that is missing or cannot be made, a file that is not a journal, a
    // read-only file, a journal newer than this program, or one another process is issuing on.
    Journal(const std::string& path, Access access, Folder folder = Folder::MustExist);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& Path() const { return path_; }
    // Throws JournalError once the journal's name no longer leads to the file this run opened
    // (moved, removed or replaced meanwhile): nothing more may be written, to the journal or to a
    // card. Every attempt is first put in that file, and when it was removed, in a copy beside
    // its name; the message says where. Every write checks it first; a run also checks it before
    // each card.
    void EnsureInPlace();
    // The journal's connection, for queries of its own (a table model): only on the thread that
    // opened the journal.
    QSqlDatabase Connection() const { return Database(); }

    // Commits an attempt with the result "unknown"; returns its id.
    int64_t BeginAttempt(const AttemptStart& start);
    // Commits the outcome of a begun attempt. An issue also releases every other record issued
    // to the same card and sector in the job: the card holds this record now, not theirs.
    void FinishAttempt(int64_t id, const AttemptEnd& end);
    // Commits that the keys request of a begun attempt goes out: until its outcome, the keys are unknown.
    void MarkKeysRequested(int64_t id);
    // Commits an attempt that ended as soon as it began (a card already issued, not written).
    int64_t RecordAttempt(const AttemptStart& start, AttemptResult result, const QString& detail = {});

    // In one write transaction: takes the first of `records` that NextRecordToIssue would give
    // and begins its attempt (`start` with the record filled in by `startFor`), so two processes
    // on one journal never take the same record. Nothing when no record is left.
    std::optional<TakenRecord> TakeNextRecord(const QString& job, const std::vector<QString>& records,
                                              const std::function<AttemptStart(const QString&)>& startFor);

    // The first of `records` (in order) that is not issued in the job and not in doubt (such a
    // record waits for the card that may hold it, or for a release).
    std::optional<QString> NextRecordToIssue(const QString& job, const std::vector<QString>& records);
    // The records with an issued attempt in the job.
    std::set<QString> IssuedRecords(const QString& job);
    // The last issued attempt of this card in the job.
    std::optional<AttemptRow> IssuedTo(const QString& job, const Uid& uid);
    // The card's last issue in the job that was re-issued to a new card: the card was lost or
    // broken, and takes no record of the job again unless asked.
    std::optional<AttemptRow> ReplacedCard(const QString& job, const Uid& uid);
    // The last attempt of the record in the job, a card found issued already and skipped not counted.
    std::optional<AttemptRow> LastAttempt(const QString& job, const QString& record);
    // The records in doubt: attempts that are the last of their record, not issued, "unknown"
    // and not released; only those that `holder` may hold when it is given (one of their holders).
    std::vector<AttemptRow> UnknownRows(const QString& job, std::optional<Uid> holder = {});
    // Every attempt, oldest first; of one job when `job` is given.
    std::vector<AttemptRow> Attempts(const std::optional<QString>& job = {});

    // Frees a record in doubt for other cards, journalling the reason and the time; nothing when
    // the record is not in doubt in the job.
    std::optional<ReleaseRow> Release(const QString& job, const QString& record, const QString& reason,
                                      const QString& operatorName = {});
    // Sends an issued record to a new card: its card is journalled as replaced, with the reason,
    // and the record is issued again to the next card. Nothing when the record is not issued in the job.
    std::optional<ReleaseRow> Reissue(const QString& job, const QString& record, const QString& reason,
                                      const QString& operatorName = {});
    // The card of an issued record may have been written with another record's data: the issue
    // stops counting (released as overwritten, for `reason`) and the record is in doubt on that card
    // (`start.uid`), with an attempt that wrote nothing, in one commit. Nothing when the record is
    // not issued to that card.
    void DoubtIssue(const AttemptStart& start, const QString& reason, const QString& detail);
    // What the card holds of jobs other than `job` on any of `sectors`: their records issued to it
    // and not released, and those in doubt with it among the cards that may hold them.
    std::vector<AttemptRow> OtherJobsOnCard(const QString& job, const Uid& uid, const std::set<int>& sectors);
    // The operator chose to write a card for `forJob` over another job's record it holds: that
    // record is released as overwritten, with the reason, the operator and the time.
    void ReleaseForJob(const AttemptRow& held, const Uid& card, const QString& forJob, const QString& operatorName);
    // The card may hold the record after all (released for another job whose write did not end
    // issued): the record of `held` is in doubt again on the cards it was on, with an attempt that
    // wrote nothing.
    void RecordDoubt(const AttemptRow& held, const QString& port, const QString& operatorName, const QString& detail);
    // Every release, oldest first; of one job when `job` is given.
    std::vector<ReleaseRow> Releases(const std::optional<QString>& job = {});

    // The result of PRAGMA integrity_check ("ok" for a sound file).
    QString IntegrityCheck();

private:
    // Around each write: the file checked before, and remembered as the write left it after.
    struct WriteScope {
        explicit WriteScope(Journal& journal) : journal(journal) { journal.EnsureInPlace(); }
        ~WriteScope() { journal.RememberFile(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        Journal& journal;
    };
    // Inside a write transaction, where no other connection commits: the run's last attempt is there.
    void RefuseRolledBack();
    int64_t InsertAttempt(const AttemptStart& start, AttemptResult result, const QString& detail);
    // An attempt that wrote nothing and leaves the record in doubt on `holders` (none: `start.uid`).
    void InsertDoubt(const AttemptStart& start, const std::vector<Uid>& holders, const QString& detail);
    // What became of the journal's file since the last look: nothing (empty) while it is the file
    // this run opened, as this run and SQLite's other connections left it; else why nothing more
    // may be written, once what this run journalled is kept where it can be (`kept`).
    std::string WhatBecameOfTheFile(std::optional<FileFacts>& kept);
    std::string KeepAttemptsOfLostFile(std::optional<FileFacts>& kept);
    std::string KeepAttemptsOfChangedFile(std::optional<FileFacts>& kept, const std::string& what);
    std::string RolledBack() const;
    // Whether the journal still holds the last attempt this run journalled.
    bool HoldsLastAttempt();
    // A copy of what this connection reads, beside the journal's name.
    std::optional<QString> SaveCopy(std::optional<FileFacts>& kept, QString& error);
    std::optional<int64_t> DataVersion();
    // After this run's own write: the file as it left it.
    void RememberFile();
    // Puts what this connection sees into the file, and takes the file's facts as they then stand.
    void Settle(std::optional<int64_t> version);
    std::vector<AttemptRow> Select(const QString& where, const QVariantList& values);
    ReleaseRow InsertRelease(const AttemptRow& attempt, ReleaseKind kind, const QString& reason,
                             const QString& operatorName);
    void Exec(const QString& sql, const QVariantList& values = {});

    QSqlDatabase Database() const;
    // Opens the registered connection and reads the journal's header, refusing a file that is no
    // journal of this program's; for Issue and Amend, then prepares it for writing.
    void OpenDatabase(Access access);
    // WAL mode, every commit on disk and in the file itself, the tables brought up to date.
    void PrepareForWriting(QSqlDatabase& db, int version);
    // Reads an older journal from a copy brought up to date, the journal left as it is.
    void ReadUpToDateCopy(QSqlDatabase& db, int version);

    std::string path_;
    QString file_; // the file the name led to when the journal was opened
    std::optional<FileIdentity> identity_;
    // The file as this run last saw it: it only grows, and changes only through SQLite's connections.
    struct KnownFile {
        int64_t size = 0; // in whole pages of the smallest size
        int64_t modified = 0;
        std::optional<int64_t> dataVersion; // another connection's commit changes it
        bool wholeInFile = false;           // every commit then seen was in the file itself
    } known_;
    struct {
        int64_t id = 0;
        QString started, record, uid;
    } lastAttempt_;    // the last this run journalled
    std::string lost_; // why nothing more is written, once the name leads elsewhere
    QString connection_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QTemporaryDir> copy_; // an older journal's up-to-date copy, while it is read
};

// UTC now, ISO 8601 with milliseconds: 2026-12-15T10:07:05.123Z.
QString UtcNow();

} // namespace cardrw::issuance
