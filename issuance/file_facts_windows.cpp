// What a name leads to, as Windows tells it: GetFileInformationByHandle gives the volume's serial
// number and the file's index (its identity), its size, last write and its number of names
// (MinGW's stat always says one).
#include "issuance/journal_file.h"

#include <QDir>

#include <windows.h>

namespace cardrw::issuance {

namespace {
// A FILETIME counts 100 ns from 1601; counted from 1970 in ns it fits the facts' int64_t.
int64_t Nanoseconds(const FILETIME& time) {
    constexpr int64_t kFrom1601To1970 = 116444736000000000;
    const auto ticks = static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    return (ticks - kFrom1601To1970) * 100;
}
} // namespace

std::optional<FileFacts> FactsOf(const QString& path) {
    // Opened for its attributes only and sharing everything, so no other handle is disturbed:
    // SQLite's locks are byte ranges of its own handle, untouched by another handle's close.
    const HANDLE file = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    const uint64_t index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    const uint64_t size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    // No birth time: NTFS gives a file made under a name just removed the old file's creation time,
    // and Wine reports the inode's change time as it, which every write moves. The index tells
    // files apart instead (NTFS puts a sequence number in it), and a lost note asks the kept file
    // to be as it was written last.
    return FileFacts{{info.dwVolumeSerialNumber, index, 0},
                     static_cast<int64_t>(size),
                     Nanoseconds(info.ftLastWriteTime),
                     info.nNumberOfLinks};
}

QString CurrentNameOf(const FileIdentity&) {
    // Windows lists no process's open files by name. A journal in use keeps its name there anyway:
    // SQLite opens it without FILE_SHARE_DELETE, so no Windows program can move or remove it while
    // a run has it open. One moved all the same (by a Linux program, under Wine) has no name this
    // run knows, and its attempts are saved in a copy.
    return {};
}

} // namespace cardrw::issuance
