/*
 * Keeps the log as a list of strings and paints just the rows in view, with the scroll bar's value
 * serving as the index of the top row. Appended lines, keys and clicks go through MoveTo, which
 * sets the current row, anchor and selection, scrolls and asks for a repaint; Ctrl+click and
 * select-all change the selection directly. The selection is stored as row numbers, which stay
 * valid because lines are appended at the end and removed only all at once, together with the
 * selection.
 */
#include "window/traffic_log.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>

#include <algorithm>

namespace cardrw {

namespace {
QAction* MakeAction(QWidget* owner, const QString& text, const char* name) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

TrafficLog::TrafficLog(Dialogs& dialogs, QWidget* parent) : QAbstractScrollArea(parent), dialogs_(dialogs) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the background of selected rows only; the viewport's own fill clears the
    // rest before each paint.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);

    copyAction_ = MakeAction(this, QStringLiteral("复制"), "copy");
    copyAllAction_ = MakeAction(this, QStringLiteral("全部复制"), "copyAll");
    saveAction_ = MakeAction(this, QStringLiteral("保存为文本文件…"), "save");
    clearAction_ = MakeAction(this, QStringLiteral("清除"), "clear");
    connect(copyAction_, &QAction::triggered, this, &TrafficLog::CopySelection);
    connect(copyAllAction_, &QAction::triggered, this, &TrafficLog::CopyAll);
    connect(saveAction_, &QAction::triggered, this, &TrafficLog::SaveToFile);
    connect(clearAction_, &QAction::triggered, this, &TrafficLog::ClearRequested);
}

// Painting, hit testing and scrolling all take the height from here, so a click lands on the row
// drawn under it.
int TrafficLog::RowHeight() const {
    return fontMetrics().height() + 1;
}

int TrafficLog::VisibleRows() const {
    // Whole rows only: 100 pixels at 17 a row give 5. The minimum of 1 keeps paging moving in a
    // very low viewport.
    return std::max(1, viewport()->height() / RowHeight());
}

void TrafficLog::AddLine(const QString& line) {
    lines_.append(line);
    // The range must grow first: setValue() clamps to it, and the new last row would stay out of
    // reach.
    UpdateScrollRange();
    SetCurrentRow(Count() - 1);
}

void TrafficLog::Clear() {
    lines_.clear();
    // Row numbers left here would index past the emptied list in SelectedText.
    selected_.clear();
    current_ = -1;
    anchor_ = -1;
    UpdateScrollRange();
    viewport()->update();
}

void TrafficLog::SetCurrentRow(int row) {
    MoveTo(row, false);
}

void TrafficLog::MoveTo(int row, bool extend) {
    if (row < 0 || row >= Count())
        return;
    // The anchor stays put while extending and the range is rebuilt on each move: with anchor 4,
    // row 2 selects 2 to 4, then row 6 selects 4 to 6.
    if (extend && anchor_ >= 0) {
        selected_.clear();
        SelectRange(anchor_, row);
    } else {
        selected_ = {row};
        anchor_ = row;
    }
    current_ = row;
    ScrollTo(row);
    viewport()->update();
}

void TrafficLog::SelectRange(int from, int to) {
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        selected_.insert(row);
}

QString TrafficLog::SelectedText() const {
    QStringList chosen;
    // The set iterates in ascending order, so the text follows the log even when rows were clicked
    // in another order.
    for (int row : selected_)
        chosen.append(lines_[row]);
    return chosen.join(u'\n');
}

QString TrafficLog::AllText() const {
    return lines_.join(u'\n');
}

void TrafficLog::CopySelection() const {
    if (!selected_.empty())
        QApplication::clipboard()->setText(SelectedText());
}

void TrafficLog::CopyAll() const {
    if (!lines_.isEmpty())
        QApplication::clipboard()->setText(AllText());
}

void TrafficLog::SaveToFile() {
    const QString path =
        dialogs_.ChooseSaveFile(QStringLiteral("保存为文本文件"), QDir::home().filePath(QStringLiteral("串口报文.txt")),
                                QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // Every line on screen now, lines that came in while the dialog was open included.
    QByteArray bytes;
    for (const QString& line : lines_) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    // commit() is reached only after the whole buffer was written; if an earlier step fails, the
    // uncommitted QSaveFile leaves an existing file as it was.
    QSaveFile file(path);
    // Unbuffered, so a full disk fails the write itself instead of a flush that commit() may not report.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() && file.commit())
        return;
    dialogs_.ShowMessage(
        Dialogs::Icon::Error, QStringLiteral("警告"),
        QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

void TrafficLog::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(VisibleRows());
    // With 20 lines and 5 visible rows the top row ranges from 0 to 15; a log that fits gets 0 to
    // 0.
    bar->setRange(0, std::max(0, Count() - VisibleRows()));
}

// Scrolls no further than needed: top 0, 5 visible rows and row 7 give a new top of 3, showing 3
// to 7.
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
    // One row beyond the whole ones covers the strip cut off at the bottom; an empty log gives -1
    // and draws nothing.
    const int last = std::min(Count() - 1, first + viewport()->height() / height);
    for (int row = first; row <= last; ++row) {
        const QRect rect(0, (row - first) * height, viewport()->width(), height);
        const bool selected = selected_.count(row) > 0;
        if (selected)
            painter.fillRect(rect,
                             palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines_[row]);
    }
}

void TrafficLog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        if (Count() > 0) {
            selected_.clear();
            SelectRange(0, Count() - 1);
            viewport()->update();
        }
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
    // Down and PageDown may overshoot and are clamped here; in an empty log this gives -1, which
    // MoveTo ignores.
    MoveTo(std::min(row, Count() - 1), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TrafficLog::mousePressEvent(QMouseEvent* event) {
    const int row = verticalScrollBar()->value() + event->position().toPoint().y() / RowHeight();
    const bool onALine = row >= 0 && row < Count();
    // A right click on a selected line keeps the selection the menu is for.
    if (onALine && !(event->button() == Qt::RightButton && selected_.count(row) > 0)) {
        if (event->modifiers().testFlag(Qt::ControlModifier)) {
            // erase() returns 0 when the row was not selected, so the click toggles it. Either way
            // the row becomes the anchor for the next Shift move.
            if (!selected_.erase(row))
                selected_.insert(row);
            current_ = anchor_ = row;
            viewport()->update();
        } else {
            MoveTo(row, event->modifiers().testFlag(Qt::ShiftModifier));
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TrafficLog::contextMenuEvent(QContextMenuEvent* event) {
    copyAction_->setEnabled(!selected_.empty());
    copyAllAction_->setEnabled(!lines_.isEmpty());
    saveAction_->setEnabled(!lines_.isEmpty());
    // The actions belong to the log, so they outlive this temporary menu.
    QMenu menu(this);
    menu.addActions({copyAction_, copyAllAction_, saveAction_});
    menu.addSeparator();
    menu.addAction(clearAction_);
    menu.exec(event->globalPos());
}

} // namespace cardrw
