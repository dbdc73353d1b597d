#include "issuance/journal.h"
#include "issuance/journal_listing.h"
#include "issuance/journal_schema.h"
#include "journal_attempts.h"
#include "scripted_card_station.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
// A missing path or a directory gives "", the same as an empty file. The refusal test relies on
// this to compare a path before and after an open without first asking what kind of path it is.
std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return "";
    return file.readAll().toStdString();
}

// Opening with WriteOnly truncates what was there. The ASSERT needs a void function and leaves
// this helper alone, so the calling test runs on after a failure here. The bytes reach the disk
// when the QFile is destroyed on return.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The message of the JournalError thrown by `open`, or "" when it opened.
std::string OpenError(const std::function<void()>& open) {
    // Any exception other than JournalError passes through and fails the test, so a returned text
    // proves that the refusal had the expected type.
    try {
        open();
    } catch (const JournalError& error) {
        return error.what();
    }
    return "";
}

// Runs `run` in a child process without root's rights (a root process may write any file) and
// returns what it returned.
std::string AsUnprivileged(const std::function<std::string()>& run) {
#ifdef _WIN32
    return run(); // the read-only attribute binds every user
#else
    if (geteuid() != 0)
        return run();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const std::string message = run();
        (void)!write(pipeFds[1], message.data(), message.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return message;
#endif
}

// A second name for the file (a hard link), as each system makes one.
bool MakeHardLink(const QString& file, const QString& name) {
#ifdef _WIN32
    return CreateHardLinkW(name.toStdWString().c_str(), file.toStdWString().c_str(), nullptr) != 0;
#else
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0;
#endif
}

// The message has to be made inside the child, because an exception cannot cross from one process
// to another.
std::string OpenErrorAsUnprivileged(const std::function<void()>& open) {
    return AsUnprivileged([&] { return OpenError(open); });
}

// gtest builds a new fixture for each test, so each gets an empty folder that is removed with the
// fixture. Names passed to Path and PathS are relative to that folder.
class JournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString Path(const char* name = "journal.sqlite") const { return dir_.filePath(QString::fromLatin1(name)); }
    std::string PathS(const char* name = "journal.sqlite") const { return Path(name).toStdString(); }
};
} // namespace

// The programs take the message as text; a handler of any std::exception still reads it in UTF-8.
TEST_F(JournalTest, AFailureSaysItsMessageAsTextAndInUtf8) {
    const std::string missing = Path("Ordner-ä/journal.sqlite").toStdString();
    try {
        Journal journal(missing, Journal::Access::Read);
        FAIL() << "opened " << missing;
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(QString::fromStdString(missing))) << error.what();
        EXPECT_EQ(error.Message().toStdString(), std::string(error.what()));
    }
}

