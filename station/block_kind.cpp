/*
 * Classifies a block of a card image and words it for display. KindOf makes the decision, and
 * BlockDetails builds on it to choose which fields to show. Bytes of the image may be unknown, so
 * the text functions mark the gaps instead of failing.
 */
#include "station/block_kind.h"

#include "card/value_block.h"
#include "station/editors/access_words.h"

#include <QCoreApplication>

namespace cardrw::station {

namespace {
// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(BlockKind)
};

// Each byte takes two characters, so 0x0A gives "0A". The caller must keep from + count within the
// block.
QString Hex(const card::BlockBytes& bytes, size_t from, size_t count) {
    QString text;
    for (size_t i = from; i < from + count; ++i)
        text += bytes[i] ? QStringLiteral("%1").arg(*bytes[i], 2, 16, QChar('0')).toUpper() : QStringLiteral("??");
    return text;
}
} // namespace

// The order matters. An unread sector hides everything else, and position settles block 0 and the
// trailers before content is looked at. With four blocks per sector, block 7 is a trailer because
// 7 % 4 is 3.
BlockKind KindOf(const card::CardImage& image, size_t block) {
    if (!image.SectorRead(card::SectorOf(block)))
        return BlockKind::NotRead;
    if (block == 0)
        return BlockKind::Manufacturer;
    if (block % card::kBlocksPerSector == 3)
        return BlockKind::Trailer;
    // A block without known bytes cannot be tested as a value block and falls through to Data.
    if (const auto bytes = image.KnownBlock(block); bytes && card::DecodeValueBlock(*bytes))
        return BlockKind::Value;
    return BlockKind::Data;
}

QString KindWord(BlockKind kind) {
    switch (kind) {
    case BlockKind::Manufacturer:
        return Text::tr("manufacturer");
    case BlockKind::Data:
        return Text::tr("data");
    case BlockKind::Value:
        return Text::tr("value block");
    case BlockKind::Trailer:
        return Text::tr("trailer");
    case BlockKind::NotRead:
        return Text::tr("not read");
    }
    // Reached only by a number outside the enum. Having no default case lets compilers warn when a
    // new kind lacks a word.
    return {};
}

QString BlockText(const card::BlockBytes& bytes) {
    QString text;
    // One character per byte keeps positions aligned: 0x41 shows as 'A', 0x00 and 0x7F as '.'.
    for (const card::MaybeByte& byte : bytes)
        text += !byte ? QChar('?') : (*byte >= 0x20 && *byte < 0x7F ? QChar(*byte) : QChar('.'));
    return text;
}

QString BlockDetails(const card::CardImage& image, size_t block) {
    const card::BlockBytes bytes = image.Block(block);
    switch (KindOf(image, block)) {
    case BlockKind::Manufacturer:
        return Text::tr("UID %1").arg(Hex(bytes, 0, 4));
    case BlockKind::Value: {
        // Both optionals can be dereferenced unchecked, because KindOf returns Value only after
        // the same two calls succeeded on this block.
        const auto value = card::DecodeValueBlock(*image.KnownBlock(block));
        return Text::tr("value %1, address %2").arg(value->value).arg(value->address);
    }
    case BlockKind::Trailer: {
        const size_t sector = card::SectorOf(block);
        // The image decides whether the key is known; the digits then come from the trailer's own
        // bytes.
        const QString keyA =
            image.KeyA(sector) ? Text::tr("key A %1").arg(Hex(bytes, card::kKeyAOffset, 6)) : Text::tr("key A unknown");
        const QString keyB =
            image.KeyB(sector) ? Text::tr("key B %1").arg(Hex(bytes, card::kKeyBOffset, 6)) : Text::tr("key B unknown");
        const auto access = image.AccessBytes(sector);
        // The words come one per line, so line breaks become "; " to keep the details on a single
        // line.
        const QString conditions = access ? Text::tr("access %1: %2")
                                                .arg(Hex(bytes, card::kAccessOffset, card::kAccessBytes),
                                                     AccessBytesWords(*access).replace('\n', QStringLiteral("; ")))
                                          : Text::tr("access bytes unknown");
        return Text::tr("%1, %2, %3").arg(keyA, keyB, conditions);
    }
    // These kinds have nothing to add and give an empty string.
    case BlockKind::Data:
    case BlockKind::NotRead:
        break;
    }
    return {};
}

} // namespace cardrw::station
