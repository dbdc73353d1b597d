#include "issuance/journal.h"

#include "card/translated.h"
#include "issuance/journal_schema.h"
#include "issuance/write_transaction.h"
#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "protocol/sector_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>

namespace cardrw::issuance {

using card::Translated;

std::string_view ReleaseKindName(ReleaseKind kind) {
    switch (kind) {
    case ReleaseKind::Overwritten:
        return "overwritten";
    case ReleaseKind::Reissue:
        return "reissue";
    case ReleaseKind::Release:
        break;
    }
    return "release";
}

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

ReleaseKind KindFromName(const QString& name) {
    for (const ReleaseKind kind : {ReleaseKind::Overwritten, ReleaseKind::Reissue})
        if (name.toStdString() == ReleaseKindName(kind))
            return kind;
    return ReleaseKind::Release;
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Qt leaves the connection registered until it is removed by name, after its last user is gone.
void RemoveConnection(const QString& name) {
    { QSqlDatabase::database(name, false).close(); }
    QSqlDatabase::removeDatabase(name);
}

JournalError UnreadableJournal(const std::string& path, const QSqlError& error) {
    constexpr auto kSqliteNotADatabase = "26";
    if (error.nativeErrorCode() == QLatin1String(kSqliteNotADatabase))
        return JournalError(
            Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is not an SQLite database; it is left as it is"), path));
    return JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "cannot read journal %1: %2"), path, error.text()));
}

// The file a journal name leads to: a link and the file it names are one journal, with one lock.
QString ResolvedFile(const std::string& path) {
    const QFileInfo info(Q(path));
    if (info.isSymLink() && !info.exists())
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "journal %1 is a link to nothing; give the file it should name"), path));
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

std::unique_ptr<QLockFile> LockForIssuing(const std::string& typed, const QString& path) {
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // A lock left by a process that is gone (kill -9, power loss) is taken over; one held by a
    // running process is not, however old.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        // A process that has just made the lock file writes its pid into it a moment later.
        const auto named = [&] { return lock->getLockInfo(&pid, &host, &app) && pid > 0; };
        if (!named() && (QThread::msleep(200), !named()))
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "the lock file %1.lock of journal %2 names no "
                                                                      "process: if no cardrw-cli issues on this "
                                                                      "journal, remove the lock file"),
                                          path, typed));
        if (host.isEmpty())
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is in use by another issuing process "
                                                                      "(pid %2); only one may issue on a journal at a "
                                                                      "time"),
                                          typed, pid));
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is in use by another issuing process "
                                                                  "(pid %2 on %3); only one may issue on a journal at "
                                                                  "a time"),
                                      typed, pid, host));
    }
    throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "cannot create the lock file %1.lock next to journal %2: "
                                                              "is its directory writable?"),
                                  path, typed));
}
} // namespace

