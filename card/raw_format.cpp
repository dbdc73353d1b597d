#include "card/raw_format.h"

#include "card/translated.h"
#include "card/unknown_refusal.h"

namespace cardrw::card {

Outcome<CardImage> ParseRaw(std::span<const uint8_t> bytes) {
    if (bytes.size() != kImageSize) {
        //: Said of a card file, after its name ("dump.bin: holds 1000 bytes; ...").
        return Outcome<CardImage>::Fail(Translated(
            QT_TRANSLATE_NOOP("cardrw", "holds %1 bytes; a raw card image holds exactly 1024"), bytes.size()));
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
