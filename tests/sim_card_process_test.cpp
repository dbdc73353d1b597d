// cardrw-sim as a separate program: its strict options, and the card files it loads and keeps.
#include "card/card_image.h"
#include "card/image_file.h"
#include "hex_bytes.h"
#include "line_helpers.h"
#include "link/tcp_address.h"
#include "protocol/text_requests.h"
#include "sim_wire.h"

#include <QDir>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#ifndef Q_OS_WIN
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <unistd.h>
#endif

using namespace cardrw;

namespace {
// Typed as the 12 hex digits the frame builders take. It opens sectors whose key A still has the
// factory value; the 1 in front of it in the frames selects key A, as the tests with A0A1A2A3A4A5
// show.
const std::u16string kFF = u"FFFFFFFFFFFF";

// The simulator's line as the test speaks on it, byte by byte: its pseudo-terminal opened raw, or
// a TCP connection to its port (the fixture's default wire says which).
class RawWire {
public:
    explicit RawWire(const QString& name) {
        if (NamesNetworkAddress(name)) {
            QString error;
            const auto address = ParseTcpAddress(name, error);
            socket_ = std::make_unique<QTcpSocket>();
            if (address)
                socket_->connectToHost(address->host, address->port);
            if (!address || !socket_->waitForConnected(30000))
                throw std::runtime_error("cannot connect to the simulator at " + name.toStdString());
            return;
        }
#ifndef Q_OS_WIN
        fd_ = open(name.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 || !sim::MakeRaw(fd_))
            throw std::runtime_error("cannot open the simulator's device");
#endif
    }
    ~RawWire() {
#ifndef Q_OS_WIN
        if (fd_ >= 0)
            close(fd_);
#endif
    }
    void Write(const std::vector<uint8_t>& bytes) {
        if (socket_) {
            socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            socket_->waitForBytesWritten(30000);
            return;
        }
#ifndef Q_OS_WIN
        WriteFar(fd_, bytes);
#endif
    }
    // Reads until `count` bytes have come or the deadline passes.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 3000) {
        if (!socket_) {
#ifndef Q_OS_WIN
            return ReadFar(fd_, count, timeoutMs);
#endif
        }
        QElapsedTimer clock;
        clock.start();
        while (static_cast<size_t>(socket_->bytesAvailable()) < count && clock.elapsed() < timeoutMs)
            socket_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - clock.elapsed())));
        const QByteArray bytes = socket_->read(static_cast<qint64>(count));
        return {bytes.begin(), bytes.end()};
    }

private:
    std::unique_ptr<QTcpSocket> socket_;
    int fd_ = -1;
};

// A running simulator with its line opened raw, spoken to byte by byte.
class Sim {
public:
    explicit Sim(const QStringList& arguments, SimWire wire = DefaultSimWire()) {
        process_.start(QStringLiteral(CARDRW_SIM_PATH),
                       wire == SimWire::Tcp ? QStringList{"--listen", "0"} + arguments : arguments);
        if (!process_.waitForStarted(5000) || !WaitFor([this] { return process_.canReadLine(); }, 5000))
            throw std::runtime_error("cardrw-sim did not start");
        wire_ = std::make_unique<RawWire>(QString::fromUtf8(process_.readLine()).trimmed());
    }
    ~Sim() {
        wire_.reset();
#ifdef Q_OS_WIN
        process_.kill(); // a console program takes no close message; its card files are saved at every change
#else
        process_.terminate();
#endif
        process_.waitForFinished(5000);
    }
    template <size_t N> std::vector<uint8_t> Ask(const std::array<uint8_t, N>& frame, size_t replyLength) {
        wire_->Write({frame.begin(), frame.end()});
        return wire_->Read(replyLength);
    }
    // Sends a request and reads nothing: for one whose reply is lost.
    template <size_t N> void Put(const std::array<uint8_t, N>& frame) {
        wire_->Write({frame.begin(), frame.end()});
    }
    // With --control: sends a command and returns the next line the simulator prints (empty when
    // none comes before the deadline).
    std::string Command(const std::string& line) {
        Send(line);
        return NextLine();
    }
    void Send(const std::string& line) {
        process_.write((line + "\n").c_str());
    }
    std::string NextLine() {
        if (!WaitFor([this] { return process_.canReadLine(); }, 10000))
            return {};
        return process_.readLine().trimmed().toStdString();
    }
    // The whole reply, however long its length byte says it is.
    template <size_t N> std::vector<uint8_t> AskWhole(const std::array<uint8_t, N>& frame) {
        wire_->Write({frame.begin(), frame.end()});
        std::vector<uint8_t> reply = wire_->Read(1);
        if (!reply.empty() && reply.size() < reply[0] + 2u) {
            const auto rest = wire_->Read(reply[0] + 2u - reply.size());
            reply.insert(reply.end(), rest.begin(), rest.end());
        }
        return reply;
    }

private:
    QProcess process_;
    std::unique_ptr<RawWire> wire_;
};

