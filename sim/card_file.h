#pragma once

#include "card/card_image.h"
#include "card/outcome.h"
#include "sim/virtual_card.h"

#include <string>

namespace cardrw::sim {

// The card the simulator holds, as in the image: bytes the image does not know take their
// factory values (keys FF, access bytes FF 07 80 69, data zero, block 0 from the image's UID or
// `uid`).
VirtualCard CardFromImage(const card::CardImage& image, const VirtualCard::Uid& uid);

// A card kept in a file (any format the card library reads, chosen by extension). Each save
// writes the file's own image with every byte the card changed since the last save: bytes the
// file did not know and the card never changed stay unknown, so a .mct or .json file says no
// more than it knew plus what was written to the card.
class CardFile {
public:
    // Reads the file; when it does not exist, a factory card with `uid`, saved on the first
    // change. A file that exists but cannot be read or parsed, or that its own format could not
    // write back, is an error; it is never replaced.
    static card::Outcome<CardFile> Open(const std::string& path, const VirtualCard::Uid& uid);

    // The card as the file holds it when opened.
    const VirtualCard& Card() const { return card_; }
    const std::string& Path() const { return path_; }
    // Writes the file atomically when `card` changed since the last save.
    card::Outcome<card::Done> SaveChanges(const VirtualCard& card);

private:
    CardFile(std::string path, card::CardImage image, VirtualCard card);

    std::string path_;
    card::CardImage image_;
    VirtualCard card_;
    VirtualCard::Memory saved_;
};

} // namespace cardrw::sim
