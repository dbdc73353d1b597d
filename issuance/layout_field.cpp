#include "card/translated.h"
#include "card/value_block.h"
#include "issuance/csv_records.h"
#include "issuance/gb18030.h"
#include "issuance/layout.h"
#include "issuance/utf8_text.h"

#include <QDate>

#include <charconv>
#include <limits>

namespace cardrw::issuance {

using card::TranslatedText;

namespace {
const char* CharsetName(Charset charset) {
    return charset == Charset::Gb18030 ? "GB18030" : charset == Charset::Ascii ? "ASCII" : "UTF-8";
}

Encoded Problem(QString message) {
    return {{}, std::move(message)};
}

// Takes the text only if all of it is one number that fits T. from_chars stops at the first
// character it cannot use, so the comparison with the end is what refuses "12x"; a value too large
// for T comes back as an error, not cut down.
template <typename T> std::optional<T> WholeNumber(std::string_view text) {
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Packs two digits to a byte. The digits must be 0 to 9 and at most twice `length` in number, or
// the nibble index would wrap below zero.
std::vector<uint8_t> Bcd(std::string_view digits, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    // Right-aligned: 42 in two bytes is 00 42.
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 123 in two bytes the first digit gets nibble 4 - 3 + 0 = 1, the low half of byte 0,
        // so the result is 01 23.
        const size_t nibble = length * 2 - digits.size() + i;
        bytes[nibble / 2] |= static_cast<uint8_t>((digits[i] - '0') << (nibble % 2 ? 0 : 4));
    }
    return bytes;
}

// Takes the lowest `length` bytes of `bits`, least significant first, and places them from the
// front or from the back: 0x1234 in two bytes is 34 12 in little endian, otherwise 12 34. Higher
// bits are dropped silently, so callers check the range first, and `length` must not exceed 8.
std::vector<uint8_t> Ordered(uint64_t bits, size_t length, ByteOrder order) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(bits >> (8 * i));
        bytes[order == ByteOrder::Little ? i : length - 1 - i] = byte;
    }
    return bytes;
}

Encoded EncodeText(const LayoutField& field, std::string_view cell) {
    for (size_t i = 0; i < cell.size();) {
        const auto c = DecodeUtf8(cell, i);
        if (!c)
            return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 is not UTF-8 text"), Quoted(cell)));
        if (IsControlOrLineBreak(c->code))
            return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 holds the control character %2"),
                                          Quoted(cell), CodePointText(c->code)));
        if (field.charset == Charset::Ascii && c->code > 0x7E)
            return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 holds %2, which is not ASCII"), Quoted(cell),
                                          CodePointText(c->code)));
        i += c->size;
    }
    std::vector<uint8_t> bytes(cell.begin(), cell.end());
    if (field.charset == Charset::Gb18030) {
        const auto encoded = EncodeGb18030(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
        if (!encoded)
            return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "this system cannot encode GB18030")));
        bytes.assign(encoded->begin(), encoded->end());
    }
    if (bytes.size() > static_cast<size_t>(field.length)) {
        //: %3 names the character set: UTF-8, GB18030 or ASCII.
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 takes %2 bytes in %3; the field holds %4"),
                                      Quoted(cell), bytes.size(), CharsetName(field.charset), ByteCount(field.length)));
    }
    bytes.resize(static_cast<size_t>(field.length), field.pad);
    return {bytes, {}};
}

Encoded EncodeUnsigned(const LayoutField& field, std::string_view text, std::string_view cell) {
    const auto length = static_cast<size_t>(field.length);
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits)
        return Problem(
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 is not a whole number of 0 or more"), Quoted(cell)));
    if (field.order == ByteOrder::Bcd) {
        const std::string_view significant = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
        if (significant.size() > length * 2)
            return Problem(
                TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 has more than the %2 digits that %3 BCD bytes "
                                                           "hold"),
                               Quoted(cell), length * 2, length));
        return {Bcd(significant, length), {}};
    }
    const uint64_t most = length == 8 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << (8 * length)) - 1;
    const auto value = WholeNumber<uint64_t>(text);
    if (!value || *value > most)
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 does not fit in %2 (0 to %3)"), Quoted(cell),
                                      ByteCount(field.length), QString::number(most)));
    return {Ordered(*value, length, field.order), {}};
}

