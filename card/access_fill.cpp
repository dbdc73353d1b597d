/*
 * Fills gaps in its own copy of the image, so the caller's image stays as it was.
 */
#include "card/access_fill.h"

namespace cardrw::card {

CardImage WithAccessBytes(CardImage image, const std::array<uint8_t, kAccessBytes>& access) {
    for (size_t sector = 0; sector < kSectors; ++sector) {
        // Set marks a sector read, so filling an unread one would make it pass for read.
        if (!image.SectorRead(sector))
            continue;
        for (size_t i = 0; i < kAccessBytes; ++i) {
            if (!image.At(TrailerBlock(sector), kAccessOffset + i))
                image.Set(TrailerBlock(sector), kAccessOffset + i, access[i]);
        }
    }
    return image;
}

} // namespace cardrw::card
