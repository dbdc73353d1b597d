#include "card/image_diff.h"

namespace cardrw::card {

namespace {
ByteComparison Compare(MaybeByte a, MaybeByte b) {
    if (a && b)
        return *a == *b ? ByteComparison::Same : ByteComparison::Differs;
    if (a)
        return ByteComparison::OnlyFirstKnown;
    if (b)
        return ByteComparison::OnlySecondKnown;
    return ByteComparison::NeitherKnown;
}
} // namespace

ImageDiff DiffImages(const CardImage& first, const CardImage& second) {
    ImageDiff diff;
    for (size_t block = 0; block < kBlocks; ++block) {
        BlockDifference blockDiff{block, {}};
        bool listed = false;
        for (size_t i = 0; i < kBlockSize; ++i) {
            const ByteComparison c = Compare(first.At(block, i), second.At(block, i));
            blockDiff.bytes[i] = c;
            switch (c) {
            case ByteComparison::Same:
                break;
            case ByteComparison::Differs:
                ++diff.differingBytes;
                listed = true;
                break;
            case ByteComparison::OnlyFirstKnown:
            case ByteComparison::OnlySecondKnown:
                ++diff.oneSidedBytes;
                listed = true;
                break;
            case ByteComparison::NeitherKnown:
                ++diff.neitherKnownBytes;
                if (block % kBlocksPerSector != kBlocksPerSector - 1 &&
                    (diff.sectorsNotCompared.empty() || diff.sectorsNotCompared.back() != SectorOf(block)))
                    diff.sectorsNotCompared.push_back(SectorOf(block));
                break;
            }
        }
        if (listed)
            diff.blocks.push_back(blockDiff);
    }
    diff.uidDiffers = !first.uid.empty() && !second.uid.empty() && first.uid != second.uid;
    return diff;
}

} // namespace cardrw::card
