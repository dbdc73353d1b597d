/*
 * Runs the checks on hexadecimal entry fields over tables of accepted and refused texts. Key and
 * access fields may have blanks only around their digits; data lines are joined and read as pairs
 * of digits with one separator place after each.
 */
#include "protocol/field_format.h"
#include "protocol/hex_codec.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace cardrw;

// Both checks see each text, so a valid key must also be refused as access bytes: a key is exactly
// 12 digits, access bytes exactly 8.
TEST(FieldFormat, KeysAndAccessBytesMustBeExactlyTheirDigits) {
    const struct {
        std::u16string text;
        bool key;
        bool access;
    } cases[] = {
        {u"A0A1A2A3A4A5", true, false},
        {u"a0a1a2a3a4a5", true, false},
        {u" \tA0A1A2A3A4A5\r\n", true, false},
        {u"A0A1A2A3A4A", false, false},
        {u"A0A1A2A3A4A5A", false, false},
        {u"A0A1A2 A3A4A5", false, false},
        {u"G0A1A2A3A4A5", false, false},
        {u"", false, false},
        {u"FF078069", false, true},
        {u"ff078069 ", false, true},
        {u"FF0780", false, false},
        {u"FF07806", false, false},
        {u"FF07 8069", false, false},
        {u"$F078069", false, false},
        {u"ＦF078069", false, false}, // a full-width letter is no hexadecimal digit
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(IsKeyText(c.text), c.key);
        EXPECT_EQ(IsAccessText(c.text), c.access);
    }
}

// Every third character is a separator place: in "00 11 2233" index 8 holds a 3, so the text is
// refused.
TEST(FieldFormat, ADigitInASeparatorPlaceIsFound) {
    const struct {
        std::vector<std::u16string> lines;
        bool accepted;
    } cases[] = {
        {{u"00112233"}, false},
        {{u"00 11 22 33"}, true},
        {{u"00,11;22-33"}, true},
        {{u"00 11", u"22 33"}, true}, // lines are joined with a blank
        {{u"  00 11  ", u""}, true},  // trimmed, empty lines skipped
        {{u"00 11 2233"}, false},
        {{u"00 1"}, true}, // a short pair is the codec's own error
        {{}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DataSeparatorsHoldNoDigit(cases[i].lines), cases[i].accepted);
    }
    // Only the separators between the 48 groups the codec reads count.
    std::u16string full;
    for (int i = 0; i < 48; ++i)
        full += u"00 ";
    // The 2 at index 146 follows a 49th group and does not count.
    EXPECT_TRUE(DataSeparatorsHoldNoDigit({full + u"1122"}));
    // 46 groups fill 138 characters, so the 1 at index 140 stands between groups 47 and 48, the
    // last place that counts.
    EXPECT_FALSE(DataSeparatorsHoldNoDigit({full.substr(0, 3 * 46) + u"0011"}));
}
