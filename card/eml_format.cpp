#include "card/eml_format.h"

#include "card/hex_text.h"
#include "card/printable_text.h"
#include "card/translated.h"
#include "card/unknown_refusal.h"
#include "protocol/hex_parse.h"

namespace cardrw::card {

Outcome<CardImage> ParseEml(std::string_view text) {
    CardImage image;
    size_t block = 0;
    const std::vector<NumberedLine> lines = ContentLines(text);
    for (const auto& [number, line] : lines) {
        if (block == kBlocks) {
            return Outcome<CardImage>::Fail(Translated(
                QT_TRANSLATE_NOOP("cardrw", "line %1: a 1K card has 64 blocks, and this would be block 64"), number));
        }
        const auto bytes = ParseHex(line, kBlockSize, HexGaps::None);
        if (!bytes) {
            return Outcome<CardImage>::Fail(
                Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: expected a block of 32 hexadecimal digits, found %2"),
                           number, Quoted(line, QuoteCut::CardFile)));
        }
        image.SetBlock(block++, std::span<const uint8_t, kBlockSize>(bytes->data(), kBlockSize));
    }
    if (block == 0) {
        //: Said of a card file, after its name ("dump.eml: holds no block; ...").
        return Outcome<CardImage>::Fail(Translated(QT_TRANSLATE_NOOP("cardrw", "holds no block; a 1K card has 64")));
    }
    if (block != kBlocks) {
        //: Said of a card file, after its name ("dump.eml: holds 12 blocks; ...").
        return Outcome<CardImage>::Fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "holds %1 blocks; a 1K card has 64 (the file ends at line %2)"),
                       block, SplitLines(text).size()));
    }
    image.uid = UidFromBlockZero(image);
    return Outcome<CardImage>::Ok(std::move(image));
}

Outcome<std::string> WriteEml(const CardImage& image) {
    if (!image.FullyKnown())
        return Outcome<std::string>::Fail(UnknownRefusal(image, ".eml"));
    std::string text;
    for (size_t block = 0; block < kBlocks; ++block) {
        // The dereference relies on the FullyKnown check above: with no unknown byte, KnownBlock
        // has a value for every block.
        const auto bytes = *image.KnownBlock(block);
        text += HexOf(bytes) + "\n";
    }
    return Outcome<std::string>::Ok(std::move(text));
}

} // namespace cardrw::card
