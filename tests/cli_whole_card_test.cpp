// The whole-card commands of cardrw-cli, end to end against the real cardrw-sim.

#include "card/card_image.h"
#include "card/image_file.h"
#include "card/value_block.h"
#include "cli/exit_status.h"
#include "cli_fixtures.h"
#include "protocol/access_bits.h"
#ifndef _WIN32
#include "umask_guard.h"
#endif

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#endif

using namespace cardrw;
using namespace cardrw::cli;
using namespace cardrw::card;

namespace {
Key K(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// A card in factory state with its trailers' access bytes FF078069.
CardImage FactoryCard() {
    RawImage raw{};
    const uint8_t block0[] = {0x12, 0x34, 0x56, 0x78, 0x08, 0x08, 0x04, 0x00};
    std::copy(std::begin(block0), std::end(block0), raw.begin());
    for (size_t s = 0; s < kSectors; ++s) {
        uint8_t* trailer = raw.data() + TrailerBlock(s) * kBlockSize;
        std::fill(trailer, trailer + kBlockSize, 0xFF);
        trailer[6] = 0xFF, trailer[7] = 0x07, trailer[8] = 0x80, trailer[9] = 0x69;
    }
    return CardImage::FromRaw(raw);
}

// Keys from the default list, mixed over the sectors, data in every sector and a value block.
CardImage MixedCard() {
    CardImage card = FactoryCard();
    card.SetKeyA(3, K("A0A1A2A3A4A5"));
    card.SetKeyB(3, K("B0B1B2B3B4B5"));
    card.SetKeyA(7, K("D3F7D3F7D3F7"));
    card.SetKeyA(9, K("A0A1A2A3A4A5"));
    for (size_t block = 4; block < kBlocks; ++block)
        if (block % 4 != 3) {
            std::array<uint8_t, kBlockSize> data{};
            data.fill(static_cast<uint8_t>(block));
            card.SetBlock(block, data);
        }
    card.SetBlock(5, EncodeValueBlock({-1234, 5}));
    return card;
}

QString Save(const QTemporaryDir& dir, const QString& name, const CardImage& card) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(SaveImageFile(path.toStdString(), card).ok());
    return path;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
} // namespace

TEST(CliWholeCard, ARepliesEndsAsSoonAsItIsWholeNotAfterTheQuietTime) {
    Sim sim;
    // A quiet time longer than the whole wait: only the whole-reply rule can end the reply in time.
    const Result fast = RunCli({"--port", sim.path, "--timeout", "2000", "--wait", "1000", "read"});
    EXPECT_EQ(fast.exit, kExitOk) << fast.err.toStdString();
    EXPECT_TRUE(fast.out.startsWith(kCard));
    const Result quiet =
        RunCli({"--port", sim.path, "--timeout", "2000", "--wait", "1000", "--quiet-time-only", "read"});
    // The quiet time alone could never end it within the wait: refused before anything is sent.
    EXPECT_EQ(quiet.exit, kExitBadArgument);
}

TEST(CliWholeCard, KeysFindsEveryKeyAndSavesThem) {
    QTemporaryDir dir;
    CardImage card = MixedCard();
    card.SetKeyA(12, K("112233445566")); // in no list
    Sim sim({"--card", Save(dir, "card.bin", card)});
    const Result r = RunCli({"--port", sim.path, "keys", "--sectors", "3,7,12", "--save", dir.filePath("found.keys")});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, "sector  key A         key B\n"
                     "     3  A0A1A2A3A4A5  B0B1B2B3B4B5\n"
                     "     7  D3F7D3F7D3F7  FFFFFFFFFFFF\n"
                     "    12  ------------  FFFFFFFFFFFF\n");
    EXPECT_EQ(Contents(dir.filePath("found.keys")), "A0A1A2A3A4A5\nB0B1B2B3B4B5\nD3F7D3F7D3F7\nFFFFFFFFFFFF\n");

    // An existing file is never replaced unasked, and nothing is sent.
    const Result again = RunCli({"--port", sim.path, "keys", "--save", dir.filePath("found.keys")});
    EXPECT_EQ(again.exit, kExitBadArgument);
    EXPECT_TRUE(again.err.contains("--force")) << again.err.toStdString();

    const Result json = RunCli({"--port", sim.path, "--json", "keys", "--sectors", "12"});
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object["card"].toString(), "12345678");
    const QJsonObject row = object["sectors"].toArray()[0].toObject();
    EXPECT_TRUE(row["key_a"].isNull());
    EXPECT_EQ(row["key_b"].toString(), "FFFFFFFFFFFF");
}

// Card files and key lists hold card keys: a new one is its user's only, whatever the umask, and
// a file replaced with --force keeps the mode its owner gave it.
TEST(CliWholeCard, FilesHoldingKeysAreCreatedForTheirUserOnly) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX mode bits and umask; on Windows a file is private by its folder's access list "
                    "(SaveWhole.OnWindowsANewFileIsPrivateByItsFolderAndStaysWritable)";
#else
    QTemporaryDir dir;
    Sim sim({"--card", Save(dir, "card.bin", MixedCard())});
    const QStringList port{"--port", sim.path};
    for (const mode_t mask : {mode_t{022}, mode_t{000}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const UmaskGuard guard(mask);
        const QString tag = QString::number(mask);
        const auto mode = [&](const QString& path) { return PermissionsOf(path.toLocal8Bit().constData()); };
        const QString keys = dir.filePath("found-" + tag + ".keys");
        const Result saved = RunCli(port + QStringList{"keys", "--save", keys});
        ASSERT_EQ(saved.exit, kExitOk) << saved.err.toStdString();
        EXPECT_EQ(mode(keys), 0600);
        for (const QString suffix : {"mct", "json", "bin", "mfd", "dump", "eml"}) {
            SCOPED_TRACE(suffix.toStdString());
            const QString path = dir.filePath("d-" + tag + "." + suffix);
            const Result dump = RunCli(port + QStringList{"dump", "--out", path, "--access", "FF078069"});
            ASSERT_EQ(dump.exit, kExitOk) << dump.err.toStdString();
            EXPECT_EQ(mode(path), 0600);
            const QString copy = dir.filePath("c-" + tag + "." + suffix);
            ASSERT_EQ(RunCli({"convert", path, copy}).exit, kExitOk);
            EXPECT_EQ(mode(copy), 0600);
            // Replaced on purpose: the owner's mode stays, never widened nor narrowed.
            ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0640), 0);
            ASSERT_EQ(RunCli(port + QStringList{"dump", "--out", path, "--access", "FF078069", "--force"}).exit,
                      kExitOk);
            EXPECT_EQ(mode(path), 0640);
        }
    }
