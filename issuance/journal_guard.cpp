// The journal watches its own file: a run writes nothing more, to the journal or to a card, once
// the file under its name is not the journal it opened and wrote.
#include "card/translated.h"
#include "issuance/journal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace cardrw::issuance {

using card::Translated;

namespace {
// SQLite's file is whole pages, 512 bytes at the least: what lies past its last whole page is none
// of the journal. Wine sets a file's end at or past its size by writing a byte past that end and
// taking it away again (as SQLite's checkpoint does it after each commit), so another process may
// see the file one byte longer for a moment.
int64_t WholePages(int64_t size) {
    constexpr int64_t kSmallestPage = 512;
    return size / kSmallestPage * kSmallestPage;
}
} // namespace

void Journal::EnsureInPlace() {
    if (lost_.empty() && identity_) {
        std::optional<FileFacts> kept;
        lost_ = WhatBecameOfTheFile(kept);
        if (!lost_.empty())
            LeaveLostNote(file_, lost_, kept);
    }
    if (!lost_.empty())
        throw JournalError(lost_);
}

std::string Journal::WhatBecameOfTheFile(std::optional<FileFacts>& kept) {
    // One look, so that a rename between two looks is not taken for a file cut short.
    const std::optional<FileFacts> now = FactsOf(file_);
    if (!now || now->identity != *identity_)
        return KeepAttemptsOfLostFile(kept);
    if (WholePages(now->size) < known_.size)
        return KeepAttemptsOfChangedFile(
            kept, Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 was emptied or cut short by another program while "
                                                         "this run used it; nothing more is written to it or to any "
                                                         "card"),
                             path_));
    const std::optional<int64_t> version = DataVersion();
    if (version == known_.dataVersion && now->modified != known_.modified && known_.wholeInFile)
        return KeepAttemptsOfChangedFile(
            kept, Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 was written over by another program, not through "
                                                         "SQLite (a copy put over it?), while this run used it; "
                                                         "nothing more is written to it or to any card"),
                             path_));
    // Another connection committed: it may add to the journal, never take this run's attempts away.
    if (version != known_.dataVersion && !HoldsLastAttempt())
        return RolledBack();
    known_.size = WholePages(now->size);
    known_.modified = now->modified;
    // Nothing new to put into the file: the facts just checked stand.
    if (version != known_.dataVersion || !known_.wholeInFile)
        Settle(version);
    return {};
}

void Journal::RememberFile() {
    if (!lost_.empty() || !identity_)
        return;
    Settle(DataVersion());
}

void Journal::Settle(std::optional<int64_t> version) {
    // Another connection's commit is seen before its checkpoint may have reached the file, which
    // then changes with no commit to say so. Checkpointing here puts every commit seen so far into
    // the file, so that the file's time is known as it stands; when that cannot be done whole (a
    // checkpoint elsewhere, a reader on an older snapshot), the next change of the file's time is
    // no sign of a copy put over it.
    QSqlQuery checkpoint(Database());
    known_.wholeInFile = checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) && checkpoint.next() &&
                         checkpoint.value(0).toInt() == 0 && checkpoint.value(1) == checkpoint.value(2);
    if (const auto now = FactsOf(file_); now && now->identity == *identity_) {
        known_.size = std::max(known_.size, WholePages(now->size));
        known_.modified = now->modified;
    }
    known_.dataVersion = version;
}

std::optional<int64_t> Journal::DataVersion() {
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

bool Journal::HoldsLastAttempt() {
    if (lastAttempt_.id == 0)
        return true;
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT 1 FROM attempt WHERE id = ? AND started = ?"));
    query.addBindValue(QVariant::fromValue<qlonglong>(lastAttempt_.id));
    query.addBindValue(lastAttempt_.started);
    return !query.exec() || query.next(); // a query that fails says nothing of the journal's rows
}

void Journal::RefuseRolledBack() {
    if (!lost_.empty() || HoldsLastAttempt())
        return;
    lost_ = RolledBack();
    LeaveLostNote(file_, lost_, std::nullopt);
    throw JournalError(lost_);
}

std::string Journal::RolledBack() const {
    return Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 no longer holds the attempt this run journalled for "
                                                  "record %2 on card %3: another program put older contents into it "
                                                  "while this run used it (a backup restored?); nothing more is "
                                                  "written to it or to any card. The cards this run handled are in "
                                                  "its output: see that the journal holds them before issuing on it "
                                                  "again, then remove %4"),
                      path_, lastAttempt_.record, lastAttempt_.uid, file_ + QStringLiteral(".lost"));
}

std::optional<QString> Journal::SaveCopy(std::optional<FileFacts>& kept, QString& error) {
    const QString copy = file_ + QStringLiteral(".saved-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmssZ"));
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("VACUUM INTO ?"));
    query.addBindValue(copy);
    if (!query.exec()) {
        error = query.lastError().text();
        return std::nullopt;
    }
    kept = FactsOf(copy);
    return copy;
}

std::string Journal::KeepAttemptsOfChangedFile(std::optional<FileFacts>& kept, const std::string& what) {
    // What this connection reads is all there is now: the file under it holds something else.
    // Nothing is checkpointed into it, which would mix this run's pages with what is there.
    QString error;
    if (const auto copy = SaveCopy(kept, error))
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1. What this run could still read of it is saved in %2: check "
                                                      "it (cardrw-cli journal --journal %2) before giving it as the "
                                                      "journal"),
                          what, *copy);
    return Translated(QT_TRANSLATE_NOOP("cardrw", "%1, and its attempts could not be saved (%2): they are lost "
                                                  "when this run ends"),
                      what, error);
}

std::string Journal::KeepAttemptsOfLostFile(std::optional<FileFacts>& kept) {
    QSqlQuery query(Database());
    // Every attempt goes into the file this run opened, wherever it is now, and the log beside the
    // old name is emptied, so that it is never taken for the log of another file put there.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    query.finish();
    const bool replaced = QFileInfo::exists(file_);
    if (const QString now = CurrentNameOf(*identity_); !now.isEmpty()) {
        kept = FactsOf(now);
        return replaced
                   ? Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 was replaced by another file while this run "
                                                            "used it; nothing more is written to it or to any "
                                                            "card. Its attempts are all in %2: give that file as "
                                                            "the journal to go on"),
                                path_, now)
                   : Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 was moved while this run used it; nothing "
                                                            "more is written to it or to any card. Its attempts "
                                                            "are all in %2: give that file as the journal to go "
                                                            "on"),
                                path_, now);
    }
    const std::string what =
        replaced ? Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 was replaced by another file while this run used "
                                                          "it; nothing more is written to it or to any card"),
                              path_)
                 : Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 was removed while this run used it; nothing more "
                                                          "is written to it or to any card"),
                              path_);
    QString error;
    const auto copy = SaveCopy(kept, error);
    if (!copy)
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1, and its attempts could not be saved (%2): they are lost "
                                                      "when this run ends"),
                          what, error);
    return Translated(QT_TRANSLATE_NOOP("cardrw", "%1. Its attempts are saved in %2: give that file as the journal to "
                                                  "go on"),
                      what, *copy);
}

} // namespace cardrw::issuance
