#include "card/mct_format.h"

#include "card/hex_text.h"

#include <array>
#include <charconv>

namespace cardrw::card {

namespace {
constexpr std::string_view kHeader = "+Sector:";
constexpr std::string_view kDeadSector = "*No keys found or dead sector";
// The format allows sectors 0-39 (a 4K card); a 1K card has 0-15.
constexpr int kLastSectorOfFormat = 39;

// One block: each byte two hexadecimal digits or "--".
std::optional<BlockBytes> ParseMctBlock(std::string_view line) {
    if (line.size() != 2 * kBlockSize)
        return std::nullopt;
    BlockBytes block;
    for (size_t i = 0; i < kBlockSize; ++i) {
        const char high = line[2 * i], low = line[2 * i + 1];
        if (high == '-' && low == '-')
            continue;
        const auto b = HexPairValue(high, low);
        if (!b)
            return std::nullopt;
        block[i] = *b;
    }
    return block;
}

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
    auto fail = [&](const std::string& what) {
        return Outcome<CardImage>::Fail("line " + std::to_string(lineNumber) + ": " + what);
    };
    auto sectorIncomplete = [&] { return sector >= 0 && !dead && blocksInSector != kBlocksPerSector; };

    for (const std::string_view raw : SplitLines(text)) {
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        if (line.empty())
            continue;
        if (line.starts_with(kHeader)) {
            if (sectorIncomplete()) {
                return fail("sector " + std::to_string(sector) + " has " + std::to_string(blocksInSector) +
                            " blocks before the next header; it needs 4");
            }
            const std::string_view number = Trimmed(line.substr(kHeader.size()));
            int value = -1;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error != std::errc{} || end != number.data() + number.size() || number.empty() || value < 0 ||
                value > kLastSectorOfFormat) {
                return fail("expected a sector number 0-39 after '+Sector:', found " + Quoted(number));
            }
            if (value >= static_cast<int>(kSectors))
                return fail("sector " + std::to_string(value) + " is beyond a 1K card (sectors 0-15)");
            if (seen[static_cast<size_t>(value)])
                return fail("sector " + std::to_string(value) + " appears twice");
            seen[static_cast<size_t>(value)] = true;
            sector = value;
            blocksInSector = 0;
            dead = false;
            continue;
        }
        if (sector < 0)
            return fail("expected a '+Sector: N' line first, found " + Quoted(line));
        if (line == kDeadSector) {
            if (blocksInSector != 0 || dead)
                return fail("sector " + std::to_string(sector) + " is marked dead after its blocks");
            dead = true;
            continue;
        }
        if (dead || blocksInSector == kBlocksPerSector)
            return fail("sector " + std::to_string(sector) + " has more than 4 blocks");
        const auto block = ParseMctBlock(line);
        if (!block) {
            return fail("expected a block of 32 hexadecimal digits ('-' for unknown), found " + Quoted(line));
        }
        image.SetBlock(static_cast<size_t>(sector) * kBlocksPerSector + blocksInSector++, *block);
        image.MarkRead(static_cast<size_t>(sector));
    }
    if (sector < 0)
        return Outcome<CardImage>::Fail("holds no '+Sector: N' line");
    if (sectorIncomplete()) {
        return Outcome<CardImage>::Fail("sector " + std::to_string(sector) + " has " + std::to_string(blocksInSector) +
                                        " blocks at the end of the file; it needs 4");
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