TEST_F(JournalTest, CreatesAVersionedJournalInWalMode) {
    {
        Journal journal(PathS("sub/dir/journal.sqlite"), Journal::Access::Issue, Journal::Folder::Create);
        EXPECT_EQ(journal.IntegrityCheck(), "ok");
        journal.BeginAttempt(JobAttempt("R1", 1));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(Path("sub/dir/journal.sqlite"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), CurrentJournalVersion());
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    // Listing needs no write access, and no other process issuing.
    Journal reader(PathS("sub/dir/journal.sqlite"), Journal::Access::Read);
    EXPECT_EQ(reader.Attempts().size(), 1u);
}

// Only a journal whose folder may be made gets one: a folder typed wrong is not made.
TEST_F(JournalTest, AMissingFolderIsMadeOnlyWhenAsked) {
    // Folder creation is not asked for here, so the open must fail, and the check after it shows
    // that the refusal itself left no folder behind.
    EXPECT_EQ(OpenError([&] { Journal journal(PathS("nodir/journal.sqlite"), Journal::Access::Issue); }),
              "the journal's folder " + PathS("nodir") + " does not exist");
    EXPECT_FALSE(QFileInfo::exists(Path("nodir")));
    EXPECT_EQ(OpenError([&] {
                  Journal journal(PathS("nodir/journal.sqlite"), Journal::Access::Issue, Journal::Folder::Create);
              }),
              "");
    EXPECT_TRUE(QFileInfo(Path("nodir/journal.sqlite")).isFile());
}

TEST_F(JournalTest, DefaultPathFollowsXdg) {
#ifdef _WIN32
    GTEST_SKIP() << "XDG is Linux's; DefaultPathIsInTheLocalAppDataOnWindows checks Windows' place";
#endif
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME"), savedHome = qgetenv("HOME");
    qputenv("XDG_DATA_HOME", Path("xdg").toUtf8());
    EXPECT_EQ(Journal::DefaultPath(), PathS("xdg") + "/cardrw/journal.sqlite");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", Path("home").toUtf8());
    EXPECT_EQ(Journal::DefaultPath(), PathS("home") + "/.local/share/cardrw/journal.sqlite");
    qputenv("HOME", savedHome);
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
}

// Where Windows programs keep their data on this machine: %LOCALAPPDATA% (AppData\Local, not
// copied to a roaming profile, which suits an SQLite file), in the user's own profile.
#ifdef _WIN32
TEST_F(JournalTest, DefaultPathIsInTheLocalAppDataOnWindows) {
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    ASSERT_FALSE(local.isEmpty());
    const QString path = QString::fromStdString(Journal::DefaultPath());
    EXPECT_EQ(path, QDir::toNativeSeparators(local + QStringLiteral("/cardrw/journal.sqlite")));
    EXPECT_TRUE(QDir::fromNativeSeparators(path).startsWith(QDir::homePath() + QLatin1Char('/')));
}
#endif

// Files a user pointed us at are refused with a clear message and left byte for byte as they were.
TEST_F(JournalTest, RefusesFilesThatAreNotItsJournalAndLeavesThemAlone) {
    // Repeated 20 times, the text is 1060 bytes, well beyond SQLite's 100-byte file header, so it
    // is judged as a file with foreign content and not as an empty or cut-off one.
    WriteAll(Path("notes.txt"), QByteArray("record,uid\nthese are my notes, not a database at all\n").repeated(20));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(Path("other.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE customers (name TEXT)"));
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO customers VALUES ('x')"));
        db.close();
    }
    // Opening for issue and closing at once leaves a valid, empty journal. Changing only its
    // version number afterwards makes sure the version is the one reason to refuse it.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    { Journal newer(PathS("newer.sqlite"), Journal::Access::Issue); }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(Path("newer.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    // A regular file stands where the path needs a folder, so creating the folder fails whatever
    // rights the test has, even as root.
    WriteAll(Path("blocker"), "a file where a directory should be");

    struct Case {
        const char* name;
        const char* file;
        std::string expected;
    };
    // The expected texts are parts of messages, searched for anywhere in the error. The 3 in the
    // newer-journal case is the program's current version written out, so adding a migration step
    // means changing it here.
    const Case cases[] = {
        {"text file", "notes.txt", "is not an SQLite database"},
        {"someone else's database", "other.sqlite", "is an SQLite database but not a cardrw journal"},
        {"newer journal", "newer.sqlite", "has version 99, newer than this program's 3: use a newer cardrw-cli"},
        {"directory cannot be created", "blocker/cardrw/journal.sqlite", "cannot create the journal's directory"},
        {"a directory", "", "is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathS(c.file);
        // Taken before either kind of access is tried, so the comparison after the inner loop
        // covers both attempts at once.
        const std::string before = ReadAll(QString::fromStdString(path));
        for (const auto access : {Journal::Access::Issue, Journal::Access::Read}) {
            // Reading is left out here because this case is about making the journal's folder,
            // which is asked for when issuing.
            if (access == Journal::Access::Read && std::string(c.name) == "directory cannot be created")
                continue;
            // Allowed to make the folder, as for the default journal: the blocker still stops it.
            const std::string error = OpenError([&] { Journal journal(path, access, Journal::Folder::Create); });
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
        EXPECT_EQ(ReadAll(QString::fromStdString(path)), before);
        // A refused open must not leave a lock file beside somebody else's file either.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path) + ".lock"));
    }
}

TEST_F(JournalTest, RefusesAReadOnlyJournalBeforeIssuingAndStillListsIt) {
    {
        Journal journal(PathS(), Journal::Access::Issue);
        journal.BeginAttempt(JobAttempt("R1", 1));
    }
    ASSERT_TRUE(QDir().mkpath(Path("ro")));
    QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755));
    ASSERT_TRUE(QFile::copy(Path(), Path("ro/journal.sqlite")));
    QFile::setPermissions(Path("ro/journal.sqlite"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(Path("ro"), QFile::Permissions(0x7777)); // anyone may create the lock next to it
    const std::string before = ReadAll(Path("ro/journal.sqlite"));
    const std::string path = PathS("ro/journal.sqlite");
    const std::string error = OpenErrorAsUnprivileged([&] { Journal journal(path, Journal::Access::Issue); });
    EXPECT_NE(error.find("is read-only: issuing needs to write to it"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(Path("ro/journal.sqlite")), before);

    // Listing still works for whoever may only read it.
    QFile::setPermissions(Path("ro"), QFile::Permissions(0x7755));
    const std::string listed = AsUnprivileged([&] {
        try {
            Journal reader(path, Journal::Access::Read);
            return std::to_string(reader.Attempts().size()) + " attempts";
        } catch (const JournalError& e) {
            return std::string(e.what());
        }
    });
    EXPECT_EQ(listed, "1 attempts");
    EXPECT_EQ(ReadAll(Path("ro/journal.sqlite")), before);
}

// Each way of opening is refused, before anything is written, where the file cannot serve it: a
// reader and a release need a journal there, a release one it may write, and a run that writes a
// folder for the write-ahead log.
TEST_F(JournalTest, EachAccessIsRefusedWhereTheFileCannotServeIt) {
    for (const char* made : {"ro/journal.sqlite", "locked/journal.sqlite"}) {
        Journal journal(PathS(made), Journal::Access::Issue, Journal::Folder::Create);
        journal.BeginAttempt(JobAttempt("R1", 1));
    }
    QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755));
    QFile::setPermissions(Path("ro/journal.sqlite"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(Path("ro"), QFile::Permissions(0x7777));
    QFile::setPermissions(Path("locked/journal.sqlite"), QFile::Permissions(0x6666));
    QFile::setPermissions(Path("locked"), QFile::Permissions(0x5555));

    struct Case {
        const char* name;
        const char* file;
        Journal::Access access;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing to list", "missing.sqlite", Journal::Access::Read, "no journal at"},
        {"nothing to settle", "missing.sqlite", Journal::Access::Amend, "no journal at"},
        {"a read-only journal to settle in", "ro/journal.sqlite", Journal::Access::Amend,
         "is read-only: settling a record needs to write to it"},
        {"a read-only folder to issue in", "locked/journal.sqlite", Journal::Access::Issue,
         "is read-only: the journal keeps its write-ahead log there"},
        {"a read-only folder to settle in", "locked/journal.sqlite", Journal::Access::Amend,
         "is read-only: the journal keeps its write-ahead log there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        // A folder's read-only attribute binds nothing on Windows: its access list does, which Wine
        // does not enforce.
        if (std::string(c.file).starts_with("locked/"))
            continue;
#endif
        const std::string path = PathS(c.file);
        const std::string before = ReadAll(QString::fromStdString(path));
        const std::string error = OpenErrorAsUnprivileged([&] { Journal journal(path, c.access); });
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(ReadAll(QString::fromStdString(path)), before);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path) + ".lock"));
    }
    QFile::setPermissions(Path("locked"), QFile::Permissions(0x7755)); // so the folder can be removed
}

// Migration steps run in one transaction: a journal either reaches the new version with its rows,
// or stays exactly as it was.
TEST_F(JournalTest, MigratesOlderJournalsAndRollsBackAFailedStep) {
    {
        Journal journal(PathS(), Journal::Access::Issue);
        journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R1", 1)),
                              {.result = AttemptResult::Issued, .keysChanged = true});
    }
    std::vector<MigrationStep> steps(JournalMigrations().begin(), JournalMigrations().end());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("migrate"));
    db.setDatabaseName(Path());
    ASSERT_TRUE(db.open());
    const auto version = [&] {
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA user_version"));
        query.next();
        return query.value(0).toInt();
    };

    auto failing = steps;
    failing.push_back({QStringLiteral("CREATE TABLE operator (name TEXT)"), QStringLiteral("THIS IS NOT SQL")});
    const int current = CurrentJournalVersion();
    EXPECT_THROW(MigrateJournal(db, current, failing), JournalError);
    EXPECT_EQ(version(), current);
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'operator'")));
        query.next();
        EXPECT_EQ(query.value(0).toInt(), 0);
    }

    auto working = steps;
    working.push_back({QStringLiteral("ALTER TABLE attempt ADD COLUMN badge TEXT")});
    MigrateJournal(db, current, working);
    EXPECT_EQ(version(), current + 1);
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT record, result, badge FROM attempt")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("R1"));
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("issued"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("migrate"));
}

