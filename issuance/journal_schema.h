#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <span>

namespace cardrw::issuance {

// The statements that take a journal from one version to the next; step i leads from version i
// to version i + 1. Steps are only ever added, never edited, so every older journal can follow.
using MigrationStep = QStringList;

std::span<const MigrationStep> JournalMigrations();

// The version this program writes: the number of steps.
int CurrentJournalVersion();

// Runs the steps after the journal's PRAGMA user_version in one transaction and sets the new
// version; on any failure nothing changes and the error is thrown as JournalError.
void MigrateJournal(QSqlDatabase& db, int fromVersion, std::span<const MigrationStep> steps);

} // namespace cardrw::issuance
