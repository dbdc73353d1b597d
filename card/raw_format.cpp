#include "card/raw_format.h"

#include "card/unknown_refusal.h"

namespace cardrw::card {

Outcome<CardImage> ParseRaw(std::span<const uint8_t> bytes) {
    if (bytes.size() != kImageSize) {
        return Outcome<CardImage>::Fail("holds " + std::to_string(bytes.size()) +
                                        " bytes; a raw card image holds exactly 1024");
    }
    return Outcome<CardImage>::Ok(CardImage::FromRaw(bytes.first<kImageSize>()));
}

Outcome<std::vector<uint8_t>> WriteRaw(const CardImage& image) {
    const auto raw = image.Raw();
    if (!raw)
        return Outcome<std::vector<uint8_t>>::Fail(UnknownRefusal(image, ".bin"));
    return Outcome<std::vector<uint8_t>>::Ok({raw->begin(), raw->end()});
}

} // namespace cardrw::card