TEST_F(JournalTest, AnswersWhatIsIssuedWhatWaitsAndWhatComesNext) {
    Journal journal(PathS(), Journal::Access::Issue);
    const std::vector<QString> records{"R1", "R2", "R3", "R4"};
    EXPECT_EQ(journal.NextRecordToIssue("job", records), "R1");

    journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R1", 1)), {.result = AttemptResult::VerifyFailed});
    EXPECT_EQ(journal.NextRecordToIssue("job", records), "R1"); // a failed card keeps its row
    journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R1", 2)), {.result = AttemptResult::Issued});
    journal.BeginAttempt(JobAttempt("R2", 3)); // never finished
    EXPECT_EQ(journal.NextRecordToIssue("job", records), "R3");
    EXPECT_EQ(journal.NextRecordToIssue("other job", records), "R1");

    const auto issued = journal.IssuedTo("job", {0x10, 0, 0, 2});
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->record, "R1");
    EXPECT_FALSE(issued->finished.isEmpty());
    EXPECT_FALSE(journal.IssuedTo("job", {0x10, 0, 0, 1}));

    const auto unknown = journal.UnknownRows("job");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].record, "R2");
    EXPECT_EQ(unknown[0].uid, "10000003");
    EXPECT_TRUE(unknown[0].finished.isEmpty());
    EXPECT_EQ(journal.UnknownRows("job", Uid{0x10, 0, 0, 3}).size(), 1u);
    EXPECT_TRUE(journal.UnknownRows("job", Uid{0x10, 0, 0, 2}).empty());
    EXPECT_EQ(journal.IssuedRecords("job"), (std::set<QString>{"R1"}));
}

TEST_F(JournalTest, ListsAndExportsWithoutDataOrKeys) {
    Journal journal(PathS(), Journal::Access::Issue);
    journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R,1", 1)),
                          {.result = AttemptResult::Issued, .keysChanged = true});
    journal.RecordAttempt({"job", "R,1", {0x10, 0, 0, 1}, 1, "", "/dev/test"}, AttemptResult::SkippedAlreadyIssued);
    journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R2", 2)),
                          {.result = AttemptResult::Swapped, .replyUid = Uid{0x10, 0, 0, 9}});
    journal.BeginAttempt(JobAttempt("R3", 3));
    const auto attempts = journal.Attempts(QString("job"));
    ASSERT_EQ(attempts.size(), 4u);

    const auto json = QJsonDocument::fromJson(FormatAttempts(attempts, ListingFormat::Json).toUtf8());
    ASSERT_TRUE(json.isArray());
    ASSERT_EQ(json.array().size(), 4);
    const QJsonObject first = json.array()[0].toObject();
    EXPECT_EQ(first[QStringLiteral("record")].toString(), QStringLiteral("R,1"));
    EXPECT_EQ(first[QStringLiteral("keys_changed")].toBool(), true);
    EXPECT_EQ(first[QStringLiteral("data_sha256")].toString(), QStringLiteral("abc"));
    EXPECT_EQ(json.array()[2].toObject()[QStringLiteral("reply_uid")].toString(), QStringLiteral("10000009"));
    EXPECT_TRUE(json.array()[3].toObject()[QStringLiteral("finished")].isNull());
    EXPECT_EQ(json.array()[3].toObject()[QStringLiteral("result")].toString(), QStringLiteral("unknown"));

    const std::string csv = FormatAttempts(attempts, ListingFormat::Csv).toStdString();
    EXPECT_EQ(csv.substr(0, csv.find('\r')), "job,record,uid,reply_uid,sector,started,finished,result,data_sha256,"
                                             "keys_changed,port,keys_unknown,in_doubt_on,detail,released,"
                                             "release_reason,release_kind,operator,release_operator,sectors");
    EXPECT_NE(csv.find("job,\"R,1\",10000001,,1,"), std::string::npos) << csv;
    // The plain listing names the card the reader answered for, as the other formats do.
    const std::string text = FormatAttempts(attempts, ListingFormat::Text).toStdString();
    EXPECT_NE(text.find("the reader answered for card 10000009"), std::string::npos) << text;

    // The record keeps its issue even though a skip came after it.
    const std::string exported = ExportCsv(journal, "job").toStdString();
    const auto lines = QString::fromStdString(exported).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("record,uid,time,result,uid_decimal"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"R,1\",10000001,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",issued,0268435457")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",swapped,0268435458")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(",unknown,0268435459")));

    WriteNewFile(PathS("export.csv"), QString::fromStdString(exported));
    EXPECT_EQ(ReadAll(Path("export.csv")), exported);
    WriteAll(Path("mine.csv"), "the issuer's own file");
    EXPECT_NE(
        OpenError([&] { WriteNewFile(PathS("mine.csv"), QString::fromStdString(exported)); }).find("already exists"),
        std::string::npos);
    EXPECT_EQ(ReadAll(Path("mine.csv")), "the issuer's own file");
}