std::string UtcNow() {
    return S(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

std::string Journal::DefaultPath() {
    // Qt follows XDG on Linux: $XDG_DATA_HOME when set and absolute, else ~/.local/share.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return S(base + QStringLiteral("/cardrw/journal.sqlite"));
}

void Journal::CheckName(const std::string& path) {
    if (!path.empty())
        RefuseLostJournal(path, ResolvedFile(path));
}

Journal::Journal(const std::string& path, Access access, Folder folder)
    : path_(path), connection_(QStringLiteral("cardrw-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (path.empty())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "the journal path is empty")));
    const QString file = ResolvedFile(path);
    file_ = file;
    RefuseLostJournal(path, file);
    const QFileInfo info(file);
    if (info.isDir())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is a directory, not a file"), path));
    // SQLite would write its log and lock files beside a device or a pipe (in /dev, say).
    if (info.exists() && !info.isFile())
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "journal %1 is not a regular file (a device, a pipe or a socket)"), path));
    const QString directory = info.absolutePath();
    if (access != Access::Issue) {
        if (!info.exists())
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "no journal at %1"), path));
    }
    if (access != Access::Read) {
        if (!QFileInfo(directory).isDir()) {
            if (folder == Folder::MustExist)
                throw JournalError(
                    Translated(QT_TRANSLATE_NOOP("cardrw", "the journal's folder %1 does not exist"), directory));
            if (!QDir().mkpath(directory))
                throw JournalError(
                    Translated(QT_TRANSLATE_NOOP("cardrw", "cannot create the journal's directory %1"), directory));
        }
        if (info.exists() && !info.isWritable())
            throw JournalError(
                access == Access::Issue
                    ? Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is read-only: issuing needs to write to it"),
                                 path)
                    : Translated(QT_TRANSLATE_NOOP("cardrw",
                                                   "journal %1 is read-only: settling a record needs to write to it"),
                                 path));
        if (!QFileInfo(directory).isWritable())
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "the journal's directory %1 is read-only: the "
                                                                      "journal keeps its write-ahead log there"),
                                          directory));
        struct stat status {};
        if (info.exists() && ::stat(QFile::encodeName(file).constData(), &status) == 0 && status.st_nlink > 1)
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 has %2 names (hard links); SQLite "
                                                                      "keeps a log beside each name, so only a journal "
                                                                      "with one name is safe to write (a symbolic link "
                                                                      "is fine)"),
                                          path, static_cast<uint64_t>(status.st_nlink)));
        if (access == Access::Issue)
            lock_ = LockForIssuing(path, file);
    }

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        // A reader waits for a writer's commit instead of failing at once.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        db.setDatabaseName(file);
        if (access == Access::Read) {
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
            // SQLite reads a WAL file only where it may create the shared-memory index beside it.
            // A journal this user cannot write, with no log pending, is read as it lies on disk.
            const bool mayWrite = info.isWritable() && QFileInfo(directory).isWritable();
            if (!mayWrite && !QFileInfo::exists(file + QStringLiteral("-wal"))) {
                options += QStringLiteral(";QSQLITE_OPEN_URI");
                db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                                   QStringLiteral("?immutable=1"));
            }
        }
        db.setConnectOptions(options);
    }
    try {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (!db.open())
            throw JournalError(
                Translated(QT_TRANSLATE_NOOP("cardrw", "cannot open journal %1: %2"), path, db.lastError().text()));

        // Reading the header first: a file that is not a database is refused before anything is written.
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            throw UnreadableJournal(path, query.lastError());
        const int version = query.value(0).toInt();
        query.finish();
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            throw UnreadableJournal(path, query.lastError());
        const bool empty = query.value(0).toInt() == 0;
        query.finish();
        if (version > CurrentJournalVersion())
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 has version %2, newer than this "
                                                                      "program's %3: use a newer cardrw-cli"),
                                          path, version, CurrentJournalVersion()));
        if (version == 0 && !empty)
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is an SQLite database but not a "
                                                                      "cardrw journal; it is left as it is"),
                                          path));

        if (const auto facts = FactsOf(file))
            identity_ = facts->identity;
        if (access == Access::Read) {
            if (empty)
                throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is empty"), path));
            if (version < CurrentJournalVersion())
                ReadUpToDateCopy(db, version);
            return;
        }
        // Only an issue run makes a journal of an empty file: a release has nothing to release there.
        if (access == Access::Amend && empty)
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is empty"), path));
        if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next() ||
            query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 cannot be put in WAL mode: %2"), path,
                                          query.lastError().text()));
        query.finish();
        // Every commit reaches the disk before the next card is taken, even on a power cut.
        Exec(QStringLiteral("PRAGMA synchronous = FULL"));
        // Each commit goes on into the file itself: a journal moved, copied or backed up while it
        // is in use holds every attempt, not only those of a log left beside its old name.
        Exec(QStringLiteral("PRAGMA wal_autocheckpoint = 1"));
        MigrateJournal(db, version, JournalMigrations());
        RememberFile();
    } catch (...) {
        RemoveConnection(connection_);
        throw;
    }
}

