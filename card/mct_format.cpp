#include "card/mct_format.h"

#include "card/hex_text.h"
#include "card/printable_text.h"
#include "card/translated.h"

#include <array>
#include <charconv>

namespace cardrw::card {

namespace {
constexpr std::string_view kHeader = "+Sector:";
constexpr std::string_view kDeadSector = "*No keys found or dead sector";
// The format allows sectors 0-39 (a 4K card); a 1K card has 0-15.
constexpr int kLastSectorOfFormat = 39;

std::string MctBlock(const BlockBytes& block) {
    std::string line;
    for (const MaybeByte& b : block) {
        if (b) {
            const uint8_t one[] = {*b};
            line += HexOf(one);
        } else {
            line += "--";
        }
    }
    return line;
}
} // namespace

Outcome<CardImage> ParseMct(std::string_view text) {
    CardImage image;
    std::array<bool, kSectors> seen{};
    int sector = -1;
    size_t blocksInSector = 0;
    bool dead = false;
    size_t lineNumber = 0;
    auto fail = [](std::string why) { return Outcome<CardImage>::Fail(std::move(why)); };
    auto sectorIncomplete = [&] { return sector >= 0 && !dead && blocksInSector != kBlocksPerSector; };

    for (const std::string_view raw : SplitLines(text)) {
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        if (line.empty())
            continue;
        if (line.starts_with(kHeader)) {
            if (sectorIncomplete()) {
                return fail(Translated(
                    QT_TRANSLATE_NOOP("cardrw", "line %1: sector %2 has %3 blocks before the next header; it needs 4"),
                    lineNumber, sector, blocksInSector));
            }
            const std::string_view number = Trimmed(line.substr(kHeader.size()));
            int value = -1;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error != std::errc{} || end != number.data() + number.size() || number.empty() || value < 0 ||
                value > kLastSectorOfFormat) {
                return fail(Translated(
                    QT_TRANSLATE_NOOP("cardrw", "line %1: expected a sector number 0-39 after '+Sector:', found %2"),
                    lineNumber, Quoted(number, QuoteCut::CardFile)));
            }
            if (value >= static_cast<int>(kSectors))
                return fail(
                    Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: sector %2 is beyond a 1K card (sectors 0-15)"),
                               lineNumber, value));
            if (seen[static_cast<size_t>(value)])
                return fail(
                    Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: sector %2 appears twice"), lineNumber, value));
            seen[static_cast<size_t>(value)] = true;
            sector = value;
            blocksInSector = 0;
            dead = false;
            continue;
        }
        if (sector < 0)
            return fail(Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: expected a '+Sector: N' line first, found %2"),
                                   lineNumber, Quoted(line, QuoteCut::CardFile)));
        if (line == kDeadSector) {
            if (blocksInSector != 0 || dead)
                return fail(
                    Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: sector %2 is marked dead after its blocks"),
                               lineNumber, sector));
            dead = true;
            continue;
        }
        if (dead || blocksInSector == kBlocksPerSector)
            return fail(Translated(QT_TRANSLATE_NOOP("cardrw", "line %1: sector %2 has more than 4 blocks"), lineNumber,
                                   sector));
        const auto block = ParseBlockHex(line);
        if (!block) {
            return fail(Translated(
                QT_TRANSLATE_NOOP("cardrw",
                                  "line %1: expected a block of 32 hexadecimal digits ('-' for unknown), found %2"),
                lineNumber, Quoted(line, QuoteCut::CardFile)));
        }
        image.SetBlock(static_cast<size_t>(sector) * kBlocksPerSector + blocksInSector++, *block);
        image.MarkRead(static_cast<size_t>(sector));
    }
    if (sector < 0) {
        //: Said of a card file, after its name ("dump.mct: holds no ...").
        return fail(Translated(QT_TRANSLATE_NOOP("cardrw", "holds no '+Sector: N' line")));
    }
    if (sectorIncomplete()) {
        return fail(
            Translated(QT_TRANSLATE_NOOP("cardrw", "sector %1 has %2 blocks at the end of the file; it needs 4"),
                       sector, blocksInSector));
    }
    image.uid = UidFromBlockZero(image);
    return Outcome<CardImage>::Ok(std::move(image));
}

std::string WriteMct(const CardImage& image) {
    std::string text;
    for (size_t sector = 0; sector < kSectors; ++sector) {
        text += "+Sector: " + std::to_string(sector) + "\n";
        if (!image.SectorRead(sector)) {
            text += std::string(kDeadSector) + "\n";
            continue;
        }
        for (size_t b = 0; b < kBlocksPerSector; ++b)
            text += MctBlock(image.Block(sector * kBlocksPerSector + b)) + "\n";
    }
    return text;
}

} // namespace cardrw::card