// A second process is refused while one issues, and takes over once the first is gone, even by kill -9.
TEST_F(JournalTest, TwoProcessesNeverIssueOnOneJournal) {
    QProcess holder;
    holder.start(QStringLiteral(ISSUANCE_CHILD_PATH), {QStringLiteral("hold"), Path()});
    // The child prints its line once it holds the journal. Waiting for it makes sure the lock is
    // taken before this process tries to open the same file.
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("holding"));

    const std::string error = OpenError([&] { Journal journal(PathS(), Journal::Access::Issue); });
    // The process id in the message must be the holder's, so that the operator can find the
    // process that is issuing.
    EXPECT_NE(error.find("is in use by another issuing process (pid " + std::to_string(holder.processId())),
              std::string::npos)
        << error;
    EXPECT_EQ(OpenError([&] { Journal journal(PathS(), Journal::Access::Read); }), ""); // listing still works

    QProcess second;
    second.start(QStringLiteral(ISSUANCE_CHILD_PATH), {QStringLiteral("hold"), Path()});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAll().contains("in use by another issuing process"));

    holder.kill(); // SIGKILL: the lock file stays behind
    // The holder has to be gone before the next open, which must then recognise that the lock file
    // names a dead process and take the journal over.
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_EQ(OpenError([&] { Journal journal(PathS(), Journal::Access::Issue); }), "");
}

// A journal of the first version, with an attempt that never ended: the migration keeps every row,
// and the attempt is in doubt on the card polled, which may be released.
TEST_F(JournalTest, AFirstVersionJournalIsMigratedWithItsAttemptsInDoubt) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(Path());
        ASSERT_TRUE(db.open());
        MigrateJournal(db, 0, JournalMigrations().first(1));
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "INSERT INTO attempt (job, record, uid, reply_uid, sector, started, finished, result, data_sha256, "
            "keys_changed, port) VALUES ('job', 'R1', '10000001', NULL, 1, '2026-01-01T00:00:00.000Z', "
            "'2026-01-01T00:00:01.000Z', 'issued', 'abc', 1, '/dev/x'), ('job', 'R2', '10000002', NULL, 1, "
            "'2026-01-01T00:00:02.000Z', NULL, 'unknown', 'def', 0, '/dev/x')")))
            << query.lastError().text().toStdString();
        query.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
    }
    {
        // A listing reads it as it will be, and leaves it as it is, even where it may not write it.
        const std::string before = ReadAll(Path());
        QFile::setPermissions(Path(), QFileDevice::ReadOwner);
        {
            Journal reader(PathS(), Journal::Access::Read);
            const auto read = reader.Attempts();
            ASSERT_EQ(read.size(), 2u);
            EXPECT_EQ(read[1].result, AttemptResult::Unknown);
            EXPECT_EQ(reader.UnknownRows("job").size(), 1u);
        }
        EXPECT_EQ(ReadAll(Path()), before);
        QFile::setPermissions(Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    Journal journal(PathS(), Journal::Access::Issue);
    const auto attempts = journal.Attempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].result, AttemptResult::Issued);
    EXPECT_TRUE(attempts[0].keysChanged);
    EXPECT_FALSE(attempts[0].keysUnknown);
    const auto doubt = journal.UnknownRows("job", Uid{0x10, 0, 0, 2});
    ASSERT_EQ(doubt.size(), 1u);
    EXPECT_EQ(doubt[0].Holder(), "10000002");
    EXPECT_EQ(journal.NextRecordToIssue("job", {"R1", "R2", "R3"}), "R3");
    ASSERT_TRUE(journal.Release("job", "R2", "the card was shredded"));
    EXPECT_EQ(journal.NextRecordToIssue("job", {"R1", "R2", "R3"}), "R2");
}

// A link to the journal is the journal: it has the same lock.
TEST_F(JournalTest, ALinkToTheJournalSharesItsLock) {
    Journal issuing(PathS(), Journal::Access::Issue);
#ifndef _WIN32 // symbolic links need an administrator or developer mode on Windows
    ASSERT_TRUE(QFile::link(Path(), Path("link.sqlite")));
    ASSERT_TRUE(QDir().mkdir(Path("sub")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../journal.sqlite"), Path("sub/relative.sqlite")));
    for (const char* name : {"link.sqlite", "sub/relative.sqlite", "sub/../journal.sqlite"}) {
        SCOPED_TRACE(name);
        const std::string error = OpenError([&] { Journal second(PathS(name), Journal::Access::Issue); });
        EXPECT_NE(error.find("is in use by another issuing process"), std::string::npos) << error;
    }
#endif
    // SQLite keeps a journal's log beside the name it was opened by: two names, two logs.
    ASSERT_TRUE(MakeHardLink(Path(), Path("hard.sqlite")));
    for (auto access : {Journal::Access::Issue, Journal::Access::Amend}) {
        const std::string error = OpenError([&] { Journal j(PathS("hard.sqlite"), access); });
        EXPECT_NE(error.find("has 2 names (hard links)"), std::string::npos) << error;
    }
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need an administrator or developer mode on Windows (QFile::link makes a "
                    "shortcut there); the hard link was checked";
#else
    ASSERT_TRUE(QFile::link(Path("nothing.sqlite"), Path("dangling.sqlite")));
    EXPECT_NE(OpenError([&] { Journal j(PathS("dangling.sqlite"), Journal::Access::Issue); }).find("a link to nothing"),
              std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(Path("nothing.sqlite")));
#endif
}

// A process that read the version before another migrated the journal finds it current under the
// write lock, and runs no step twice.
TEST_F(JournalTest, AMigrationRacedByAnotherProcessRunsNoStepTwice) {
    // Both connections are opened while the file has no schema, as two processes starting together
    // would find it.
    QSqlDatabase first = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
    first.setDatabaseName(Path());
    ASSERT_TRUE(first.open());
    QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
    second.setDatabaseName(Path());
    ASSERT_TRUE(second.open());
    MigrateJournal(first, 0, JournalMigrations());
    // The 0 passed here is out of date by now. MigrateJournal has to read the version again once
    // it may write, and then find nothing left to do.
    EXPECT_NO_THROW(MigrateJournal(second, 0, JournalMigrations())); // it read version 0 before
    {
        QSqlQuery query(second);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), CurrentJournalVersion());
    }
    first.close();
    second.close();
    first = QSqlDatabase();
    second = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
    // Opening the result as a Journal shows that the tables made by the migration alone are
    // complete enough to issue on.
    EXPECT_EQ(OpenError([&] { Journal journal(PathS(), Journal::Access::Issue); }), "");
}

// Two first runs at once on a journal that does not exist yet: one issues, the other is told the
// journal is in use, never an SQL message.
TEST_F(JournalTest, TwoFirstRunsAtOnceOneIsToldTheJournalIsInUse) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Each round uses a new file name, because the race is about creating a journal that does
        // not exist yet.
        const QString journal = Path(QString("first%1.sqlite").arg(round).toLatin1().constData());
        QProcess one, two;
        one.start(QStringLiteral(ISSUANCE_CHILD_PATH), {QStringLiteral("hold"), journal});
        two.start(QStringLiteral(ISSUANCE_CHILD_PATH), {QStringLiteral("hold"), journal});
        ASSERT_TRUE(one.waitForStarted(20000) && two.waitForStarted(20000));
        // One holds and waits to be killed; the other ends at once.
        QProcess* ended = nullptr;
        // Waits up to 50 ms for each process in turn, at most 400 times, so about 40 seconds in
        // all. The state of the second is checked first because waitForFinished returns false for
        // a process that has already ended.
        for (int i = 0; i < 400 && ended == nullptr; ++i) {
            if (one.waitForFinished(50))
                ended = &one;
            else if (two.state() == QProcess::NotRunning || two.waitForFinished(50))
                ended = &two;
        }
        ASSERT_NE(ended, nullptr);
        QProcess* holder = ended == &one ? &two : &one;
        const QByteArray said = ended->readAll();
        EXPECT_EQ(ended->exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains("is in use by another issuing process")) << said.toStdString();
        // The empty body is intended: the condition itself waits for output until a whole line has
        // arrived, or until nothing comes for 20 seconds.
        while (!holder->canReadLine() && holder->waitForReadyRead(20000)) {
        }
        EXPECT_EQ(holder->readLine().trimmed(), QByteArray("holding"));
        // The holder would go on holding the journal, so it is killed before its QProcess goes out
        // of scope.
        holder->kill();
        holder->waitForFinished(20000);
    }
}

