/*
 * Turns a sector's access bytes into readable lines, and a typed bit triple into a condition
 * value. The decoded conditions are looked up block by block; the trailer's is consulted first
 * because it decides whether key B counts in the lines that follow.
 */
#include "protocol/access_text.h"

namespace cardrw {

namespace {
std::u16string Who(KeyRight right, bool keyBIsData) {
    // Key B drops out when it is only readable data, so a right granted to B alone then reads as
    // forbidden.
    const bool b = right.keyB && !keyBIsData;
    if (right.keyA && b)
        return u"A|B";
    if (right.keyA)
        return u"A";
    if (b)
        return u"B";
    return u"禁止";
}
} // namespace

std::u16string AccessConditionsText(std::span<const uint8_t> access) {
    const auto conditions = DecodeAccessBits(access);
    if (!conditions)
        return u"无效";
    const bool keyBIsData = KeyBIsReadable((*conditions)[3]);
    std::u16string text;
    for (int block = 0; block < 3; ++block) {
        const DataBlockRights rights = DataBlockRightsFor((*conditions)[block]);
        text += u"数据块" + std::u16string(1, static_cast<char16_t>(u'0' + block)) + u"：读 " +
                Who(rights.read, keyBIsData) + u"，写 " + Who(rights.write, keyBIsData) + u"\n";
    }
    const TrailerRights trailer = TrailerRightsFor((*conditions)[3]);
    text += u"尾块：改密码A " + Who(trailer.writeKeyA, keyBIsData) + u"，读控制字 " +
            Who(trailer.readAccess, keyBIsData) + u"，改控制字 " + Who(trailer.writeAccess, keyBIsData) +
            u"，读密码B " + Who(trailer.readKeyB, keyBIsData) + u"，改密码B " + Who(trailer.writeKeyB, keyBIsData);
    if (keyBIsData)
        text += u"\n密码B可被读出，不能用于认证";
    return text;
}

std::optional<uint8_t> ParseConditionBits(const std::u16string& text) {
    if (text.size() != 3)
        return std::nullopt;
    uint8_t value = 0;
    for (char16_t c : text) {
        if (c != u'0' && c != u'1')
            return std::nullopt;
        // Earlier digits move up, so the first character ends as C1: "110" goes 1, 3, 6.
        value = static_cast<uint8_t>(value << 1 | (c - u'0'));
    }
    return value;
}

} // namespace cardrw
