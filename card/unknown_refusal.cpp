#include "card/unknown_refusal.h"

#include "card/translated.h"
#include "protocol/sector_list.h"

#include <utility>
#include <vector>

namespace cardrw::card {

namespace {
std::vector<size_t> UnreadSectors(const CardImage& image) {
    std::vector<size_t> sectors;
    for (size_t sector = 0; sector < kSectors; ++sector)
        if (!image.SectorRead(sector))
            sectors.push_back(sector);
    return sectors;
}
} // namespace

std::string UnknownRefusal(const CardImage& image, std::string_view format) {
    const std::string extension(format);
    const size_t unknown = image.UnknownCount();
    const auto unread = UnreadSectors(image);
    if (unread.size() == 1) {
        //: %1 is a file name's ending such as ".bin", %2 a count of bytes, %3 the sector not read.
        return Translated(
            QT_TRANSLATE_NOOP("cardrw",
                              "a %1 file has no way to say \"unknown\", and %2 bytes of this card are unknown "
                              "(sector %3 was not read); save it as .mct or .json, which can hold unknown bytes"),
            extension, unknown, unread[0]);
    }
    if (!unread.empty()) {
        //: %1 is a file name's ending such as ".bin", %2 a count of bytes, %3 the sectors not read ("2, 7-15").
        return Translated(
            QT_TRANSLATE_NOOP("cardrw",
                              "a %1 file has no way to say \"unknown\", and %2 bytes of this card are unknown "
                              "(sectors %3 were not read); save it as .mct or .json, which can hold unknown bytes"),
            extension, unknown, SectorListText(unread, SectorListStyle::Runs));
    }
    // Every sector was read, so the unknown bytes lie inside read sectors.
    const auto first = image.FirstUnknown().value_or(std::pair<size_t, size_t>{0, 0});
    //: %1 is a file name's ending such as ".bin", %2 a count of bytes; %3 and %4 place the first unknown byte.
    return Translated(
        QT_TRANSLATE_NOOP("cardrw",
                          "a %1 file has no way to say \"unknown\", and %2 bytes of this card are unknown (the "
                          "first is block %3, byte %4); save it as .mct or .json, which can hold unknown bytes"),
        extension, unknown, first.first, first.second);
}

} // namespace cardrw::card