// Two processes that both get past the lock (here: each removed its lock file) still never take
// the same record: taking it and beginning its attempt is one write transaction.
TEST_F(JournalTest, TwoProcessesPastTheLockNeverTakeTheSameRecord) {
#ifdef _WIN32
    GTEST_SKIP() << "a lock file held cannot be removed on Windows, so no second process gets past the lock "
                    "there; the transaction that keeps two past it apart is SQLite's, checked on POSIX";
#endif
    constexpr int kRows = 80;
    {
        std::string csv = "record,data\n";
        for (int i = 1; i <= kRows; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "R%03d,", i);
            std::string data;
            for (int b = 0; b < 48; ++b) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02X", b == 0 ? i : 0);
                data += byte;
            }
            csv += line + data + "\n";
        }
        WriteAll(Path("rows.csv"), QByteArray::fromStdString(csv));
    }
    QProcess one, two;
    one.start(QStringLiteral(ISSUANCE_CHILD_PATH), {QStringLiteral("race"), Path(), Path("rows.csv"), Path("one.bin"),
                                                    QStringLiteral("1"), QString::number(kRows)});
    ASSERT_TRUE(one.waitForReadyRead(20000));
    ASSERT_EQ(one.readLine().trimmed(), QByteArray("ready"));
    two.start(QStringLiteral(ISSUANCE_CHILD_PATH), {QStringLiteral("race"), Path(), Path("rows.csv"), Path("two.bin"),
                                                    QStringLiteral("2"), QString::number(kRows)});
    ASSERT_TRUE(two.waitForReadyRead(20000));
    ASSERT_EQ(two.readLine().trimmed(), QByteArray("ready"));
    one.write("go\n");
    two.write("go\n");
    one.closeWriteChannel();
    two.closeWriteChannel();
    ASSERT_TRUE(one.waitForFinished(120000)) << one.readAll().toStdString();
    ASSERT_TRUE(two.waitForFinished(120000)) << two.readAll().toStdString();
    ASSERT_EQ(one.exitCode(), 0) << one.readAll().toStdString();
    ASSERT_EQ(two.exitCode(), 0) << two.readAll().toStdString();

    Journal journal(PathS(), Journal::Access::Read);
    std::map<QString, int> issued;
    for (const AttemptRow& a : journal.Attempts(QString("race-job")))
        issued[a.record] += a.result == AttemptResult::Issued;
    EXPECT_EQ(issued.size(), static_cast<size_t>(kRows));
    for (const auto& [record, times] : issued)
        EXPECT_EQ(times, 1) << record.toStdString();
    // What the cards hold: every record on exactly one card.
    std::map<int, int> onCards;
    for (const char* cards : {"one.bin", "two.bin"}) {
        QFile file(Path(cards));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        constexpr size_t kCardSize = sizeof(cardrw::issuance::testing::ScriptedCard);
        for (size_t at = 0; at + kCardSize <= static_cast<size_t>(bytes.size()); at += kCardSize) {
            cardrw::issuance::testing::ScriptedCard card;
            std::memcpy(&card, bytes.constData() + at, kCardSize);
            if (card.writes > 0)
                ++onCards[card.data[0]];
        }
    }
    EXPECT_EQ(onCards.size(), static_cast<size_t>(kRows));
    for (const auto& [record, cards] : onCards)
        EXPECT_EQ(cards, 1) << "record " << record;
}