// How a run ended that was expected to stop by itself, with its two output streams kept apart:
// complaints belong in `errors`, the device path would be in `output`.
struct Finished {
    int exitCode;
    std::string errors;
    std::string output;
};

// A run that ends before it serves anything, on the default wire (on Windows a TCP port: without
// one the simulator would end for want of a pty, whatever the arguments).
Finished RunToEnd(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(CARDRW_SIM_PATH),
                  DefaultSimWire() == SimWire::Tcp ? QStringList{"--listen", "0"} + arguments : arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return {-1, "still running", ""};
    }
    return {process.exitCode(), process.readAllStandardError().toStdString(),
            process.readAllStandardOutput().toStdString()};
}

class TempFolder {
public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() /
                (std::string("cardrw-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(QCoreApplication::applicationPid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    QString Q(const std::string& name) const { return QString::fromStdString(File(name)); }
    QString Path() const { return QString::fromStdString(path_.string()); }

private:
    std::filesystem::path path_;
};

// Binary mode returns the bytes as stored. A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Data for a whole sector as the write frame takes it: 48 two-digit groups, three blocks of 16
// bytes, all in one line of text. Lines(u"B2") fills the sector with 0xB2.
std::vector<std::u16string> Lines(const std::u16string& group) {
    std::u16string text;
    for (int i = 0; i < 48; ++i)
        text += group + u" ";
    return {text};
}

// A card with UID AABBCCDD, sector 4 opened by key A0A1A2A3A4A5 and holding 0x44 bytes.
card::CardImage MixedCard() {
    card::RawImage raw{};
    for (size_t sector = 0; sector < card::kSectors; ++sector) {
        // Both keys FF FF FF FF FF FF around the access bytes FF 07 80 69. A zeroed trailer would
        // not be a factory one, and kFF would not open the sector.
        const uint8_t trailer[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                   0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::copy(std::begin(trailer), std::end(trailer), raw.begin() + card::TrailerBlock(sector) * 16);
    }
    const uint8_t block0[] = {0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x08, 0x04, 0x00};
    std::copy(std::begin(block0), std::end(block0), raw.begin());
    // Block 16 is the first of sector 4, so the fill covers bytes 256 to 303 and stops right
    // before the trailer in block 19.
    std::fill_n(raw.begin() + 16 * 16, 48, 0x44);
    auto image = card::CardImage::FromRaw(raw);
    // Key B stays at the factory value and the other sectors keep both factory keys, so a read of
    // sector 4 with kFF tells whether key A from the file is honoured.
    image.SetKeyA(4, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    return image;
}
} // namespace

TEST(SimCardProcess, BadArgumentsEndWithStatus2) {
    // UIDs of the wrong length or with a wrong digit, numbers out of range or not numbers, stray
    // and unknown arguments, an empty list entry, a missing value, and the timing options that
    // don't go with --control. A case accepted by mistake comes back from RunToEnd as -1.
    const QStringList cases[] = {
        {"--uid", "1234567"},
        {"--uid", "123456789"},
        {"--uid", "1234567G"},
        {"--uid", "12 34 56"},
        {"--present", "-1"},
        {"--absent", "-5"},
        {"--split", "-1"},
        {"--delay", "-3"},
        {"--delay", "soon"},
        {"--pace", "0"},
        {"--pace", "fast"},
        {"extra"},
        {"--bogus"},
        {"--cards", "12345678,xyz"},
        {"--cards", "12345678,"},
        {"--uid"},
        {"--control", "--present", "100"},
        {"--control", "--absent", "100"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Finished run = RunToEnd(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        EXPECT_NE(run.errors.find("cardrw-sim: "), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "") << "no device is offered";
    }
}

// Every malformed --cards entry is refused before a device is offered, with the entry named.
TEST(SimCardProcess, AMalformedCardListNamesTheEntry) {
    // In order: no second card, no first card, a chain of three, a card swapped for itself, and a
    // wrong digit in the second UID.
    const char* const entries[] = {"12345678>", ">12345678", "12345678>11223344>55667788", "12345678>12345678",
                                   "12345678>1122334G"};
    for (const char* entry : entries) {
        // Valid entries on both sides make sure the message picks the bad one out of the list and
        // doesn't quote the whole list.
        const Finished run = RunToEnd({"--cards", QStringLiteral("11111111,%1,22222222").arg(entry)});
        EXPECT_EQ(run.exitCode, 2) << entry;
        EXPECT_NE(run.errors.find(std::string("'") + entry + "'"), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "") << "no device is offered";
    }
}

// 11111111>22222222: the poll finds the first card, the write lands on the second, which answers
// with its own UID and stays; each card's file holds what was done to it, and only that.
TEST(SimCardProcess, ASwapBetweenPollAndWriteWritesTheSecondCard) {
    TempFolder folder;
    {
        // With --cards, --card names a folder holding a file per card, called after its UID. The
        // long stay keeps all the requests below within one presentation.
        Sim sim({"--cards", "11111111>22222222", "--present", "5000", "--card", folder.Path()});
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 11 11 11 11 00"));
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 11 11 11 11 00"));
        EXPECT_EQ(sim.Ask(BuildBeepFrame(10), 3), Bytes("01 00 00")) << "a beep swaps nothing";
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 11 11 11 11 00"));
        // The first request that works on the card's memory triggers the swap, so the reply
        // already carries the second UID.
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"B2")), 7), Bytes("05 00 22 22 22 22 00"));
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 22 22 22 22 00"));
    }
    // The first card was polled but never changed, so no file was made for it.
    EXPECT_FALSE(std::filesystem::exists(folder.File("11111111.bin")));
    const auto two = card::LoadImageFile(folder.File("22222222.bin"));
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(two->At(16, 0), 0xB2);
}

// A card presented again, or swapped in later, is the card it was: it still holds what was written.
TEST(SimCardProcess, ACardPresentedAgainStillHoldsWhatWasWritten) {
    // Status 8 means no card. The reply is 3 bytes long then and 7 with a card, so the polls below
    // go through AskWhole, which reads the length from the reply.
    const auto noCard = [](const std::vector<uint8_t>& reply) { return reply.size() == 3 && reply[1] == 8; };
    for (const QString& cards : {QStringLiteral("11111111,11111111"), QStringLiteral("11111111,22222222>11111111")}) {
        SCOPED_TRACE(cards.toStdString());
        // Declared before the Sim and so destroyed after it: the simulator has ended before its
        // folder is removed, and the next round starts with an empty one.
        TempFolder folder;
        Sim sim({"--cards", cards, "--present", "1500", "--absent", "500", "--card", folder.Path()});
        ASSERT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"A1")), 7), Bytes("05 00 11 11 11 11 00"));
        // The gap must be seen first. Without this wait the next one could be met by the first
        // presentation, and the test would not show that the card came back.
        ASSERT_TRUE(WaitFor([&] { return noCard(sim.AskWhole(BuildReadSerialFrame())); }, 5000));
        ASSERT_TRUE(WaitFor([&] { return !noCard(sim.AskWhole(BuildReadSerialFrame())); }, 5000));
        // In the second list the poll finds 22222222, and this read is the request that swaps
        // 11111111 in. Both lists therefore lead to the same reply.
        const auto read = sim.Ask(BuildReadSectorFrame({4, 1, kFF}), 55);
        ASSERT_EQ(read.size(), 55u);
        EXPECT_EQ(std::vector<uint8_t>(read.begin() + 2, read.begin() + 7), Bytes("11 11 11 11 A1"));
        // Read while the simulator is still running: a change is in the file without waiting for
        // the end of the process.
        const auto image = card::LoadImageFile(folder.File("11111111.bin"));
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->At(16, 0), 0xA1);
    }
}

