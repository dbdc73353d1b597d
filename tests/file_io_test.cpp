// Reading and saving the user's files: a save puts the whole new content in place or leaves the old
// file as it was, and never replaces anything that is not a regular file.
#include "card/file_io.h"

#include "umask_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cardrw::card;
namespace fs = std::filesystem;

namespace {
class Folder {
public:
    Folder() {
        char name[] = "/tmp/cardrw-file-io-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~Folder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
} // namespace

TEST(SaveWhole, AFailedWriteLeavesTheOldFile) {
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
}

TEST(SaveWhole, ReplacesOnlyRegularFilesAndOnlyWhenAllowed) {
    Folder folder;
    mkfifo((folder / "pipe.mct").c_str(), 0600);
    fs::create_symlink(folder / "pipe.mct", folder / "to-pipe.mct");
    fs::create_symlink(folder / "nowhere.mct", folder / "dangling.mct");
    fs::create_directory(folder / "dir.mct");
    Write(folder / "kept.mct", "kept");
    const struct {
        std::string name;
        Replace replace;
        const char* why;
    } cases[] = {
        {"pipe.mct", Replace::Yes, "is not a regular file"},
        {"to-pipe.mct", Replace::Yes, "is not a regular file"},
        {"dangling.mct", Replace::Yes, "a link to nothing"},
        {"dir.mct", Replace::Yes, "is a folder"},
        {"kept.mct", Replace::No, "exists; it is left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto why = SaveWhole(folder / c.name, "new", c.replace);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.why), std::string::npos) << *why;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.mct"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.mct") && !fs::exists(folder / "nowhere.mct"));
    EXPECT_EQ(Read(folder / "kept.mct"), "kept");

    EXPECT_FALSE(SaveWhole(folder / "kept.mct", "new", Replace::Yes));
    EXPECT_EQ(Read(folder / "kept.mct"), "new");
    // A link to a regular file: the file it leads to gets the content, the link stays.
    fs::create_symlink(folder / "kept.mct", folder / "link.mct");
    EXPECT_FALSE(SaveWhole(folder / "link.mct", "newer", Replace::Yes));
    EXPECT_TRUE(fs::is_symlink(folder / "link.mct"));
    EXPECT_EQ(Read(folder / "kept.mct"), "newer");
}

TEST(SaveWhole, ANewFileIsForItsUserOnlyAndAReplacedOneKeepsItsMode) {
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
}

TEST(ReadSmallFile, RefusesWhatNoSuchFileIsWithoutReadingIt) {
    Folder folder;
    Write(folder / "big.keys", std::string(2000, 'F'));
    mkfifo((folder / "pipe.keys").c_str(), 0600);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {folder / "big.keys", "2000 bytes, more than such a file ever holds (1000)"},
        {folder / "pipe.keys", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {folder / "", "is a folder"},
        {folder / "missing.keys", "cannot be read"},
    };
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
