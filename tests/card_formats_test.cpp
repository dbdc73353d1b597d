// Card image file formats: the other tools' own examples, round trips, and errors that name the
// line (and column) and what was wrong.
#include "card/eml_format.h"
#include "card/hex_text.h"
#include "card/image_file.h"
#include "card/json_format.h"
#include "card/mct_format.h"
#include "card/printable_text.h"
#include "card/raw_format.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace cardrw;
using namespace cardrw::card;

namespace {
// A card with every byte known and no two blocks alike.
CardImage FullCard() {
    RawImage raw{};
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(i * 7 + i / 16);
    const uint8_t block0[] = {0x12, 0x34, 0x56, 0x78, 0x08, 0x08, 0x04, 0x00};
    std::copy(std::begin(block0), std::end(block0), raw.begin());
    return CardImage::FromRaw(raw);
}

// What a dump through this reader knows: data and keys of the sectors it opened, never the access
// bytes; sector 5 not opened at all; sector 9's key B unknown.
CardImage PartialCard() {
    CardImage image = FullCard();
    for (size_t sector = 0; sector < kSectors; ++sector) {
        for (size_t i = 0; i < kAccessBytes; ++i)
            image.Set(TrailerBlock(sector), kAccessOffset + i, std::nullopt);
    }
    for (size_t i = 0; i < 6; ++i)
        image.Set(TrailerBlock(9), kKeyBOffset + i, std::nullopt);
    image.MarkNotRead(5);
    return image;
}

std::string Repeated(const std::string& line, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectFailsWith(const Outcome<CardImage>& parsed, const std::string& message) {
    ASSERT_FALSE(parsed) << "parsed, expected: " << message;
    EXPECT_NE(parsed.error().find(message), std::string::npos) << parsed.error();
}
} // namespace

TEST(MctFormat, ReadsTheAndroidAppsDump) {
    const std::string dump = "+Sector: 0\n"
                             "12345678080804006263646566676869\n"
                             "00000000000000000000000000000000\n"
                             "0102030405060708090A0B0C0D0E0F10\n"
                             "A0A1A2A3A4A5787788--------------\n"
                             "+Sector: 1\n"
                             "*No keys found or dead sector\n"
                             "+Sector: 2\n"
                             "--------------------------------\n"
                             "00000000000000000000000000000000\n"
                             "00000000000000000000000000000000\n"
                             "FFFFFFFFFFFFFF078069FFFFFFFFFFFF\n";
    const auto parsed = ParseMct(dump);
    ASSERT_TRUE(parsed) << parsed.error();
    const CardImage& image = *parsed;
    EXPECT_EQ(image.uid, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(image.KeyA(0), (Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(image.At(3, 8), 0x88);
    EXPECT_EQ(image.At(3, 9), std::nullopt) << "the user byte is unknown";
    EXPECT_FALSE(image.KeyB(0));
    EXPECT_FALSE(image.SectorRead(1));
    EXPECT_TRUE(image.SectorRead(2));
    EXPECT_FALSE(image.KnownBlock(8)) << "an unknown block stays unknown";
    EXPECT_EQ(image.AccessBytes(2), (std::array<uint8_t, 4>{0xFF, 0x07, 0x80, 0x69}));
    EXPECT_FALSE(image.SectorRead(3)) << "a sector the file leaves out was not read";

    const std::string written = WriteMct(image);
    EXPECT_EQ(written.substr(0, dump.size()), dump) << "written back exactly as the app writes it";
    EXPECT_NE(written.find("+Sector: 15\n*No keys found or dead sector\n"), std::string::npos);
}

TEST(MctFormat, ErrorsNameTheLineAndWhatWasWrong) {
    const std::string row = "00000000000000000000000000000000";
    const std::string block = row + "\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "holds no '+Sector: N' line"},
        {block, "line 1: expected a '+Sector: N' line first"},
        {"+Sector: x\n", "line 1: expected a sector number 0-39"},
        {"+Sector: 40\n", "line 1: expected a sector number 0-39"},
        {"+Sector: 16\n" + Repeated(row, 4), "line 1: sector 16 is beyond a 1K card"},
        {"+Sector: 0\n" + block + block + block + "+Sector: 1\n", "line 5: sector 0 has 3 blocks"},
        {"+Sector: 0\n" + block + block, "sector 0 has 2 blocks at the end of the file"},
        {"+Sector: 0\n" + Repeated(row, 5), "line 6: sector 0 has more than 4 blocks"},
        {"+Sector: 3\n*No keys found or dead sector\n" + block, "line 3: sector 3 has more than 4 blocks"},
        {"+Sector: 0\n" + Repeated(row, 4) + "+Sector: 0\n", "line 6: sector 0 appears twice"},
        {"+Sector: 0\n0000000000000000000000000000000\n", "line 2: expected a block of 32 hexadecimal digits"},
        {"+Sector: 0\n-0000000000000000000000000000000\n", "line 2: expected a block of 32 hexadecimal digits"},
        {"+Sector: 0\n000000000000000000000000000000G0\n", "found '000000000000000000000000000000G0'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectFailsWith(ParseMct(c.text), c.message);
    }
}

TEST(EmlFormat, ReadsCommentedFilesAndNamesBadLines) {
    std::string text = "# dumped from a card\r\n";
    for (size_t block = 0; block < kBlocks; ++block)
        text += HexOf(*FullCard().KnownBlock(block)) + "\r\n";
    const auto parsed = ParseEml(text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, FullCard());

    const std::string block = "00112233445566778899aabbccddeeff";
    ExpectFailsWith(ParseEml(Repeated(block, 63)), "holds 63 blocks; a 1K card has 64");
    for (const std::string nothing : {"", "\n\n", "# only a comment\n"})
        ExpectFailsWith(ParseEml(nothing), "holds no block; a 1K card has 64");
    ExpectFailsWith(ParseEml(Repeated(block, 65)), "line 65: a 1K card has 64 blocks");
    ExpectFailsWith(ParseEml("#\n" + block + "\n00112233\n"), "line 3: expected a block of 32 hexadecimal digits, "
                                                              "found '00112233'");
    ExpectFailsWith(ParseEml(Repeated("--112233445566778899aabbccddeeff", 64)), "line 1:");
}

TEST(RawFormat, HoldsExactly1024Bytes) {
    const auto raw = *FullCard().Raw();
    const auto parsed = ParseRaw(raw);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uid, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    const std::vector<uint8_t> shorter(raw.begin(), raw.end() - 24);
    ExpectFailsWith(ParseRaw(shorter), "holds 1000 bytes; a raw card image holds exactly 1024");
    std::vector<uint8_t> longer(raw.begin(), raw.end());
    longer.push_back(0);
    ExpectFailsWith(ParseRaw(longer), "holds 1025 bytes");
}

TEST(JsonFormat, ReadsTheResearchClientsDumpAndTheAppsExport) {
    const std::string client = R"({
  "Created": "proxmark3",
  "FileType": "mfc v2",
  "Card": {"UID": "12345678", "ATQA": "0400", "SAK": "08"},
  "blocks": {
    "0": "12345678080804006263646566676869",
    "1": "00000000000000000000000000000000",
    "2": "00000000000000000000000000000000",
    "3": "FFFFFFFFFFFFFF078069FFFFFFFFFFFF"
  },
  "SectorKeys": {
    "0": {"KeyA": "FFFFFFFFFFFF", "KeyB": "FFFFFFFFFFFF", "AccessConditions": "FF078069",
          "AccessConditionsText": {"block0": "read AB; write AB", "UserData": "69"}},
    "1": {"KeyA": "A0A1A2A3A4A5"}
  }
})";
    const auto parsed = ParseJson(client);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->uid, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(parsed->AccessBytes(0), (std::array<uint8_t, 4>{0xFF, 0x07, 0x80, 0x69}));
    EXPECT_EQ(parsed->KeyA(1), (Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_FALSE(parsed->KeyB(1));
    EXPECT_FALSE(parsed->KnownBlock(4));
    EXPECT_TRUE(parsed->SectorRead(1));
    EXPECT_FALSE(parsed->SectorRead(2));

    const std::string app = R"({"Created": "MifareClassicTool", "FileType": "mfcard",
        "blocks": {"0": "12345678080804006263646566676869", "7": "A0A1A2A3A4A5--------------------"}})";
    const auto exported = ParseJson(app);
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(exported->KeyA(1), (Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_FALSE(exported->AccessBytes(1));
    EXPECT_EQ(exported->uid, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78})) << "the UID of block 0";
}

TEST(JsonFormat, ErrorsNameWhereAndWhat) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"{\"blocks\": {\"0\": }", "line 1, column 19:"},
        {"{\n  \"blocks\": {\n    \"0\": }", "line 3, column 11:"},
        {"[]", "expected a JSON object"},
        {"{\"FileType\": \"mfc v2\"}", "holds no \"blocks\" object"},
        {R"({"blocks": {"64": "00000000000000000000000000000000"}})", "'64' is not a block number 0-63"},
        {R"({"blocks": {"x": "00000000000000000000000000000000"}})", "'x' is not a block number"},
        {R"({"blocks": {"2": "0000"}})", "blocks \"2\": expected 32 hexadecimal digits, found '0000'"},
        {R"({"blocks": {"2": 5}})", "blocks \"2\": expected 32 hexadecimal digits"},
        {R"({"blocks": {"5": "00000000000000000000000000000000", "05": "11111111111111111111111111111111"}})",
         "blocks: block 5 is given twice"},
        {R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "FFFF"}}})",
         "SectorKeys \"1\" KeyA: expected 12 hexadecimal digits, found 'FFFF'"},
        {R"({"blocks": {"3": "FFFFFFFFFFFFFF078069FFFFFFFFFFFF"}, "SectorKeys": {"0": {"KeyB": "A0A1A2A3A4A5"}}})",
         "SectorKeys \"0\" KeyB: A0A1A2A3A4A5 disagrees with block 3"},
        {R"({"blocks": {}, "SectorKeys": {"16": {}}})", "'16' is not a sector 0-15"},
        {R"({"blocks": {}, "Card": {"UID": "12345"}})", "Card UID: expected hexadecimal digits, found '12345'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectFailsWith(ParseJson(c.text), c.message);
    }
}