TEST(SimCardProcess, ACardFileThatCannotBeReadEndsItAndIsKept) {
    TempFolder folder;
    // Each file fails for its own reason: one byte short of 1024, too long, a malformed line, a
    // wrong JSON type, no content, and a name that tells no format.
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"short.bin", std::string(1023, 'x'), "holds 1023 bytes"},
        {"long.dump", std::string(2048, 'x'), "holds 2048 bytes"},
        {"bad.mct", "+Sector: 0\n00\n", "line 2:"},
        {"bad.json", "{\"blocks\": 3}", "no \"blocks\" object"},
        {"bad.eml", "# empty\n", "holds no block"},
        {"card.txt", "anything", "unknown extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder.File(c.name), std::ios::binary) << c.content;
        const Finished run = RunToEnd({"--card", folder.Q(c.name)});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find(folder.File(c.name) + ": "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(ReadFile(folder.File(c.name)), c.content) << "never replaced by a factory card";
    }
    const Finished folderAsCard = RunToEnd({"--card", folder.Path()});
    EXPECT_EQ(folderAsCard.exitCode, 2) << folderAsCard.errors;
    // short.bin is left from the loop above. Together with --cards the path must be a folder,
    // alone it must be a file, so both mix-ups are refused.
    const Finished fileAsFolder = RunToEnd({"--cards", "11111111", "--card", folder.Q("short.bin")});
    EXPECT_EQ(fileAsFolder.exitCode, 2);
    EXPECT_NE(fileAsFolder.errors.find("is not a folder"), std::string::npos) << fileAsFolder.errors;
}

