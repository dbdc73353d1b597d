#include "issuance/journal_schema.h"

#include "issuance/journal.h"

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

const MigrationStep kSteps[] = {kVersion1};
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
    if (!db.transaction())
        throw JournalError("cannot migrate the journal: " + db.lastError().text().toStdString());
    QSqlQuery query(db);
    for (size_t step = static_cast<size_t>(fromVersion); step < steps.size(); ++step) {
        for (const QString& statement : steps[step]) {
            if (!query.exec(statement)) {
                const std::string error = query.lastError().text().toStdString();
                query.finish();
                db.rollback();
                throw JournalError("cannot migrate the journal to version " + std::to_string(step + 1) + ": " + error);
            }
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(steps.size())) || !db.commit()) {
        const std::string error = query.lastError().text().toStdString();
        query.finish();
        db.rollback();
        throw JournalError("cannot migrate the journal: " + error);
    }
}

} // namespace cardrw::issuance