// A JSON reader keeps one of two members with one name without a word; which one the file meant
// cannot be told, so the file is refused where the second one stands.
TEST(JsonFormat, ANameGivenTwiceInOneObjectIsRefusedWhereItStandsAgain) {
    const std::string zeros = R"("00000000000000000000000000000000")";
    const std::string ones = R"("11111111111111111111111111111111")";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"block, same spelling", "{\"blocks\": {\n  \"5\": " + zeros + ",\n  \"5\": " + ones + "}}",
         "line 3, column 3: blocks: block 5 is given twice"},
        {"block, 5 and 05", "{\"blocks\": {\"5\": " + zeros + ", \"05\": " + ones + "}}",
         "line 1, column 54: blocks: block 5 is given twice"},
        {"block, one spelled with an escape", "{\"blocks\": {\"5\": " + zeros + ",\n\"\\u0035\": " + ones + "}}",
         "line 2, column 1: blocks: block 5 is given twice"},
        {"sector of SectorKeys",
         R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "A0A1A2A3A4A5"},)"
         "\n"
         R"( "1": {"KeyA": "B0B1B2B3B4B5"}}})",
         "line 2, column 2: SectorKeys: sector 1 is given twice"},
        {"key within a sector",
         R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "A0A1A2A3A4A5", "KeyA": "B0B1B2B3B4B5"}}})",
         "line 1, column 61: SectorKeys \"1\": \"KeyA\" is given twice"},
        {"blocks itself", "{\"blocks\": {\"4\": " + zeros + "},\n\"blocks\": {\"4\": " + ones + "}}",
         "line 2, column 1: \"blocks\" is given twice"},
        {"the card's UID", R"({"blocks": {}, "Card": {"UID": "12345678", "UID": "87654321"}})",
         "line 1, column 44: Card: \"UID\" is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailsWith(ParseJson(c.text), c.message);
    }
    EXPECT_TRUE(ParseJson(R"({"blocks": {"5": )" + zeros + R"(}, "SectorKeys": {"5": {"KeyA": "A0A1A2A3A4A5"}}})"))
        << "one name in two objects is no repetition";
}

