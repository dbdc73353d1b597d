#include "issuance/layout.h"

#include "gb18030_here.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
std::string Problems(const std::vector<FileProblem>& problems) {
    std::string text;
    for (const auto& p : problems)
        text += ProblemText(p).toStdString() + "\n";
    return text;
}

// Gives upper-case pairs parted by single blanks, the form in which the expected bytes are
// written: {1, 2} becomes "01 02". An empty vector gives an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper()
        .toStdString();
}

// Copies the sector into a vector so that both overloads print in the same format.
std::string Hex(const SectorData& data) {
    return Hex(std::vector<uint8_t>(data.begin(), data.end()));
}

// A layout of one field, with the members in `field` added to the field's object.
std::string OneField(const std::string& field) {
    return R"({"cardrw_layout": 1, "fields": [{"column": "c", "sector": 1, "block": 0, )" + field + "}]}";
}

// Parses a one-field layout and hands back a copy of its field, which outlives the local
// LayoutFile.
LayoutField FieldOf(const std::string& field) {
    const LayoutFile file = ParseLayout(OneField(field));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. After a failure the caller goes on with a default field, so later
    // mismatches for the same case may only be consequences.
    EXPECT_TRUE(file.layout) << field << "\n" << Problems(file.problems);
    return file.layout ? file.layout->fields.at(0) : LayoutField{};
}

const char* const kBadge = R"({
  "cardrw_layout": 1,
  "record": "employee",
  "fill": "FF",
  "fields": [
    {"name": "Employee number", "column": "employee", "sector": 1, "block": 0, "offset": 0, "length": 4,
     "type": "uint", "order": "bcd"},
    {"name": "Name", "column": "name", "sector": 1, "block": 0, "offset": 4, "length": 16,
     "type": "text", "charset": "gb18030", "pad": "blank"},
    {"name": "Expiry", "column": "expiry", "sector": 1, "block": 2, "offset": 0, "type": "date"},
    {"name": "Issuer", "sector": 1, "block": 2, "offset": 14, "length": 2, "type": "constant", "value": "CA FE"},
    {"name": "Balance", "column": "balance", "sector": 2, "block": 1, "type": "value"}
  ]
})";
} // namespace

TEST(Layout, EncodesEachTypeOfField) {
    struct Case {
        std::string field;
        std::string cell;
        std::string bytes;
    };
    const Case cases[] = {
        {R"("length": 6, "type": "text")", "Zoë", "5A 6F C3 AB 00 00"},
        {R"("length": 6, "type": "text", "pad": "blank")", "ab", "61 62 20 20 20 20"},
        {R"("length": 4, "type": "text", "charset": "gb18030")", "张三", "D5 C5 C8 FD"},
        {R"("length": 3, "type": "text", "charset": "ascii")", "", "00 00 00"},
        {R"("length": 2, "type": "uint")", " 258 ", "01 02"},
        {R"("length": 2, "type": "uint", "order": "le")", "258", "02 01"},
        {R"("length": 8, "type": "uint")", "18446744073709551615", "FF FF FF FF FF FF FF FF"},
        {R"("length": 3, "type": "uint", "order": "bcd")", "00012345", "01 23 45"},
        {R"("length": 2, "type": "int")", "-2", "FF FE"},
        {R"("length": 4, "type": "int", "order": "le")", "-2147483648", "00 00 00 80"},
        {R"("type": "date")", "2027-12-31", "20 27 12 31"},
        {R"("type": "date")", "20280229", "20 28 02 29"},
        {R"("type": "value", "address": 7)", "-1", "FF FF FF FF 00 00 00 00 FF FF FF FF 07 F8 07 F8"},
        {R"("type": "value")", "100", "64 00 00 00 9B FF FF FF 64 00 00 00 04 FB 04 FB"},
        {R"("length": 3, "type": "hex")", "0a 0B 0c", "0A 0B 0C"},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        if (c.field.find("gb18030") != std::string::npos && Gb18030Missing()) {
            skipped = true;
            continue;
        }
        const Encoded encoded = EncodeField(FieldOf(c.field), c.cell);
        EXPECT_EQ(encoded.problem, "") << c.field << " / " << c.cell;
        EXPECT_EQ(Hex(encoded.bytes), c.bytes) << c.field << " / " << c.cell;
    }
    if (skipped)
        GTEST_SKIP() << kNoGb18030 << "; every other field was checked";
}

