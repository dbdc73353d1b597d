#pragma once

#include "card/card_image.h"

#include <QDialog>

class QCheckBox;
class QTableView;

namespace cardrw::station {

class CardMapModel;

// Two card images side by side, block by block, with the bytes that differ marked (and bytes
// known on one side only), and a choice to hide the sectors that are the same.
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    CompareDialog(const QString& leftTitle, const card::CardImage& left, const QString& rightTitle,
                  const card::CardImage& right, QWidget* parent = nullptr);
    // The summary line: what differs, or that nothing does.
    QString Summary() const { return summary_; }
    // Whether the block's row is shown.
    bool RowShown(size_t block) const;
    QCheckBox* HideIdentical() const { return hideIdentical_; }

private:
    void ShowRows();
    CardMapModel* leftModel_;
    CardMapModel* rightModel_;
    QTableView* leftView_;
    QTableView* rightView_;
    QCheckBox* hideIdentical_;
    std::array<bool, card::kSectors> sectorDiffers_{};
    QString summary_;
};

} // namespace cardrw::station
