#pragma once

// Text made safe to show in a message: what a terminal or a window would not show as it is, spelled out.

#include <string>
#include <string_view>

namespace cardrw::card {

// Control characters (C0, DEL, C1) and the Unicode line and paragraph separators.
bool IsControlOrLineBreak(char32_t code);

// Characters that show as nothing, or turn the text around: two records that look alike on screen
// could differ only by them.
bool IsInvisible(char32_t code);

// Spaces other than the plain blank (no-break, ideographic, the typographic widths): they look
// like a blank, or like nothing, beside one.
bool IsOtherSpace(char32_t code);

// `text` with control, invisible and unusual space characters and bytes that are not UTF-8
// written as \xNN or \uNNNN, so a message never carries them to the terminal.
std::string Printable(std::string_view text);

// How much of a long text Quoted shows.
enum class QuoteCut {
    // A piece of a card file: 40 bytes, cut where they end, "...'" after them.
    CardFile,
    // A value: 120 bytes, never inside a character, followed by the whole length, so that a
    // runaway field does not flood the terminal.
    Value,
};

// In quotes for a message, Printable, a long text cut as `cut` says.
std::string Quoted(std::string_view text, QuoteCut cut = QuoteCut::Value);

} // namespace cardrw::card