#endif
}

TEST(CliWholeCard, KeysThatWorkedFirstSendFewerRequests) {
    QTemporaryDir dir;
    CardImage card = FactoryCard();
    for (size_t s = 0; s < kSectors; ++s) {
        card.SetKeyA(s, K("D0D1D2D3D4D5")); // last in the default list
        card.SetKeyB(s, K("D0D1D2D3D4D5"));
    }
    Sim sim({"--card", Save(dir, "card.bin", card)});
    const auto requests = [&](const QStringList& extra) {
        const Result r = RunCli(QStringList{"--port", sim.path, "--json", "keys", "--sectors", "0-3"} + extra);
        EXPECT_EQ(r.exit, kExitOk) << r.out.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object()["requests"].toInt();
    };
    EXPECT_EQ(requests({"--list-order"}), 4 * 2 * 18);
    EXPECT_EQ(requests({}), 18 + 1 + 3 * 2); // then each sector's first try opens it
}

TEST(CliWholeCard, ACardThatLeavesStopsTheSearchWithWhatWasFound) {
    QTemporaryDir dir;
    QFile keys(dir.filePath("one.keys"));
    keys.open(QIODevice::WriteOnly);
    keys.write("FFFFFFFFFFFF\n");
    keys.close();
    FarEnd reader;
    CliProcess cli({"--port", reader.Path(), "--wait", "300", "keys", "--keys", keys.fileName(), "--sectors", "0-1"});
    EXPECT_EQ(reader.Answer(SectorReply("00 12 34 56 78", 0)), 0x78);
    EXPECT_EQ(reader.Answer(SectorReply("00 12 34 56 78", 0)), 0x78);
    EXPECT_EQ(reader.Answer(Sealed("08")), 0x78); // no card
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitNoCard);
    EXPECT_TRUE(r.out.contains("     0  FFFFFFFFFFFF  FFFFFFFFFFFF")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("     1  ------------  ------------"));
    EXPECT_TRUE(r.err.contains("the card left the field")) << r.err.toStdString();
    EXPECT_FALSE(reader.NextRequest(300)) << "nothing is sent after the card left";
}

TEST(CliWholeCard, ADumpInEachFormatLoadsBackAndDiffsEqual) {
    QTemporaryDir dir;
    const QString original = Save(dir, "card.bin", MixedCard());
    Sim sim({"--card", original});
    for (const QString name : {"d.mct", "d.json", "d.bin", "d.mfd", "d.eml"}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        const Result dump = RunCli({"--port", sim.path, "dump", "--out", path, "--access", "FF078069"});
        ASSERT_EQ(dump.exit, kExitOk) << dump.err.toStdString();
        EXPECT_TRUE(dump.out.contains("16 of 16 sectors read"));
        EXPECT_TRUE(dump.out.contains("block 5: value block, value -1234, address 5")) << dump.out.toStdString();
        EXPECT_EQ(RunCli({"diff", original, path}).exit, 0) << RunCli({"diff", original, path}).out.toStdString();

        // The simulator holds the dumped card, and dumping it again gives the same card.
        const QString copy = dir.filePath("again-" + name);
        QFile::copy(path, copy);
        Sim reloaded({"--card", copy});
        const QString second = dir.filePath("second-" + name);
        ASSERT_EQ(RunCli({"--port", reloaded.path, "dump", "--out", second, "--access", "FF078069"}).exit, kExitOk);
        EXPECT_EQ(RunCli({"diff", path, second}).exit, 0);
    }
}

// A key that opens a sector may still not be allowed to read every block of it.
TEST(CliWholeCard, ASectorReadInPartIsNamedAndTheDumpIsNoSuccess) {
    QTemporaryDir dir;
    CardImage card = MixedCard();
    const auto access = cardrw::EncodeAccessBits({0, 0, 7, 1}); // block 2: no key reads it
    for (size_t i = 0; i < access.size(); ++i)
        card.Set(TrailerBlock(13), kAccessOffset + i, access[i]);
    Sim sim({"--card", Save(dir, "card.bin", card)});
    const QString mct = dir.filePath("x.mct");
    const Result r = RunCli({"--port", sim.path, "dump", "--out", mct});
    EXPECT_EQ(r.exit, kExitReaderFailure) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("15 of 16 sectors read whole") &&
                r.out.contains("read in part (the keys found may not read every block): sectors 13"))
        << r.out.toStdString();
    const auto saved = LoadImageFile(mct.toStdString());
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(saved->KnownBlock(52) && !saved->KnownBlock(54));
}

