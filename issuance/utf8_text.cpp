#include "issuance/utf8_text.h"

#include "card/translated.h"

#include <cstdint>
#include <cstdio>

namespace cardrw::issuance {

QString Printable(const QString& text) {
    return QString::fromStdString(card::Printable(text.toStdString()));
}

using card::Translated;

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}
} // namespace

std::string CodePointText(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Each text is said of a name in quotes, after it: the job name "Batch 7" holds the control character U+0009.
std::optional<std::string> PrintableLineProblem(std::string_view text) {
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
        //: Said of a name in quotes, after it (the job name "=1" starts with ...); %1 is =, +, - or @.
        return Translated(QT_TRANSLATE_NOOP("cardrw", "starts with '%1', which a spreadsheet takes for the start of "
                                                      "a formula"),
                          std::string(1, text.front()));
    for (size_t i = 0; i < text.size();) {
        const auto c = DecodeUtf8(text, i);
        if (!c)
            //: Said of a name in quotes, after it (the job name "..." is not UTF-8 text).
            return Translated(QT_TRANSLATE_NOOP("cardrw", "is not UTF-8 text"));
        if (IsControlOrLineBreak(c->code))
            //: Said of a name in quotes, after it; %1 names the character by its code, such as U+0009.
            return Translated(QT_TRANSLATE_NOOP("cardrw", "holds the control character %1"), CodePointText(c->code));
        if (IsInvisible(c->code))
            //: Said of a name in quotes, after it; %1 names the character by its code, such as U+200B.
            return Translated(QT_TRANSLATE_NOOP("cardrw", "holds the invisible character %1"), CodePointText(c->code));
        if (IsOtherSpace(c->code))
            //: Said of a name in quotes, after it; %1 names the character by its code, such as U+00A0.
            return Translated(QT_TRANSLATE_NOOP("cardrw", "holds the space character %1 (only the plain blank is "
                                                          "taken)"),
                              CodePointText(c->code));
        i += c->size;
    }
    return std::nullopt;
}

TextPosition PositionAt(std::string_view text, size_t offset) {
    const size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    return PositionFrom(text, start, TextPosition{}, offset);
}

TextPosition PositionFrom(std::string_view text, size_t from, TextPosition at, size_t offset) {
    TextPosition position = at;
    for (size_t i = from; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else if (!IsContinuation(static_cast<uint8_t>(text[i]))) {
            ++position.column;
        }
    }
    return position;
}

std::vector<size_t> InvalidUtf8PerLine(std::string_view text) {
    std::vector<size_t> offsets;
    bool lineReported = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n')
            lineReported = false;
        const auto c = DecodeUtf8(text, i);
        if (!c && !lineReported) {
            offsets.push_back(i);
            lineReported = true;
        }
        // After a bad byte the scan moves on by one only, so an LF that follows a broken sequence
        // is still seen and starts a new line.
        i += c ? c->size : 1;
    }
    return offsets;
}

} // namespace cardrw::issuance