TEST(ImageFormats, RoundTripEveryImageTheyCanHold) {
    for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::Eml, ImageFormat::Mct, ImageFormat::Json}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto written = WriteImage(format, FullCard());
        ASSERT_TRUE(written) << written.error();
        const auto parsed = ParseImage(format, *written);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, FullCard());
        if (HoldsUnknownBytes(format)) {
            const auto partial = WriteImage(format, PartialCard());
            ASSERT_TRUE(partial);
            const auto back = ParseImage(format, *partial);
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(*back, PartialCard());
        }
    }
}

// Windows editors put a byte order mark in front of the text; the file says the same with it.
TEST(ImageFormats, TextFormatsReadTheSameWithAByteOrderMark) {
    for (const ImageFormat format : {ImageFormat::Eml, ImageFormat::Mct, ImageFormat::Json}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto written = WriteImage(format, FullCard());
        ASSERT_TRUE(written) << written.error();
        std::vector<uint8_t> marked{0xEF, 0xBB, 0xBF};
        marked.insert(marked.end(), written->begin(), written->end());
        const auto parsed = ParseImage(format, marked);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, FullCard());
    }
}

// A character nobody can see is spelled out, so the message says what is wrong.
TEST(EmlFormat, InvisibleCharactersInABadLineAreSpelledOut) {
    const std::string text = "\x01" + Repeated("00112233445566778899AABBCCDDEEFF", 64);
    const auto parsed = ParseEml(text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find("line 1: expected a block of 32 hexadecimal digits, found '\\x0100112233"),
              std::string::npos)
        << parsed.error();
}

