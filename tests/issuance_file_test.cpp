#include "issuance/issuance_file.h"
#include "protocol/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
// 96 digits, so 48 bytes of 0xAA. The length also fixes column numbers below: after "R," this
// field fills columns 3 to 98, so whatever follows it starts at column 99.
const std::string kData48 = std::string(96, 'A');
const std::string kData48Spaced = [] {
    std::string s;
    // The blank goes before each byte but the first, which leaves exactly one between neighbours
    // and none at the ends: 96 digits and 47 blanks, 143 characters.
    for (int i = 0; i < 48; ++i)
        s += i ? " 0F" : "0F";
    return s;
}();
// 32 digits make 16 bytes of 0x11, one block; three such columns together replace the single data
// column.
const std::string kBlock = std::string(32, '1');

std::string Problems(const IssuanceFile& file) {
    std::string text;
    for (const auto& p : file.problems)
        text += ProblemText(p).toStdString() + "\n";
    return text;
}
} // namespace

TEST(IssuanceFile, AcceptsDataColumnWithAndWithoutBlanksAndQuotedFields) {
    const IssuanceFile file = ParseIssuanceFile("record,data\r\n"
                                                "E-001," +
                                                kData48 +
                                                "\r\n"
                                                "\"Smith, J\"," +
                                                kData48Spaced + "\r\n");
    // Must stop the test on failure, because a refused file has no rows and the indexing below
    // would run past the end.
    ASSERT_TRUE(file.Accepted()) << Problems(file);
    ASSERT_EQ(file.rows.size(), 2u);
    EXPECT_EQ(file.rows[0].record, "E-001");
    EXPECT_EQ(file.rows[0].data[0], 0xAA);
    // The quotes are taken off and the comma between them stays in the record instead of starting
    // another field.
    EXPECT_EQ(file.rows[1].record, "Smith, J");
    // The last of the 48 bytes, reached only if every blank before it was skipped.
    EXPECT_EQ(file.rows[1].data[47], 0x0F);
    EXPECT_EQ(file.rows[1].line, 3);
    EXPECT_FALSE(file.rows[0].trailer);
}

// The header is shuffled on purpose: columns are found by name, so block2 and key_b may come
// before record and block0.
TEST(IssuanceFile, AcceptsBlockColumnsAndTrailerColumns) {
    const IssuanceFile file =
        ParseIssuanceFile("key_b,block2,record,block0,block1,access,key_a\n"
                          "B0B1B2B3B4B5,22222222222222222222222222222222,7,00000000000000000000000000000000," +
                          kBlock +
                          ",FF078069,A0A1A2A3A4A5\n8,"
                          "22222222222222222222222222222222,9,00000000000000000000000000000000," +
                          kBlock + ",,\n");
    // Row 3 fills only some trailer fields: refused, so the first row alone is checked after fixing.
    EXPECT_FALSE(file.Accepted());
    EXPECT_NE(Problems(file).find("line 3: key_a, access and key_b: fill all three or leave all three empty"),
              std::string::npos)
        << Problems(file);

    const IssuanceFile good =
        ParseIssuanceFile("key_b,block2,record,block0,block1,access,key_a\n"
                          "B0B1B2B3B4B5,22222222222222222222222222222222,7,00000000000000000000000000000000," +
                          kBlock +
                          ",FF078069,A0A1A2A3A4A5\n,"
                          "22222222222222222222222222222222,9,00000000000000000000000000000000," +
                          kBlock + ",,\n");
    ASSERT_TRUE(good.Accepted()) << Problems(good);
    // Checked before the trailer is dereferenced in the next lines.
    ASSERT_TRUE(good.rows[0].trailer);
    // The last byte of key A and the first of key B together show that the two keys were not
    // exchanged, although key_b is the first column and key_a the last.
    EXPECT_EQ(good.rows[0].trailer->keyA[5], 0xA5);
    EXPECT_EQ(good.rows[0].trailer->keyB[0], 0xB0);
    // Blocks are joined by their number, not their place in the header: block1 begins at byte 16
    // and block2 at byte 32, even though block2 comes first in the file.
    EXPECT_EQ(good.rows[0].data[16], 0x11);
    EXPECT_EQ(good.rows[0].data[32], 0x22);
    // A trailer belongs to a row, not to the file: the columns exist here, yet this row has none.
    EXPECT_FALSE(good.rows[1].trailer);
}

