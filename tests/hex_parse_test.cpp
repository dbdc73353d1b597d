#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
using ParsedBytes = std::vector<uint8_t>;
constexpr auto kNoGaps = HexGaps::None;
constexpr auto kAllOrNoGaps = HexGaps::AllOrNone;
constexpr auto kAnyGaps = HexGaps::Any;
} // namespace

TEST(HexParse, ReadsTheCountAndTheGapsItIsGiven) {
    const struct {
        std::string_view text;
        size_t count;
        HexGaps gaps;
        std::optional<ParsedBytes> bytes;
    } cases[] = {
        {"0a1B2c", 3, kNoGaps, ParsedBytes{0x0A, 0x1B, 0x2C}},
        {"0A1B2C", 2, kNoGaps, std::nullopt},
        {"0A1B2C", 4, kNoGaps, std::nullopt},
        {"0A 1B 2C", 3, kNoGaps, std::nullopt},
        {"0A1B2", 3, kNoGaps, std::nullopt},
        {"0G1B2C", 3, kNoGaps, std::nullopt},
        {" 0A1B2C", 3, kNoGaps, std::nullopt},
        {"0A1B2C ", 3, kNoGaps, std::nullopt},
        {"", 0, kNoGaps, ParsedBytes{}},
        {"", 1, kNoGaps, std::nullopt},
        {"0A1B2C", 3, kAllOrNoGaps, ParsedBytes{0x0A, 0x1B, 0x2C}},
        {"0A 1B 2C", 3, kAllOrNoGaps, ParsedBytes{0x0A, 0x1B, 0x2C}},
        {"0A1B 2C", 3, kAllOrNoGaps, std::nullopt},
        {"0A  1B 2C", 3, kAllOrNoGaps, std::nullopt},
        {"0A\t1B\t2C", 3, kAllOrNoGaps, std::nullopt},
        {" 0A 1B 2C", 3, kAllOrNoGaps, std::nullopt},
        {"0A 1B 2C ", 3, kAllOrNoGaps, std::nullopt},
        {"FF", 1, kAllOrNoGaps, ParsedBytes{0xFF}},
        {"0A1B 2C", 3, kAnyGaps, ParsedBytes{0x0A, 0x1B, 0x2C}},
        {"0A 1B 2C", 3, kAnyGaps, ParsedBytes{0x0A, 0x1B, 0x2C}},
        {"0A1B 2C", kAnyHexCount, kAnyGaps, ParsedBytes{0x0A, 0x1B, 0x2C}},
        {"0A", kAnyHexCount, kNoGaps, ParsedBytes{0x0A}},
        {"", kAnyHexCount, kAnyGaps, std::nullopt},
        {"0A 1", kAnyHexCount, kAnyGaps, std::nullopt},
        {"0A  1B", kAnyHexCount, kAnyGaps, std::nullopt},
        {"\xEF\xBC\xA6"
         "F",
         1, kNoGaps, std::nullopt}, // a full-width letter is no hexadecimal digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHex(c.text, c.count, c.gaps), c.bytes) << "'" << c.text << "' count " << c.count;
}

TEST(HexParse, AUidReadsBackFromItsText) {
    const Uid uid{0x12, 0xAB, 0x00, 0xF0};
    EXPECT_EQ(UidText(uid), "12AB00F0");
    const struct {
        std::string_view text;
        std::optional<Uid> uid;
    } cases[] = {
        {"12ab00f0", uid},
        {"12AB00F", std::nullopt},
        {"12AB00F0F", std::nullopt},
        {"12 AB 00 F0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UidFromText(c.text), c.uid) << "'" << c.text << "'";
}