// A binary file opened as text is quoted byte for byte, never as garbled text; text in any language
// stays as it is, and a character cut by the 40-byte limit is spelled out, not halved.
TEST(ImageFormats, ABadLineIsQuotedAsTextOnlyWhereItIsText) {
    const std::string chinese = "\xE6\x89\x87\xE5\x8C\xBA"; // 扇区
    const struct {
        std::string line;
        std::string quoted;
    } cases[] = {
        {"+Sector: x", "'+Sector: x'"},
        {chinese, "'" + chinese + "'"},
        {std::string("\xFF\xFE\0A", 4), "'\\xFF\\xFE\\x00A'"},
        {"\x89PNG\r\n", "'\\x89PNG\\x0D\\x0A'"},
        {"\xC0\xAF", "'\\xC0\\xAF'"},          // an overlong '/'
        {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"}, // a UTF-16 surrogate
        {std::string(39, 'a') + chinese, "'" + std::string(39, 'a') + "\\xE6...'"},
        {"a\xE2\x80\xAE"
         "b\xC2\x85",
         "'a\\u202Eb\\u0085'"}, // a character that turns the text around, a C1 control
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quoted(c.line, QuoteCut::CardFile), c.quoted) << c.line;
}

// A card whose sectors `notRead` were not read.
CardImage NotRead(std::initializer_list<size_t> notRead) {
    CardImage image = FullCard();
    for (const size_t sector : notRead)
        image.MarkNotRead(sector);
    return image;
}

TEST(ImageFormats, ThoseThatCannotSayUnknownRefuseAndNameOnesThatCan) {
    CardImage oneUnknown = FullCard();
    oneUnknown.Set(7, 9, std::nullopt);
    const struct {
        CardImage image;
        std::string where;
    } cases[] = {
        {PartialCard(), "sector 5 was not read"},
        {oneUnknown, "1 bytes of this card are unknown (the first is block 7, byte 9)"},
        // Every sector not read is named, not only the first.
        {NotRead({2, 7}), "(sectors 2, 7 were not read)"},
        {NotRead({3, 4}), "(sectors 3, 4 were not read)"},
        {NotRead({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), "(sectors 2-15 were not read)"},
        {NotRead({0, 1, 2, 9, 12, 13, 14}), "(sectors 0-2, 9, 12-14 were not read)"},
    };
    for (const auto& c : cases) {
        for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::Eml}) {
            const auto written = WriteImage(format, c.image);
            ASSERT_FALSE(written);
            EXPECT_NE(written.error().find("has no way to say \"unknown\""), std::string::npos) << written.error();
            EXPECT_NE(written.error().find(c.where), std::string::npos) << written.error();
            EXPECT_NE(written.error().find("save it as .mct or .json"), std::string::npos) << written.error();
        }
    }
}