// Releases made beside a running issue, as `cardrw-cli journal release` makes them while a run
// goes on: each is another process's commit and checkpoint into the file the run guards, never
// taken for the file emptied, cut short or written over. Both end in the journal, whole.
TEST_F(JournalTest, ReleasesBesideARunningIssueAreNeverTakenForAnotherProgramsWrites) {
    constexpr int kDoubts = 100;
    constexpr int kRecords = 3000;
    const QString job = QStringLiteral("run job"), oldJob = QStringLiteral("old job");
    Journal run(PathS(), Journal::Access::Issue);
    for (int i = 1; i <= kDoubts; ++i)
        run.BeginAttempt({oldJob,
                          QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0')),
                          {0x20, 0, 0, static_cast<uint8_t>(i)},
                          1,
                          "abc",
                          "/dev/test"});
    std::vector<QString> records;
    for (int i = 1; i <= kRecords; ++i)
        records.push_back(QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')));

    QProcess amender;
    amender.setProcessChannelMode(QProcess::MergedChannels);
    amender.start(QStringLiteral(ISSUANCE_CHILD_PATH),
                  {QStringLiteral("release"), Path(), oldJob, QString::number(kDoubts)});
    ASSERT_TRUE(amender.waitForStarted(20000));
    // Record by record for as long as the releases go on (or the records last), each card's look
    // at the file first, as a run does.
    int issued = 0;
    try {
        for (; issued < kRecords && (issued < 20 || !amender.waitForFinished(0)); ++issued) {
            run.EnsureInPlace();
            const auto taken = run.TakeNextRecord(job, records, [&](const QString&) {
                return AttemptStart{
                    {}, {},    {0x10, 0, static_cast<uint8_t>(issued >> 8), static_cast<uint8_t>(issued)},
                    1,  "abc", "/dev/test"};
            });
            ASSERT_TRUE(taken);
            run.FinishAttempt(taken->attemptId, {.result = AttemptResult::Issued});
        }
        run.EnsureInPlace();
    } catch (const JournalError& error) {
        amender.waitForFinished(120000);
        FAIL() << "the run stopped after " << issued << " cards: " << error.what();
    }
    ASSERT_TRUE(amender.state() == QProcess::NotRunning || amender.waitForFinished(120000));
    EXPECT_EQ(amender.exitCode(), 0) << amender.readAll().toStdString();

    EXPECT_TRUE(run.UnknownRows(oldJob).empty());
    std::set<QString> released;
    for (const ReleaseRow& release : run.Releases(oldJob))
        released.insert(release.record);
    EXPECT_EQ(released.size(), static_cast<size_t>(kDoubts));
    std::map<QString, int> issuedRecords;
    for (const AttemptRow& a : run.Attempts(job)) {
        EXPECT_EQ(a.result, AttemptResult::Issued) << a.record.toStdString();
        ++issuedRecords[a.record];
    }
    EXPECT_EQ(issuedRecords.size(), static_cast<size_t>(issued));
    for (const auto& [record, times] : issuedRecords)
        EXPECT_EQ(times, 1) << record.toStdString();
    EXPECT_EQ(run.IntegrityCheck(), QStringLiteral("ok"));
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*.lost"), QStringLiteral("*.saved-*")}), QStringList())
        << "no lost note and no saved copy";
}

// A journal cut short by another program stops the run, by one byte as by a page: the guard
// reads sizes in whole pages, and the page that byte was in is gone.
TEST_F(JournalTest, AJournalCutShortStopsTheRunByAByteAsByAPage) {
    for (const int64_t cut : {int64_t{1}, int64_t{4096}}) {
        SCOPED_TRACE(cut);
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.sqlite");
        Journal journal(path.toStdString(), Journal::Access::Issue);
        journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R1", 1)), {.result = AttemptResult::Issued});
        const auto facts = FactsOf(path);
        ASSERT_TRUE(facts);
        ASSERT_TRUE(QFile::resize(path, facts->size - cut));
        const std::string error = OpenError([&] { journal.EnsureInPlace(); });
        EXPECT_NE(error.find("was emptied or cut short by another program"), std::string::npos) << error;
    }
}

// A device or a pipe is never a journal (SQLite would make its files beside it), and a lock file
// that names no process is said to be one.
TEST_F(JournalTest, RefusesADeviceAndNamesALockFileWithoutAProcess) {
#ifndef _WIN32 // Windows has no folder of devices to give
    for (auto access : {Journal::Access::Issue, Journal::Access::Amend}) {
        const std::string error = OpenError([&] { Journal j("/dev/null", access); });
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/null-journal")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/null.lock")));
#endif

    WriteAll(Path("journal.sqlite.lock"), "not a lock of ours");
    const std::string error = OpenError([&] { Journal j(PathS(), Journal::Access::Issue); });
    EXPECT_NE(error.find("names no process: if no cardrw-cli issues on this journal, remove the lock file"),
              std::string::npos)
        << error;
    EXPECT_EQ(ReadAll(Path("journal.sqlite.lock")), "not a lock of ours");
}

// A journal of the previous version keeps its attempts and releases; an issued card that was
// overwritten is told apart from a release by the operator.
TEST_F(JournalTest, ASecondVersionJournalIsMigratedWithItsReleasesToldApart) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v2"));
        db.setDatabaseName(Path());
        ASSERT_TRUE(db.open());
        MigrateJournal(db, 0, JournalMigrations().first(2));
        QSqlQuery query(db);
        for (const char* statement :
             {"INSERT INTO attempt (id, job, record, uid, sector, started, finished, result, data_sha256, port) VALUES "
              "(1, 'job', 'R1', '10000001', 1, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:01.000Z', 'issued', "
              "'a', '/dev/x'), (2, 'job', 'R2', '10000001', 1, '2026-01-01T00:00:02.000Z', "
              "'2026-01-01T00:00:03.000Z', 'issued', 'b', '/dev/x'), (3, 'job', 'R3', '10000003', 1, "
              "'2026-01-01T00:00:04.000Z', NULL, 'unknown', 'c', '/dev/x')",
              "INSERT INTO releases (job, record, attempt_id, reason, released) VALUES ('job', 'R1', 1, "
              "'overwritten: the card was issued record R2', '2026-01-01T00:00:03.000Z'), ('job', 'R3', 3, "
              "'card shredded', '2026-01-01T00:00:05.000Z')"})
            ASSERT_TRUE(query.exec(QString::fromUtf8(statement))) << query.lastError().text().toStdString();
        query.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("v2"));
    }
    Journal journal(PathS(), Journal::Access::Issue);
    const auto releases = journal.Releases("job");
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0].kind, ReleaseKind::Overwritten);
    EXPECT_EQ(releases[1].kind, ReleaseKind::Release);
    EXPECT_EQ(releases[1].reason, "card shredded");
    EXPECT_EQ(journal.IssuedRecords("job"), (std::set<QString>{"R2"}));
    EXPECT_EQ(journal.NextRecordToIssue("job", {"R1", "R2", "R3"}), "R1");
    const auto attempts = journal.Attempts("job");
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].releaseKind, ReleaseKind::Overwritten);
    EXPECT_EQ(attempts[2].releasedBy, "card shredded");
    EXPECT_EQ(attempts[2].operatorName, "");
}

