// Opening a journal: the checks that refuse a file before anything is written to it, the lock of
// an issuing process, the connection, and an older journal brought up to date.
#include "card/translated.h"
#include "issuance/journal.h"
#include "issuance/journal_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>
#include <QUuid>

namespace cardrw::issuance {

using card::Translated;

namespace {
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
    const QFileInfo info(QString::fromStdString(path));
    if (info.isSymLink() && !info.exists())
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "journal %1 is a link to nothing; give the file it should name"), path));
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

// QLockFile's lock is held by the system as long as the holder lives, on both systems: on Linux
// it also holds flock() on the file, on Windows the file stays open without FILE_SHARE_DELETE. A
// running holder's lock file can then be neither taken nor removed, whatever its pid says, and one
// left by a process that is gone is taken over. LockFileEx would give no more.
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

// A journal is one regular file; only an issue run may start one where there is none.
void RefuseUnfitFile(const std::string& path, const QFileInfo& info, Journal::Access access) {
    if (info.isDir())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is a directory, not a file"), path));
    // SQLite would write its log and lock files beside a device or a pipe (in /dev, say).
    if (info.exists() && !info.isFile())
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "journal %1 is not a regular file (a device, a pipe or a socket)"), path));
    if (access != Journal::Access::Issue) {
        if (!info.exists())
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "no journal at %1"), path));
    }
}

// Whether files can be made in the folder, as SQLite makes its log there. On Windows a folder's
// read-only attribute binds nothing and Qt reads no access list: a file is made there to know.
bool MayMakeFilesIn(const QString& directory) {
#ifdef Q_OS_WIN
    QTemporaryFile probe(directory + QStringLiteral("/.cardrw-XXXXXX"));
    return probe.open();
#else
    return QFileInfo(directory).isWritable();
#endif
}

// Before a run that writes: the folder (made when asked), the file and the folder writable, and
// the file under one name only.
void RefuseUnwritable(const std::string& path, const QString& file, const QFileInfo& info, Journal::Access access,
                      Journal::Folder folder) {
    const QString directory = info.absolutePath();
    if (!QFileInfo(directory).isDir()) {
        if (folder == Journal::Folder::MustExist)
            throw JournalError(
                Translated(QT_TRANSLATE_NOOP("cardrw", "the journal's folder %1 does not exist"), directory));
        if (!QDir().mkpath(directory))
            throw JournalError(
                Translated(QT_TRANSLATE_NOOP("cardrw", "cannot create the journal's directory %1"), directory));
    }
    if (info.exists() && !info.isWritable())
        throw JournalError(
            access == Journal::Access::Issue
                ? Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is read-only: issuing needs to write to it"), path)
                : Translated(
                      QT_TRANSLATE_NOOP("cardrw", "journal %1 is read-only: settling a record needs to write to it"),
                      path));
    if (!MayMakeFilesIn(directory))
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "the journal's directory %1 is read-only: the "
                                                                  "journal keeps its write-ahead log there"),
                                      directory));
    if (const auto facts = FactsOf(file); info.exists() && facts && facts->links > 1)
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 has %2 names (hard links); SQLite "
                                                                  "keeps a log beside each name, so only a journal "
                                                                  "with one name is safe to write (a symbolic link "
                                                                  "is fine)"),
                                      path, facts->links));
}

// Registers the connection to `file`, read-only for Access::Read; it is opened later.
void AddConnection(const QString& connection, const QString& file, const QFileInfo& info, Journal::Access access) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw JournalError(Translated(
            QT_TRANSLATE_NOOP("cardrw", "Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)")));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // A reader waits for a writer's commit instead of failing at once.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    db.setDatabaseName(file);
    if (access == Journal::Access::Read) {
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        // SQLite reads a WAL file only where it may create the shared-memory index beside it.
        // A journal this user cannot write, with no log pending, is read as it lies on disk.
        const bool mayWrite = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
        if (!mayWrite && !QFileInfo::exists(file + QStringLiteral("-wal"))) {
            options += QStringLiteral(";QSQLITE_OPEN_URI");
            db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?immutable=1"));
        }
    }
    db.setConnectOptions(options);
}

struct JournalHeader {
    int version = 0;
    bool empty = false; // no table yet: a new file
};

// Read first: a file that is not a database, or not a journal this program knows, is refused
// before anything is written.
JournalHeader ReadHeader(QSqlDatabase& db, const std::string& path) {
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
    return {version, empty};
}
} // namespace

void Journal::LoadDriverHere() {
#ifdef Q_OS_WIN
    static const bool loaded = [] {
        const QString name = QStringLiteral("cardrw-driver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        { const QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name); }
        QSqlDatabase::removeDatabase(name);
        return true;
    }();
    (void)loaded;
#endif
}

std::string Journal::DefaultPath() {
    // Qt follows XDG on Linux: $XDG_DATA_HOME when set and absolute, else ~/.local/share. On
    // Windows it is %LOCALAPPDATA% (AppData\Local): an SQLite file stays on a local disk, out of
    // a roaming profile.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    // As the system writes paths: C:\Users\... in the help and the messages on Windows.
    return QDir::toNativeSeparators(base + QStringLiteral("/cardrw/journal.sqlite")).toStdString();
}

void Journal::CheckName(const std::string& path) {
    if (!path.empty())
        RefuseLostJournal(path, ResolvedFile(path));
}

Journal::Journal(const std::string& path, Access access, Folder folder)
    : path_(path), connection_(QStringLiteral("cardrw-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (path.empty())
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "the journal path is empty")));
    file_ = ResolvedFile(path);
    RefuseLostJournal(path, file_);
    const QFileInfo info(file_);
    RefuseUnfitFile(path, info, access);
    if (access != Access::Read) {
        RefuseUnwritable(path, file_, info, access, folder);
        if (access == Access::Issue)
            lock_ = LockForIssuing(path, file_);
    }
    AddConnection(connection_, file_, info, access);
    try {
        OpenDatabase(access);
    } catch (...) {
        RemoveConnection(connection_);
        throw;
    }
}

void Journal::OpenDatabase(Access access) {
    QSqlDatabase db = Database();
    if (!db.open())
        throw JournalError(
            Translated(QT_TRANSLATE_NOOP("cardrw", "cannot open journal %1: %2"), path_, db.lastError().text()));
    const JournalHeader header = ReadHeader(db, path_);
    if (const auto facts = FactsOf(file_))
        identity_ = facts->identity;
    if (access == Access::Read) {
        if (header.empty)
            throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is empty"), path_));
        if (header.version < CurrentJournalVersion())
            ReadUpToDateCopy(db, header.version);
        return;
    }
    // Only an issue run makes a journal of an empty file: a release has nothing to release there.
    if (access == Access::Amend && header.empty)
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 is empty"), path_));
    PrepareForWriting(db, header.version);
}

void Journal::PrepareForWriting(QSqlDatabase& db, int version) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next() ||
        query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
        throw JournalError(Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 cannot be put in WAL mode: %2"), path_,
                                      query.lastError().text()));
    query.finish();
    // Every commit reaches the disk before the next card is taken, even on a power cut.
    Exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // Each commit goes on into the file itself: a journal moved, copied or backed up while it
    // is in use holds every attempt, not only those of a log left beside its old name.
    Exec(QStringLiteral("PRAGMA wal_autocheckpoint = 1"));
    MigrateJournal(db, version, JournalMigrations());
    RememberFile();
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

} // namespace cardrw::issuance
