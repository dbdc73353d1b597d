#pragma once

#include "card/card_image.h"
#include "card/value_block.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace cardrw::station {

// Edits one value block: a signed 32-bit value and a one-byte address, showing the 16 bytes they
// make as they change. A block that is unknown or holds no value block starts at value 0, address 0,
// and the dialog says so. OK stays disabled, with the reason on screen, while the value is not a
// whole number that fits in 32 bits.
class ValueBlockDialog : public QDialog {
    Q_OBJECT

public:
    explicit ValueBlockDialog(const card::BlockBytes& block, QWidget* parent = nullptr);

    // The block's new bytes; while the typed value is refused, the value the dialog started with.
    std::array<uint8_t, card::kBlockSize> Block() const;
    // Why OK is disabled; empty when it is not.
    QString Refusal() const;

private:
    void BuildWidgets();
    void LayOut();
    void ShowStart(const card::BlockBytes& block);
    void Update();

    card::ValueBlock start_;
    card::ValueBlock value_;
    QLabel* startNote_ = nullptr;
    QLineEdit* valueField_ = nullptr;
    QSpinBox* address_ = nullptr;
    QLabel* bytes_ = nullptr;
    QLabel* refusal_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

// The value typed, when it is a whole number that fits in a signed 32-bit integer.
std::optional<int32_t> ParseValue(const QString& text);

} // namespace cardrw::station
