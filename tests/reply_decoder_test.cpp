#include "hex_bytes.h"
#include "protocol/convert_error.h"
#include "protocol/frame.h"
#include "protocol/reply_decoder.h"

#include <gtest/gtest.h>

using namespace cardrw;

namespace {
// A reply with the right check byte.
std::vector<uint8_t> Reply(const std::string& withoutCheck) {
    auto bytes = Bytes(withoutCheck);
    bytes.push_back(0);
    bytes.back() = FrameCheckByte(bytes);
    return bytes;
}

const std::u16string kCard12345678 = u"物理卡号:12-34-56-78 换算成十位卡号:0305419896";
const std::optional<std::u16string> kNone;

std::vector<uint8_t> SectorReply(uint8_t status) {
    std::string text = "35 0" + std::to_string(status) + " 12 34 56 78";
    for (int i = 0; i < 48; ++i)
        text += " " + std::to_string(10 + i % 90);
    return Reply(text);
}

std::u16string SectorDataText() {
    std::u16string text;
    for (int i = 0; i < 48; ++i) {
        const std::string digits = std::to_string(10 + i % 90);
        text += std::u16string(digits.begin(), digits.end()) + u" ";
    }
    return text;
}
} // namespace

TEST(CardNumberText, HexAndTenDigitDecimal) {
    struct Case {
        const char* serial;
        std::u16string text;
    } cases[] = {
        {"12 34 56 78", kCard12345678},
        {"00 00 00 2A", u"物理卡号:00-00-00-2A 换算成十位卡号:0000000042"},
        {"80 00 00 01", u"物理卡号:80-00-00-01 换算成十位卡号:2147483649"},
        {"FF FF FF FF", u"物理卡号:FF-FF-FF-FF 换算成十位卡号:4294967295"},
        {"00 00 00 00", u"物理卡号:00-00-00-00 换算成十位卡号:0000000000"},
        {"3B 9A CA 00", u"物理卡号:3B-9A-CA-00 换算成十位卡号:1000000000"},
        {"ab cd ef 01", u"物理卡号:AB-CD-EF-01 换算成十位卡号:2882400001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        const auto b = Bytes(c.serial);
        EXPECT_EQ(CardNumberText(b[0], b[1], b[2], b[3]), c.text);
    }
}

TEST(DecodeReply, TextsByShapeStatusAndPendingKind) {
    struct Case {
        const char* name;
        TPendingKind kind;
        std::vector<uint8_t> reply;
        std::optional<std::u16string> result;
        std::optional<std::u16string> data;
    } cases[] = {
        {"beep reply ignored", pkBeep, Reply("01 08"), kNone, kNone},
        {"beep, serial shape ignored", pkBeep, Reply("05 00 12 34 56 78"), kNone, kNone},
        {"kind out of range", static_cast<TPendingKind>(5), Reply("01 08"), kNone, kNone},
        {"status no card", pkReadSector, Bytes("01 08 08"), u"未寻到卡！", kNone},
        {"status 0 shows nothing", pkReadSerial, Bytes("01 00 00"), kNone, kNone},
        {"status 5 shows nothing", pkReadSerial, Reply("01 05"), kNone, kNone},
        {"status 1 plain commas", pkReadSector, Reply("01 01"), u"密码认证成功,卡片序列号已知,但读取扇区内容失败！",
         kNone},
        {"status 2", pkReadSector, Reply("01 02"), u"第0块读出，但第1、2块没读出，仅扇区内容前16个字节的数据有效！",
         kNone},
        {"status 3", pkReadSector, Reply("01 03"), u"第0、1块读出，但第2块没读出，仅扇区内容前32个字节的数据有效！",
         kNone},
        {"status 9", pkReadSerial, Reply("01 09"), u"两张以上卡片同时在感应区，发生冲突！", kNone},
        {"status 10", pkReadSerial, Reply("01 0A"), u"无法选择激活卡片！", kNone},
        {"status 11", pkReadSerial, Reply("01 0B"), u"密码装载失败，卡片序列号已知！", kNone},
        {"status 12", pkReadSerial, Reply("01 0C"), u"密码认证失败，卡片序列号已知！", kNone},
        {"status 13", pkReadSerial, Reply("01 0D"), kNone, kNone},
        {"serial for read serial", pkReadSerial, Reply("05 00 12 34 56 78"), kCard12345678, kNone},
        {"serial for read sector", pkReadSector, Reply("05 00 12 34 56 78"), u"读卡成功 " + kCard12345678, kNone},
        {"serial for write", pkWriteSector, Reply("05 00 12 34 56 78"), u"写卡成功 " + kCard12345678, kNone},
        {"serial for key change", pkChangeKey, Reply("05 00 12 34 56 78"), u"更改密码成功 " + kCard12345678, kNone},
        {"serial code 8, no blank", pkReadSerial, Reply("05 08 12 34 56 78"), u"未寻到卡！" + kCard12345678, kNone},
        {"serial code 12", pkWriteSector, Reply("05 0C 12 34 56 78"), u"密码认证失败，卡片序列号已知！" + kCard12345678,
         kNone},
        {"serial code 5", pkWriteSector, Reply("05 05 12 34 56 78"), kCard12345678, kNone},
        {"sector reply", pkReadSector, SectorReply(0), kCard12345678, SectorDataText()},
        {"sector reply code 2 still whole", pkReadSector, SectorReply(2), kCard12345678, SectorDataText()},
        {"sector of 7 bytes empties box", pkReadSector, Reply("35 00 12 34 56 78"), kCard12345678, u""},
        {"sector of 8 bytes shows byte 6", pkReadSector, Reply("35 00 12 34 56 78 AB"), kCard12345678, u"AB "},
        {"unknown shape", pkReadSector, Reply("07 00 12 34 56 78 00 00"), kNone, kNone},
        {"one byte", pkReadSector, Bytes("01"), kNone, kNone},
        {"serial cut short", pkReadSerial, Bytes("05 00 12 34 56"), kNone, kNone},
        {"sector cut short", pkReadSector, Bytes("35 00 12 34"), kNone, kNone},
        {"empty", pkReadSector, {}, kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedReply decoded = DecodeReply(c.kind, c.reply);
        EXPECT_EQ(decoded.resultText, c.result);
        EXPECT_EQ(decoded.dataText, c.data);
    }
}

TEST(DecodeReply, MessagesHaveNoTrailingBlank) {
    for (int code = 0; code < 256; ++code) {
        const auto message = StatusMessage(static_cast<uint8_t>(code));
        const bool expected = code == 1 || code == 2 || code == 3 || (code >= 8 && code <= 12);
        ASSERT_EQ(message.has_value(), expected) << code;
        if (message) {
            EXPECT_EQ(message->back(), u'！') << code;
        }
    }
}
