// What a name leads to, as Linux tells it: statx for the file's identity, its birth time and its
// links, /proc/self/fd for where a file this process holds open is now.
#include "issuance/journal_file.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace cardrw::issuance {

namespace {
int64_t Nanoseconds(const struct statx_timestamp& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

std::optional<FileFacts> FactsAt(const char* path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return std::nullopt;
    const int64_t born = (status.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(status.stx_btime) : 0;
    return FileFacts{{makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, born},
                     static_cast<int64_t>(status.stx_size),
                     Nanoseconds(status.stx_mtime),
                     status.stx_nlink};
}
} // namespace

std::optional<FileFacts> FactsOf(const QString& path) {
    return FactsAt(QFile::encodeName(path).constData());
}

QString CurrentNameOf(const FileIdentity& identity) {
    // The kernel keeps each open descriptor's present name; a look through the link reaches the
    // file without opening it, so no lock this process holds on it is touched.
    const QString descriptors = QStringLiteral("/proc/self/fd");
    for (const QString& entry :
         QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(descriptors + QLatin1Char('/') + entry);
        const std::optional<FileFacts> facts = FactsAt(link.constData());
        if (!facts || facts->identity != identity)
            continue;
        if (facts->links == 0)
            return {};
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0)
            return QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
    }
    return {};
}

} // namespace cardrw::issuance
