#pragma once

#include "card/card_image.h"

#include <QAbstractTableModel>

#include <array>
#include <bitset>

namespace cardrw::station {

// The 64 blocks of a card, one row each: sector, block, kind, the 16 bytes (one column each, so a
// byte is edited where it stands), the bytes as text, details, and whether the block changed since
// the card was last read or loaded. Data bytes are edited as exactly two hexadecimal digits.
class CardMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kSector, kBlock, kKind, kFirstByte, kText = kFirstByte + 16, kChanged, kDetails, kColumns };

    explicit CardMapModel(QObject* parent = nullptr);

    // A card read or a file loaded: the image and what it is compared with for changes.
    void Load(const card::CardImage& image);
    const card::CardImage& Image() const { return image_; }
    const card::CardImage& Loaded() const { return loaded_; }
    // Replaces one block, as an editor made it.
    void SetBlock(size_t block, const card::BlockBytes& bytes);
    bool ByteChanged(size_t block, size_t offset) const;
    bool BlockChanged(size_t block) const;
    size_t ChangedBlocks() const;
    // Marks bytes (the ones that differ from another card, say), shown like changed ones.
    void SetMarks(const std::bitset<card::kImageSize>& marks);
    // Whether the operator may type the bytes of the block in place: data blocks, not block 0 and
    // not trailers (those have their own editor).
    bool EditableInPlace(size_t block) const;
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void edited();

private:
    QVariant ByteData(size_t block, size_t offset, int role) const;
    card::CardImage image_;
    card::CardImage loaded_;
    std::bitset<card::kImageSize> marks_;
    bool readOnly_ = false;
};

} // namespace cardrw::station
