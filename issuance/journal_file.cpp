#include "issuance/journal_file.h"

#include "card/translated.h"
#include "issuance/journal.h"

#include <QFile>
#include <QFileInfo>

namespace cardrw::issuance {

std::optional<FileIdentity> IdentityOf(const QString& path) {
    const auto facts = FactsOf(path);
    return facts ? std::optional(facts->identity) : std::nullopt;
}

namespace {
QString LostNote(const QString& file) {
    return file + QStringLiteral(".lost");
}

// The note's first line names the file that holds the attempts, as it was when the note was left:
// "cardrw-lost-journal DEVICE INODE BORN MODIFIED".
constexpr char kNoteTag[] = "cardrw-lost-journal";

// Whether the file a name leads to is the one the note names. Without a birth time the file must
// also be as it was written last, so that another file given the same inode number is not taken.
bool IsKeptFile(const QByteArray& note, const std::optional<FileFacts>& file) {
    const QList<QByteArray> words = note.left(note.indexOf('\n')).split(' ');
    if (!file || words.size() != 5 || words[0] != kNoteTag)
        return false;
    const FileIdentity kept{words[1].toULongLong(), words[2].toULongLong(), words[3].toLongLong()};
    return kept.inode != 0 && kept == file->identity && (kept.born != 0 || words[4].toLongLong() == file->modified);
}

void RefuseLostNote(const std::string& typed, const QString& file) {
    QFile note(LostNote(file));
    if (!note.exists())
        return;
    // Reading the note touches no file SQLite holds: it has no lock of this process's to drop.
    const QByteArray text = note.open(QIODevice::ReadOnly) ? note.readAll() : QByteArray();
    if (IsKeptFile(text, FactsOf(file))) {
        note.remove(); // the journal is back under its name
        return;
    }
    throw JournalError(card::Translated(
        QT_TRANSLATE_NOOP("cardrw",
                          "journal %1 is refused: %2 says the journal that was here was lost from under a run "
                          "(%3). Give the file that holds its attempts as the journal, or put it back under "
                          "this name; remove %2 only if this name is to start another journal"),
        typed, note.fileName(), QString::fromUtf8(text.mid(text.indexOf('\n') + 1)).trimmed()));
}
} // namespace

void LeaveLostNote(const QString& file, const std::string& what, const std::optional<FileFacts>& kept) {
    QFile note(LostNote(file));
    if (!note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return; // a note there already says the same; a folder no one may write keeps none
    const FileFacts none{};
    const FileFacts& facts = kept ? *kept : none;
    note.write(QByteArray(kNoteTag) + ' ' + QByteArray::number(facts.identity.device) + ' ' +
               QByteArray::number(facts.identity.inode) + ' ' + QByteArray::number(facts.identity.born) + ' ' +
               QByteArray::number(facts.modified) + '\n' + QByteArray::fromStdString(what) + '\n');
}

void RefuseLostJournal(const std::string& typed, const QString& file) {
    RefuseLostNote(typed, file);
    const QFileInfo journal(file);
    const QString log = file + QStringLiteral("-wal");
    if (!QFileInfo::exists(log) || (journal.exists() && journal.size() > 0))
        return;
    const std::string why =
        journal.exists()
            ? card::Translated(QT_TRANSLATE_NOOP("cardrw",
                                                 "journal %1 is empty, but the write-ahead log %2 lies beside "
                                                 "its name"),
                               typed, log)
            : card::Translated(QT_TRANSLATE_NOOP("cardrw", "journal %1 does not exist, but the write-ahead log %2 lies "
                                                           "beside its name"),
                               typed, log);
    throw JournalError(card::Translated(
        QT_TRANSLATE_NOOP("cardrw", "%1: the journal that was here was moved or removed while it was in use, and that "
                                    "log may hold its last attempts; give the journal where it is now (a journal "
                                    "opened here would issue its records again). If that journal is gone for good, "
                                    "remove %2 and %3-shm before starting a new one here"),
        why, log, file));
}

} // namespace cardrw::issuance