// Every problem of a file is listed with its line, and no row is taken.
TEST(IssuanceFile, ListsEveryProblemWithItsLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"bad hex",
         "record,data\nA," + std::string(95, 'A') + "G\n",
         {"line 2: data: '" + std::string(95, 'A') + "G' is not 48 bytes of hexadecimal digits"}},
        {"short data", "record,data\nA,00 11\n", {"line 2: data: '00 11' is not 48 bytes of hexadecimal digits"}},
        {"short block",
         "record,block0,block1,block2\nA," + kBlock + ",00 11," + kBlock + "\n",
         {"line 2: block1: '00 11' is not 16 bytes of hexadecimal digits"}},
        {"two blanks", "record,data\nA,00  11" + std::string(138, ' ') + "\n", {"line 2: data:"}},
        {"digit in a separator", "record,data\nA," + std::string(95, '0') + "\n", {"line 2: data:"}},
        {"duplicate record",
         "record,data\nA," + kData48 + "\nB," + kData48 + "\nA," + kData48 + "\n",
         {"line 4: record: 'A' already on line 2"}},
        {"empty record", "record,data\n ," + kData48 + "\n", {"line 2: record: empty"}},
        {"missing record column", "id,data\nA," + kData48 + "\n", {"line 1: missing column 'record'"}},
        {"missing data columns",
         "record,block0,block1\nA," + kBlock + "," + kBlock + "\n",
         {"line 1: missing column 'block0', 'block1' or 'block2'"}},
        {"no data at all",
         "record\nA\n",
         {"line 1: missing column 'data' (or columns 'block0', 'block1', 'block2'); a list of named columns is issued "
          "through its layout"}},
        {"trailer columns incomplete",
         "record,data,key_a\nA," + kData48 + ",A0A1A2A3A4A5\n",
         {"line 1: columns 'key_a', 'access' and 'key_b' go together"}},
        {"short key",
         "record,data,key_a,access,key_b\nA," + kData48 + ",A0A1A2A3A4A,FF078069,B0B1B2B3B4B5\n",
         {"line 2: key_a: 'A0A1A2A3A4A' is not a key of 12 hexadecimal digits"}},
        {"spaced key",
         "record,data,key_a,access,key_b\nA," + kData48 + ",A0A1A2A3A4A5,FF078069,B0 B1 B2 B3 B4 B5\n",
         {"line 2: key_b: 'B0 B1 B2 B3 B4 B5' is not a key of 12 hexadecimal digits"}},
        {"short access",
         "record,data,key_a,access,key_b\nA," + kData48 + ",A0A1A2A3A4A5,FF0780,B0B1B2B3B4B5\n",
         {"line 2: access: 'FF0780' is not 8 hexadecimal digits"}},
        {"copies disagree",
         "record,data,key_a,access,key_b\nA," + kData48 + ",A0A1A2A3A4A5,FF078169,B0B1B2B3B4B5\n",
         {"line 2: access: 'FF078169' is malformed: its inverted copies do not match"}},
        // Trailer condition 111: no key may write keys or access bytes again.
        {"trailer locked",
         "record,data,key_a,access,key_b\nA," + kData48 + ",A0A1A2A3A4A5,77878869,B0B1B2B3B4B5\n",
         {"line 2: access: '77878869' would leave the sector trailer unwritable by any key"}},
        {"field count", "record,data\nA," + kData48 + ",extra\n", {"line 2: 3 fields where the header has 2"}},
        {"unclosed quote", "record,data\n\"A," + kData48 + "\n", {"line 2: a quoted field is not closed"}},
        {"header only", "record,data\n", {"the file has a header row but no rows"}},
        {"empty", "", {"the file is empty"}},
        {"several at once",
         "record,data\nA,00\nA,zz\nB," + kData48 + "\n",
         {"line 2: data: '00'", "line 3: record: 'A' already on line 2", "line 3: data: 'zz'"}},
        // A record is one line of printable text: what the export hands to the issuer's system.
        {"line break in a quoted record",
         "record,data\n\"R\n1\"," + kData48 + "\n",
         {"line 2, column 3: record: holds the control character U+000A; a record is one line of printable text"}},
        {"carriage return",
         "record,data\n\"R\r1\"," + kData48 + "\n",
         {"line 2, column 3: record: holds the control character U+000D"}},
        {"escape",
         "record,data\nR\x1B[2J," + kData48 + "\n",
         {"line 2, column 2: record: holds the control character U+001B"}},
        {"tab inside",
         "record,data\nR\t1," + kData48 + "\n",
         {"line 2, column 2: record: holds the control character U+0009"}},
        {"nul",
         std::string("record,data\nR\0"
                     "1,",
                     16) +
             kData48 + "\n",
         {"line 2, column 2: record: holds the control character U+0000"}},
        {"delete",
         "record,data\nR\x7F," + kData48 + "\n",
         {"line 2, column 2: record: holds the control character U+007F"}},
        {"C1 control",
         "record,data\n\xC3\xA9R\xC2\x9B"
         "1," +
             kData48 + "\n",
         {"line 2, column 3: record: holds the control character U+009B"}},
        {"line separator",
         "record,data\nR\xE2\x80\xA8"
         "1," +
             kData48 + "\n",
         {"line 2, column 2: record: holds the control character U+2028"}},
        // Records that look alike on screen are alike.
        {"zero-width space",
         "record,data\nR1," + kData48 + "\nR1\xE2\x80\x8B," + kData48 + "\n",
         {"line 3, column 3: record: holds the invisible character U+200B; two records could then look the same"}},
        {"right-to-left override",
         "record,data\n\xE2\x80\xAE"
         "1R," +
             kData48 + "\n",
         {"line 2, column 1: record: holds the invisible character U+202E"}},
        {"no-break space",
         "record,data\nR1," + kData48 + "\nR1\xC2\xA0," + kData48 + "\n",
         {"line 3, column 3: record: holds the space character U+00A0, not the plain blank"}},
        {"ideographic space",
         "record,data\nR\xE3\x80\x80"
         "1," +
             kData48 + "\n",
         {"line 2, column 2: record: holds the space character U+3000"}},
        {"one accent written two ways",
         "record,data\ncaf\xC3\xA9," + kData48 + "\ncafe\xCC\x81," + kData48 + "\n",
         {"line 3: record: 'cafe\xCC\x81' already on line 2 (the same text, its accents written otherwise)"}},
        // Nothing a spreadsheet would run reaches the export.
        {"formula =",
         "record,data\n=1+2," + kData48 + "\n",
         {"line 2, column 1: record: starts with '=', which a spreadsheet takes for the start of a formula"}},
        {"formula +", "record,data\n+1," + kData48 + "\n", {"line 2, column 1: record: starts with '+'"}},
        {"formula -", "record,data\n-1," + kData48 + "\n", {"line 2, column 1: record: starts with '-'"}},
        {"formula @ after blanks",
         "record,data\n  @SUM(A1)," + kData48 + "\n",
         {"line 2, column 3: record: starts with '@'"}},
        {"formula in quotes",
         "data,record\n" + kData48 + ",\"=HYPERLINK(\"\"x\"\")\"\n",
         {"line 2, column 99: record: starts with '='"}},
        // The file is UTF-8 text; the line and column of the first byte that is not are named.
        {"not UTF-8",
         "record,data\nM\xFCller," + kData48 + "\n",
         {"line 2, column 2: not UTF-8 text (byte 0xFC): save the file as UTF-8"}},
        {"overlong form", "record,data\nR\xC0\xAF," + kData48 + "\n", {"line 2, column 2: not UTF-8 text (byte 0xC0)"}},
        {"surrogate", "record,data\nR\xED\xA0\x80," + kData48 + "\n", {"line 2, column 2: not UTF-8 text"}},
        {"past U+10FFFF", "record,data\nR\xF4\x90\x80\x80," + kData48 + "\n", {"line 2, column 2: not UTF-8 text"}},
        {"cut short at the end", "record,data\nR," + kData48 + "\xE2\x82", {"line 2, column 99: not UTF-8 text"}},
        {"not UTF-8 in another column",
         "record,data,note\nR," + kData48 + ",\xFF\n",
         {"line 2, column 100: not UTF-8 text (byte 0xFF)"}},
        {"each with the others",
         "\xEF\xBB\xBFrecord,data\n=A," + kData48 + "\nB\x01," + kData48 + "\nC\xFF,00\nB," + kData48 + "\n",
         {"line 2, column 1: record: starts with '='", "line 3, column 2: record: holds the control character U+0001",
          "line 4, column 2: not UTF-8 text (byte 0xFF)", "line 4: data: '00'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IssuanceFile file = ParseIssuanceFile(c.text);
        EXPECT_FALSE(file.Accepted());
        EXPECT_TRUE(file.rows.empty());
        const std::string problems = Problems(file);
        for (const std::string& expected : c.expected)
            EXPECT_NE(problems.find(expected), std::string::npos) << "want: " << expected << "\ngot:\n" << problems;
        // What the file holds never reaches the terminal as control characters.
        for (const FileProblem& p : file.problems) {
            for (const QChar ch : p.message)
                EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0x7F) << p.message.toStdString();
        }
    }
}

