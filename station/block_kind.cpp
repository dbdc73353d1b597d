#include "station/block_kind.h"

#include "card/value_block.h"
#include "station/editors/access_words.h"

#include <QCoreApplication>

namespace cardrw::station {

namespace {
// Q_DECLARE_TR_FUNCTIONS rather than a helper taking a variable, so that lupdate finds the texts.
struct BlockKindText {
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
        return BlockKindText::tr("manufacturer");
    case BlockKind::Data:
        return BlockKindText::tr("data");
    case BlockKind::Value:
        return BlockKindText::tr("value block");
    case BlockKind::Trailer:
        return BlockKindText::tr("trailer");
    case BlockKind::NotRead:
        return BlockKindText::tr("not read");
    }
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
        return BlockKindText::tr("UID %1").arg(Hex(bytes, 0, 4));
    case BlockKind::Value: {
        const auto value = card::DecodeValueBlock(*image.KnownBlock(block));
        return BlockKindText::tr("value %1, address %2").arg(value->value).arg(value->address);
    }
    case BlockKind::Trailer: {
        const size_t sector = card::SectorOf(block);
        const QString keyA = image.KeyA(sector) ? BlockKindText::tr("key A %1").arg(Hex(bytes, card::kKeyAOffset, 6))
                                                : BlockKindText::tr("key A unknown");
        const QString keyB = image.KeyB(sector) ? BlockKindText::tr("key B %1").arg(Hex(bytes, card::kKeyBOffset, 6))
                                                : BlockKindText::tr("key B unknown");
        const auto access = image.AccessBytes(sector);
        const QString conditions = access ? BlockKindText::tr("access %1: %2")
                                                .arg(Hex(bytes, card::kAccessOffset, card::kAccessBytes),
                                                     AccessBytesWords(*access).replace('\n', QStringLiteral("; ")))
                                          : BlockKindText::tr("access bytes unknown");
        return BlockKindText::tr("%1, %2, %3").arg(keyA, keyB, conditions);
    }
    case BlockKind::Data:
    case BlockKind::NotRead:
        break;
    }
    return {};
}

} // namespace cardrw::station