// A card lost by its holder: its record goes to the next card, and the journal keeps the old
// card, the reason and who said so.
TEST_F(JournalTest, AReissuedRecordGoesToANewCardAndTheOldOneStaysJournalled) {
    Journal journal(PathS(), Journal::Access::Issue);
    AttemptStart start = JobAttempt("R1", 1);
    start.operatorName = "Li Na";
    journal.FinishAttempt(journal.BeginAttempt(start), {.result = AttemptResult::Issued});
    journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R2", 2)), {.result = AttemptResult::Unknown});

    EXPECT_FALSE(journal.Reissue("job", "R2", "not issued: in doubt")) << "only an issued record is re-issued";
    EXPECT_FALSE(journal.Reissue("job", "R9", "never seen"));
    EXPECT_FALSE(journal.Release("job", "R1", "issued, not in doubt"));
    const auto reissue = journal.Reissue("job", "R1", "card lost by its holder", "Wang Wei");
    ASSERT_TRUE(reissue);
    EXPECT_EQ(reissue->kind, ReleaseKind::Reissue);
    EXPECT_EQ(reissue->holderUid, "10000001");
    EXPECT_EQ(reissue->operatorName, "Wang Wei");
    EXPECT_FALSE(journal.Reissue("job", "R1", "twice")) << "re-issued already: it waits for its new card";

    EXPECT_TRUE(journal.IssuedRecords("job").empty());
    EXPECT_FALSE(journal.IssuedTo("job", {0x10, 0, 0, 1})) << "the old card no longer holds the job's record";
    EXPECT_EQ(journal.NextRecordToIssue("job", {"R1", "R2", "R3"}), "R1");
    // Re-issued, the record is on no card: the export names none (the audit keeps the old card).
    EXPECT_NE(ExportCsv(journal, "job").toStdString().find("\r\nR1,,20"), std::string::npos)
        << ExportCsv(journal, "job").toStdString();
    EXPECT_NE(ExportCsv(journal, "job").toStdString().find(",re-issued,\r\n"), std::string::npos)
        << ExportCsv(journal, "job").toStdString();
    journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R1", 3)), {.result = AttemptResult::Issued});
    EXPECT_EQ(journal.IssuedTo("job", {0x10, 0, 0, 3})->record, "R1");

    const auto attempts = journal.Attempts("job");
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].operatorName, "Li Na");
    EXPECT_EQ(attempts[0].releaseKind, ReleaseKind::Reissue);
    EXPECT_EQ(attempts[0].releasedBy, "card lost by its holder");
    const auto releases = journal.Releases("job");
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].operatorName, "Wang Wei");

    const std::string csv = FormatAttempts(attempts, ListingFormat::Csv).toStdString();
    EXPECT_NE(csv.find(",card lost by its holder,reissue,Li Na,Wang Wei,\r\n"), std::string::npos) << csv;
    const std::string text = FormatAttempts(attempts, ListingFormat::Text).toStdString();
    EXPECT_NE(text.find(" by Wang Wei: card lost by its holder"), std::string::npos) << text;
    EXPECT_EQ(journal.ReplacedCard("job", {0x10, 0, 0, 1})->record, "R1");
    EXPECT_FALSE(journal.ReplacedCard("job", {0x10, 0, 0, 3}));
    EXPECT_NE(text.find("re-issued 20"), std::string::npos) << text;
    // The export gives the record's new card once it is issued there.
    EXPECT_NE(ExportCsv(journal, "job").toStdString().find("R1,10000003,"), std::string::npos)
        << ExportCsv(journal, "job").toStdString();

    // The audit tells every step in the order it happened, with who and why.
    const auto audit = AuditCsv(attempts, journal.Releases("job")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(audit.size(), 5) << audit.join('\n').toStdString();
    EXPECT_EQ(audit[0], "time,event,job,record,uid,uid_decimal,result,finished,operator,reason,detail");
    EXPECT_TRUE(audit[1].contains(",attempt,job,R1,10000001,0268435457,issued,") && audit[1].contains(",Li Na,,"))
        << audit[1].toStdString();
    EXPECT_TRUE(audit[2].contains(",attempt,job,R2,10000002,0268435458,unknown,")) << audit[2].toStdString();
    EXPECT_TRUE(audit[3].endsWith(",reissue,job,R1,10000001,0268435457,,,Wang Wei,card lost by its holder,"))
        << audit[3].toStdString();
    EXPECT_TRUE(audit[4].contains(",attempt,job,R1,10000003,0268435459,issued,")) << audit[4].toStdString();
}