TEST(SimCardProcess, LoadsEveryFormatAndSavesChangesInIt) {
    TempFolder folder;
    for (const char* name : {"card.bin", "card.mfd", "card.eml", "card.mct", "card.json"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        ASSERT_TRUE(card::SaveImageFile(path, MixedCard()));
        {
            Sim sim({"--card", QString::fromStdString(path)});
            EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 AA BB CC DD 00"));
            const auto read = sim.Ask(BuildReadSectorFrame({4, 1, u"A0A1A2A3A4A5"}), 55);
            ASSERT_EQ(read.size(), 55u);
            // Length, status and four UID bytes come before the data and the check byte after it,
            // which leaves 55 - 6 - 1 = 48 bytes.
            EXPECT_EQ(std::vector<uint8_t>(read.begin() + 6, read.end() - 1), std::vector<uint8_t>(48, 0x44));
            // Asks for 7 bytes, as a refused read returns the UID but no data. Status 12 is the
            // failed authentication.
            EXPECT_EQ(sim.Ask(BuildReadSectorFrame({4, 1, kFF}), 7)[1], 12) << "the file's key is enforced";
            EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, u"A0A1A2A3A4A5"}, Lines(u"C3")), 7)[1], 0);
        }
        const auto saved = card::LoadImageFile(path);
        ASSERT_TRUE(saved) << saved.error();
        card::CardImage expected = MixedCard();
        // Blocks 16 to 18 are the data of sector 4; block 19 is left out because the write must
        // not touch the trailer. Comparing whole images then also shows that the keys and the
        // other sectors went through the format unchanged.
        for (size_t block = 16; block < 19; ++block)
            for (size_t i = 0; i < 16; ++i)
                expected.Set(block, i, 0xC3);
        EXPECT_EQ(*saved, expected);
    }
}