void Journal::ReadUpToDateCopy(QSqlDatabase& db, int version) {
    // An older journal is read as the next issue run will leave it, from a copy brought up to
    // date: the journal itself stays as it is, for a reader that may not write it, or an older
    // cardrw still issuing on it.
    copy_ = std::make_unique<QTemporaryDir>();
    if (!copy_->isValid())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 has the older version %2; no room to "
                                                                  "bring a copy up to date: %3"),
                                      path_, version, copy_->errorString()));
    const QString copy = copy_->filePath(QStringLiteral("journal.sqlite"));
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("VACUUM INTO ?"));
        query.addBindValue(copy);
        if (!query.exec())
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 has the older version %2; it could "
                                                                      "not be copied to bring it up to date: %3"),
                                          path_, version, query.lastError().text()));
    }
    db.close();
    db.setConnectOptions({});
    db.setDatabaseName(copy);
    if (!db.open())
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "journal %1 has the older version %2; its copy could not be opened: %3"), path_,
            version, db.lastError().text()));
    MigrateJournal(db, version, JournalMigrations());
}

Journal::~Journal() {
    RemoveConnection(connection_);
}

void Journal::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Database());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
}

QSqlDatabase Journal::Database() const {
    return QSqlDatabase::database(connection_, false);
}

int64_t Journal::BeginAttempt(const AttemptStart& start) {
    return RecordAttempt(start, AttemptResult::Unknown);
}

int64_t Journal::RecordAttempt(const AttemptStart& start, AttemptResult result, const std::string& detail) {
    const WriteScope scope(*this);
    return InsertAttempt(start, result, detail);
}

int64_t Journal::InsertAttempt(const AttemptStart& start, AttemptResult result, const std::string& detail) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("INSERT INTO attempt (job, record, uid, sector, started, finished, result, "
                                 "data_sha256, keys_changed, port, detail, operator, sectors) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"));
    const std::string now = UtcNow();
    query.addBindValue(Q(start.job));
    query.addBindValue(Q(start.record));
    query.addBindValue(Q(UidText(start.uid)));
    query.addBindValue(start.sector);
    query.addBindValue(Q(now));
    query.addBindValue(result == AttemptResult::Unknown ? QVariant() : QVariant(Q(now)));
    query.addBindValue(Q(std::string(ResultName(result))));
    query.addBindValue(start.dataSha256.empty() ? QVariant() : QVariant(Q(start.dataSha256)));
    query.addBindValue(Q(start.port));
    query.addBindValue(detail.empty() ? QVariant() : QVariant(Q(detail)));
    query.addBindValue(start.operatorName.empty() ? QVariant() : QVariant(Q(start.operatorName)));
    query.addBindValue(
        start.sectors.size() > 1
            ? QVariant(Q(SectorListText({start.sectors.begin(), start.sectors.end()}, SectorListStyle::Packed)))
            : QVariant());
    // Outside a transaction every statement is its own commit: the row is on disk when this returns.
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot record an attempt: %2"), path_,
                                      query.lastError().text()));
    const int64_t id = query.lastInsertId().toLongLong();
    lastAttempt_ = {id, now, start.record, UidText(start.uid)};
    return id;
}

