#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
using Bytes = std::vector<uint8_t>;
constexpr auto kNone = HexGaps::None;
constexpr auto kAll = HexGaps::AllOrNone;
constexpr auto kAny = HexGaps::Any;
} // namespace

TEST(HexParse, ReadsTheCountAndTheGapsItIsGiven) {
    const struct {
        std::string_view text;
        size_t count;
        HexGaps gaps;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"0a1B2c", 3, kNone, Bytes{0x0A, 0x1B, 0x2C}},
        {"0A1B2C", 2, kNone, std::nullopt},
        {"0A1B2C", 4, kNone, std::nullopt},
        {"0A 1B 2C", 3, kNone, std::nullopt},
        {"0A1B2", 3, kNone, std::nullopt},
        {"0G1B2C", 3, kNone, std::nullopt},
        {" 0A1B2C", 3, kNone, std::nullopt},
        {"0A1B2C ", 3, kNone, std::nullopt},
        {"", 0, kNone, Bytes{}},
        {"", 1, kNone, std::nullopt},
        {"0A1B2C", 3, kAll, Bytes{0x0A, 0x1B, 0x2C}},
        {"0A 1B 2C", 3, kAll, Bytes{0x0A, 0x1B, 0x2C}},
        {"0A1B 2C", 3, kAll, std::nullopt},
        {"0A  1B 2C", 3, kAll, std::nullopt},
        {"0A\t1B\t2C", 3, kAll, std::nullopt},
        {" 0A 1B 2C", 3, kAll, std::nullopt},
        {"0A 1B 2C ", 3, kAll, std::nullopt},
        {"FF", 1, kAll, Bytes{0xFF}},
        {"0A1B 2C", 3, kAny, Bytes{0x0A, 0x1B, 0x2C}},
        {"0A 1B 2C", 3, kAny, Bytes{0x0A, 0x1B, 0x2C}},
        {"0A1B 2C", kAnyHexCount, kAny, Bytes{0x0A, 0x1B, 0x2C}},
        {"0A", kAnyHexCount, kNone, Bytes{0x0A}},
        {"", kAnyHexCount, kAny, std::nullopt},
        {"0A 1", kAnyHexCount, kAny, std::nullopt},
        {"0A  1B", kAnyHexCount, kAny, std::nullopt},
        {"\xEF\xBC\xA6"
         "F",
         1, kNone, std::nullopt}, // a full-width letter is no hexadecimal digit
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