TEST(SimCardProcess, EveryCardOfASequenceIsSavedInItsOwnFile) {
    TempFolder folder;
    card::CardImage first = MixedCard();
    // The image keeps the UID in a field of its own beside the bytes of block 0, so both are set
    // to agree.
    first.uid = {0x11, 0x11, 0x11, 0x11};
    for (size_t i = 0; i < 4; ++i)
        first.Set(0, i, 0x11);
    ASSERT_TRUE(card::SaveImageFile(folder.File("11111111.mct"), first));
    {
        // One card has a file already, in a format other than the default, and the other has none.
        // With no absence between them the second card follows the first directly.
        Sim sim({"--cards", "11111111,22222222", "--present", "2000", "--absent", "0", "--card", folder.Path()});
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, u"A0A1A2A3A4A5"}, Lines(u"A1")), 7),
                  Bytes("05 00 11 11 11 11 00"));
        // There is no gap without a card, so each poll is answered with 7 bytes and the fixed
        // length is enough.
        ASSERT_TRUE(WaitFor([&] { return sim.Ask(BuildReadSerialFrame(), 7) == Bytes("05 00 22 22 22 22 00"); }));
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"B2")), 7), Bytes("05 00 22 22 22 22 00"));
    }
    const auto one = card::LoadImageFile(folder.File("11111111.mct"));
    // A card without a file gets a .bin, while the first one stays in the .mct it was loaded from.
    const auto two = card::LoadImageFile(folder.File("22222222.bin"));
    ASSERT_TRUE(one) << one.error();
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(one->At(16, 0), 0xA1);
    EXPECT_EQ(one->KeyA(4), first.KeyA(4));
    EXPECT_EQ(two->At(16, 0), 0xB2);
    EXPECT_EQ(two->uid, (std::vector<uint8_t>{0x22, 0x22, 0x22, 0x22}));

    // The name says 33333333 but the content is card 11111111. Loading it would present another
    // card than the one listed, so the run is refused.
    std::filesystem::copy_file(folder.File("11111111.mct"), folder.File("33333333.mct"));
    const Finished mismatch = RunToEnd({"--cards", "33333333", "--card", folder.Path()});
    EXPECT_EQ(mismatch.exitCode, 2);
    EXPECT_NE(mismatch.errors.find("holds card 11111111, not 33333333"), std::string::npos) << mismatch.errors;
}

TEST(SimCardProcess, PacedRepliesArriveWhole) {
    // At this speed a byte takes about 0.52 ms, so the 55 bytes are spread over some 29 ms and a
    // single read of the device would get just a part.
    Sim sim({"--pace", "19200"});
    const auto read = sim.Ask(BuildReadSectorFrame({1, 1, kFF}), 55);
    // Without --uid the card is 12345678. The check byte is the XOR of what follows the length
    // byte: 12 ^ 34 ^ 56 ^ 78 = 08, and the zeros change nothing.
    EXPECT_EQ(read, Concat({Bytes("35 00 12 34 56 78"), Repeat(0, 48), Bytes("08")}));
    EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 12 34 56 78 08"));
}

// --control: the field is what the last command made it, each command acknowledged once in effect;
// a card named for the first time is added and saved in the folder like the others.
TEST(SimCardProcess, TheControlChannelPresentsTakesAwayAndSwapsCards) {
    TempFolder folder;
    {
        // Here --cards just names a card that is known from the start; it enters the field when a
        // command presents it.
        Sim sim({"--control", "--cards", "11111111", "--card", folder.Path()});
        const auto noCard = Bytes("01 08 08");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 3), noCard) << "the field starts empty";
        EXPECT_EQ(sim.Command("present 11111111"), "present 11111111");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 11 11 11 11 00"));
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"A1")), 7), Bytes("05 00 11 11 11 11 00"));
        EXPECT_EQ(sim.Command("swap 22222222 later"), "swap 22222222 later");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 11 11 11 11 00"));
        EXPECT_EQ(sim.Ask(BuildBeepFrame(10), 3), Bytes("01 00 00")) << "a beep swaps nothing";
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"B2")), 7), Bytes("05 00 22 22 22 22 00"));
        // This line answers no command; the write caused it. It has to be read here, or the next
        // Command would return it instead of its own acknowledgement.
        EXPECT_EQ(sim.NextLine(), "swapped 11111111>22222222");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 22 22 22 22 00")) << "the card swapped in stays";
        EXPECT_EQ(sim.Command("swap 11111111"), "swap 11111111");
        // The plain swap took effect with its acknowledgement, so this read already meets the
        // first card and the data written before it was taken away.
        const auto read = sim.Ask(BuildReadSectorFrame({4, 1, kFF}), 55);
        ASSERT_EQ(read.size(), 55u);
        EXPECT_EQ(std::vector<uint8_t>(read.begin() + 2, read.begin() + 7), Bytes("11 11 11 11 A1"))
            << "a card presented again still holds what was written";
        EXPECT_EQ(sim.Command("absent"), "absent");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 3), noCard);
        EXPECT_EQ(sim.Command("present 33333333"), "present 33333333") << "a card never named before";
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"C3")), 7), Bytes("05 00 33 33 33 33 00"));
        // Lines that are no command change nothing.
        EXPECT_EQ(sim.Command("present 3333"),
                  "error: 'present 3333': present takes a UID of exactly 8 hexadecimal digits, or two as A>B");
        EXPECT_EQ(sim.Command("swap 33333333"), "error: swap takes another card than the one in the field");
        // The two refused lines left the field alone: 33333333 is still there.
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), Bytes("05 00 33 33 33 33 00"));
        // polls N is answered once the reader has answered N more polls, and only then.
        sim.Send("polls 2");
        EXPECT_EQ(sim.Command("absent"), "absent"); // commands are taken in order: "polls 2" counts from here
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 3), noCard);
        // Lines come in order: had one poll been taken for two, "polls 2" would come first.
        EXPECT_EQ(sim.Command("absent"), "absent");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 3), noCard);
        EXPECT_EQ(sim.NextLine(), "polls 2");
        // Commands on one line take effect together: the poll after them counts for "polls 1".
        EXPECT_EQ(sim.Command("present 11111111; absent;polls 1"), "present 11111111");
        EXPECT_EQ(sim.NextLine(), "absent");
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 3), noCard);
        EXPECT_EQ(sim.NextLine(), "polls 1");
    }
    // Each of the three cards was written once with its own byte, so a write that landed on the
    // wrong card would show in two files.
    for (const auto& [file, fill] : {std::pair{"11111111.bin", 0xA1}, {"22222222.bin", 0xB2}, {"33333333.bin", 0xC3}}) {
        const auto image = card::LoadImageFile(folder.File(file));
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->At(16, 0), fill) << file;
    }
}

