#include "issuance/journal_file.h"

#include "card/translated.h"
#include "issuance/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace cardrw::issuance {

std::optional<FileFacts> FactsOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileFacts{{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)},
                     static_cast<int64_t>(status.st_size)};
}

std::optional<FileIdentity> IdentityOf(const QString& path) {
    const auto facts = FactsOf(path);
    return facts ? std::optional(facts->identity) : std::nullopt;
}

QString CurrentNameOf(const FileIdentity& identity) {
    // The kernel keeps each open descriptor's present name; stat on the link reaches the file
    // without opening it, so no lock this process holds on it is touched.
    const QString descriptors = QStringLiteral("/proc/self/fd");
    for (const QString& entry :
         QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(descriptors + QLatin1Char('/') + entry);
        struct stat status {};
        if (::stat(link.constData(), &status) != 0 ||
            FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)} != identity)
            continue;
        if (status.st_nlink == 0)
            return {};
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0)
            return QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
    }
    return {};
}

namespace {
QString LostNote(const QString& file) {
    return file + QStringLiteral(".lost");
}

// The note's first line names the file that holds the attempts: "cardrw-lost-journal DEVICE INODE".
constexpr char kNoteTag[] = "cardrw-lost-journal";

std::optional<FileIdentity> KeptFileOf(const QByteArray& note) {
    const QList<QByteArray> words = note.left(note.indexOf('\n')).split(' ');
    if (words.size() != 3 || words[0] != kNoteTag)
        return std::nullopt;
    bool device = false, inode = false;
    const FileIdentity kept{words[1].toULongLong(&device), words[2].toULongLong(&inode)};
    return device && inode && kept.inode != 0 ? std::optional(kept) : std::nullopt;
}

void RefuseLostNote(const std::string& typed, const QString& file) {
    QFile note(LostNote(file));
    if (!note.exists())
        return;
    // Reading the note touches no file SQLite holds: it has no lock of this process's to drop.
    const QByteArray text = note.open(QIODevice::ReadOnly) ? note.readAll() : QByteArray();
    const std::optional<FileIdentity> kept = KeptFileOf(text);
    if (kept && IdentityOf(file) == kept) {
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

void LeaveLostNote(const QString& file, const std::string& what, const std::optional<FileIdentity>& kept) {
    QFile note(LostNote(file));
    if (!note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return; // a note there already says the same; a folder no one may write keeps none
    note.write(QByteArray(kNoteTag) + ' ' + QByteArray::number(kept ? kept->device : 0) + ' ' +
               QByteArray::number(kept ? kept->inode : 0) + '\n' + QByteArray::fromStdString(what) + '\n');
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
