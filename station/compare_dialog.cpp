/*
 * Builds a dialog that shows two card images in twin tables and sums up how they differ. The
 * comparison is made once, in the constructor: the images go into two read-only models, the diff
 * yields the marks, the flag per sector and the summary, and the views are then built over the
 * filled models. After that, scrolling is mirrored between the tables, and toggling the check box
 * makes ShowRows hide or show the same rows on both sides.
 */
#include "station/compare_dialog.h"

#include "card/image_diff.h"
#include "station/card_map_model.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace cardrw::station {

namespace {
// Expects a model already loaded and marked: the column widths are fitted once, here, to the
// contents and fonts of that moment.
QTableView* MapView(CardMapModel* model, const QString& name, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setAccessibleName(name);
    view->verticalHeader()->hide();
    view->setColumnHidden(CardMapModel::kDetails, true);
    view->setColumnHidden(CardMapModel::kChanged, true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->resizeColumnsToContents();
    return view;
}
} // namespace

CompareDialog::CompareDialog(const QString& leftTitle, const card::CardImage& left, const QString& rightTitle,
                             const card::CardImage& right, QWidget* parent)
    : QDialog(parent), leftModel_(new CardMapModel(this)), rightModel_(new CardMapModel(this)) {
    // Both titles go into one arg call, so a "%2" inside the first title is not taken for a
    // placeholder.
    setWindowTitle(tr("Compare: %1 and %2").arg(leftTitle, rightTitle));
    leftModel_->SetReadOnly(true);
    rightModel_->SetReadOnly(true);
    // Load clears a model's marks, so both loads must come before SetMarks below. It also leaves
    // each model without changes of its own, so the highlighted bytes are exactly the marked ones.
    leftModel_->Load(left);
    rightModel_->Load(right);

    const card::ImageDiff diff = card::DiffImages(left, right);
    std::bitset<card::kImageSize> marks;
    for (const card::BlockDifference& block : diff.blocks) {
        // One listed block is enough to make its whole sector count as differing.
        sectorDiffers_[card::SectorOf(block.block)] = true;
        // A byte unknown on both sides is not marked, one known on a single side is. For block 5,
        // byte 2, the bit is 5 * 16 + 2 = 82, the numbering CardMapModel uses.
        for (size_t i = 0; i < card::kBlockSize; ++i)
            if (block.bytes[i] != card::ByteComparison::Same && block.bytes[i] != card::ByteComparison::NeitherKnown)
                marks.set(block.block * card::kBlockSize + i);
    }
    leftModel_->SetMarks(marks);
    rightModel_->SetMarks(marks);

    if (diff.Equal())
        summary_ = tr("The same: every byte known on either side is known on both and equal.");
    else {
        const QString differing = tr("%n byte(s) differ", nullptr, static_cast<int>(diff.differingBytes));
        const QString oneSided = tr("%n byte(s) known on one side only", nullptr, static_cast<int>(diff.oneSidedBytes));
        summary_ = diff.uidDiffers ? tr("%1, %2, and the UIDs differ.").arg(differing, oneSided)
                                   : tr("%1, %2.").arg(differing, oneSided);
    }
    // Added to either wording above, so even "the same" is qualified when sectors were unknown on
    // both sides.
    if (!diff.sectorsNotCompared.empty())
        summary_ = tr("%1 %2", "one sentence after another")
                       .arg(summary_, tr("%n sector(s) unknown on both sides, not compared.", nullptr,
                                         static_cast<int>(diff.sectorsNotCompared.size())));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(leftTitle, this), 0, 0);
    layout->addWidget(new QLabel(rightTitle, this), 0, 1);
    leftView_ = MapView(leftModel_, tr("First card: %1").arg(leftTitle), this);
    rightView_ = MapView(rightModel_, tr("Second card: %1").arg(rightTitle), this);
    layout->addWidget(leftView_, 1, 0);
    layout->addWidget(rightView_, 1, 1);
    // One scroll for both sides, so that a row faces its counterpart.
    connect(leftView_->verticalScrollBar(), &QScrollBar::valueChanged, rightView_->verticalScrollBar(),
            &QScrollBar::setValue);
    // Linking both directions does not loop: a scroll bar emits valueChanged only when its value
    // really changes.
    connect(rightView_->verticalScrollBar(), &QScrollBar::valueChanged, leftView_->verticalScrollBar(),
            &QScrollBar::setValue);

    // The hint about marks is for the label only; Summary() returns the text without it.
    auto* summary = new QLabel(
        tr("%1 %2", "one sentence after another").arg(summary_, tr("Marked bytes are bold and underlined.")), this);
    summary->setWordWrap(true);
    summary->setAccessibleDescription(tr("What differs"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary, 2, 0, 1, 2);
    hideIdentical_ = new QCheckBox(tr("&Hide identical sectors"), this);
    layout->addWidget(hideIdentical_, 3, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleDescription(tr("Close the comparison"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 4, 0, 1, 2);
    connect(hideIdentical_, &QCheckBox::toggled, this, &CompareDialog::ShowRows);
    resize(1400, 640);
}

bool CompareDialog::RowShown(size_t block) const {
    // The left view can answer for both, since ShowRows treats them alike.
    return !leftView_->isRowHidden(static_cast<int>(block));
}

void CompareDialog::ShowRows() {
    const bool hide = hideIdentical_->isChecked();
    for (size_t block = 0; block < card::kBlocks; ++block) {
        // Rows are hidden by whole sector, so equal blocks stay visible beside a differing one.
        // Both tables must hide the same rows, or the shared scrolling would put different blocks
        // opposite each other.
        const bool hidden = hide && !sectorDiffers_[card::SectorOf(block)];
        leftView_->setRowHidden(static_cast<int>(block), hidden);
        rightView_->setRowHidden(static_cast<int>(block), hidden);
    }
}

} // namespace cardrw::station