// --control's lose: the next request of its kind acts on the card, its reply never leaves, and the
// simulator says so. The simulator answers in order, so a reply to the next request that comes
// first and whole shows that the lost one was never sent; nothing waits for a reply that never comes.
TEST(SimCardProcess, ALostReplyLeavesTheRequestDoneOnTheCard) {
    TempFolder folder;
    const auto ok = Bytes("05 00 11 11 11 11 00");
    const auto beeped = Bytes("01 00 00");
    {
        Sim sim({"--control", "--card", folder.Path()});
        EXPECT_EQ(sim.Command("lose write"), "lose write");
        EXPECT_EQ(sim.Command("present 11111111"), "present 11111111") << "a lose waits across cards";
        EXPECT_EQ(sim.Ask(BuildReadSerialFrame(), 7), ok) << "a poll loses nothing";
        sim.Put(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"A1")));
        EXPECT_EQ(sim.NextLine(), "lost write");
        EXPECT_EQ(sim.Ask(BuildBeepFrame(10), 3), beeped) << "the write's reply was never sent";
        auto read = sim.Ask(BuildReadSectorFrame({4, 1, kFF}), 55);
        ASSERT_EQ(read.size(), 55u);
        EXPECT_EQ(read[6], 0xA1) << "the card took the write";
        EXPECT_EQ(sim.Ask(BuildWriteSectorFrame({4, 1, kFF}, Lines(u"B2")), 7), ok) << "one lose, one reply";

        EXPECT_EQ(sim.Command("lose read"), "lose read");
        sim.Put(BuildReadSectorFrame({4, 1, kFF}));
        EXPECT_EQ(sim.NextLine(), "lost read");
        EXPECT_EQ(sim.Ask(BuildBeepFrame(10), 3), beeped);

        EXPECT_EQ(sim.Command("lose keys"), "lose keys");
        sim.Put(BuildChangeKeyFrame({4, 1, kFF}, u"A0A1A2A3A4A5"));
        EXPECT_EQ(sim.NextLine(), "lost keys");
        EXPECT_EQ(sim.Ask(BuildBeepFrame(10), 3), beeped);
        read = sim.Ask(BuildReadSectorFrame({4, 1, u"A0A1A2A3A4A5"}), 55);
        ASSERT_EQ(read.size(), 55u);
        EXPECT_EQ(read[6], 0xB2) << "the new key opens the sector";
        EXPECT_EQ(sim.Command("lose reply"), "error: 'lose reply': lose takes read, write or keys");
    }
    const auto image = card::LoadImageFile(folder.File("11111111.bin"));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->At(16, 0), 0xB2);
}