void Journal::FinishAttempt(int64_t id, const AttemptEnd& end) {
    const WriteScope scope(*this);
    std::string holders;
    if (end.result == AttemptResult::Unknown)
        for (const Uid& holder : end.holders)
            holders += (holders.empty() ? "" : " ") + UidText(holder);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot record an attempt's outcome"), path_));
    Exec(QStringLiteral("UPDATE attempt SET finished = ?, result = ?, keys_changed = ?, keys_unknown = ?, "
                        "reply_uid = ?, holder_uid = ?, detail = ? WHERE id = ?"),
         {Q(UtcNow()), Q(std::string(ResultName(end.result))), end.keysChanged ? 1 : 0, end.keysUnknown ? 1 : 0,
          end.replyUid ? QVariant(Q(UidText(*end.replyUid))) : QVariant(),
          holders.empty() ? QVariant() : QVariant(Q(holders)),
          end.detail.empty() ? QVariant() : QVariant(Q(end.detail)), QVariant::fromValue<qlonglong>(id)});
    if (end.result == AttemptResult::Issued) {
        // Another record issued to this card and sector in the job is no longer on it.
        Exec(QStringLiteral("INSERT INTO releases (job, record, attempt_id, reason, released, kind, operator) "
                            "SELECT o.job, o.record, o.id, 'overwritten: the card was issued record ' || n.record, ?, "
                            "'overwritten', n.operator "
                            "FROM attempt n JOIN attempt o ON o.job = n.job AND o.uid = n.uid AND o.sector = n.sector "
                            "AND o.record <> n.record AND o.result = 'issued' WHERE n.id = ? AND NOT EXISTS "
                            "(SELECT 1 FROM releases r WHERE r.attempt_id = o.id)"),
             {Q(UtcNow()), QVariant::fromValue<qlonglong>(id)});
    }
    transaction.Commit();
}

void Journal::MarkKeysRequested(int64_t id) {
    const WriteScope scope(*this);
    Exec(QStringLiteral("UPDATE attempt SET keys_unknown = 1 WHERE id = ?"), {QVariant::fromValue<qlonglong>(id)});
}

std::vector<Uid> AttemptRow::Holders() const {
    std::vector<Uid> holders;
    for (const QString& text : Q(Holder()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const auto uid = UidFromText(text.toStdString()))
            holders.push_back(*uid);
    }
    return holders;
}

std::vector<int> AttemptRow::Sectors() const {
    if (sectors.empty())
        return {sector};
    std::vector<int> numbers;
    for (const QString& number : Q(sectors).split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.push_back(number.toInt());
    return numbers;
}

std::vector<AttemptRow> Journal::Select(const QString& where, const QVariantList& values) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT a.id, a.job, a.record, a.uid, a.reply_uid, a.sector, a.started, a.finished, "
                                 "a.result, a.data_sha256, a.keys_changed, a.port, a.holder_uid, a.keys_unknown, "
                                 "a.detail, r.reason, r.released, r.kind, a.operator, r.operator, a.sectors "
                                 "FROM attempt a LEFT JOIN releases r ON r.attempt_id = a.id ") +
                  where);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::vector<AttemptRow> rows;
    while (query.next()) {
        AttemptRow row;
        row.id = query.value(0).toLongLong();
        row.job = S(query.value(1).toString());
        row.record = S(query.value(2).toString());
        row.uid = S(query.value(3).toString());
        row.replyUid = S(query.value(4).toString());
        row.sector = query.value(5).toInt();
        row.started = S(query.value(6).toString());
        row.finished = S(query.value(7).toString());
        row.result = ResultFromName(S(query.value(8).toString())).value_or(AttemptResult::Unknown);
        row.dataSha256 = S(query.value(9).toString());
        row.keysChanged = query.value(10).toInt() != 0;
        row.port = S(query.value(11).toString());
        row.holderUid = S(query.value(12).toString());
        row.keysUnknown = query.value(13).toInt() != 0;
        row.detail = S(query.value(14).toString());
        row.releasedBy = S(query.value(15).toString());
        row.releasedAt = S(query.value(16).toString());
        row.releaseKind = KindFromName(query.value(17).toString());
        row.operatorName = S(query.value(18).toString());
        row.releasedByOperator = S(query.value(19).toString());
        row.sectors = S(query.value(20).toString());
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {
// The last attempt of each record of the job is in doubt when it is "unknown" and not released.
// An issue counts while it is not released (its card was issued another record since).
const char* const kInDoubt = "a.result = 'unknown' AND a.id = (SELECT max(id) FROM attempt b WHERE b.job = a.job AND "
                             "b.record = a.record) AND NOT EXISTS (SELECT 1 FROM attempt c WHERE c.job = a.job AND "
                             "c.record = a.record AND c.result = 'issued' AND NOT EXISTS (SELECT 1 FROM releases q "
                             "WHERE q.attempt_id = c.id)) AND NOT EXISTS (SELECT 1 FROM releases r "
                             "WHERE r.attempt_id = a.id)";
const char* const kIssuedNow =
    "a.result = 'issued' AND NOT EXISTS (SELECT 1 FROM releases r WHERE r.attempt_id = a.id)";
} // namespace

std::optional<std::string> Journal::NextRecordToIssue(const std::string& job, const std::vector<std::string>& records) {
    // One query for the whole job: the records issued or in doubt.
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT DISTINCT a.record FROM attempt a WHERE a.job = ? AND ") + QLatin1String(kIssuedNow) +
        QStringLiteral(" UNION SELECT a.record FROM attempt a WHERE a.job = ? AND ") + QLatin1String(kInDoubt));
    query.addBindValue(Q(job));
    query.addBindValue(Q(job));
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::set<std::string> taken;
    while (query.next())
        taken.insert(S(query.value(0).toString()));
    for (const std::string& record : records) {
        if (!taken.contains(record))
            return record;
    }
    return std::nullopt;
}

