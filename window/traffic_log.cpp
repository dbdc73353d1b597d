#include "window/traffic_log.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace cardrw {

TrafficLog::TrafficLog(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
}

int TrafficLog::RowHeight() const {
    return fontMetrics().height() + 1;
}

int TrafficLog::VisibleRows() const {
    return std::max(1, viewport()->height() / RowHeight());
}

void TrafficLog::AddLine(const QString& line) {
    lines_.append(line);
    UpdateScrollRange();
    SetCurrentRow(Count() - 1);
}

void TrafficLog::Clear() {
    lines_.clear();
    current_ = -1;
    UpdateScrollRange();
    viewport()->update();
}

void TrafficLog::SetCurrentRow(int row) {
    if (row < 0 || row >= Count())
        return;
    current_ = row;
    ScrollTo(row);
    viewport()->update();
}

void TrafficLog::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(VisibleRows());
    bar->setRange(0, std::max(0, Count() - VisibleRows()));
}

void TrafficLog::ScrollTo(int row) {
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + VisibleRows())
        bar->setValue(row - VisibleRows() + 1);
}

void TrafficLog::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void TrafficLog::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = RowHeight();
    const int first = verticalScrollBar()->value();
    const int last = std::min(Count() - 1, first + viewport()->height() / height);
    for (int row = first; row <= last; ++row) {
        const QRect rect(0, (row - first) * height, viewport()->width(), height);
        const bool selected = row == current_;
        if (selected)
            painter.fillRect(rect,
                             palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines_[row]);
    }
}

void TrafficLog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (current_ >= 0)
            QApplication::clipboard()->setText(lines_[current_]);
        return;
    }
    const int page = VisibleRows();
    int row = current_;
    switch (event->key()) {
    case Qt::Key_Up:
        row = std::max(0, row - 1);
        break;
    case Qt::Key_Down:
        row = row + 1;
        break;
    case Qt::Key_PageUp:
        row = std::max(0, row - page);
        break;
    case Qt::Key_PageDown:
        row = row + page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = Count() - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    SetCurrentRow(std::min(row, Count() - 1));
}

void TrafficLog::mousePressEvent(QMouseEvent* event) {
    SetCurrentRow(verticalScrollBar()->value() + event->position().toPoint().y() / RowHeight());
    QAbstractScrollArea::mousePressEvent(event);
}

} // namespace cardrw
