#include "card/unknown_refusal.h"

#include "card/translated.h"

namespace cardrw::card {

std::string UnknownRefusal(const CardImage& image, std::string_view format) {
    const std::string extension(format);
    const size_t unknown = image.UnknownCount();
    for (size_t sector = 0; sector < kSectors; ++sector) {
        if (!image.SectorRead(sector)) {
            //: %1 is a file name's ending such as ".bin", %2 a count of bytes, %3 the first sector not read.
            return Translated(
                QT_TRANSLATE_NOOP("cardrw",
                                  "a %1 file has no way to say \"unknown\", and %2 bytes of this card are unknown "
                                  "(sector %3 was not read); save it as .mct or .json, which can hold unknown bytes"),
                extension, unknown, sector);
        }
    }
    if (const auto first = image.FirstUnknown()) {
        //: %1 is a file name's ending such as ".bin", %2 a count of bytes; %3 and %4 place the first unknown byte.
        return Translated(
            QT_TRANSLATE_NOOP("cardrw",
                              "a %1 file has no way to say \"unknown\", and %2 bytes of this card are unknown (the "
                              "first is block %3, byte %4); save it as .mct or .json, which can hold unknown bytes"),
            extension, unknown, first->first, first->second);
    }
    // Never reached: only a card with unknown bytes is refused (the words are those said before).
    return "a " + extension + " file has no way to say \"unknown\", and " + std::to_string(unknown) +
           " bytes of this card are unknown (); save it as .mct or .json, which can hold unknown bytes";
}

} // namespace cardrw::card
