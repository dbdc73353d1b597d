#pragma once

#include <QStyledItemDelegate>

namespace cardrw::station {

// Edits one byte of the card map as exactly two hexadecimal digits: an editor holding one digit
// cannot be committed, so a byte typed in part is refused where it stands, never filled.
class ByteDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

} // namespace cardrw::station