std::optional<TakenRecord> Journal::TakeNextRecord(const std::string& job, const std::vector<std::string>& records,
                                                   const std::function<AttemptStart(const std::string&)>& startFor) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot take the next record"), path_));
    RefuseRolledBack();
    const auto record = NextRecordToIssue(job, records);
    if (!record)
        return std::nullopt;
    AttemptStart start = startFor(*record);
    start.job = job;
    start.record = *record;
    const int64_t id = InsertAttempt(start, AttemptResult::Unknown, {});
    transaction.Commit();
    return TakenRecord{*record, id};
}

std::set<std::string> Journal::IssuedRecords(const std::string& job) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DISTINCT a.record FROM attempt a WHERE a.job = ? AND ") +
                  QLatin1String(kIssuedNow));
    query.addBindValue(Q(job));
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::set<std::string> records;
    while (query.next())
        records.insert(S(query.value(0).toString()));
    return records;
}

std::optional<AttemptRow> Journal::IssuedTo(const std::string& job, const Uid& uid) {
    auto rows = Select(QStringLiteral("WHERE a.job = ? AND a.uid = ? AND ") + QLatin1String(kIssuedNow) +
                           QStringLiteral(" ORDER BY a.id DESC LIMIT 1"),
                       {Q(job), Q(UidText(uid))});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<AttemptRow> Journal::ReplacedCard(const std::string& job, const Uid& uid) {
    auto rows = Select(QStringLiteral("WHERE a.job = ? AND a.uid = ? AND a.result = 'issued' AND r.kind = 'reissue' "
                                      "ORDER BY a.id DESC LIMIT 1"),
                       {Q(job), Q(UidText(uid))});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<AttemptRow> Journal::LastAttempt(const std::string& job, const std::string& record) {
    auto rows =
        Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND a.result <> 'skipped-already-issued' ORDER BY "
                              "a.id DESC LIMIT 1"),
               {Q(job), Q(record)});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<AttemptRow> Journal::UnknownRows(const std::string& job, std::optional<Uid> holder) {
    QString where = QStringLiteral("WHERE a.job = ? AND ") + QLatin1String(kInDoubt);
    QVariantList values{Q(job)};
    if (holder) {
        where += QStringLiteral(" AND (' ' || coalesce(a.holder_uid, a.uid) || ' ') LIKE ('% ' || ? || ' %')");
        values << Q(UidText(*holder));
    }
    return Select(where + QStringLiteral(" ORDER BY a.id"), values);
}

std::vector<AttemptRow> Journal::Attempts(const std::optional<std::string>& job) {
    if (job)
        return Select(QStringLiteral("WHERE a.job = ? ORDER BY a.id"), {Q(*job)});
    return Select(QStringLiteral("ORDER BY a.id"), {});
}

ReleaseRow Journal::InsertRelease(const AttemptRow& attempt, ReleaseKind kind, const std::string& reason,
                                  const std::string& operatorName) {
    ReleaseRow release{0,      attempt.job, attempt.record, attempt.id,  attempt.Holder(),
                       reason, UtcNow(),    kind,           operatorName};
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("INSERT INTO releases (job, record, attempt_id, reason, released, kind, operator) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {QVariant(Q(release.job)), QVariant(Q(release.record)), QVariant::fromValue<qlonglong>(release.attemptId),
          QVariant(Q(reason)), QVariant(Q(release.released)), QVariant(Q(std::string(ReleaseKindName(kind)))),
          operatorName.empty() ? QVariant() : QVariant(Q(operatorName))})
        query.addBindValue(value);
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot release record %2: %3"), path_,
                                      release.record, query.lastError().text()));
    release.id = query.lastInsertId().toLongLong();
    return release;
}

