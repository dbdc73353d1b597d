// Reading and saving the user's files: a save puts the whole new content in place or leaves the old
// file as it was, and never replaces anything that is not a regular file.
#include "card/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef _WIN32
#include "umask_guard.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace cardrw::card;
namespace fs = std::filesystem;

namespace {
class Folder {
public:
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    QTemporaryDir dir_;
    fs::path path_ = fs::path(dir_.path().toStdString());
};

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Writes beyond `bytes` fail in this process (EFBIG), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};
#endif
} // namespace

TEST(SaveWhole, AFailedWriteLeavesTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit of a process's file size (setrlimit) to make a write fail as on a full disk";
#else
    Folder folder;
    const std::string path = folder / "card.mct";
    Write(path, "the backup");
    {
        FileSizeLimit limit(16);
        const auto why = SaveWhole(path, QByteArray(4096, 'x'), Replace::Yes);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find("the file is left as it was"), std::string::npos) << *why;
    }
    EXPECT_EQ(Read(path), "the backup");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / ""), fs::directory_iterator()), 1) << "no leftovers";
#endif
}

TEST(SaveWhole, ReplacesOnlyRegularFilesAndOnlyWhenAllowed) {
    Folder folder;
    fs::create_directory(folder / "dir.mct");
    Write(folder / "kept.mct", "kept");
    struct Case {
        std::string name;
        Replace replace;
        const char* why;
    };
    std::vector<Case> cases = {
        {"dir.mct", Replace::Yes, "is a folder"},
        {"kept.mct", Replace::No, "exists; it is left as it is"},
    };
#ifndef _WIN32 // a named pipe in a folder, and symbolic links any user makes, are POSIX's
    mkfifo((folder / "pipe.mct").c_str(), 0600);
    fs::create_symlink(folder / "pipe.mct", folder / "to-pipe.mct");
    fs::create_symlink(folder / "nowhere.mct", folder / "dangling.mct");
    cases.push_back({"pipe.mct", Replace::Yes, "is not a regular file"});
    cases.push_back({"to-pipe.mct", Replace::Yes, "is not a regular file"});
    cases.push_back({"dangling.mct", Replace::Yes, "a link to nothing"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto why = SaveWhole(folder / c.name, "new", c.replace);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.why), std::string::npos) << *why;
    }
    EXPECT_TRUE(fs::is_directory(folder / "dir.mct"));
    EXPECT_EQ(Read(folder / "kept.mct"), "kept");

    EXPECT_FALSE(SaveWhole(folder / "kept.mct", "new", Replace::Yes));
    EXPECT_EQ(Read(folder / "kept.mct"), "new");
#ifndef _WIN32
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.mct"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.mct") && !fs::exists(folder / "nowhere.mct"));
    // A link to a regular file: the file it leads to gets the content, the link stays.
    fs::create_symlink(folder / "kept.mct", folder / "link.mct");
    EXPECT_FALSE(SaveWhole(folder / "link.mct", "newer", Replace::Yes));
    EXPECT_TRUE(fs::is_symlink(folder / "link.mct"));
    EXPECT_EQ(Read(folder / "kept.mct"), "newer");
#endif
}

// Windows has no mode bits: a file is private by the access list of its folder, and the user's
// profile (where the programs keep their files, and files are saved by default) is the user's
// alone. A save leaves a file writable by its user, as a new file there is.
#ifdef _WIN32
TEST(SaveWhole, OnWindowsANewFileIsPrivateByItsFolderAndStaysWritable) {
    Folder folder;
    const std::string path = folder / "new.keys";
    ASSERT_FALSE(SaveWhole(path, "new", Replace::No));
    const QFileInfo saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.absoluteFilePath().startsWith(QDir::homePath() + QLatin1Char('/'))) << "in the user's profile";
    EXPECT_TRUE(saved.isWritable()) << "not made read-only";
    ASSERT_FALSE(SaveWhole(path, "newer", Replace::Yes));
    EXPECT_EQ(Read(path), "newer");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isWritable());
}
#endif

TEST(SaveWhole, ANewFileIsForItsUserOnlyAndAReplacedOneKeepsItsMode) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX mode bits and umask; Windows keeps a file private by its folder's access list";
#else
    for (const mode_t mask : {mode_t{022}, mode_t{000}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const UmaskGuard guard(mask);
        Folder folder;
        const struct {
            const char* name;
            int before; // -1: no file yet
            int after;
        } cases[] = {
            {"new.mct", -1, 0600},          {"new.keys", -1, 0600},     {"shared.mct", 0644, 0644},
            {"group.bin", 0640, 0640},      {"own.json", 0600, 0600},   {"open.eml", 0666, 0666},
            {"read-only.keys", 0400, 0400}, {"closed.mfd", 0000, 0000}, // not opened up for the owner either
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = folder / c.name;
            if (c.before >= 0) {
                Write(path, "old");
                ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.before)), 0);
            }
            ASSERT_FALSE(SaveWhole(path, "new", Replace::Yes));
            EXPECT_EQ(Read(path), "new");
            EXPECT_EQ(PermissionsOf(path.c_str()), c.after);
        }
    }
#endif
}

TEST(ReadSmallFile, RefusesWhatNoSuchFileIsWithoutReadingIt) {
    Folder folder;
    Write(folder / "big.keys", std::string(2000, 'F'));
    struct Case {
        std::string path;
        const char* why;
    };
    std::vector<Case> cases = {
        {folder / "big.keys", "2000 bytes, more than such a file ever holds (1000)"},
        {folder / "", "is a folder"},
        {folder / "missing.keys", "cannot be read"},
    };
#ifndef _WIN32 // a named pipe in a folder and /dev are POSIX's
    mkfifo((folder / "pipe.keys").c_str(), 0600);
    cases.push_back({folder / "pipe.keys", "is not a regular file"});
    cases.push_back({"/dev/zero", "is not a regular file"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto read = ReadSmallFile(c.path, 1000);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(c.why), std::string::npos) << read.error();
        EXPECT_EQ(read.error().rfind(c.path, 0), 0u) << "names the file: " << read.error();
    }
    const auto small = ReadSmallFile(folder / "big.keys", 2000);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), 2000);
}
