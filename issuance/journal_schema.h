#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include <span>

namespace cardrw::issuance {

// The statements that take a journal from one version to the next; step i leads from version i
// to version i + 1. Steps are only ever added, never edited, so every older journal can follow.
using MigrationStep = QStringList;

std::span<const MigrationStep> JournalMigrations();

// The version this program writes: the number of steps.
int CurrentJournalVersion();

// Runs the steps after the journal's PRAGMA user_version in one write transaction and sets the new
// version; on any failure nothing changes and the error is thrown as JournalError. `fromVersion`
// is the version the caller read: nothing is done when it is current, and the version is read
// again inside the transaction, so two processes migrating at once never run a step twice.
void MigrateJournal(QSqlDatabase& db, int fromVersion, std::span<const MigrationStep> steps);

// Whether an error says another connection holds the journal's lock.
bool IsBusy(const QSqlError& error);

// What a caller says of a journal another process kept locked past the busy time-out (translated
// where it is said, in the "cardrw" context).
inline constexpr const char* kJournalBusy =
    QT_TRANSLATE_NOOP("cardrw", "the journal is in use by another process (its lock was held for more than 5 s)");

} // namespace cardrw::issuance
