#include "station/editors/value_block_dialog.h"

#include "station/editors/hex_field.h"
#include "station/editors/wrapped_label.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace cardrw::station {

namespace {
std::optional<std::array<uint8_t, card::kBlockSize>> KnownBlock(const card::BlockBytes& block) {
    std::array<uint8_t, card::kBlockSize> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!block[i])
            return std::nullopt;
        bytes[i] = *block[i];
    }
    return bytes;
}
} // namespace

std::optional<int32_t> ParseValue(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

ValueBlockDialog::ValueBlockDialog(const card::BlockBytes& block, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Edit value block"));
    BuildWidgets();
    LayOut();
    ShowStart(block);
    connect(valueField_, &QLineEdit::textChanged, this, &ValueBlockDialog::Update);
    connect(address_, &QSpinBox::valueChanged, this, &ValueBlockDialog::Update);
    Update();
}

void ValueBlockDialog::BuildWidgets() {
    startNote_ = WrappedLabel(this);
    startNote_->setAccessibleName(tr("What the block held before"));

    valueField_ = new QLineEdit(this);
    // Digits with an optional sign only; the range is checked on the number so that a value too large
    // is named as such instead of being refused key by key.
    valueField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9]*")), valueField_));
    valueField_->setAccessibleName(tr("Value, a whole number from -2147483648 to 2147483647"));

    address_ = new QSpinBox(this);
    address_->setRange(0, 255);
    address_->setAccessibleName(tr("Address byte, 0 to 255"));

    bytes_ = WrappedLabel(this);
    bytes_->setAccessibleName(tr("The 16 bytes the block will hold"));
    refusal_ = WrappedLabel(this);
    refusal_->setAccessibleName(tr("Why the value cannot be accepted"));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleDescription(tr("Accept the new value block"));
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleDescription(tr("Leave the block as it was"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(valueField_, address_);
    setTabOrder(address_, buttons_);
}

void ValueBlockDialog::LayOut() {
    auto* form = new QFormLayout;
    // Rows given as text get a label whose mnemonic moves to the field.
    form->addRow(tr("&Value:"), valueField_);
    form->addRow(tr("&Address:"), address_);
    form->addRow(tr("Block bytes:"), bytes_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startNote_);
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addWidget(buttons_);
}

void ValueBlockDialog::ShowStart(const card::BlockBytes& block) {
    const auto known = KnownBlock(block);
    const auto decoded = known ? card::DecodeValueBlock(*known) : std::nullopt;
    if (!known)
        startNote_->setText(tr("The block's bytes were unknown; it starts at value 0, address 0."));
    else if (!decoded)
        startNote_->setText(tr("The block does not hold a value block (its copies disagree); it starts at value 0, "
                               "address 0."));
    startNote_->setVisible(!decoded);
    start_ = decoded.value_or(card::ValueBlock{});
    value_ = start_;
    valueField_->setText(QString::number(value_.value));
    address_->setValue(value_.address);
}

std::array<uint8_t, card::kBlockSize> ValueBlockDialog::Block() const {
    return card::EncodeValueBlock(value_);
}

QString ValueBlockDialog::Refusal() const {
    return refusal_->text();
}

void ValueBlockDialog::Update() {
    const std::optional<int32_t> value = ParseValue(valueField_->text());
    value_.value = value.value_or(start_.value);
    value_.address = static_cast<uint8_t>(address_->value());
    bytes_->setText(SpacedHex(Block()));

    QString problem;
    if (!value) {
        problem = tr("The value %1 is not a whole number from -2147483648 to 2147483647.")
                      .arg(valueField_->text().isEmpty() ? tr("(empty)") : valueField_->text());
    }
    refusal_->setText(problem);
    refusal_->setVisible(!problem.isEmpty());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

} // namespace cardrw::station