TEST(Layout, RefusesACellTheFieldCannotHoldRatherThanCuttingIt) {
    struct Case {
        std::string field;
        std::string cell;
        std::string problem;
    };
    const Case cases[] = {
        {R"("length": 4, "type": "text")", "Zoë A", "'Zoë A' takes 6 bytes in UTF-8; the field holds 4"},
        {R"("length": 3, "type": "text", "charset": "gb18030")", "张三", "takes 4 bytes in GB18030; the field holds 3"},
        {R"("length": 8, "type": "text", "charset": "ascii")", "Zoë", "holds U+00EB, which is not ASCII"},
        {R"("length": 8, "type": "text")", "a\tb", "holds the control character U+0009"},
        {R"("length": 1, "type": "uint")", "256", "'256' does not fit in 1 byte (0 to 255)"},
        {R"("length": 8, "type": "uint")", "18446744073709551616", "does not fit in 8 bytes"},
        {R"("length": 2, "type": "uint")", "-1", "'-1' is not a whole number of 0 or more"},
        {R"("length": 2, "type": "uint")", "1,000", "is not a whole number of 0 or more"},
        {R"("length": 2, "type": "uint")", "", "'' is not a whole number of 0 or more"},
        {R"("length": 2, "type": "uint", "order": "bcd")", "12345", "has more than the 4 digits that 2 BCD bytes hold"},
        {R"("length": 1, "type": "int")", "128", "'128' does not fit in 1 byte (-128 to 127)"},
        {R"("length": 1, "type": "int")", "-129", "does not fit in 1 byte (-128 to 127)"},
        {R"("length": 2, "type": "int")", "12.5", "'12.5' is not a whole number"},
        {R"("length": 2, "type": "int")", "+5", "is not a whole number"},
        {R"("type": "date")", "2027-02-29", "is not a date written YYYY-MM-DD or YYYYMMDD"},
        {R"("type": "date")", "31.12.2027", "is not a date"},
        {R"("type": "value")", "2147483648", "is not a whole number from -2147483648 to 2147483647"},
        {R"("length": 2, "type": "hex")", "0A0B0C", "'0A0B0C' is not 2 bytes in hexadecimal"},
        // A runaway cell is quoted by its start and its length, not whole.
        {R"("length": 4, "type": "text")", std::string(5000, 'x'), "'... (5000 bytes) takes 5000 bytes in UTF-8"},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        if (c.field.find("gb18030") != std::string::npos && Gb18030Missing()) {
            skipped = true;
            continue;
        }
        const Encoded encoded = EncodeField(FieldOf(c.field), c.cell);
        EXPECT_NE(encoded.problem.toStdString().find(c.problem), std::string::npos)
            << c.field << " / " << c.cell << " said: " << encoded.problem.toStdString();
        EXPECT_TRUE(encoded.bytes.empty()) << c.field << " / " << c.cell;
    }
    if (skipped)
        GTEST_SKIP() << kNoGb18030 << "; every other cell was checked";
}

