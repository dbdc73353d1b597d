#pragma once

#include "card/card_image.h"
#include "protocol/access_bits.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace cardrw::station {

// Edits one sector trailer: key A, key B, the access conditions of its four blocks in plain words and
// the user byte, showing the access bytes they make as they change. Bytes the card did not give
// (std::nullopt) show as unknown, never as zeros. OK stays disabled, with the reason on screen, while
// a key is not fully typed or the conditions would leave a trailer no key could write again.
class TrailerDialog : public QDialog {
    Q_OBJECT

public:
    explicit TrailerDialog(const card::BlockBytes& trailer, QWidget* parent = nullptr);

    // The 16 new bytes; every one is known once OK is enabled (a key not typed stays unknown).
    card::BlockBytes Trailer() const;
    // The conditions chosen for blocks 0-2 and the trailer.
    AccessConditions Conditions() const;
    // Why OK is disabled; empty when it is not.
    QString Refusal() const;

private:
    void BuildWidgets();
    void LayOut();
    void ShowStart(const card::BlockBytes& trailer);
    void Update();
    std::array<uint8_t, card::kAccessBytes> AccessBytes() const;

    QLabel* startNote_ = nullptr;
    QLineEdit* keyA_ = nullptr;
    QLineEdit* keyB_ = nullptr;
    std::array<QComboBox*, 4> conditions_{};
    QLineEdit* userByte_ = nullptr;
    QLabel* accessBytes_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* refusal_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace cardrw::station