TEST(CliWholeCard, FormatsThatCannotSayUnknownAreRefused) {
    QTemporaryDir dir;
    CardImage card = MixedCard();
    card.SetKeyA(12, K("112233445566"));
    card.SetKeyB(12, K("112233445566"));
    Sim sim({"--card", Save(dir, "card.bin", card)});
    const QStringList port = {"--port", sim.path};
    const Result noAccess = RunCli(port + QStringList{"dump", "--out", dir.filePath("x.bin")});
    EXPECT_EQ(noAccess.exit, kExitBadArgument);
    EXPECT_TRUE(noAccess.err.contains("--access") && noAccess.err.contains(".mct or .json"))
        << noAccess.err.toStdString();
    const Result notRead = RunCli(port + QStringList{"dump", "--out", dir.filePath("x.eml"), "--access", "FF078069"});
    EXPECT_NE(notRead.exit, kExitOk);
    EXPECT_TRUE(notRead.err.contains("sector 12 was not read")) << notRead.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.bin")) || QFile::exists(dir.filePath("x.eml")));

    // Saved, but no full backup: the exit status says so.
    const QString mct = dir.filePath("x.mct");
    const Result partial = RunCli(port + QStringList{"dump", "--out", mct});
    ASSERT_EQ(partial.exit, kExitReaderFailure) << partial.err.toStdString();
    EXPECT_TRUE(partial.out.contains("15 of 16 sectors read whole") &&
                partial.out.contains("not read (no key found): sectors 12"))
        << partial.out.toStdString();
    EXPECT_TRUE(Contents(mct).contains("+Sector: 12\n*No keys found or dead sector"));
    const QByteArray before = Contents(mct);
    EXPECT_EQ(RunCli(port + QStringList{"dump", "--out", mct}).exit, kExitBadArgument);
    EXPECT_EQ(Contents(mct), before);
    const Result convert = RunCli({"convert", mct, dir.filePath("y.bin"), "--access", "FF078069"});
    EXPECT_EQ(convert.exit, kExitBadArgument);
    EXPECT_TRUE(convert.err.contains(".mct or .json"));
    EXPECT_EQ(RunCli({"convert", mct, dir.filePath("y.json")}).exit, kExitOk);
    // Sector 12 is unknown in both: never called equal.
    const Result notCompared = RunCli({"diff", mct, dir.filePath("y.json")});
    EXPECT_EQ(notCompared.exit, 1);
    EXPECT_TRUE(notCompared.out.contains("not compared: the data of sectors 12 is unknown in both"))
        << notCompared.out.toStdString();
    const Result differs = RunCli({"diff", mct, dir.filePath("card.bin")});
    EXPECT_EQ(differs.exit, 1);
    EXPECT_TRUE(differs.out.contains("?? ?? ?? ??")) << differs.out.toStdString();
    EXPECT_EQ(RunCli({"diff", mct, dir.filePath("missing.bin")}).exit, kExitBadArgument);
}

TEST(CliWholeCard, RestoreWritesThePlanOnlyWhenConfirmedAndVerifiesIt) {
    QTemporaryDir dir;
    const QString cardPath = Save(dir, "card.bin", MixedCard());
    Sim sim({"--card", cardPath});
    CardImage wanted = MixedCard();
    std::array<uint8_t, kBlockSize> data{};
    data.fill(0x5A);
    wanted.SetBlock(12, data); // sector 3, opened by key A A0A1A2A3A4A5
    wanted.SetBlock(1, data);  // sector 0: blocks 1-2 only
    const QString file = Save(dir, "wanted.bin", wanted);
    const QStringList restore = {"--port", sim.path, "restore", file, "--sectors", "3"};

    const Result unconfirmed = RunCli(restore); // stdin is no terminal
    EXPECT_EQ(unconfirmed.exit, kExitBadArgument);
    EXPECT_TRUE(unconfirmed.out.contains("sector 3: blocks 0-2 with key A A0A1A2A3A4A5"))
        << unconfirmed.out.toStdString();
    EXPECT_EQ(RunCli({"diff", cardPath, Save(dir, "before.bin", MixedCard())}).exit, 0) << "nothing was written";

    const Result done = RunCli(restore + QStringList{"--yes"});
    EXPECT_EQ(done.exit, kExitOk) << done.err.toStdString();
    EXPECT_TRUE(done.out.contains("written: 3\nverified: 3\n")) << done.out.toStdString();

    // Sector 0's block 0 is kept; the plan says so and counts the one-go write as a problem.
    const Result zero = RunCli({"--port", sim.path, "restore", file, "--sectors", "0", "--yes"});
    EXPECT_EQ(zero.exit, kExitBadArgument);
    EXPECT_TRUE(zero.out.contains("block 0 is read-only and kept as the card has it")) << zero.out.toStdString();
}

TEST(CliWholeCard, RestoreNeverWritesABrickingTrailer) {
    const char* const refused[] = {"7F0F0869", "778F0869", "77878869", "FF078169", "00000000", "FFFFFFFF"};
    for (const char* access : refused) {
        SCOPED_TRACE(access);
        QTemporaryDir dir;
        const QString cardPath = Save(dir, "card.bin", FactoryCard());
        Sim sim({"--card", cardPath});
        CardImage wanted = FactoryCard();
        const QByteArray bytes = QByteArray::fromHex(access);
        for (size_t i = 0; i < kAccessBytes; ++i)
            wanted.Set(TrailerBlock(2), kAccessOffset + i, static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]));
        const QString file = Save(dir, "wanted.bin", wanted);
        const Result r =
            RunCli({"--port", sim.path, "restore", file, "--sectors", "2", "--trailers", "--yes", "--force"});
        EXPECT_NE(r.exit, kExitOk);
        EXPECT_TRUE(r.out.contains("trailer refused: access bytes " + QString(access))) << r.out.toStdString();
        const auto now = LoadImageFile(cardPath.toStdString());
        ASSERT_TRUE(now.ok());
        EXPECT_EQ(now->AccessBytes(2), (std::array<uint8_t, 4>{0xFF, 0x07, 0x80, 0x69}));
    }
}

TEST(CliWholeCard, RestoreWritesASafeTrailerAndTheNewKeysOpenTheSector) {
    QTemporaryDir dir;
    Sim sim({"--card", Save(dir, "card.bin", FactoryCard())});
    CardImage wanted = FactoryCard();
    wanted.SetKeyA(4, K("A0A1A2A3A4A5"));
    wanted.SetKeyB(4, K("B0B1B2B3B4B5"));
    const Result r =
        RunCli({"--port", sim.path, "restore", Save(dir, "w.bin", wanted), "--sectors", "4", "--trailers", "--yes"});
    EXPECT_EQ(r.exit, kExitOk) << r.out.toStdString() << r.err.toStdString();
    const Result keys = RunCli({"--port", sim.path, "keys", "--sectors", "4"});
    EXPECT_TRUE(keys.out.contains("     4  A0A1A2A3A4A5  B0B1B2B3B4B5")) << keys.out.toStdString();
}

