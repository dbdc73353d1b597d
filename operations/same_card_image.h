#pragma once

// The one card image a same-card run writes to every card: what of it goes to each card, checked
// once before the first card, and the plan of its write to one card.

#include "card/card_image.h"
#include "operations/card_walk.h"
#include "operations/restore_plan.h"

#include <QStringList>

#include <string>
#include <vector>

namespace cardrw {

struct SameCardImage {
    std::vector<size_t> sectors; // the sectors the image holds: every card gets each of them
    // Of those, the sectors whose trailer (keys and access bytes) the image holds whole, written to
    // every card; the others keep each card's own trailer and get the data only.
    std::vector<size_t> trailers;
    QStringList problems; // why no card can take the image; empty when every card may
};

// A sector's data blocks unknown in the image (block 0 of sector 0 excepted: every card keeps its
// own), or access bytes that would block a sector for good, leave the image fit for no card.
SameCardImage CheckSameCardImage(const card::CardImage& image);

// What the journal keeps with each attempt: the SHA-256 of the image's data blocks, sector by
// sector, block 0 of sector 0 counted as zeros (every card keeps its own). Trailers are not in it,
// as the data digest of an issued row leaves its keys out.
QString SameCardDigest(const card::CardImage& image);

// The keys tried on each sector: the image's own first (a card written before opens with them),
// then `keys` in their order, each once.
std::vector<Key> SameCardKeys(const card::CardImage& image, const std::vector<Key>& keys);

// The write of the image to the card `search` read. Every sector is written in full, whatever the
// card holds already, so a card that comes back after a write that went wrong is written whole
// again. Sector 0 is the exception the plan makes: its block 0 is the card's own, so its data is
// left alone when blocks 1-2 already hold the image's, and the card is refused when they do not
// (the reader writes blocks 0-2 in one go).
RestorePlan PlanSameCard(const SameCardImage& checked, const card::CardImage& image, const CardSearch& search);

} // namespace cardrw