std::optional<ReleaseRow> Journal::Release(const std::string& job, const std::string& record, const std::string& reason,
                                           const std::string& operatorName) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot release record %2"), path_, record));
    const auto doubt =
        Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND ") + QLatin1String(kInDoubt), {Q(job), Q(record)});
    if (doubt.empty())
        return std::nullopt;
    const ReleaseRow release = InsertRelease(doubt.front(), ReleaseKind::Release, reason, operatorName);
    transaction.Commit();
    return release;
}

std::optional<ReleaseRow> Journal::Reissue(const std::string& job, const std::string& record, const std::string& reason,
                                           const std::string& operatorName) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot re-issue record %2"), path_, record));
    // Every issue of the record that still counts: normally one.
    const auto issued = Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND ") + QLatin1String(kIssuedNow) +
                                   QStringLiteral(" ORDER BY a.id"),
                               {Q(job), Q(record)});
    if (issued.empty())
        return std::nullopt;
    std::optional<ReleaseRow> release;
    for (const AttemptRow& attempt : issued)
        release = InsertRelease(attempt, ReleaseKind::Reissue, reason, operatorName);
    transaction.Commit();
    return release;
}

void Journal::DoubtIssue(const AttemptStart& start, const std::string& reason, const std::string& detail) {
    const WriteScope scope(*this);
    WriteTransaction transaction(Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot put record "
                                                                                    "%2 in doubt"),
                                                        path_, start.record));
    const auto issued = Select(QStringLiteral("WHERE a.job = ? AND a.record = ? AND a.uid = ? AND ") +
                                   QLatin1String(kIssuedNow) + QStringLiteral(" ORDER BY a.id"),
                               {Q(start.job), Q(start.record), Q(UidText(start.uid))});
    if (issued.empty())
        return;
    for (const AttemptRow& attempt : issued)
        InsertRelease(attempt, ReleaseKind::Overwritten, reason, start.operatorName);
    InsertDoubt(start, {}, detail);
    transaction.Commit();
}

void Journal::InsertDoubt(const AttemptStart& start, const std::vector<Uid>& holders, const std::string& detail) {
    const int64_t id = InsertAttempt(start, AttemptResult::Unknown, {});
    std::string cards;
    for (const Uid& holder : holders)
        cards += (cards.empty() ? "" : " ") + UidText(holder);
    Exec(QStringLiteral("UPDATE attempt SET finished = ?, detail = ?, holder_uid = ? WHERE id = ?"),
         {Q(UtcNow()), Q(detail), cards.empty() ? QVariant() : QVariant(Q(cards)), QVariant::fromValue<qlonglong>(id)});
}