Encoded EncodeSigned(const LayoutField& field, std::string_view text, std::string_view cell) {
    const auto length = static_cast<size_t>(field.length);
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 is not a whole number"), Quoted(cell)));
    const int64_t most = length == 8 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (8 * length - 1)) - 1;
    const int64_t least = -most - 1;
    const auto value = WholeNumber<int64_t>(text);
    if (!value || *value > most || *value < least)
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 does not fit in %2 (%3 to %4)"), Quoted(cell),
                                      ByteCount(field.length), QString::number(least), QString::number(most)));
    return {Ordered(static_cast<uint64_t>(*value), length, field.order), {}};
}

Encoded EncodeDate(std::string_view text, std::string_view cell) {
    const QString date = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QDate day = QDate::fromString(date, "yyyy-MM-dd");
    if (!day.isValid())
        day = QDate::fromString(date, "yyyyMMdd");
    if (!day.isValid() || day.year() < 1 || (date.size() != 10 && date.size() != 8))
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 is not a date written YYYY-MM-DD or YYYYMMDD"),
                                      Quoted(cell)));
    return {Bcd(day.toString("yyyyMMdd").toStdString(), 4), {}};
}

Encoded EncodeValue(const LayoutField& field, std::string_view text, std::string_view cell) {
    const auto value = WholeNumber<int32_t>(text);
    if (!value)
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 is not a whole number from %2 to %3"),
                                      Quoted(cell), QString::number(std::numeric_limits<int32_t>::min()),
                                      QString::number(std::numeric_limits<int32_t>::max())));
    const auto block = card::EncodeValueBlock({*value, field.address});
    return {{block.begin(), block.end()}, {}};
}
} // namespace

Encoded EncodeField(const LayoutField& field, std::string_view cell) {
    const std::string_view text = TrimmedField(cell);
    switch (field.type) {
    case FieldType::Text:
        return EncodeText(field, cell);
    case FieldType::Unsigned:
        return EncodeUnsigned(field, text, cell);
    case FieldType::Signed:
        return EncodeSigned(field, text, cell);
    case FieldType::Date:
        return EncodeDate(text, cell);
    case FieldType::Value:
        return EncodeValue(field, text, cell);
    case FieldType::Hex:
        if (const auto bytes = ParseHexBytes(cell, static_cast<size_t>(field.length)))
            return {*bytes, {}};
        return Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 is not %2 in hexadecimal"), Quoted(cell),
                                      ByteCount(field.length)));
    case FieldType::Constant:
        return {field.constant, {}};
    }
    return Problem("unknown field type");
}

QString FieldTypeText(const LayoutField& field) {
    const auto order = [&] {
        return field.order == ByteOrder::Little ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "little endian"))
               : field.order == ByteOrder::Bcd  ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "BCD"))
                                                : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "big endian"));
    };
    switch (field.type) {
    case FieldType::Text:
        return field.pad == 0x20 ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "text, %1, padded with blanks"),
                                                  CharsetName(field.charset))
                                 : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "text, %1, padded with 00"),
                                                  CharsetName(field.charset));
    case FieldType::Unsigned:
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "number 0 or more, %1"), order());
    case FieldType::Signed:
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "number, %1"), order());
    case FieldType::Date:
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "date, BCD YYYYMMDD"));
    case FieldType::Value:
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "value block, address %1"), field.address);
    case FieldType::Hex:
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "hexadecimal bytes"));
    case FieldType::Constant:
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "constant"));
    }
    return {};
}

} // namespace cardrw::issuance
