#include "issuance/journal_schema.h"

#include "card/translated.h"
#include "issuance/journal.h"
#include "issuance/write_transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cardrw::issuance {

namespace {
const MigrationStep kVersion1{
    // One row per attempt at a card. Neither the data nor the keys are kept: a card may carry
    // personal data, and keys are secrets.
    QStringLiteral("CREATE TABLE attempt ("
                   " id INTEGER PRIMARY KEY,"
                   " job TEXT NOT NULL,"
                   " record TEXT NOT NULL,"
                   " uid TEXT NOT NULL,"
                   " reply_uid TEXT,"
                   " sector INTEGER NOT NULL,"
                   " started TEXT NOT NULL,"
                   " finished TEXT,"
                   " result TEXT NOT NULL CHECK (result IN ('issued', 'verify-failed', 'auth-failed', 'no-reply',"
                   "  'swapped', 'skipped-already-issued', 'no-card', 'unknown')),"
                   " data_sha256 TEXT,"
                   " keys_changed INTEGER NOT NULL DEFAULT 0,"
                   " port TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX attempt_by_record ON attempt (job, record, id)"),
    QStringLiteral("CREATE INDEX attempt_by_uid ON attempt (job, uid, id)"),
};

const MigrationStep kVersion2{
    // The card that may hold the record's data while an attempt is in doubt (no value: the polled
    // card), whether the keys request may have changed the keys, and why the attempt ended so.
    QStringLiteral("ALTER TABLE attempt ADD COLUMN holder_uid TEXT"),
    QStringLiteral("ALTER TABLE attempt ADD COLUMN keys_unknown INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("ALTER TABLE attempt ADD COLUMN detail TEXT"),
    // The operator's word that a record in doubt may go to another card: the attempt it settles,
    // the reason given and when.
    QStringLiteral("CREATE TABLE releases ("
                   " id INTEGER PRIMARY KEY,"
                   " job TEXT NOT NULL,"
                   " record TEXT NOT NULL,"
                   " attempt_id INTEGER NOT NULL UNIQUE REFERENCES attempt (id),"
                   " reason TEXT NOT NULL,"
                   " released TEXT NOT NULL)"),
};

const MigrationStep kVersion3{
    // Who was at the desk, and the sectors a card's record spans when it is more than `sector`.
    QStringLiteral("ALTER TABLE attempt ADD COLUMN operator TEXT"),
    QStringLiteral("ALTER TABLE attempt ADD COLUMN sectors TEXT"),
    // What a release was: the operator freeing a record in doubt, an issued card overwritten with
    // another record, or an issued record re-issued to a new card (the card lost or broken).
    QStringLiteral("ALTER TABLE releases ADD COLUMN kind TEXT NOT NULL DEFAULT 'release'"
                   " CHECK (kind IN ('release', 'overwritten', 'reissue'))"),
    QStringLiteral("ALTER TABLE releases ADD COLUMN operator TEXT"),
    QStringLiteral("UPDATE releases SET kind = 'overwritten' WHERE reason LIKE 'overwritten: the card was issued "
                   "record %' AND attempt_id IN (SELECT id FROM attempt WHERE result = 'issued')"),
};

const MigrationStep kSteps[] = {kVersion1, kVersion2, kVersion3};
} // namespace

std::span<const MigrationStep> JournalMigrations() {
    return kSteps;
}

int CurrentJournalVersion() {
    return static_cast<int>(JournalMigrations().size());
}

void MigrateJournal(QSqlDatabase& db, int fromVersion, std::span<const MigrationStep> steps) {
    if (fromVersion >= static_cast<int>(steps.size()))
        return;
    // Another process may have migrated since the version was read: it is read again under the
    // write lock, which a second process waits for instead of running the same steps twice.
    const std::string cannot = card::Translated(QT_TRANSLATE_NOOP("cardrw", "cannot migrate the journal"));
    WriteTransaction transaction(db, cannot);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw JournalError(card::Translated(QT_TRANSLATE_NOOP("cardrw", "%1: %2"), cannot, query.lastError().text()));
    const int current = query.value(0).toInt();
    query.finish();
    if (current >= static_cast<int>(steps.size()))
        return;
    for (size_t step = static_cast<size_t>(current); step < steps.size(); ++step) {
        for (const QString& statement : steps[step]) {
            if (!query.exec(statement))
                throw JournalError(
                    card::Translated(QT_TRANSLATE_NOOP("cardrw", "cannot migrate the journal to version %1: %2"),
                                     step + 1, query.lastError().text()));
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(steps.size())))
        throw JournalError(card::Translated(QT_TRANSLATE_NOOP("cardrw", "%1: %2"), cannot, query.lastError().text()));
    query.finish();
    transaction.Commit();
}

bool IsBusy(const QSqlError& error) {
    // SQLITE_BUSY and SQLITE_LOCKED: another connection holds the lock past the busy time-out.
    return error.nativeErrorCode() == QLatin1String("5") || error.nativeErrorCode() == QLatin1String("6");
}

} // namespace cardrw::issuance
