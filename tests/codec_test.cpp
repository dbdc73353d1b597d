/*
 * Tests the conversions between text in UTF-16 and bytes, in both directions: integers,
 * fixed-length hex fields, 48-byte hex lists and printed hex. Most tests walk a table in one loop
 * and name the current input with SCOPED_TRACE, so a failure tells which row broke. Rejected input
 * is checked through ErrorOf, which turns the thrown conversion error into text that can be
 * compared. Groups and Sequence build matching text and bytes for the list tests, and the last
 * test feeds printed hex back into the list reader.
 */
#include "hex_bytes.h"
#include "protocol/convert_error.h"
#include "protocol/hex_codec.h"
#include "protocol/str_to_int.h"

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
// Runs `convert` and returns the conversion error's message, or "" when it did not throw.
template <typename F> std::u16string ErrorOf(F convert) {
    try {
        convert();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    // No expected message is empty, so a conversion that wrongly succeeds fails the comparison.
    // Exceptions of other types pass through to gtest.
    return u"";
}
} // namespace

// Hex digits may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal text must stay within
// the signed range.
TEST(StrToInt, AcceptsBlanksSignsDecimalAndHexPrefixes) {
    struct Case {
        std::u16string text;
        int32_t value;
    } cases[] = {
        {u"30", 30},
        {u"  30", 30},
        {u"+50", 50},
        {u"-1", -1},
        {u"$1F", 31},
        {u"x1f", 31},
        {u"X10", 16},
        {u"0x10", 16},
        {u"0X10", 16},
        {u"-$10", -16},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"$FFFFFFFF", -1},
        {u"0", 0},
        {u"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToInt, RejectsWithTheWholeTextInTheMessage) {
    // Blanks are accepted in front but not behind, so "30 " fails. $100000000 needs 33 bits, and
    // full-width digits do not count as digits.
    const std::u16string bad[] = {u"",   u" ",          u"abc",         u"30 ",        u"3 0",   u"+",    u"$",
                                  u"0x", u"2147483648", u"-2147483649", u"$100000000", u"1,000", u"１２", u"12a"};
    for (const auto& text : bad) {
        SCOPED_TRACE(ToUtf8(text));
        EXPECT_EQ(ErrorOf([&] { StrToInt(text); }), u"'" + text + u"' is not a valid integer value");
    }
}

TEST(ConvertError, WhatIsTheMessageInUtf8) {
    const EConvertError e(u"$区1");
    EXPECT_STREQ(e.what(), "'$区1' is not a valid integer value");
}

// The fill goes behind the trimmed text before pairs are cut, so an odd digit count borrows from
// it: "123" becomes 12, 3F, then FF. FF07 with the access fill gives FF 07 followed by the fill's
// own first two bytes, FF 07.
TEST(HexFieldToBytes, TrimsThenAppendsFillAndReadsPairs) {
    struct Case {
        std::u16string text;
        std::u16string fill;
        // Bytes to read; text beyond them is ignored, so sixteen digits still give six bytes.
        size_t count;
        const char* bytes;
    } cases[] = {
        {u"", kKeyFill, 6, "FF FF FF FF FF FF"},
        {u"   \t", kKeyFill, 6, "FF FF FF FF FF FF"},
        {u" a0a1a2a3a4a5 ", kKeyFill, 6, "A0 A1 A2 A3 A4 A5"},
        {u"123", kKeyFill, 6, "12 3F FF FF FF FF"},
        {u"A0A1A2A3A4A5A6A7", kKeyFill, 6, "A0 A1 A2 A3 A4 A5"},
        {u"", kAccessFill, 4, "FF 07 80 69"},
        {u"FF07", kAccessFill, 4, "FF 07 FF 07"},
        {u"7F078869", kAccessFill, 4, "7F 07 88 69"},
        {u"\r\n78778869\r\n", kAccessFill, 4, "78 77 88 69"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(HexFieldToBytes(c.text, c.fill, c.count), Bytes(c.bytes));
    }
}

TEST(HexFieldToBytes, FirstBadPairIsReported) {
    // Inner blanks are not removed: in "A0 A1" the second pair is a blank and an A. A sign is
    // refused once the $ stands before it.
    struct Case {
        std::u16string text;
        std::u16string message;
    } cases[] = {
        {u"GG", u"'$GG' is not a valid integer value"},
        {u"A0 A1 A2 A3 A4 A5", u"'$ A' is not a valid integer value"},
        {u"A0A1A2A3A4ZZ", u"'$ZZ' is not a valid integer value"},
        {u"GGZZ", u"'$GG' is not a valid integer value"},
        {u"+1", u"'$+1' is not a valid integer value"},
        {u"卡片", u"'$卡片' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(ErrorOf([&] { HexFieldToBytes(c.text, kKeyFill, 6); }), c.message);
    }
}

namespace {
std::u16string Groups(int from, int count) {
    std::u16string text;
    for (int i = from; i < from + count; ++i) {
        // The blank goes before a group, never after the last, so the list reader must itself keep
        // lines apart when joining them.
        if (!text.empty())
            text += u' ';
        const char16_t digits[] = u"0123456789ABCDEF";
        text += digits[(i >> 4) & 0xF];
        text += digits[i & 0xF];
    }
    return text;
}

std::vector<uint8_t> Sequence(int from, int count) {
    std::vector<uint8_t> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(static_cast<uint8_t>(i));
    return out;
}

// Turns the fixed array into a vector so that gtest can compare it with the expected bytes, zero
// filling included.
std::vector<uint8_t> AsVector(const std::array<uint8_t, 48>& a) {
    return {a.begin(), a.end()};
}
} // namespace

TEST(HexListToBytes, JoinsLinesAndCompletesWithZeros) {
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty box", {u"", u""}, Repeat(0, 48)},
        {"no lines", {}, Repeat(0, 48)},
        {"two groups", {u"11 22", u""}, Concat({Bytes("11 22"), Repeat(0, 46)})},
        {"32 then 16 groups", {Groups(0, 32), Groups(32, 16)}, Sequence(0, 48)},
        {"separators not examined", {u"11,22,33"}, Concat({Bytes("11 22 33"), Repeat(0, 45)})},
        {"empty first line", {u"", Groups(0, 48)}, Sequence(0, 48)},
        {"lower case and trimmed", {u"  ab cd\t"}, Concat({Bytes("AB CD"), Repeat(0, 46)})},
        {"more than 48 groups", {Groups(0, 60)}, Sequence(0, 48)},
        // A box holding one block a line must keep its third block.
        {"three lines of 16", {Groups(0, 16), Groups(16, 16), Groups(32, 16)}, Sequence(0, 48)},
        {"blank lines skipped", {u"", Groups(0, 16), u"  ", Groups(16, 32)}, Sequence(0, 48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsVector(HexListToBytes(c.lines)), c.bytes);
    }
}

// Pairs start at indexes 0, 3, 6 and so on. In "1122" the second pair is therefore the final 2 and
// a blank; in "11  22" it is a blank and a 2.
TEST(HexListToBytes, GroupsMustStandThreeCharactersApart) {
    EXPECT_EQ(ErrorOf([] { HexListToBytes({u"1122"}); }), u"'$2 ' is not a valid integer value");
    EXPECT_EQ(ErrorOf([] { HexListToBytes({u"11 GG"}); }), u"'$GG' is not a valid integer value");
    EXPECT_EQ(ErrorOf([] { HexListToBytes({u"11  22"}); }), u"'$ 2' is not a valid integer value");
}

TEST(BytesToHexText, EachByteUpperCaseWithTrailingBlank) {
    EXPECT_EQ(BytesToHexText(Bytes("01 F0 F0")), u"01 F0 F0 ");
    EXPECT_EQ(BytesToHexText(Bytes("ab 0c")), u"AB 0C ");
    EXPECT_EQ(BytesToHexText({}), u"");
}

TEST(HexCodecs, ReadBackOfShownDataGivesTheSameBytes) {
    // Exactly 48 bytes, B0 to DF, so no zero filling can hide a lost byte.
    const auto bytes = Sequence(0xB0, 48);
    EXPECT_EQ(AsVector(HexListToBytes({BytesToHexText(bytes)})), bytes);
}
