// The simulator's card files, its sequence of cards, its control commands and its line pace, without a
// process.
#include "card/image_file.h"
#include "card/mct_format.h"
#include "hex_bytes.h"
#include "protocol/request_frames.h"
#include "protocol/text_requests.h"
#include "sim/card_file.h"
#include "sim/card_sequence.h"
#include "sim/control.h"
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
// The factory key as text for the frame builders. It also opens sectors whose keys the file
// doesn't know, because the card fills those in with factory values.
const std::u16string kFF = u"FFFFFFFFFFFF";

// A folder for one test, named after the test and the process so that parallel runs don't meet. It
// is emptied at the start, in case a killed run left files, and removed at the end.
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

// Returns the bytes as stored, so that a comparison also notices changed line ends. A file that
// doesn't exist reads as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the caller opens it again.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One line of 48 two-digit groups, enough for the three data blocks of a sector.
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
    // The UID passed here is a fallback for an image without one. The dump has its own in block 0,
    // and that wins.
    const VirtualCard card = CardFromImage(*image, {1, 2, 3, 4});
    EXPECT_EQ(card.GetUid(), (VirtualCard::Uid{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(card.KeyA(0), (VirtualCard::Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    // The dump has dashes for the access bytes, and the factory ones FF 07 80 give condition 0 to
    // the three data blocks and 1 to the trailer.
    EXPECT_EQ(card.Conditions(0), (AccessConditions{0, 0, 0, 1})) << "factory access bytes";
    EXPECT_EQ(card.Block(0, 1)[0], 0x11);
    // Nothing is known of sector 1, so both its keys and its data are factory values. The card
    // must have some value for each byte, although the image may leave bytes open.
    EXPECT_EQ(card.KeyA(1), (VirtualCard::Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(card.Block(1, 0)[0], 0x00);
}

TEST(SimCardFile, SavingAddsOnlyWhatTheCardChanged) {
    TempFolder folder;
    const std::string path = folder.File("card.mct");
    WriteFile(path, kDump);
    // An existing file decides which card this is; the replies below carry AABBCCDD and not
    // 01020304.
    auto file = CardFile::Open(path, {1, 2, 3, 4});
    ASSERT_TRUE(file) << file.error();
    // The test changes its own copy, and the CardFile still has what was loaded. SaveChanges needs
    // that difference to tell bytes the card changed from bytes filled in for it.
    VirtualCard card = file->Card();
    // The reader works on `card` itself, so what the frames below do to it is there when `card` is
    // handed to SaveChanges.
    SimReader reader(card);

    EXPECT_TRUE(file->SaveChanges(card));
    // Had the filled-in factory bytes counted as changes, the dashes and the dead sector would be
    // gone from the file by now.
    EXPECT_EQ(ReadFile(path), kDump) << "nothing changed, nothing written";

    // Sector 1 was dead in the file: the card opens it with the factory key; the bytes written
    // become known, the trailer the card never changed stays unknown.
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({1, 1, kFF}, Lines(u"5A"))), Bytes("05 00 AA BB CC DD 00"));
    // Replaces key A of sector 0 alone. The access bytes of that trailer were unknown and must
    // still be dashes afterwards, though the card has been using factory values for them.
    ASSERT_EQ(reader.Answer(BuildChangeKeyFrame({0, 1, u"A0A1A2A3A4A5"}, u"B0B1B2B3B4B5")),
              Bytes("05 00 AA BB CC DD 00"));
    ASSERT_TRUE(file->SaveChanges(card));
    // Three things differ from the dump: key A of sector 0, the data of sector 1, and sectors 2 to
    // 15, which the dump left out and which are now listed as unknown. The trailer of sector 1 is
    // all dashes, although the factory key just opened it: a key that was assumed is not written
    // down as known.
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
    // A missing file is no error. The card is then a factory one with the UID given here, since
    // there is no content to take it from.
    auto file = CardFile::Open(path, {0xDE, 0xAD, 0xBE, 0xEF});
    ASSERT_TRUE(file) << file.error();
    EXPECT_FALSE(std::filesystem::exists(path)) << "created at the first change";
    VirtualCard card = file->Card();
    // Changes the memory directly, without a reader or a key. One byte is enough to have the file
    // created.
    card.Block(3, 0)[0] = 0x77;
    ASSERT_TRUE(file->SaveChanges(card));
    const auto loaded = card::LoadImageFile(path);
    ASSERT_TRUE(loaded) << loaded.error();
    // Comparing all the memory shows that a new file gets the whole card and not just the changed
    // byte, unlike a dump with unknown parts.
    EXPECT_EQ(loaded->Raw(), card.GetMemory());
}

TEST(SimCardFile, AFileThatCannotBeReadIsNeverReplaced) {
    TempFolder folder;
    // The last file is well formed, but its block 1 has an unknown byte and the format can't store
    // such a block. It is refused on opening, because later a change made to the card could not be
    // saved.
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
        // Must stop the test when a file is accepted, as there is no error to look at on the next
        // line.
        ASSERT_FALSE(file) << c.name;
        EXPECT_NE(file.error().find(c.message), std::string::npos) << file.error();
        // Opening must leave the file as it was, so that a typing error in a dump doesn't cost the
        // user the dump.
        EXPECT_EQ(ReadFile(path), c.content);
    }
}

TEST(SimCardSequence, EveryCardKeepsItsChanges) {
    // The two numbers are the times a card is present and absent. No time passes in this test: it
    // picks the cards by index.
    CardSequence sequence(
        std::vector<VirtualCard>{VirtualCard(VirtualCard::Uid{1, 1, 1, 1}), VirtualCard(VirtualCard::Uid{2, 2, 2, 2})},
        100, 0);
    // The reader is given the sequence's own card, not a copy, so a write through it stays with
    // the card after the reader has moved on.
    SimReader reader(sequence.Card(0));
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({2, 1, kFF}, Lines(u"A1")))->at(1), 0);
    reader.SetCard(sequence.Card(1));
    ASSERT_EQ(reader.Answer(BuildWriteSectorFrame({2, 1, kFF}, Lines(u"B2")))->at(1), 0);
    // Going back to the first card after writing the second is the point: a memory shared between
    // them would now return B2.
    reader.SetCard(sequence.Card(0));
    const auto read = reader.Answer(BuildReadSectorFrame({2, 1, kFF}));
    ASSERT_TRUE(read);
    // Index 6 is the first data byte, after the length, the status and four UID bytes.
    EXPECT_EQ((*read)[6], 0xA1);
    EXPECT_EQ(sequence.Card(1).Block(2, 0)[0], 0xB2);
}

TEST(SimPace, ByteAndOperationTimes) {
    // A byte on the line takes 10 bits with its start and stop bit: 10 / 19200 s = 520833.3 ns.
    // The fraction is cut off, not rounded, as the next speed shows: 1041666.7 ns becomes 1041666.
    EXPECT_EQ(ByteTime(19200), std::chrono::nanoseconds(520833));
    EXPECT_EQ(ByteTime(9600), std::chrono::nanoseconds(1041666));
    using std::chrono::milliseconds;
    // The time depends on the command and on how far it got, which the reply tells. A read without
    // a card takes 4 ms, one that is refused after finding the card 7 ms, and one that returns
    // data 12 ms. Status 02 with a full sector still costs 12 ms, so a status other than 0 doesn't
    // by itself make a read short.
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

TEST(SimControl, CommandsAreParsedAndAcknowledgedInTheirNormalForm) {
    using Kind = ControlCommand::Kind;
    // Besides the plain forms the lines have leading blanks, a tab, a carriage return at the end
    // and lower-case digits. The acknowledgement is the same command in one spelling: "
    // present\tabcdef01 \r" comes back as "present ABCDEF01". Fields a command doesn't use are
    // expected to be zero or empty.
    const struct {
        const char* line;
        Kind kind;
        VirtualCard::Uid uid;
        std::optional<VirtualCard::Uid> swapTo;
        bool later;
        int count;
        const char* acknowledgement;
    } cases[] = {
        {"present 12345678", Kind::Present, {0x12, 0x34, 0x56, 0x78}, {}, false, 0, "present 12345678"},
        {"  present\tabcdef01 \r", Kind::Present, {0xAB, 0xCD, 0xEF, 0x01}, {}, false, 0, "present ABCDEF01"},
        {"present 11111111>2222222a",
         Kind::Present,
         {0x11, 0x11, 0x11, 0x11},
         VirtualCard::Uid{0x22, 0x22, 0x22, 0x2A},
         false,
         0,
         "present 11111111>2222222A"},
        {"absent", Kind::Absent, {}, {}, false, 0, "absent"},
        {"swap 9ABCDEF0", Kind::Swap, {0x9A, 0xBC, 0xDE, 0xF0}, {}, false, 0, "swap 9ABCDEF0"},
        {"swap 9abcdef0 later", Kind::Swap, {0x9A, 0xBC, 0xDE, 0xF0}, {}, true, 0, "swap 9ABCDEF0 later"},
        {"polls 2", Kind::Polls, {}, {}, false, 2, "polls 2"},
        {"polls 150", Kind::Polls, {}, {}, false, 150, "polls 150"},
    };
    for (const auto& c : cases) {
        const auto command = ParseControlCommand(c.line);
        // Stops at a refused line, because the checks below read the parsed command.
        ASSERT_TRUE(command) << c.line << ": " << command.error();
        EXPECT_EQ(command->kind, c.kind) << c.line;
        EXPECT_EQ(command->uid, c.uid) << c.line;
        EXPECT_EQ(command->swapTo, c.swapTo) << c.line;
        EXPECT_EQ(command->later, c.later) << c.line;
        EXPECT_EQ(command->count, c.count) << c.line;
        EXPECT_EQ(ControlAcknowledgement(*command), c.acknowledgement);
    }
}

TEST(SimControl, MalformedCommandsSayWhatTheyTake) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"", "the commands are present UID[>UID], absent, swap UID [later], polls N"},
        {"present", "present takes a UID of exactly 8 hexadecimal digits"},
        {"present 1234567", "present takes a UID"},
        {"present 123456789", "present takes a UID"},
        {"present 1234567G", "present takes a UID"},
        {"present 12345678 later", "present takes a UID"},
        {"present 12345678>", "present takes a UID of exactly 8 hexadecimal digits, or two as A>B"},
        {"present >12345678", "or two as A>B"},
        {"present 12345678>1234567", "or two as A>B"},
        {"present 12345678>12345678", "swaps a card for another card, not for itself"},
        {"swap 12345678>11111111", "swap takes a UID"},
        {"absent 12345678", "absent takes nothing more"},
        {"swap", "swap takes a UID of exactly 8 hexadecimal digits, then optionally 'later'"},
        {"swap 12345678 soon", "then optionally 'later'"},
        {"swap 12345678 later now", "then optionally 'later'"},
        {"polls", "polls takes a number above 0"},
        {"polls 0", "polls takes a number above 0"},
        {"polls -1", "polls takes a number above 0"},
        {"polls 2x", "polls takes a number above 0"},
        {"polls 99999999999", "polls takes a number above 0"},
        {"lose", "lose takes read, write or keys"},
        {"lose beep", "lose takes read, write or keys"},
        {"lose write now", "lose takes read, write or keys"},
        {"lose Write", "lose takes read, write or keys"},
        {"lost write", "unknown command; the commands are present UID[>UID], absent, swap UID [later], polls N, "
                       "lose read|write|keys"},
        {"Present 12345678", "unknown command"},
        {"remove", "unknown command"},
    };
    for (const auto& c : cases) {
        const auto command = ParseControlCommand(c.line);
        ASSERT_FALSE(command) << c.line;
        EXPECT_NE(command.error().find(c.message), std::string::npos) << c.line << ": " << command.error();
        EXPECT_EQ(command.error().rfind(std::string("'") + c.line + "'", 0), 0u) << command.error();
    }
}

