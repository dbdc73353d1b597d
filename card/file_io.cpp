#include "card/file_io.h"

#include "card/translated.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cardrw::card {

std::optional<std::string> WhyNotAPlainFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (info.isSymLink() && !info.exists())
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: a link to nothing"), path);
    if (info.isDir())
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: is a folder"), path);
    if (info.exists() && !info.isFile())
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: is not a regular file (a device or a pipe)"), path);
    return std::nullopt;
}

Outcome<QByteArray> ReadSmallFile(const std::string& path, size_t maxBytes) {
    if (const auto why = WhyNotAPlainFile(path)) {
        //: %1 says what the file is instead ("keys.txt: is a folder").
        return Outcome<QByteArray>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "%1; it cannot be read"), *why));
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        //: %1 is a file's name, %2 what the system said.
        return Outcome<QByteArray>::Fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "%1: cannot be read: %2"), path, file.errorString()));
    }
    if (static_cast<size_t>(file.size()) > maxBytes) {
        return Outcome<QByteArray>::Fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "%1: %2 bytes, more than such a file ever holds (%3)"), path,
                       file.size(), maxBytes));
    }
    QByteArray content = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        return Outcome<QByteArray>::Fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "%1: cannot be read: %2"), path, file.errorString()));
    }
    if (static_cast<size_t>(content.size()) > maxBytes) {
        return Outcome<QByteArray>::Fail(Translated(
            QT_TRANSLATE_NOOP("cardrw", "%1: more than %2 bytes, more than such a file ever holds"), path, maxBytes));
    }
    return Outcome<QByteArray>::Ok(std::move(content));
}

namespace {
// The file's mode bits: the owner's, the group's and the others' (not what this user may do, which
// for root is everything).
QFileDevice::Permissions ModeOf(const QString& name) {
    constexpr QFileDevice::Permissions kModeBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    return QFileInfo(name).permissions() & kModeBits;
}
} // namespace

std::optional<std::string> SaveWhole(const std::string& path, const QByteArray& content, Replace replace) {
    if (const auto why = WhyNotAPlainFile(path)) {
        //: %1 says what the file is instead ("dump.bin: is a folder").
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1; it is never replaced"), *why);
    }
    const QString name = QString::fromStdString(path);
    // Another program may have made the file while the card was read.
    if (replace == Replace::No && QFileInfo(name).exists())
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: already exists; it is left as it is"), path);
    // A file replaced keeps the mode its owner gave it; a new one holds card keys or people's
    // records, so it is for its user's eyes only, whatever the umask. Windows has no mode bits
    // (setPermissions only keeps the file from being read-only there): a file is private by the
    // access list it takes from its folder, and the user's profile, where files go by default, is
    // the user's alone.
    const bool isNew = !QFileInfo::exists(name);
    const QFileDevice::Permissions mode = ModeOf(name);
    QSaveFile file(name);
    // Unbuffered, so a full disk fails the write itself instead of a flush that commit() may not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: cannot be written: %2"), path, file.errorString());
    // Before the first byte is written.
    if (isNew && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: cannot be written: %2"), path, why);
    }
    if (file.write(content) != content.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        //: %1 is a file's name, %2 what the system said.
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: cannot be written: %2; the file is left as it was"), path,
                          why);
    }
    if (!file.commit()) {
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: cannot be written: %2; the file is left as it was"), path,
                          file.errorString());
    }
    // QSaveFile gives the owner read and write back, whatever the replaced file allowed.
    if (!isNew && ModeOf(name) != mode && !QFile::setPermissions(name, mode))
        return Translated(QT_TRANSLATE_NOOP("cardrw", "%1: written, but its former permissions could not be set "
                                                      "again"),
                          path);
    return std::nullopt;
}

} // namespace cardrw::card