TEST(JsonFormat, RefusesWhatItWouldLoseAndNamesMct) {
    CardImage partData = FullCard();
    partData.Set(9, 4, std::nullopt);
    CardImage partKey = PartialCard();
    partKey.Set(TrailerBlock(2), kKeyBOffset + 1, std::nullopt);
    CardImage userByteOnly = PartialCard();
    userByteOnly.Set(TrailerBlock(3), kAccessOffset + 3, 0x69);
    const struct {
        CardImage image;
        std::string what;
    } cases[] = {
        {partData, "block 9 is known only in part"},
        {partKey, "block 11 holds key B known only in part"},
        {userByteOnly, "block 15 holds access bytes known only in part"},
    };
    for (const auto& c : cases) {
        const auto written = WriteJson(c.image);
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().rfind(c.what, 0), 0u) << written.error();
        EXPECT_NE(written.error().find("save it as .mct"), std::string::npos);
        const auto mct = ParseMct(WriteMct(c.image));
        ASSERT_TRUE(mct);
        EXPECT_EQ(*mct, c.image) << "the format it names holds it";
    }
}

TEST(ImageFiles, FormatComesFromTheExtension) {
    const struct {
        const char* path;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"card.bin", ImageFormat::Raw}, {"card.MFD", ImageFormat::Raw}, {"a/card.dump", ImageFormat::Raw},
        {"card.eml", ImageFormat::Eml}, {"card.mct", ImageFormat::Mct}, {"card.Json", ImageFormat::Json},
        {"card.txt", std::nullopt},     {"card", std::nullopt},         {"dir.bin/card", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatForPath(c.path), c.format) << c.path;
}

TEST(ImageFiles, SavingIsAllOrNothing) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cardrw-card-files-test-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string bin = (dir / "card.bin").string();

    ASSERT_TRUE(SaveImageFile(bin, FullCard()));
    const std::string before = ReadFile(bin);
    EXPECT_EQ(before.size(), 1024u);
    const auto refused = SaveImageFile(bin, PartialCard());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind(bin + ": ", 0), 0u) << refused.error();
    EXPECT_EQ(ReadFile(bin), before) << "a refused save leaves the file as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "and no temporary file behind";

    const auto loaded = LoadImageFile(bin);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, FullCard());

    const std::string text = (dir / "card.txt").string();
    EXPECT_NE(LoadImageFile(text).error().find("unknown extension"), std::string::npos);
    EXPECT_NE(LoadImageFile((dir / "missing.mct").string()).error().find("cannot be read"), std::string::npos);
    std::ofstream(dir / "short.bin") << "abc";
    EXPECT_NE(LoadImageFile((dir / "short.bin").string()).error().find("short.bin: holds 3 bytes"), std::string::npos);
    std::filesystem::remove_all(dir);
}