std::vector<AttemptRow> Journal::OtherJobsOnCard(const std::string& job, const Uid& uid, const std::set<int>& sectors) {
    const QString where = QStringLiteral("WHERE a.job <> ? AND ((a.uid = ? AND ") + QLatin1String(kIssuedNow) +
                          QStringLiteral(") OR (") + QLatin1String(kInDoubt) +
                          QStringLiteral(" AND (' ' || coalesce(a.holder_uid, a.uid) || ' ') LIKE ('% ' || ? || ' %')"
                                         ")) ORDER BY a.id");
    const QString card = Q(UidText(uid));
    std::vector<AttemptRow> held;
    for (AttemptRow& row : Select(where, {Q(job), card, card})) {
        if (std::ranges::any_of(row.Sectors(), [&](int sector) { return sectors.contains(sector); }))
            held.push_back(std::move(row));
    }
    return held;
}

void Journal::ReleaseForJob(const AttemptRow& held, const Uid& card, const std::string& forJob,
                            const std::string& operatorName) {
    const WriteScope scope(*this);
    WriteTransaction transaction(
        Database(),
        Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot release record %2"), path_, held.record));
    InsertRelease(held, ReleaseKind::Overwritten,
                  "overwritten: card " + UidText(card) + " was written for job " + forJob + " at the operator's word",
                  operatorName);
    // A record in doubt on several cards stays in doubt on the others.
    std::vector<Uid> others = held.result == AttemptResult::Unknown ? held.Holders() : std::vector<Uid>{};
    std::erase(others, card);
    if (!others.empty()) {
        const std::vector<int> sectors = held.Sectors();
        const AttemptStart start{
            held.job, held.record, others.front(), sectors.front(),
            "",       held.port,   operatorName,   sectors.size() > 1 ? sectors : std::vector<int>{}};
        InsertDoubt(start, others,
                    "card " + UidText(card) + " was written for job " + forJob + "; the record may still be on card " +
                        UidText(others.front()) + (others.size() > 1 ? " or another" : ""));
    }
    transaction.Commit();
}

void Journal::RecordDoubt(const AttemptRow& held, const std::string& port, const std::string& operatorName,
                          const std::string& detail) {
    const WriteScope scope(*this);
    WriteTransaction transaction(Database(), Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: cannot put record "
                                                                                    "%2 in doubt"),
                                                        path_, held.record));
    const std::vector<Uid> holders = held.Holders();
    const std::vector<int> sectors = held.Sectors();
    const AttemptStart start{held.job, held.record, holders.front(), sectors.front(),
                             "",       port,        operatorName,    sectors.size() > 1 ? sectors : std::vector<int>{}};
    InsertDoubt(start, holders.size() > 1 ? holders : std::vector<Uid>{}, detail);
    transaction.Commit();
}

std::vector<ReleaseRow> Journal::Releases(const std::optional<std::string>& job) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT r.id, r.job, r.record, r.attempt_id, coalesce(a.holder_uid, a.uid), r.reason, "
                       "r.released, r.kind, r.operator FROM releases r JOIN attempt a ON a.id = r.attempt_id") +
        (job ? QStringLiteral(" WHERE r.job = ?") : QString()) + QStringLiteral(" ORDER BY r.id"));
    if (job)
        query.addBindValue(Q(*job));
    if (!query.exec())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    std::vector<ReleaseRow> rows;
    while (query.next())
        rows.push_back({query.value(0).toLongLong(), S(query.value(1).toString()), S(query.value(2).toString()),
                        query.value(3).toLongLong(), S(query.value(4).toString()), S(query.value(5).toString()),
                        S(query.value(6).toString()), KindFromName(query.value(7).toString()),
                        S(query.value(8).toString())});
    return rows;
}

std::string Journal::IntegrityCheck() {
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1: %2"), path_, query.lastError().text()));
    return S(query.value(0).toString());
}

} // namespace cardrw::issuance
