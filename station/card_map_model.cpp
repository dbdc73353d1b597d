#include "station/card_map_model.h"

#include "protocol/hex_parse.h"
#include "station/block_kind.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace cardrw::station {

namespace {
// Light colours per kind; the kind is always also said in words.
QColor KindColour(BlockKind kind) {
    switch (kind) {
    case BlockKind::Manufacturer:
        return QColor(0xE0, 0xD0, 0xF0);
    case BlockKind::Data:
        return QColor(0xFF, 0xFF, 0xFF);
    case BlockKind::Value:
        return QColor(0xD8, 0xF0, 0xD0);
    case BlockKind::Trailer:
        return QColor(0xFF, 0xE8, 0xC8);
    case BlockKind::NotRead:
        return QColor(0xE8, 0xE8, 0xE8);
    }
    // Reached only by a value outside the cases above, and the colour is then an invalid one. With
    // no default label, compilers can warn when a new kind has no case.
    return {};
}

const QColor kChangedColour(0xFF, 0xF3, 0x90);
} // namespace

CardMapModel::CardMapModel(QObject* parent) : QAbstractTableModel(parent) {}

void CardMapModel::Load(const card::CardImage& image) {
    beginResetModel();
    image_ = image;
    // Both copies start equal, so nothing counts as changed right after a load, unknown bytes
    // included.
    loaded_ = image;
    // Marks belong to the image shown before and go with it: a caller that wants marks must call
    // SetMarks after Load.
    marks_.reset();
    endResetModel();
}

// Neither EditableInPlace nor the read-only flag is consulted here, so the caller decides whether
// the block may change.
void CardMapModel::SetBlock(size_t block, const card::BlockBytes& bytes) {
    image_.SetBlock(block, bytes);
    // The whole row is announced, because the kind, text, details and changed columns are derived
    // from the block as well.
    emit dataChanged(index(static_cast<int>(block), 0), index(static_cast<int>(block), kColumns - 1));
    emit edited();
}

// Unknown bytes take part: unknown against unknown is no change, unknown against 00 is one. Since
// no flag is stored, typing the loaded value back makes the byte unchanged again.
bool CardMapModel::ByteChanged(size_t block, size_t offset) const {
    return image_.At(block, offset) != loaded_.At(block, offset);
}

bool CardMapModel::BlockChanged(size_t block) const {
    for (size_t i = 0; i < card::kBlockSize; ++i)
        if (ByteChanged(block, i))
            return true;
    return false;
}

size_t CardMapModel::ChangedBlocks() const {
    size_t count = 0;
    for (size_t block = 0; block < card::kBlocks; ++block)
        count += BlockChanged(block) ? 1 : 0;
    return count;
}

void CardMapModel::SetMarks(const std::bitset<card::kImageSize>& marks) {
    marks_ = marks;
    emit dataChanged(index(0, 0), index(card::kBlocks - 1, kColumns - 1));
}

bool CardMapModel::EditableInPlace(size_t block) const {
    // With four blocks to a sector, remainder 3 is the trailer: block 7 gives 3 and is refused,
    // block 6 gives 2 and is allowed.
    return !readOnly_ && block != 0 && block % card::kBlocksPerSector != 3;
}

int CardMapModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(card::kBlocks);
}

int CardMapModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CardMapModel::ByteData(size_t block, size_t offset, int role) const {
    const card::MaybeByte byte = image_.At(block, offset);
    // Marks number the bytes through the whole card: block 2, offset 5 is bit 2 * 16 + 5 = 37.
    // They affect only the look; ChangedBlocks does not count them.
    const bool changed = ByteChanged(block, offset) || marks_[block * card::kBlockSize + offset];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return byte ? QStringLiteral("%1").arg(*byte, 2, 16, QChar('0')).toUpper() : QStringLiteral("??");
    case Qt::ToolTipRole:
        return byte ? QVariant() : tr("unknown: this byte was not read");
    case Qt::BackgroundRole:
        return changed ? QBrush(kChangedColour) : QVariant();
    case Qt::ForegroundRole:
        return byte ? QVariant() : QBrush(Qt::gray);
    case Qt::FontRole:
        if (changed) {
            QFont font;
            font.setBold(true);
            font.setUnderline(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return Qt::AlignCenter;
    default:
        return {};
    }
}

QVariant CardMapModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto block = static_cast<size_t>(index.row());
    const int column = index.column();
    if (column >= kFirstByte && column < kText)
        return ByteData(block, static_cast<size_t>(column - kFirstByte), role);
    const BlockKind kind = KindOf(image_, block);
    if (role == Qt::BackgroundRole && column == kKind)
        return QBrush(KindColour(kind));
    if (role == Qt::BackgroundRole && column == kChanged && BlockChanged(block))
        return QBrush(kChangedColour);
    if (role == Qt::ToolTipRole && column == kDetails)
        return BlockDetails(image_, block);
    // Only display text is left below; any other role a column answers must be handled above this
    // line.
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case kSector:
        return block % card::kBlocksPerSector == 0 ? QVariant(static_cast<int>(card::SectorOf(block))) : QVariant();
    case kBlock:
        return static_cast<int>(block);
    case kKind:
        return KindWord(kind);
    case kText:
        return BlockText(image_.Block(block));
    case kDetails:
        return BlockDetails(image_, block);
    case kChanged:
        return BlockChanged(block) ? tr("changed") : QString();
    default:
        return {};
    }
}

QVariant CardMapModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Offsets are headed in hexadecimal, so offset 10 reads A.
    if (section >= kFirstByte && section < kText)
        return QStringLiteral("%1").arg(section - kFirstByte, 0, 16).toUpper();
    switch (section) {
    case kSector:
        return tr("Sector");
    case kBlock:
        return tr("Block");
    case kKind:
        return tr("Kind");
    case kText:
        return tr("Text");
    case kDetails:
        return tr("Details");
    case kChanged:
        return tr("Changed");
    default:
        return {};
    }
}

Qt::ItemFlags CardMapModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() >= kFirstByte && index.column() < kText &&
        EditableInPlace(static_cast<size_t>(index.row())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CardMapModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Exactly two digits: a byte typed in part is never completed or cut.
    const auto typed = ParseHex(value.toString().toStdString(), 1, HexGaps::None);
    if (!typed)
        return false;
    const auto block = static_cast<size_t>(index.row());
    const auto offset = static_cast<size_t>(index.column() - kFirstByte);
    const uint8_t byte = typed->front();
    if (image_.At(block, offset) == byte)
        return true;
    image_.Set(block, offset, byte);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
    emit edited();
    return true;
}

} // namespace cardrw::station
