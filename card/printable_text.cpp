#include "card/printable_text.h"

#include "card/translated.h"
#include "card/utf8_char.h"

#include <cstdint>
#include <cstdio>

namespace cardrw::card {

bool IsControlOrLineBreak(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

bool IsInvisible(char32_t code) {
    return code == 0x00AD || code == 0x034F || code == 0x061C || code == 0x115F || code == 0x1160 || code == 0x180E ||
           (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x206F) || code == 0x3164 || code == 0xFEFF || code == 0xFFA0 ||
           (code >= 0xFFF9 && code <= 0xFFFB);
}

bool IsOtherSpace(char32_t code) {
    return code == 0x00A0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F ||
           code == 0x3000;
}

std::string Printable(std::string_view text) {
    std::string out;
    char escaped[16];
    for (size_t i = 0; i < text.size();) {
        const auto c = DecodeUtf8(text, i);
        if (!c) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<uint8_t>(text[i]));
            out += escaped;
            ++i;
            continue;
        }
        // Invisible characters too: one that turns the text around would turn the message with it.
        if (IsControlOrLineBreak(c->code) || IsInvisible(c->code) || IsOtherSpace(c->code)) {
            std::snprintf(escaped, sizeof escaped, c->code < 0x80 ? "\\x%02X" : "\\u%04X",
                          static_cast<unsigned>(c->code));
            out += escaped;
        } else {
            out.append(text.substr(i, c->size));
        }
        i += c->size;
    }
    return out;
}

std::string Quoted(std::string_view text, QuoteCut cut) {
    if (cut == QuoteCut::CardFile) {
        // A character cut in two shows its first bytes as \xNN, as a binary file's would.
        constexpr size_t kShownOfFile = 40;
        return "'" + Printable(text.substr(0, kShownOfFile)) + (text.size() > kShownOfFile ? "...'" : "'");
    }
    constexpr size_t kShown = 120;
    if (text.size() <= kShown)
        return "'" + Printable(text) + "'";
    size_t end = kShown;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end; // never inside a character
    //: %1 is the first characters of a long value, %2 its whole length in bytes.
    return Translated(QT_TRANSLATE_NOOP("cardrw", "'%1'... (%2 bytes)"), Printable(text.substr(0, end)), text.size());
}

} // namespace cardrw::card
