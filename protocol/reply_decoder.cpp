/*
 * Turns one reply into display texts: byte 0 picks the shape, and the card number comes from the
 * four bytes after the status. The pending kind filters out requests that show nothing and chooses
 * the success wording, but it is not matched against the shape. Status and serial replies affect
 * only the result text, while a sector reply fills both.
 */
#include "protocol/reply_decoder.h"

#include "protocol/hex_codec.h"

namespace cardrw {

namespace {
std::u16string CardNumberAt(std::span<const uint8_t> reply) {
    return CardNumberText(reply[2], reply[3], reply[4], reply[5]);
}

std::u16string SuccessText(TPendingKind kind) {
    switch (kind) {
    case pkReadSector:
        return u"读卡成功 ";
    case pkWriteSector:
        return u"写卡成功 ";
    case pkChangeKey:
        return u"更改密码成功 ";
    // Reading the serial number has no success phrase, so the card number stands alone.
    default:
        return {};
    }
}

std::u16string ToDecimalText(uint32_t n) {
    std::u16string digits;
    // The loop body runs once even for 0, which gives "0"; digits come out lowest first, hence the
    // insertion at the front.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return digits;
}
} // namespace

std::optional<std::u16string> StatusMessage(uint8_t code) {
    switch (code) {
    case 1:
        return u"密码认证成功,卡片序列号已知,但读取扇区内容失败！";
    case 2:
        return u"第0块读出，但第1、2块没读出，仅扇区内容前16个字节的数据有效！";
    case 3:
        return u"第0、1块读出，但第2块没读出，仅扇区内容前32个字节的数据有效！";
    case 8:
        return u"未寻到卡！";
    case 9:
        return u"两张以上卡片同时在感应区，发生冲突！";
    case 10:
        return u"无法选择激活卡片！";
    case 11:
        return u"密码装载失败，卡片序列号已知！";
    case 12:
        return u"密码认证失败，卡片序列号已知！";
    default:
        return std::nullopt;
    }
}

std::u16string CardNumberText(uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
    std::u16string text = u"物理卡号:";
    const uint8_t bytes[] = {b2, b3, b4, b5};
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0)
            text += u'-';
        AppendHexByte(text, bytes[i]);
    }
    text += u" 换算成十位卡号:";
    const uint32_t number = uint32_t{b2} << 24 | uint32_t{b3} << 16 | uint32_t{b4} << 8 | b5;
    // Nine zeros and at least one digit make ten characters or more, so the substr start cannot
    // wrap: 258 becomes 0000000258. The largest uint32_t has ten digits, so none is cut off.
    const std::u16string padded = u"000000000" + ToDecimalText(number);
    text += padded.substr(padded.size() - 10);
    return text;
}

DecodedReply DecodeReply(TPendingKind pendingKind, std::span<const uint8_t> reply) {
    if (pendingKind < pkReadSerial || pendingKind > pkChangeKey || reply.empty())
        return {}; // a beep's reply is only logged

    switch (reply[0]) {
    case kStatusReplyTag:
        if (reply.size() < 2)
            return {};
        return {StatusMessage(reply[1]), std::nullopt};
    case kSerialReplyTag: {
        if (reply.size() < 6)
            return {};
        const uint8_t status = reply[1];
        // A status without a message gives an empty prefix, and the card number is still shown.
        std::u16string prefix = status == 0 ? SuccessText(pendingKind) : StatusMessage(status).value_or(u"");
        return {prefix + CardNumberAt(reply), std::nullopt};
    }
    case kSectorReplyTag: {
        if (reply.size() < 6)
            return {};
        // Data are the bytes after the serial number up to, not including, the check byte.
        const auto data = reply.size() > 7 ? reply.subspan(6, reply.size() - 7) : std::span<const uint8_t>();
        // A 55-byte reply has its 48 data bytes at offsets 6 to 53; one of 6 or 7 bytes sets an
        // empty data text.
        return {CardNumberAt(reply), BytesToHexText(data)};
    }
    default:
        return {};
    }
}

} // namespace cardrw