// Within one millisecond the audit still tells cause before effect: a re-issue before the new
// attempt at its record, the attempt that overwrote a card before the release it caused.
TEST(JournalAudit, EventsOfOneMillisecondKeepTheirCausalOrder) {
    const QString t = "2026-12-16T10:00:00.000Z";
    AttemptRow first;
    first.id = 1;
    first.job = "j";
    first.record = "R1";
    first.uid = "10000001";
    first.started = first.finished = t;
    first.result = AttemptResult::Issued;
    AttemptRow again = first;
    again.id = 2;
    again.uid = "10000002";
    AttemptRow other = first;
    other.id = 3;
    other.record = "R2";
    other.uid = "10000002";
    const ReleaseRow reissue{1, "j", "R1", 1, "10000001", "lost", t, ReleaseKind::Reissue, "Li"};
    const ReleaseRow overwritten{2, "j", "R1", 2, "10000002", "overwritten", t, ReleaseKind::Overwritten, ""};
    const auto lines = AuditCsv({first, again, other}, {reissue, overwritten}).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    const QStringList events = {lines[1].section(',', 1, 3), lines[2].section(',', 1, 3), lines[3].section(',', 1, 3),
                                lines[4].section(',', 1, 3), lines[5].section(',', 1, 3)};
    EXPECT_EQ(events,
              (QStringList{"attempt,j,R1", "reissue,j,R1", "attempt,j,R1", "attempt,j,R2", "overwritten,j,R1"}));
}

// A note of a journal lost from under a run refuses its name until the file it names is back
// there, and that file only: not another put there, not one given the same inode number since.
TEST_F(JournalTest, ALostNoteIsLiftedOnlyByTheFileItNames) {
    const QString name = Path(), kept = dir_.filePath("kept.sqlite"), other = dir_.filePath("other.sqlite");
    const auto refused = [&] {
        try {
            Journal::CheckName(PathS());
            return false;
        } catch (const JournalError& e) {
            return std::string(e.what()).find(".lost says the journal that was here was lost") != std::string::npos;
        }
    };
    { Journal journal(kept.toStdString(), Journal::Access::Issue); }
    { Journal journal(other.toStdString(), Journal::Access::Issue); }
    const std::optional<FileFacts> facts = FactsOf(kept);
    ASSERT_TRUE(facts);
    LeaveLostNote(name, "journal j was moved while this run used it", facts);

    ASSERT_TRUE(QFile::rename(other, name));
    EXPECT_TRUE(refused()) << "another journal put under the name";
    EXPECT_THROW(Journal(PathS(), Journal::Access::Issue), JournalError);
    ASSERT_TRUE(QFile::remove(name));
    EXPECT_TRUE(refused()) << "no journal under the name";

    // The note as another file with the kept file's inode number would meet it: born another time,
    // or (where the file system keeps no birth time) written at another time.
    QFile note(name + ".lost");
    ASSERT_TRUE(QFile::rename(kept, name));
    const FileIdentity id = facts->identity;
    for (const auto& [born, modified] : {std::pair{id.born + 1, facts->modified}, std::pair{int64_t{0}, int64_t{1}}}) {
        ASSERT_TRUE(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
        note.write(QStringLiteral("cardrw-lost-journal %1 %2 %3 %4\nmoved\n")
                       .arg(id.device)
                       .arg(id.inode)
                       .arg(born)
                       .arg(modified)
                       .toUtf8());
        note.close();
        EXPECT_TRUE(refused()) << born << " " << modified;
    }
    note.remove();
    LeaveLostNote(name, "journal j was moved while this run used it", facts);
    EXPECT_FALSE(refused()) << "the kept file is back under its name";
    EXPECT_FALSE(QFileInfo::exists(name + ".lost"));
    Journal journal(PathS(), Journal::Access::Issue);
}

namespace {
// Waits, with a deadline, until the file system's clock has moved on from `path`'s time, so that a
// later write to it changes its time.
bool ClockMovedOnFrom(const QString& path, const QString& scratch) {
    const std::optional<FileFacts> file = FactsOf(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (file && std::chrono::steady_clock::now() < deadline) {
        QFile touched(scratch);
        if (!touched.open(QIODevice::WriteOnly | QIODevice::Append) || touched.write("x", 1) != 1)
            return false;
        touched.close();
        if (const auto now = FactsOf(scratch); now && now->modified > file->modified)
            return true;
    }
    return false;
}
} // namespace

// Another connection's commit can be seen before its checkpoint has reached the file, which then
// changes with no commit to say so: that is no copy put over the journal, whether the run's own
// look could put the commit into the file or (a reader on an older snapshot) could not.
TEST_F(JournalTest, AnotherConnectionsLateCheckpointIsNoCopyPutOverTheJournal) {
    for (const bool readerOnAnOlderSnapshot : {false, true}) {
        SCOPED_TRACE(readerOnAnOlderSnapshot ? "a reader on an older snapshot" : "no other reader");
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.sqlite");
        Journal journal(path.toStdString(), Journal::Access::Issue);
        journal.FinishAttempt(journal.BeginAttempt(JobAttempt("R1", 1)), {.result = AttemptResult::Issued});
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("late"));
            other.setDatabaseName(path);
            ASSERT_TRUE(other.open());
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(path);
            ASSERT_TRUE(reader.open());
            QSqlQuery late(other), reading(reader);
            ASSERT_TRUE(late.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            if (readerOnAnOlderSnapshot) {
                ASSERT_TRUE(reading.exec(QStringLiteral("BEGIN")));
                ASSERT_TRUE(reading.exec(QStringLiteral("SELECT count(*) FROM attempt")) && reading.next());
            }
            ASSERT_TRUE(late.exec(QStringLiteral(
                "INSERT INTO attempt (job, record, uid, sector, started, finished, result, port) VALUES "
                "('other job', 'X1', '10000009', 1, '2027-01-04T00:00:00.000Z', '2027-01-04T00:00:01.000Z', "
                "'issued', 'x')")))
                << late.lastError().text().toStdString();
            EXPECT_NO_THROW(journal.EnsureInPlace()) << "the commit seen";
            if (readerOnAnOlderSnapshot) {
                ASSERT_TRUE(reading.exec(QStringLiteral("COMMIT")));
            }
            ASSERT_TRUE(ClockMovedOnFrom(path, dir.filePath("scratch")));
            ASSERT_TRUE(late.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")));
            EXPECT_NO_THROW(journal.EnsureInPlace()) << "the commit's checkpoint, late";
            EXPECT_TRUE(journal.IssuedTo(QStringLiteral("job"), {0x10, 0, 0, 1}));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("late"));
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }
}