namespace {
void SetAccess(CardImage& card, size_t sector, const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    for (size_t i = 0; i < kAccessBytes; ++i)
        card.Set(TrailerBlock(sector), kAccessOffset + i, static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]));
}

// Sectors 4 and 5 on the most common secured layout: 7F078869, where only key B may write the trailer.
CardImage SecuredCard() {
    CardImage card = FactoryCard();
    for (const size_t s : {4, 5}) {
        card.SetKeyA(s, K("A0A1A2A3A4A5"));
        card.SetKeyB(s, K("B0B1B2B3B4B5"));
        SetAccess(card, s, "7F078869");
    }
    return card;
}

QString KeyFile(const QTemporaryDir& dir, const QStringList& keys) {
    const QString path = dir.filePath("card.keys");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write((keys.join('\n') + '\n').toUtf8());
    return path;
}
} // namespace

// The reader cannot read a trailer's present access bytes: the key the file's access bytes let write
// it goes first, the other key only when the card refuses that one, and the report names the key
// that wrote each trailer.
TEST(CliWholeCard, RestoreWritesATrailerWithTheKeyTheCardLetsWriteIt) {
    const struct {
        const char* name;
        const char* fileAccess;
        QStringList keys;
        int exit;
        QString plan;   // sector 4's line
        QString report; // on stdout, or on stderr for a failure
    } cases[] = {
        {"the access bytes let key B alone",
         "7F078869",
         {"A0A1A2A3A4A5", "B0B1B2B3B4B5"},
         kExitOk,
         "with key B B0B1B2B3B4B5, else with key A A0A1A2A3A4A5\n",
         "trailers written: 4 with key B; 5 with key B\n"},
        {"the file's access bytes let key A, the card's do not",
         "FF078069",
         {"A0A1A2A3A4A5", "B0B1B2B3B4B5"},
         kExitOk,
         "with key A A0A1A2A3A4A5, else with key B B0B1B2B3B4B5\n",
         "trailers written: 4 with key B (key A refused); 5 with key B (key A refused)\n"},
        {"only key A known",
         "7F078869",
         {"A0A1A2A3A4A5"},
         kExitReaderFailure,
         "with key A A0A1A2A3A4A5\n",
         "cardrw-cli: sector 4: the trailer write was refused: key A refused ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString cardPath = Save(dir, "card.bin", SecuredCard());
        Sim sim({"--card", cardPath});
        CardImage wanted = SecuredCard();
        for (const size_t s : {4, 5}) {
            wanted.SetKeyA(s, K("C0C1C2C3C4C5"));
            wanted.SetKeyB(s, K("D0D1D2D3D4D5"));
            SetAccess(wanted, s, c.fileAccess);
        }
        const Result r = RunCli({"--port", sim.path, "restore", Save(dir, "wanted.bin", wanted), "--sectors", "4,5",
                                 "--trailers", "--keys", KeyFile(dir, c.keys), "--yes"});
        EXPECT_EQ(r.exit, c.exit) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(
            r.out.contains("  sector 4: trailer (key A, access bytes " + QString(c.fileAccess) + ", key B) " + c.plan))
            << r.out.toStdString();
        EXPECT_TRUE((r.exit == kExitOk ? r.out : r.err).contains(c.report))
            << r.out.toStdString() << r.err.toStdString();

        const auto now = LoadImageFile(cardPath.toStdString());
        ASSERT_TRUE(now.ok());
        const CardImage expected = r.exit == kExitOk ? wanted : SecuredCard();
        for (const size_t s : {4, 5})
            EXPECT_EQ(now->KnownBlock(TrailerBlock(s)), expected.KnownBlock(TrailerBlock(s))) << "sector " << s;
    }
}

TEST(CliWholeCard, ValueBlocksByHandAndInRead) {
    const struct {
        QStringList arguments;
        int exit;
        QString out;
    } cases[] = {
        {{"value", "encode", "100", "3"}, 0, "640000009BFFFFFF6400000003FC03FC\n"},
        {{"value", "encode", "-1234", "5"}, 0, "2EFBFFFFD10400002EFBFFFF05FA05FA\n"},
        {{"value", "decode", "2EFBFFFFD10400002EFBFFFF05FA05FA"}, 0, "value -1234, address 5\n"},
        {{"value", "decode", "2EFBFFFFD10400002EFBFFFF05FA05FB"}, 1, ""},
        {{"value", "decode", "12"}, 2, ""},
        {{"value", "encode", "1", "256"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
    QTemporaryDir dir;
    Sim sim({"--card", Save(dir, "card.bin", MixedCard())});
    const Result read = RunCli({"--port", sim.path, "read", "--sector", "1", "--key", "FFFFFFFFFFFF"});
    EXPECT_TRUE(read.out.endsWith("block 1: value block, value -1234, address 5\n")) << read.out.toStdString();
    const Result json = RunCli({"--port", sim.path, "--json", "read", "--sector", "1"});
    const QJsonObject value =
        QJsonDocument::fromJson(json.out.toUtf8()).object()["value_blocks"].toArray()[0].toObject();
    EXPECT_EQ(value["value"].toInt(), -1234);
    EXPECT_EQ(value["address"].toInt(), 5);
}

TEST(CliWholeCard, BadArgumentsAreRefusedBeforeThePortOpens) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.keys"));
    bad.open(QIODevice::WriteOnly);
    bad.write("# comment\nFFFFFFFFFFFF\nFFFFFFFFFFF\n");
    bad.close();
    QFile::copy(bad.fileName(), dir.filePath("list.mct"));
    FarEnd reader; // answers nothing: a request sent would show as one received
    const QStringList port = {"--port", reader.Path()};
    struct Case {
        QStringList arguments;
        QString error;
    };
    std::vector<Case> cases = {
        {{"keys", "--sectors", "16"}, "--sectors: '16'"},
        {{"keys", "--sectors", "5-3"}, "--sectors: '5-3'"},
        {{"keys", "--keys", bad.fileName()}, "line 3"},
        {{"keys", "--keys", dir.filePath("missing.keys")}, "missing.keys"},
        {{"dump"}, "--out"},
        {{"dump", "--out", dir.filePath("x.txt")}, "x.txt"},
        {{"dump", "--out", dir.filePath("x.bin"), "--access", "FF078169"}, "do not match"},
        {{"dump", "--out", dir.filePath("no/such/folder/x.mct")}, "does not exist"},
        {{"dump", "--out", dir.filePath("list.mct"), "--keys", dir.filePath("list.mct"), "--force"}, "--out"},
        {{"keys", "--keys", dir.path()}, "is a folder"},
        {{"restore", dir.filePath("missing.mct")}, "missing.mct"},
        {{"convert", dir.filePath("missing.mct"), dir.filePath("y.bin")}, "missing.mct"},
        {{"value", "add", "1"}, "decode or encode"},
    };
#ifndef _WIN32 // a named pipe in a folder, and symbolic links any user makes, are POSIX's
    mkfifo(dir.filePath("pipe.mct").toLocal8Bit().constData(), 0600);
    QFile::link(dir.filePath("pipe.mct"), dir.filePath("to-pipe.keys"));
    cases.push_back({{"dump", "--out", dir.filePath("pipe.mct"), "--force"}, "is not a regular file"});
    cases.push_back({{"keys", "--save", dir.filePath("to-pipe.keys"), "--force"}, "is not a regular file"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(port + c.arguments);
        EXPECT_EQ(r.exit, kExitBadArgument);
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    }
    EXPECT_FALSE(reader.NextRequest(100));
}

namespace {
std::array<uint8_t, kBlockSize> Filled(uint8_t byte) {
    std::array<uint8_t, kBlockSize> block{};
    block.fill(byte);
    return block;
}

#ifndef _WIN32
// cardrw-cli restore with its standard input on a terminal, as an operator runs it.
class RestoreAtATerminal {
public:
    explicit RestoreAtATerminal(const QStringList& arguments) {
        process_.setStandardInputFile(QString::fromStdString(terminal_.SlavePath()));
        process_.start(QStringLiteral(CARDRW_CLI_PATH), arguments);
        process_.waitForStarted();
    }
    ~RestoreAtATerminal() {
        process_.kill();
        process_.waitForFinished();
    }
    // Waits for the question, then (after `meanwhile`, what happens while the operator reads the
    // plan) types the answer.
    bool Answer(const QString& typed, const std::function<bool()>& meanwhile = {}) {
        const bool asked = WaitFor(
            [this] {
                out_ += QString::fromUtf8(process_.readAllStandardOutput());
                return out_.contains("Type yes: ");
            },
            10000);
        if (asked && meanwhile && !meanwhile())
            return false;
        const QByteArray bytes = (typed + "\n").toUtf8();
        WriteFar(terminal_.MasterFd(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return asked;
    }
    // Waits for the question, then sends the signal instead of an answer.
    bool Signal(int signal) {
        const bool asked = WaitFor(
            [this] {
                out_ += QString::fromUtf8(process_.readAllStandardOutput());
                return out_.contains("Type yes: ");
            },
            10000);
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        return asked;
    }
    Result Finish() {
        WaitFor([this] { return process_.state() == QProcess::NotRunning; }, 10000);
        return {process_.exitCode(), out_ + QString::fromUtf8(process_.readAllStandardOutput()),
                QString::fromUtf8(process_.readAllStandardError())};
    }

private:
    cardrw::sim::PseudoTerminal terminal_;
    QProcess process_;
    QString out_;
};
#endif
} // namespace

TEST(CliWholeCard, RestoreAsksAtATerminalAndWritesOnlyAfterYes) {
#ifdef _WIN32
    GTEST_SKIP() << "a pseudo-terminal stands for the operator's terminal, and POSIX signals end the question; "
                    "on Windows the question reads the console (cli/terminal_windows.cpp)";
#else
    QTemporaryDir dir;
    const QString cardPath = Save(dir, "card.bin", MixedCard());
    Sim sim({"--card", cardPath});
    CardImage wanted = MixedCard();
    wanted.SetBlock(12, Filled(0x5A));
    const QString file = Save(dir, "wanted.bin", wanted);
    const QStringList restore = {"--port", sim.path, "restore", file, "--sectors", "3"};
    const QByteArray before = Contents(cardPath);

    for (const QString answer : {"no", "YES please", "", "y"}) {
        SCOPED_TRACE(answer.toStdString());
        RestoreAtATerminal cli(restore);
        EXPECT_TRUE(cli.Answer(answer));
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, kExitReaderFailure);
        EXPECT_TRUE(r.err.contains("nothing was written: not confirmed")) << r.err.toStdString();
        EXPECT_EQ(Contents(cardPath), before);
    }

    for (const auto& [signal, exit] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        RestoreAtATerminal cli(restore);
        EXPECT_TRUE(cli.Signal(signal));
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, exit) << "ended at once, with no answer typed";
        EXPECT_TRUE(r.err.contains("nothing was written: interrupted at the question")) << r.err.toStdString();
        EXPECT_EQ(Contents(cardPath), before);
    }

    RestoreAtATerminal cli(restore);
    EXPECT_TRUE(cli.Answer("yes"));
    const Result r = cli.Finish();
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("written: 3\nverified: 3\n")) << r.out.toStdString();
    EXPECT_EQ(LoadImageFile(cardPath.toStdString())->KnownBlock(12), Filled(0x5A));
#endif
}

// While the operator reads the plan at the question, the card goes or another takes its place.
TEST(CliWholeCard, ACardTakenAwayOrReplacedWhileThePlanIsReadGetsNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "a pseudo-terminal stands for the operator's terminal, and POSIX signals end the question; "
                    "on Windows the question reads the console (cli/terminal_windows.cpp)";
#else
    const struct {
        const char* name;
        QString command;
        int exit;
        const char* why;
    } cases[] = {
        {"another card put in its place", "swap 9ABCDEF0", kExitCardSwapped,
         "nothing was written: another card (9ABCDEF0) answered instead of 12345678"},
        {"the card taken away", "absent", kExitNoCard, "nothing was written: the card left the field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("cards");
        const QString first = Save(dir, "cards/12345678.bin", MixedCard());
        Sim sim({"--control", "--card", dir.filePath("cards")});
        ASSERT_TRUE(sim.Command("present 12345678"));
        CardImage wanted = MixedCard();
        wanted.SetBlock(4, Filled(0x5A));
        RestoreAtATerminal cli({"--port", sim.path, "restore", Save(dir, "wanted.bin", wanted), "--sectors", "1"});
        EXPECT_TRUE(cli.Answer("yes", [&] { return sim.Command(c.command); }));
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
        EXPECT_EQ(Contents(first), Contents(Save(dir, "before.bin", MixedCard())));
        EXPECT_FALSE(QFile::exists(dir.filePath("cards/9ABCDEF0.bin"))) << "the other card was changed";
    }
#endif
}

// The scripted reader plays a card that passes the check after the question and is gone or replaced
// at the first write.
TEST(CliWholeCard, ACardReplacedOrGoneAtTheWriteIsReportedAsSuch) {
    const struct {
        const char* name;
        std::vector<uint8_t> secondWriteReply;
        int exit;
        const char* out;
        const char* why;
    } cases[] = {
        {"another card took the write", Sealed("00 9A BC DE F0"), kExitCardSwapped,
         "written to another card: sector 2 (data) to card 9ABCDEF0\n",
         "sector 2 was written to another card (9ABCDEF0), not to 12345678; the restore stopped there"},
        {"the card left", Sealed("08"), kExitNoCard, "possibly written: 2\n",
         "the card left the field during the data write of sector 2; whether the card took it is unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CardImage wanted = FactoryCard();
        wanted.SetBlock(4, Filled(0x5A));
        wanted.SetBlock(8, Filled(0x5B));
        wanted.SetBlock(12, Filled(0x5C));
        FarEnd reader;
        CliProcess cli({"--port", reader.Path(), "--wait", "5000", "restore", Save(dir, "wanted.bin", wanted),
                        "--sectors", "1-3", "--yes"});
        int writes = 0;
        // Until the second write: a program started on a loaded machine may take seconds to ask.
        while (writes < 2) {
            const auto request = reader.NextRequest(30000);
            if (!request)
                break;
            const uint8_t command = (*request)[1];
            if (command == 0x78) // every read: the key opens, the card holds zeros
                reader.Send(SectorReply("00 12 34 56 78", 0));
            else if (command == 0xF0)
                reader.Send(Sealed("00 12 34 56 78"));
            else if (command == 0x69 && ++writes == 1)
                reader.Send(Sealed("00 12 34 56 78")); // sector 1: taken by the card planned
            else if (command == 0x69)
                reader.Send(c.secondWriteReply);
        }
        const Result r = cli.Finish();
        EXPECT_FALSE(reader.NextRequest(300)) << "nothing is sent after the second write";
        EXPECT_EQ(writes, 2);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        // Sector 1 was written and never read back: the report says so.
        EXPECT_TRUE(r.out.contains("written: 1\nverified: none\n")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("not verified: 1\n")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("not written, the restore stopped first: 3\n")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
    }
}

// The scripted reader puts the end of the card exactly between the write and its read-back.
TEST(CliWholeCard, TheReadBackNeverComparesWithAnotherCardNorCountsAGoneCard) {
    const struct {
        const char* name;
        std::vector<uint8_t> readBack;
        int exit;
        const char* why;
    } cases[] = {
        {"the card left", Sealed("08"), kExitNotVerified, "the card left the field"},
        {"another card holding the same data", SectorReply("00 9A BC DE F0", 0x5A), kExitCardSwapped,
         "another card (9ABCDEF0) answered instead of 12345678; nothing was compared with it"},
        {"another card refusing the key", Sealed("0C 9A BC DE F0"), kExitCardSwapped,
         "another card (9ABCDEF0) answered instead of 12345678; nothing was compared with it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CardImage wanted = FactoryCard();
        wanted.SetBlock(4, Filled(0x5A));
        FarEnd reader;
        CliProcess cli({"--port", reader.Path(), "--wait", "5000", "restore", Save(dir, "wanted.bin", wanted),
                        "--sectors", "1", "--yes"});
        EXPECT_EQ(reader.Answer(SectorReply("00 12 34 56 78", 0)), 0x78); // key A opens, the card holds zeros
        EXPECT_EQ(reader.Answer(SectorReply("00 12 34 56 78", 0)), 0x78); // key B opens
        EXPECT_EQ(reader.Answer(Sealed("00 12 34 56 78")), 0xF0);         // the same card, still there
        EXPECT_EQ(reader.Answer(Sealed("00 12 34 56 78")), 0x69);         // the write, taken
        EXPECT_EQ(reader.Answer(c.readBack), 0x78);
        const Result r = cli.Finish();
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("written: 1\nverified: none\n")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("failed: none\nnot verified: 1\n")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("; sector 1 is written but not verified")) << r.err.toStdString();
        EXPECT_FALSE(reader.NextRequest(300)) << "nothing is sent after the read-back stopped";
    }
}

TEST(CliWholeCard, RestoreWithForceSkipsEverySectorWithAProblemWhole) {
    QTemporaryDir dir;
    const QString cardPath = Save(dir, "card.bin", FactoryCard());
    Sim sim({"--card", cardPath});
    CardImage wanted = FactoryCard();
    wanted.SetBlock(8, Filled(0x5A)); // sector 2: new data, but a trailer that would lock it
    const QByteArray locking = QByteArray::fromHex("7F0F0869");
    for (size_t i = 0; i < kAccessBytes; ++i)
        wanted.Set(TrailerBlock(2), kAccessOffset + i, static_cast<uint8_t>(locking[static_cast<qsizetype>(i)]));
    wanted.SetBlock(16, Filled(0x5B)); // sector 4: new data, nothing in the way
    const QString file = Save(dir, "wanted.bin", wanted);
    const Result r =
        RunCli({"--port", sim.path, "restore", file, "--sectors", "2,4", "--trailers", "--yes", "--force"});
    EXPECT_EQ(r.exit, kExitReaderFailure) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("  sector 2: skipped whole, nothing is written to it (1 problem)\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("--force: the plan names 1 problem; sectors with a problem are skipped whole.\n"));
    EXPECT_TRUE(r.out.contains("written: 4\nverified: 4\nunchanged: none\nskipped: 2\nfailed: none\n"))
        << r.out.toStdString();
    const auto now = LoadImageFile(cardPath.toStdString());
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(now->KnownBlock(8), Filled(0)) << "nothing is written to a sector with a problem";
    EXPECT_EQ(now->KnownBlock(16), Filled(0x5B));
    EXPECT_EQ(now->AccessBytes(2), (std::array<uint8_t, 4>{0xFF, 0x07, 0x80, 0x69}));

    const Result help = RunCli({"restore", "--help"});
    EXPECT_TRUE(help.out.contains("each sector with a problem is skipped whole")) << help.out.toStdString();
}

TEST(CliWholeCard, RestorePlanNamesWhatItSeesPlainly) {
    QTemporaryDir dir;
    Sim sim({"--card", Save(dir, "card.bin", MixedCard())});
    CardImage wanted = MixedCard();
    wanted.SetBlock(20, Filled(0x5A)); // sector 5: new data under access bytes whose copies disagree
    const QByteArray malformed = QByteArray::fromHex("FF078169");
    for (size_t i = 0; i < kAccessBytes; ++i)
        wanted.Set(TrailerBlock(5), kAccessOffset + i, static_cast<uint8_t>(malformed[static_cast<qsizetype>(i)]));
    wanted.SetBlock(1, Filled(0x5B)); // sector 0: a problem
    const QString file = Save(dir, "wanted.bin", wanted);

    const Result r = RunCli({"--port", sim.path, "restore", file, "--sectors", "4,5", "--yes"});
    EXPECT_EQ(r.exit, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("  sector 4: unchanged, the card already holds what the file holds\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("sector 5: the file's access bytes FF078169 are malformed (their inverted copies "
                               "disagree); the key is chosen without them"))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("does not know")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("written: 5\nverified: 5\nunchanged: 4\nskipped: none\nfailed: none\n"))
        << r.out.toStdString();

    const Result one = RunCli({"--port", sim.path, "restore", file, "--sectors", "0", "--yes"});
    EXPECT_EQ(one.exit, kExitBadArgument);
    EXPECT_TRUE(one.err.contains("the plan names 1 problem;")) << one.err.toStdString();
    const Result two = RunCli({"--port", sim.path, "restore", file, "--sectors", "0,5", "--trailers", "--yes"});
    EXPECT_EQ(two.exit, kExitBadArgument);
    EXPECT_TRUE(two.err.contains("the plan names 2 problems;")) << two.err.toStdString();
}

// No card was ever there: that is not a card that left.
TEST(CliWholeCard, AnEmptyFieldIsNotACardThatLeft) {
    Sim sim({"--no-card"});
    for (const QString command : {"keys", "dump"}) {
        SCOPED_TRACE(command.toStdString());
        QTemporaryDir dir;
        QStringList arguments = {"--port", sim.path, command};
        if (command == "dump")
            arguments << "--out" << dir.filePath("x.mct");
        const Result r = RunCli(arguments);
        EXPECT_EQ(r.exit, kExitNoCard);
        EXPECT_TRUE(r.err.contains("no card in the field") && !r.err.contains("left")) << r.err.toStdString();
    }
}

namespace {
// The member at `path` ("plan/0/data_key/key"): names go into objects, numbers into arrays.
QJsonValue At(QJsonValue value, const QString& path) {
    for (const QString& step : path.split('/')) {
        bool index = false;
        const int n = step.toInt(&index);
        value = index ? value.toArray().at(n) : value.toObject().value(step);
    }
    return value;
}

const QJsonValue kAbsent(QJsonValue::Undefined);

// The whole of stdout is one JSON object on one line.
QJsonObject OneObject(const Result& r) {
    EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_TRUE(document.isObject()) << r.out.toStdString();
    return document.object();
}
} // namespace

// With --json every command prints one object on stdout with its exit status and what its text
// output says; a stop or a refusal is in that same object, never in a second one.
TEST(CliWholeCard, JsonOfEveryCommandCarriesWhatItsTextSays) {
    QTemporaryDir dir;
    const QString cardPath = Save(dir, "card.bin", MixedCard());
    Sim sim({"--card", cardPath});
    CardImage wanted = MixedCard();
    wanted.SetBlock(12, Filled(0x5A)); // sector 3, opened by key A A0A1A2A3A4A5
    wanted.SetBlock(1, Filled(0x5A));  // sector 0: block 0 is kept, a problem for the one-go write
    const QString wantedPath = Save(dir, "wanted.bin", wanted);
    RawImage otherRaw = *MixedCard().Raw();
    const uint8_t otherUid[] = {0xAA, 0xBB, 0xCC, 0xDD};
    std::copy(std::begin(otherUid), std::end(otherUid), otherRaw.begin());
    const QString otherUidPath = Save(dir, "other.bin", CardImage::FromRaw(otherRaw));
    CardImage unknownSector = MixedCard();
    unknownSector.MarkNotRead(3);
    const QString unknownPath = Save(dir, "unknown.mct", unknownSector);
    const QString wrongKeys = dir.filePath("wrong.keys");
    QFile keyFile(wrongKeys);
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write("112233445566\n");
    keyFile.close();
    const QStringList port = {"--port", sim.path};
    const QString block12 = QString("5A ").repeated(16).trimmed();
    const QString block12Before = QString("0C ").repeated(16).trimmed();

    const struct {
        QStringList arguments;
        int exit;
        std::vector<std::pair<QString, QJsonValue>> members;
    } cases[] = {
        {{"access", "FF078069"},
         0,
         {{"exit", 0},
          {"access", "FF078069"},
          {"valid", true},
          {"conditions/block0", "000"},
          {"conditions/trailer", "001"}}},
        {{"access", "FFFFFF69"}, 2, {{"exit", 2}, {"valid", false}, {"text/0", "无效"}, {"conditions", kAbsent}}},
        {{"access", "--encode", "--block0", "100", "--block1", "100", "--block2", "100", "--trailer", "011"},
         0,
         {{"exit", 0}, {"access", "78778869"}}},
        {{"value", "decode", "2EFBFFFFD10400002EFBFFFF05FA05FA"}, 0, {{"exit", 0}, {"value", -1234}, {"address", 5}}},
        {{"convert", cardPath, dir.filePath("c.mct")},
         0,
         {{"exit", 0}, {"file", dir.filePath("c.mct")}, {"format", "mct"}, {"card", "12345678"}, {"unknown_bytes", 0}}},
        {{"convert", unknownPath, dir.filePath("c.json")}, 0, {{"format", "json"}, {"unknown_bytes", 64}}},
        {{"convert", unknownPath, dir.filePath("c.bin")}, 2, {{"exit", 2}}},
        {{"diff", cardPath, dir.filePath("c.mct")},
         0,
         {{"exit", 0}, {"equal", true}, {"blocks", QJsonArray()}, {"uid_a", "12345678"}}},
        {{"diff", cardPath, wantedPath},
         1,
         {{"exit", 1},
          {"equal", false},
          {"blocks/0/block", 1},
          {"blocks/1/block", 12},
          {"blocks/1/sector", 3},
          {"blocks/1/a", block12Before},
          {"blocks/1/b", block12},
          {"blocks/1/marks", QString("^^ ").repeated(16).trimmed()},
          {"blocks/2", kAbsent},
          {"differing_bytes", 32},
          {"uid_differs", false}}},
        {{"diff", cardPath, otherUidPath},
         1,
         {{"uid_differs", true}, {"uid_a", "12345678"}, {"uid_b", "AABBCCDD"}, {"blocks/0/block", 0}}},
        {{"diff", unknownPath, unknownPath},
         1,
         {{"equal", false}, {"sectors_not_compared", QJsonArray{3}}, {"unknown_in_both_bytes", 64}}},
        {{"diff", cardPath, dir.filePath("missing.bin")}, 2, {{"exit", 2}}},
        {port + QStringList{"keys", "--sectors", "3"},
         0,
         {{"exit", 0}, {"card", "12345678"}, {"sectors/0/key_a", "A0A1A2A3A4A5"}, {"sectors/0/key_b", "B0B1B2B3B4B5"}}},
        // No key found: the keys file is not written, and the object says why.
        {port + QStringList{"keys", "--sectors", "3", "--keys", wrongKeys, "--save", dir.filePath("found.keys")},
         1,
         {{"exit", 1},
          {"sectors/0/key_a", {}},
          {"save_error", "--save: no key was found; '" + dir.filePath("found.keys") + "' was not written"}}},
        {port + QStringList{"dump", "--out", dir.filePath("d.mct")},
         0,
         {{"exit", 0},
          {"file", dir.filePath("d.mct")},
          {"value_blocks/0/value", -1234},
          {"sectors_not_read", QJsonArray()}}},
        // A plan with a problem and no --force: nothing written, the plan and the refusal in one object.
        {port + QStringList{"restore", wantedPath, "--sectors", "0", "--yes"},
         2,
         {{"exit", 2},
          {"card", "12345678"},
          {"plan/0/sector", 0},
          {"plan/0/action", "skipped"},
          {"written", QJsonArray()}}},
        {port + QStringList{"restore", wantedPath, "--sectors", "3", "--yes"},
         0,
         {{"exit", 0},
          {"card", "12345678"},
          {"file_card", "12345678"},
          {"plan/0/sector", 3},
          {"plan/0/action", "write"},
          {"plan/0/blocks", "0-2"},
          {"plan/0/data_key/type", "A"},
          {"plan/0/data_key/key", "A0A1A2A3A4A5"},
          {"written", QJsonArray{3}},
          {"verified", QJsonArray{3}},
          {"failed", QJsonArray()}}},
        // Written the first time: now the card already holds it.
        {port + QStringList{"restore", wantedPath, "--sectors", "3", "--yes"},
         0,
         {{"plan/0/action", "unchanged"}, {"unchanged", QJsonArray{3}}, {"written", QJsonArray()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunCli(QStringList{"--json"} + c.arguments, 30000);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        const QJsonObject object = OneObject(r);
        EXPECT_EQ(object["exit"].toInt(-1), c.exit);
        if (c.exit == kExitBadArgument && !object.contains("plan") && !object.contains("valid")) {
            EXPECT_FALSE(object["error"].toString().isEmpty());
        }
        for (const auto& [path, expected] : c.members)
            EXPECT_EQ(At(object, path), expected) << path.toStdString() << " in " << r.out.toStdString();
    }
    EXPECT_EQ(LoadImageFile(cardPath.toStdString())->KnownBlock(12), Filled(0x5A));

    // The spelled-out access conditions are the text output's lines.
    const QJsonObject access = OneObject(RunCli({"--json", "access", "78778869"}));
    QStringList lines;
    for (const QJsonValue line : access["text"].toArray())
        lines << line.toString();
    EXPECT_EQ(lines.join('\n') + '\n', RunCli({"access", "78778869"}).out);
    EXPECT_EQ(access["conditions"].toObject(),
              (QJsonObject{{"block0", "100"}, {"block1", "100"}, {"block2", "100"}, {"trailer", "011"}}));
}

// Under --json restore cannot ask: without --yes it is refused before anything goes to the reader.
TEST(CliWholeCard, RestoreRefusesJsonWithoutYesBeforeThePortOpens) {
    QTemporaryDir dir;
    FarEnd reader; // answers nothing: a request sent would show as one received
    const Result r =
        RunCli({"--port", reader.Path(), "--json", "restore", Save(dir, "card.bin", MixedCard()), "--sectors", "3"});
    EXPECT_EQ(r.exit, kExitBadArgument);
    const QJsonObject object = OneObject(r);
    EXPECT_EQ(object["exit"].toInt(), kExitBadArgument);
    EXPECT_TRUE(object["error"].toString().contains("--json") && object["error"].toString().contains("restore") &&
                object["error"].toString().contains("--yes"))
        << r.out.toStdString();
    EXPECT_FALSE(reader.NextRequest(100));
}