// A runaway field is named by its start and its size, not echoed whole.
TEST(IssuanceFile, AHugeFieldIsNotEchoedWhole) {
    const IssuanceFile file = ParseIssuanceFile("record,data\nR1," + std::string(1000000, 'A') + "\n");
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_LT(file.problems[0].message.toUtf8().size(), 300);
    EXPECT_TRUE(file.problems[0].message.contains("... (1000000 bytes)")) << file.problems[0].message.toStdString();
}

TEST(IssuanceFile, AcceptsUtf8RecordsAfterAByteOrderMark) {
    // The byte order mark must be dropped before the header is read, or the first column would not
    // be named "record" and the file would be refused for lacking it.
    const IssuanceFile file = ParseIssuanceFile("\xEF\xBB\xBFrecord,data\n"
                                                "M\u00fcller-7," +
                                                kData48 +
                                                "\n"
                                                "\"Jo \"\"JJ\"\" Smith\"," +
                                                kData48 +
                                                "\n"
                                                "\u5f20\u4e09 1\t," +
                                                kData48 + "\n");
    ASSERT_TRUE(file.Accepted()) << Problems(file);
    ASSERT_EQ(file.rows.size(), 3u);
    EXPECT_EQ(file.rows[0].record, "M\u00fcller-7");
    // Inside a quoted field a doubled quote stands for one quote character.
    EXPECT_EQ(file.rows[1].record, "Jo \"JJ\" Smith");
    // The tab before the comma is trimmed, while the blank inside the record stays. A tab between
    // other characters is refused, as the "tab inside" case above shows.
    EXPECT_EQ(file.rows[2].record, "\u5f20\u4e09 1"); // blanks and tabs around a record are not part of it
}

