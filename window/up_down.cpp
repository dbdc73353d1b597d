/*
 * Two stacked arrow buttons and a key filter on the bound box all end in Step, which reads the
 * box, moves by one increment and writes the result back. Typing alone leaves position_ unchanged
 * until the next step.
 */
#include "window/up_down.h"

#include <QKeyEvent>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace cardrw {

TUpDown::TUpDown(QTextEdit* associate, int min, int max, int increment, int position, QWidget* parent)
    : QWidget(parent), associate_(associate), up_(new QToolButton(this)), down_(new QToolButton(this)), min_(min),
      max_(max), increment_(increment), position_(position) {
    for (QToolButton* button : {up_, down_}) {
        // Buttons that take no focus leave the cursor in the box when clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(tr("增大"));
    down_->setAccessibleName(tr("减小"));
    connect(up_, &QToolButton::clicked, this, &TUpDown::StepUp);
    connect(down_, &QToolButton::clicked, this, &TUpDown::StepDown);
    setFocusPolicy(Qt::NoFocus);
    associate_->installEventFilter(this);
    associate_->setPlainText(QString::number(position_));
}

void TUpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

std::optional<int> TUpDown::PositionInBox() const {
    bool ok = false;
    // Empty or non-numeric text, or a number too large for int, clears ok, and Step then falls
    // back to position_.
    const int value = associate_->toPlainText().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void TUpDown::Step(int direction) {
    // Start from what the box shows when it holds a number, as the operator may have typed one.
    const int current = std::clamp(PositionInBox().value_or(position_), min_, max_);
    // With a range of 0 to 10 and an increment of 3, a typed 50 counts as 10: down gives 7, up
    // stays at 10.
    position_ = std::clamp(current + direction * increment_, min_, max_);
    associate_->setPlainText(QString::number(position_)); // plain digits, no group separator
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            // Consumes the key, so the text cursor does not move as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cardrw