TEST(Layout, RefusesALayoutThatCannotBeWrittenNamingTheLine) {
    struct Case {
        std::string layout;
        std::string problem;
    };
    const Case cases[] = {
        {"{", "line 1"},
        {"[1]", "a layout is a JSON object"},
        {R"({"fields": []})", "not a cardrw layout: \"cardrw_layout\": 1 is missing"},
        {R"({"cardrw_layout": 2, "fields": []})", "layout version 2: this cardrw reads version 1"},
        {R"({"cardrw_layout": 1, "fields": []})", "\"fields\" must be a list of at least one field"},
        {R"({"cardrw_layout": 1, "fields": {"a": {"column": "c"}}})",
         "\"fields\" must be a list of at least one field"},
        {R"({"cardrw_layout": 1, "fields": [7]})", "line 1: a field must be a JSON object"},
        {R"({"cardrw_layout": 1, "feilds": [], "fields": [{"column": "c", "sector": 1, "block": 0, "length": 1}]})",
         "unknown member 'feilds'"},
        {R"({"cardrw_layout": 1, "fill": "0", "fields": [{"column": "c", "sector": 1, "block": 0, "length": 1}]})",
         "\"fill\" must be one byte in hexadecimal"},
        {OneField(R"("length": 4, "type": "text", "length": 5)"), "line 1: \"length\" is given twice"},
        {OneField(R"("length": 4, "type": "txt")"),
         "\"type\" must be one of constant, date, hex, int, text, uint, value"},
        {OneField(R"("length": 4, "type": "text", "charset": "latin1")"),
         "\"charset\" must be one of ascii, gb18030, utf8"},
        {OneField(R"("length": 4, "type": "text", "pad": "FF")"), "\"pad\" must be \"00\" or \"blank\""},
        {OneField(R"("length": 4, "type": "uint", "pad": "00")"), "\"pad\" does not apply to a field of type uint"},
        {OneField(R"("length": 9, "type": "uint")"), "a number takes 1 to 8 bytes"},
        {OneField(R"("length": 4, "type": "text", "name": "A\u001b[31m")"),
         "\"name\" holds the control character U+001B"},
        {R"({"cardrw_layout": 1, "record": "a\nb", "fields": [{"column": "c", "sector": 1, "block": 0, "length": 1}]})",
         "\"record\" must name the column that holds each card's record, in one line"},
        {[] {
             std::string fields;
             for (int i = 0; i < 721; ++i)
                 fields += std::string(i ? "," : "") + R"({"column": "c", "sector": 1, "block": 0, "length": 1})";
             return R"({"cardrw_layout": 1, "fields": [)" + fields + "]}";
         }(),
         "721 fields: no more than 720 fit on a card"},
        {OneField(R"("length": 2, "type": "int", "order": "bcd")"), "BCD holds no sign"},
        {OneField(R"("length": 4, "type": "uint", "offset": 16)"), "\"offset\" must be a whole number from 0 to 15"},
        {OneField(R"("length": 1.5, "type": "uint")"), "\"length\" must be a whole number from 1 to 48"},
        {OneField(R"("type": "date", "length": 8)"), "a date takes 4 bytes"},
        {OneField(R"("type": "value", "offset": 4)"), "a value block takes a whole block"},
        {OneField(R"("type": "text")"), "\"length\" is missing"},
        {OneField(R"("length": 2, "type": "constant", "value": "0102")"), "a constant takes no \"column\""},
        {R"({"cardrw_layout": 1, "fields": [{"sector": 1, "block": 0, "length": 1, "type": "uint"}]})",
         "\"column\" is missing: which column of the list fills it"},
        {R"({"cardrw_layout": 1, "fields": [{"sector": 1, "block": 0, "length": 1, "type": "constant",
            "value": "01"}]})",
         "a constant needs a \"name\""},
        {OneField(R"("length": 4, "type": "uint", "colour": "red")"),
         "unknown member 'colour' (a field takes address, block, "},
        {R"({"cardrw_layout": 1, "fields": [{"name": "k", "sector": 1, "block": 0, "length": 2, "type": "constant",
            "value": "010203"}]})",
         "\"value\" must be 2 bytes in hexadecimal"},
        {R"({"cardrw_layout": 1, "fields": [{"column": "c", "sector": 16, "block": 0, "length": 1, "type": "uint"}]})",
         "\"sector\" must be a whole number from 1 to 15"},
        {R"({"cardrw_layout": 1, "fields": [{"column": "c", "sector": 0, "block": 1, "length": 1, "type": "uint"}]})",
         "\"sector\" must be a whole number from 1 to 15"},
        {R"({"cardrw_layout": 1, "fields": [{"column": "c", "sector": 1, "block": 3, "length": 1, "type": "uint"}]})",
         "\"block\" 3 is the sector trailer"},
        {R"({"cardrw_layout": 1, "fields": [{"column": "c", "sector": 1, "block": 2, "offset": 8, "length": 9,
            "type": "text"}]})",
         "block 2, offset 8, length 9 runs past block 2 into the sector trailer"},
        {R"({"cardrw_layout": 1, "fields": [
              {"column": "a", "sector": 1, "block": 0, "offset": 0, "length": 20, "type": "text"},
              {"column": "b", "sector": 1, "block": 1, "offset": 2, "length": 2, "type": "uint"}]})",
         "line 3: field 'b' (sector 1, block 1, bytes 2-3) overlaps field 'a' (line 2, block 0 byte 0 to block 1 byte "
         "3)"},
        {R"({"cardrw_layout": 1, "fields": [
              {"column": "a", "sector": 1, "block": 0, "length": 2, "type": "uint"},
              {"column": "a", "sector": 2, "block": 0, "length": 2, "type": "uint"}]})",
         "line 3: field 'a': the name is taken by the field on line 2"},
    };
    for (const Case& c : cases) {
        const LayoutFile file = ParseLayout(c.layout);
        EXPECT_FALSE(file.layout) << c.layout;
        EXPECT_NE(Problems(file.problems).find(c.problem), std::string::npos) << c.layout << "\nsaid:\n"
                                                                              << Problems(file.problems);
    }
}