TEST(SimControl, TheFieldFollowsTheCommandsAndALaterSwapWaitsForARequestOnTheCard) {
    // The card given here has index 0. The field deals in indexes, and -1 stands for no card.
    ControlledField field({VirtualCard(VirtualCard::Uid{1, 1, 1, 1})});
    // `index` is the card the command names, looked up beforehand as the field doesn't do it in
    // Apply; commands that name none get -1. value() throws on a line that doesn't parse, so a
    // typing error in the test can't pass unnoticed.
    const auto apply = [&](const char* line, int index) {
        return field.Apply(ParseControlCommand(line).value(), index);
    };
    // Cards can be added later; the index returned is the one Find gives for the UID from then on.
    const int b = field.Add(VirtualCard(VirtualCard::Uid{2, 2, 2, 2}));
    ASSERT_EQ(field.Find(VirtualCard::Uid{2, 2, 2, 2}), b);
    EXPECT_EQ(field.Find(VirtualCard::Uid{3, 3, 3, 3}), -1);
    std::vector<std::string> lines;
    // The first flag marks a request on the card's memory, the second a poll; a beep has neither.
    // The result is the card that answers the request, and reports the request sets off are
    // appended to `lines`.
    EXPECT_EQ(field.CardFor(false, true, lines), -1) << "the field starts empty";
    EXPECT_EQ(apply("swap 02020202", b), std::vector<std::string>{"error: swap needs a card in the field"});
    EXPECT_EQ(apply("present 01010101", 0), std::vector<std::string>{"present 01010101"});
    // The parser can't catch this, as it doesn't know what is in the field. It does refuse
    // "present A>A", where both cards are in the line.
    EXPECT_EQ(apply("swap 01010101", 0),
              std::vector<std::string>{"error: swap takes another card than the one in the field"});
    EXPECT_EQ(field.CardFor(false, true, lines), 0);
    EXPECT_EQ(apply("swap 02020202 later", b), std::vector<std::string>{"swap 02020202 later"});
    EXPECT_EQ(field.CardFor(false, true, lines), 0) << "polls and beeps swap nothing";
    EXPECT_EQ(field.CardFor(false, false, lines), 0);
    EXPECT_TRUE(lines.empty());
    // The first request on the card makes the swap before it is answered, so it already goes to
    // the new card, and the report names both UIDs.
    EXPECT_EQ(field.CardFor(true, false, lines), b);
    EXPECT_EQ(lines, std::vector<std::string>{"swapped 01010101>02020202"});
    // CardFor appends, so old reports must be cleared or the next check for silence would fail.
    lines.clear();
    EXPECT_EQ(field.CardFor(true, false, lines), b) << "a swap happens once";
    EXPECT_TRUE(lines.empty());
    // Without "later" the swap is made inside Apply: Current shows the other card with no request
    // in between.
    EXPECT_EQ(apply("swap 01010101", 0), std::vector<std::string>{"swap 01010101"});
    EXPECT_EQ(field.Current(), 0);
    // Presenting or taking away the card drops a swap not yet made.
    apply("swap 02020202 later", b);
    EXPECT_EQ(apply("absent", -1), std::vector<std::string>{"absent"});
    apply("present 01010101", 0);
    EXPECT_EQ(field.CardFor(true, false, lines), 0);
    EXPECT_TRUE(lines.empty());
    // present A>B: A for the polls, B from the first request on a card.
    EXPECT_EQ(field.Apply(ParseControlCommand("present 02020202>01010101").value(), b, 0),
              std::vector<std::string>{"present 02020202>01010101"});
    EXPECT_EQ(field.CardFor(false, true, lines), b);
    EXPECT_EQ(field.CardFor(true, false, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"swapped 02020202>01010101"});
}

