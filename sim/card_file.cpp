/*
 * Keeps a simulated card and its image file in step. Open loads the image and lays its known bytes
 * over a factory card, or starts from a factory card when there is no file. SaveChanges compares
 * the card it is given with saved_, the memory at the last save, and puts the differing bytes into
 * the image. image_ and saved_ must change together, since the next comparison starts from them.
 */
#include "sim/card_file.h"

#include "card/image_file.h"

#include <filesystem>

namespace cardrw::sim {

VirtualCard CardFromImage(const card::CardImage& image, const VirtualCard::Uid& uid) {
    VirtualCard::Uid cardUid = uid;
    if (image.uid.size() == cardUid.size())
        std::copy(image.uid.begin(), image.uid.end(), cardUid.begin());
    VirtualCard card(cardUid);
    for (size_t block = 0; block < card::kBlocks; ++block) {
        auto bytes = card.Block(block / card::kBlocksPerSector, block % card::kBlocksPerSector);
        for (size_t i = 0; i < card::kBlockSize; ++i) {
            if (const auto known = image.At(block, i))
                bytes[i] = *known;
        }
    }
    return card;
}

card::Outcome<CardFile> CardFile::Open(const std::string& path, const VirtualCard::Uid& uid) {
    using Result = card::Outcome<CardFile>;
    if (!card::FormatForPath(path))
        return Result::Fail(path + ": unknown extension; a card image is " + card::KnownExtensions());
    std::error_code error;
    // An error from exists() does not count as a missing file; the path then goes on to the
    // loading below instead of being taken for a new card.
    if (!std::filesystem::exists(path, error) && !error) {
        VirtualCard factory(uid);
        return Result::Ok(CardFile(path, card::CardImage::FromRaw(factory.GetMemory()), factory));
    }
    auto image = card::LoadImageFile(path);
    if (!image)
        return Result::Fail(image.error());
    // Found now rather than at the first change, when the card would already differ from its file.
    if (const auto back = card::WriteImage(*card::FormatForPath(path), *image); !back)
        return Result::Fail(path + ": could not be written back after a change: " + back.error());
    VirtualCard loaded = CardFromImage(*image, uid);
    return Result::Ok(CardFile(path, std::move(image.value()), loaded));
}

// card is copied into card_, not moved, because saved_ is read from it as well. As saved_ starts
// equal to the card, an unchanged card is not written.
CardFile::CardFile(std::string path, card::CardImage image, VirtualCard card)
    : path_(std::move(path)), image_(std::move(image)), card_(card), saved_(card.GetMemory()) {}

card::Outcome<card::Done> CardFile::SaveChanges(const VirtualCard& card) {
    const VirtualCard::Memory& now = card.GetMemory();
    if (now == saved_)
        return card::Outcome<card::Done>::Ok({});
    // Works on a copy, so a failed save leaves image_ and saved_ alone and the next call tries the
    // same changes again.
    card::CardImage updated = image_;
    for (size_t i = 0; i < now.size(); ++i) {
        // With 16-byte blocks, byte 35 would be block 2, offset 3.
        if (now[i] != saved_[i])
            updated.Set(i / card::kBlockSize, i % card::kBlockSize, now[i]);
    }
    auto saved = card::SaveImageFile(path_, updated);
    if (saved) {
        image_ = std::move(updated);
        saved_ = now;
    }
    return saved;
}

} // namespace cardrw::sim
