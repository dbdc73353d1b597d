#include "card/unknown_refusal.h"

namespace cardrw::card {

std::string UnknownRefusal(const CardImage& image, std::string_view format) {
    std::string why = "a " + std::string(format) + " file has no way to say \"unknown\", and " +
                      std::to_string(image.UnknownCount()) + " bytes of this card are unknown";
    std::string where;
    for (size_t sector = 0; sector < kSectors && where.empty(); ++sector) {
        if (!image.SectorRead(sector))
            where = "sector " + std::to_string(sector) + " was not read";
    }
    if (where.empty()) {
        if (const auto first = image.FirstUnknown())
            where = "the first is block " + std::to_string(first->first) + ", byte " + std::to_string(first->second);
    }
    return why + " (" + where + "); save it as .mct or .json, which can hold unknown bytes";
}

} // namespace cardrw::card
