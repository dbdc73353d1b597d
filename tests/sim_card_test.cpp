// The simulator's card files, its sequence of cards and its line pace, without a process.
#include "card/image_file.h"
#include "card/mct_format.h"
#include "hex_bytes.h"
#include "protocol/request_frames.h"
#include "sim/card_file.h"
#include "sim/card_sequence.h"
#include "sim/pace.h"
#include "sim/sim_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace cardrw;
using namespace cardrw::sim;

namespace {
const std::u16string kFF = u"FFFFFFFFFFFF";

class TempFolder {
public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() /
                (std::string("cardrw-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::u16string> Lines(const std::u16string& group) {
    std::u16string text;
    for (int i = 0; i < 48; ++i)
        text += group + u" ";
    return {text};
}

// A dump as this reader makes it: sector 0 known but for its access bytes, sector 1 dead.
const std::string kDump = "+Sector: 0\n"
                          "AABBCCDD000804006263646566676869\n"
                          "11111111111111111111111111111111\n"
                          "22222222222222222222222222222222\n"
                          "A0A1A2A3A4A5--------FFFFFFFFFFFF\n"
                          "+Sector: 1\n"
                          "*No keys found or dead sector\n";
} // namespace

TEST(SimCardFile, UnknownBytesTakeFactoryValuesOnTheCard) {
    const auto image = card::ParseMct(kDump);
    ASSERT_TRUE(image) << image.error();
    const VirtualCard card = CardFromImage(*image, {1, 2, 3, 4});
    EXPECT_EQ(card.GetUid(), (VirtualCard::Uid{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(card.KeyA(0), (VirtualCard::Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(card.Conditions(0), (AccessConditions{0, 0, 0, 1})) << "factory access bytes";
    EXPECT_EQ(card.Block(0, 1)[0], 0x11);
    EXPECT_EQ(card.KeyA(1), (VirtualCard::Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(card.Block(1, 0)[0], 0x00);
}

TEST(SimCardFile, SavingAddsOnlyWhatTheCardChanged) {
    TempFolder folder;
    const std::string path = folder.File("card.mct");
    WriteFile(path, kDump);
    auto file = CardFile::Open(path, {1, 2, 3, 4});
    ASSERT_TRUE(file) << file.error();
    VirtualCard card = file->Card();
    SimReader reader(card);

    EXPECT_TRUE(file->SaveChanges(card));
    EXPECT_EQ(ReadFile(path), kDump) << "nothing changed, nothing written";

    // Sector 1 was dead in the file: the card opens it with the factory key; the bytes written
    // become known, the trailer the card never changed stays unknown.
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({1, 1, kFF}, Lines(u"5A"))), Bytes("05 00 AA BB CC DD 00"));
    ASSERT_EQ(reader.Answer(BuildChangeKeyFrame({0, 1, u"A0A1A2A3A4A5"}, u"B0B1B2B3B4B5")),
              Bytes("05 00 AA BB CC DD 00"));
    ASSERT_TRUE(file->SaveChanges(card));
    EXPECT_EQ(ReadFile(path), "+Sector: 0\n"
                              "AABBCCDD000804006263646566676869\n"
                              "11111111111111111111111111111111\n"
                              "22222222222222222222222222222222\n"
                              "B0B1B2B3B4B5--------FFFFFFFFFFFF\n"
                              "+Sector: 1\n"
                              "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A\n"
                              "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A\n"
                              "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A\n"
                              "--------------------------------\n"
                              "+Sector: 2\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 3\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 4\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 5\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 6\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 7\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 8\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 9\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 10\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 11\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 12\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 13\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 14\n"
                              "*No keys found or dead sector\n"
                              "+Sector: 15\n"
                              "*No keys found or dead sector\n");
}

TEST(SimCardFile, ANewFileHoldsTheWholeFactoryCard) {
    TempFolder folder;
    const std::string path = folder.File("new.eml");
    auto file = CardFile::Open(path, {0xDE, 0xAD, 0xBE, 0xEF});
    ASSERT_TRUE(file) << file.error();
    EXPECT_FALSE(std::filesystem::exists(path)) << "created at the first change";
    VirtualCard card = file->Card();
    card.Block(3, 0)[0] = 0x77;
    ASSERT_TRUE(file->SaveChanges(card));
    const auto loaded = card::LoadImageFile(path);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->Raw(), card.GetMemory());
}

TEST(SimCardFile, AFileThatCannotBeReadIsNeverReplaced) {
    TempFolder folder;
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"short.bin", std::string(1000, '\0'), "short.bin: holds 1000 bytes"},
        {"bad.mct", "+Sector: 0\nzz\n", "bad.mct: line 2:"},
        {"bad.json", "{", "bad.json: line 1, column 2:"},
        {"bad.eml", "00\n", "bad.eml: line 1:"},
        {"card.txt", "", "card.txt: unknown extension"},
        {"part.json", R"({"blocks": {"1": "00--0000000000000000000000000000"}})",
         "part.json: could not be written back after a change: block 1 is known only in part"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.File(c.name);
        WriteFile(path, c.content);
        const auto file = CardFile::Open(path, {1, 2, 3, 4});
        ASSERT_FALSE(file) << c.name;
        EXPECT_NE(file.error().find(c.message), std::string::npos) << file.error();
        EXPECT_EQ(ReadFile(path), c.content);
    }
}

TEST(SimCardSequence, EveryCardKeepsItsChanges) {
    CardSequence sequence(
        std::vector<VirtualCard>{VirtualCard(VirtualCard::Uid{1, 1, 1, 1}), VirtualCard(VirtualCard::Uid{2, 2, 2, 2})},
        100, 0);
    SimReader reader(sequence.Card(0));
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({2, 1, kFF}, Lines(u"A1")))->at(1), 0);
    reader.SetCard(sequence.Card(1));
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({2, 1, kFF}, Lines(u"B2")))->at(1), 0);
    reader.SetCard(sequence.Card(0));
    const auto read = reader.Answer(BuildReadSectorFrame({2, 1, kFF}));
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[6], 0xA1);
    EXPECT_EQ(sequence.Card(1).Block(2, 0)[0], 0xB2);
}

TEST(SimPace, ByteAndOperationTimes) {
    EXPECT_EQ(ByteTime(19200), std::chrono::nanoseconds(520833));
    EXPECT_EQ(ByteTime(9600), std::chrono::nanoseconds(1041666));
    using std::chrono::milliseconds;
    const struct {
        uint8_t command;
        std::vector<uint8_t> reply;
        milliseconds time;
    } cases[] = {
        {CmdBeep, Bytes("01 00 00"), milliseconds(2)},
        {CmdReadSerial, Bytes("05 00 12 34 56 78 08"), milliseconds(5)},
        {CmdReadSector, Bytes("01 08 08"), milliseconds(4)},
        {CmdReadSector, Concat({Bytes("35 00 12 34 56 78"), Repeat(0, 49)}), milliseconds(12)},
        {CmdReadSector, Concat({Bytes("35 02 12 34 56 78"), Repeat(0, 49)}), milliseconds(12)},
        {CmdReadSector, Bytes("05 0C 12 34 56 78 04"), milliseconds(7)},
        {CmdWriteSector, Bytes("05 00 12 34 56 78 08"), milliseconds(22)},
        {CmdWriteSector, Bytes("05 01 12 34 56 78 09"), milliseconds(7)},
        {CmdChangeKeysAndAccess, Bytes("05 00 12 34 56 78 08"), milliseconds(14)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperationTime(c.command, c.reply), c.time) << int{c.command} << " " << int{c.reply[1]};
}
