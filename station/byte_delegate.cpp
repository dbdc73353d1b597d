#include "station/byte_delegate.h"

#include "station/card_map_model.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace cardrw::station {

QWidget* ByteDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(2);
    editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{2}")), editor));
    editor->setAccessibleName(tr("Byte %1 of block %2, two hexadecimal digits")
                                  .arg(index.column() - CardMapModel::kFirstByte)
                                  .arg(index.row()));
    editor->setAlignment(Qt::AlignCenter);
    // Said where the byte stands: Enter does nothing until both digits are there.
    editor->setToolTip(tr("Two hexadecimal digits, 00 to FF; Esc leaves the byte as it was"));
    return editor;
}

void ByteDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    // An unknown byte starts empty: "??" is no value to edit.
    static_cast<QLineEdit*>(editor)->setText(text == QStringLiteral("??") ? QString() : text);
    static_cast<QLineEdit*>(editor)->selectAll();
}

} // namespace cardrw::station