TEST(Layout, ListsTheBytesNoFieldNames) {
    const LayoutFile file = ParseLayout(kBadge);
    ASSERT_TRUE(file.layout) << Problems(file.problems);
    EXPECT_EQ(file.layout->Sectors(), (std::vector<int>{1, 2}));
    EXPECT_EQ(UnnamedBytes(*file.layout, 1), (std::vector<QString>{"block 1, bytes 4-15", "block 2, bytes 4-13"}));
    EXPECT_EQ(UnnamedBytes(*file.layout, 2), (std::vector<QString>{"block 0, bytes 0-15", "block 2, bytes 0-15"}));
    EXPECT_EQ(file.layout->fields.at(4).address, 9) << "a value block's address is its block number by default";
}

TEST(Layout, LaysEachRowOfTheListOntoItsSectors) {
    if (Gb18030Missing())
        GTEST_SKIP() << kNoGb18030 << ": the names are GB18030";
    const LayoutFile layout = ParseLayout(kBadge);
    ASSERT_TRUE(layout.layout) << Problems(layout.problems);
    const IssuanceFile file = ParseIssuanceFile("employee,name,expiry,balance,phone\n"
                                                "4711,张三,2027-12-31,1500,0123\n"
                                                "42,Ann,20280101,-3,\n",
                                                &*layout.layout);
    ASSERT_TRUE(file.Accepted()) << Problems(file.problems);
    ASSERT_EQ(file.rows.size(), 2u);
    EXPECT_EQ(file.rows[0].record, "4711");
    ASSERT_EQ(file.rows[0].sectors.size(), 2u);
    EXPECT_EQ(Hex(file.rows[0].sectors.at(1)), "00 00 47 11 D5 C5 C8 FD 20 20 20 20 20 20 20 20 "
                                               "20 20 20 20 FF FF FF FF FF FF FF FF FF FF FF FF "
                                               "20 27 12 31 FF FF FF FF FF FF FF FF FF FF CA FE");
    EXPECT_EQ(Hex(file.rows[0].sectors.at(2)), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
                                               "DC 05 00 00 23 FA FF FF DC 05 00 00 09 F6 09 F6 "
                                               "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(file.rows[1].record, "42");
    EXPECT_EQ(file.rows[1].line, 3);
}

TEST(Layout, ChecksEveryRowAndNamesLineAndColumnOfEachProblem) {
    if (Gb18030Missing())
        GTEST_SKIP() << kNoGb18030 << ": the names are GB18030";
    const LayoutFile layout = ParseLayout(kBadge);
    ASSERT_TRUE(layout.layout);
    const IssuanceFile file = ParseIssuanceFile("employee,name,expiry,balance\n"
                                                "1,A very long name indeed,2027-12-31,0\n"
                                                "2,Bo,2027-13-01,ten\n"
                                                "1,Cy,2027-12-31,0\n"
                                                "5,\"Two\nlines\",2027-12-31,x\n",
                                                &*layout.layout);
    EXPECT_FALSE(file.Accepted());
    EXPECT_TRUE(file.rows.empty());
    const std::string problems = Problems(file.problems);
    EXPECT_NE(problems.find("line 2, column 3: Name: 'A very long name indeed' takes 23 bytes in GB18030; the field "
                            "holds 16"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("line 3, column 6: Expiry: '2027-13-01' is not a date"), std::string::npos) << problems;
    EXPECT_NE(problems.find("line 3, column 17: Balance: 'ten' is not a whole number"), std::string::npos) << problems;
    EXPECT_NE(problems.find("line 4: record: '1' already on line 2"), std::string::npos) << problems;
    // A cell that runs over two lines: what follows it is placed on its own line.
    EXPECT_NE(problems.find("line 5, column 3: Name: 'Two\\x0Alines' holds the control character U+000A"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("line 6, column 19: Balance: 'x' is not a whole number"), std::string::npos) << problems;
}

TEST(Layout, NamesTheColumnsTheListLacks) {
    const LayoutFile layout = ParseLayout(kBadge);
    ASSERT_TRUE(layout.layout);
    const std::string problems = Problems(ParseIssuanceFile("record,name,data\n1,A,00\n", &*layout.layout).problems);
    EXPECT_NE(problems.find("line 1: missing column 'employee', which the layout names as the record"),
              std::string::npos)
        << problems;
    // The message names the field and its line in the layout as well as the column, so it depends
    // on where Balance stands in kBadge.
    EXPECT_NE(problems.find("line 1: missing column 'balance', which the layout's field 'Balance' (layout line 12) "
                            "takes"),
              std::string::npos)
        << problems;
    // A "data" column is reported when a layout is given, unlike the unused "phone" column in the
    // accepted list above.
    EXPECT_NE(problems.find("line 1: column 'data' beside a layout"), std::string::npos) << problems;
}