TEST(IssuanceFile, TrailerWritabilityFollowsTheAccessConditions) {
    struct Case {
        AccessBytes access;
        bool writable;
    };
    // False covers two reasons: a condition that locks the trailer, and bytes whose inverted
    // copies disagree. The parser tells these apart in its messages: 77878869, the third entry
    // here, is called unwritable, while FF078169, the last one, is called malformed.
    const Case cases[] = {
        {{0xFF, 0x07, 0x80, 0x69}, true},  // transport configuration: key A writes everything
        {{0x7F, 0x07, 0x88, 0x69}, true},  // trailer 011: key B writes keys and access bytes
        {{0x77, 0x87, 0x88, 0x69}, false}, // trailer 111: nothing is ever written again
        {{0x7F, 0x0F, 0x08, 0x69}, false}, // trailer 010: keys readable, nothing writable
        {{0xFF, 0x07, 0x81, 0x69}, false}, // copies disagree
    };
    for (const Case& c : cases) {
        // The entries have no names, so a failure is traced by the access bytes in hexadecimal.
        SCOPED_TRACE(HexOf(c.access));
        EXPECT_EQ(AccessBytesKeepTrailerWritable(c.access), c.writable);
    }
}

TEST(IssuanceFile, AFileThatCannotBeReadIsOneProblem) {
    const IssuanceFile file = LoadIssuanceFile("/nonexistent/rows.csv");
    ASSERT_EQ(file.problems.size(), 1u);
#ifdef _WIN32 // in the system's own words, which are Windows' there
    EXPECT_TRUE(ProblemText(file.problems[0]).startsWith("/nonexistent/rows.csv: cannot be read: "))
        << ProblemText(file.problems[0]).toStdString();
#else
    EXPECT_EQ(ProblemText(file.problems[0]), "/nonexistent/rows.csv: cannot be read: No such file or directory");
#endif
}
