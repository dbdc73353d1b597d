#pragma once

#include "card/card_image.h"

#include <array>
#include <vector>

namespace cardrw::card {

// How one byte of two images compares. A byte known on one side only is not called equal: we
// cannot tell.
enum class ByteComparison { Same, Differs, OnlyFirstKnown, OnlySecondKnown, NeitherKnown };

struct BlockDifference {
    size_t block = 0;
    std::array<ByteComparison, kBlockSize> bytes{};
};

struct ImageDiff {
    // Blocks with at least one byte that differs or is known on one side only, in block order.
    std::vector<BlockDifference> blocks;
    size_t differingBytes = 0;
    size_t oneSidedBytes = 0; // known in one image, unknown in the other
    size_t neitherKnownBytes = 0;
    // Sectors with data bytes unknown in both: never compared. (Trailer bytes unknown in both are the
    // access bytes and keys a dump through the reader cannot read, and do not count here.)
    std::vector<size_t> sectorsNotCompared;
    bool uidDiffers = false; // both UIDs known and different
    // Equal: every byte known in either image is known in both and the same, and the UIDs agree.
    bool Equal() const { return differingBytes == 0 && oneSidedBytes == 0 && !uidDiffers; }
    // Equal, and every data byte was compared.
    bool EqualThroughout() const { return Equal() && sectorsNotCompared.empty(); }
};

ImageDiff DiffImages(const CardImage& first, const CardImage& second);

} // namespace cardrw::card