TEST(SimControl, LoseNamesTheKindOfRequestWhoseReplyIsLost) {
    using Request = ControlCommand::Request;
    const struct {
        const char* line;
        Request request;
        const char* acknowledgement;
    } cases[] = {
        {"lose read", Request::Read, "lose read"},
        {" lose\twrite\r", Request::Write, "lose write"},
        {"lose keys", Request::Keys, "lose keys"},
    };
    for (const auto& c : cases) {
        const auto command = ParseControlCommand(c.line);
        ASSERT_TRUE(command) << c.line << ": " << command.error();
        EXPECT_EQ(command->kind, ControlCommand::Kind::Lose) << c.line;
        EXPECT_EQ(command->request, c.request) << c.line;
        EXPECT_EQ(ControlAcknowledgement(*command), c.acknowledgement);
    }
}

// Each lose takes away one reply, of the next request of its kind, whatever comes before it and
// whichever card is in the field.
TEST(SimControl, EachLoseLosesTheNextReplyOfItsKindOnce) {
    ControlledField field({VirtualCard(VirtualCard::Uid{1, 1, 1, 1})});
    const auto apply = [&](const char* line, int index = -1) {
        return field.Apply(ParseControlCommand(line).value(), index);
    };
    std::vector<std::string> lines;
    EXPECT_FALSE(field.LosesReply(CmdWriteSector, lines)) << "nothing is lost before a lose";
    EXPECT_EQ(apply("lose write"), std::vector<std::string>{"lose write"});
    EXPECT_EQ(apply("lose write"), std::vector<std::string>{"lose write"});
    EXPECT_EQ(apply("present 01010101", 0), std::vector<std::string>{"present 01010101"});
    for (const uint8_t other : {CmdReadSerial, CmdBeep, CmdReadSector, CmdChangeKey, CmdChangeKeysAndAccess})
        EXPECT_FALSE(field.LosesReply(other, lines)) << int{other};
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(field.LosesReply(CmdWriteSector, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"lost write"});
    lines.clear();
    apply("absent");
    EXPECT_TRUE(field.LosesReply(CmdWriteSector, lines)) << "the second lose, the field empty or not";
    EXPECT_FALSE(field.LosesReply(CmdWriteSector, lines)) << "two loses lose two replies, no more";
    EXPECT_EQ(lines, std::vector<std::string>{"lost write"});
    lines.clear();

    apply("lose read");
    apply("lose keys");
    EXPECT_FALSE(field.LosesReply(CmdWriteSector, lines));
    EXPECT_TRUE(field.LosesReply(CmdChangeKeysAndAccess, lines));
    EXPECT_FALSE(field.LosesReply(CmdChangeKey, lines)) << "change key and change keys are one kind";
    EXPECT_TRUE(field.LosesReply(CmdReadSector, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"lost keys", "lost read"}));
    lines.clear();
    apply("lose keys");
    EXPECT_TRUE(field.LosesReply(CmdChangeKey, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"lost keys"});
}

TEST(SimControl, PollsAreAcknowledgedWhenTheirCountIsReached) {
    // There are no cards at all: polls count even when they find nothing.
    ControlledField field({});
    // No line comes back yet. Both counts start here and run side by side, each from the moment
    // its command was applied.
    EXPECT_TRUE(field.Apply(ParseControlCommand("polls 2").value(), -1).empty());
    EXPECT_TRUE(field.Apply(ParseControlCommand("polls 1").value(), -1).empty());
    std::vector<std::string> lines;
    field.CardFor(true, false, lines); // a request that is no poll counts for nothing
    EXPECT_TRUE(lines.empty());
    // This poll completes "polls 1" and is also the first of the two for "polls 2", so the command
    // given later is acknowledged first.
    field.CardFor(false, true, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"polls 1"});
    lines.clear();
    field.CardFor(false, true, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"polls 2"});
    lines.clear();
    // Each count is reported once and then forgotten; a further poll adds no line.
    field.CardFor(false, true, lines);
    EXPECT_TRUE(lines.empty());
}
