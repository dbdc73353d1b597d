#pragma once

#include "window/dialogs.h"

#include <QAbstractScrollArea>
#include <QStringList>

#include <set>

class QAction;

namespace cardrw {

// The traffic log: a list of lines, appended at the end. Drawn directly so that appending stays as
// cheap at the hundred-thousandth line as at the first; QListWidget lays every item out again on
// each insertion. Up/Down/PageUp/PageDown/Home/End and the mouse move the current line; Shift
// extends the selection from its anchor, Ctrl+click adds or removes one line, Ctrl+A selects all.
// Ctrl+C copies the selected lines; the context menu copies, saves and clears.
class TrafficLog : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TrafficLog(Dialogs& dialogs, QWidget* parent = nullptr);

    // Appends a line, selects it alone and scrolls it into view.
    void AddLine(const QString& line);
    void Clear();

    int Count() const { return static_cast<int>(lines_.size()); }
    QString Line(int row) const { return lines_.value(row); }
    int CurrentRow() const { return current_; }
    // Makes the row current and the only one selected.
    void SetCurrentRow(int row);
    QList<int> SelectedRows() const { return {selected_.begin(), selected_.end()}; }

    // The selected lines, or all of them, one a line, in the log's order.
    QString SelectedText() const;
    QString AllText() const;
    void CopySelection() const;
    void CopyAll() const;
    // Asks for a file and writes every line shown, UTF-8, each ending in a line break. The file is
    // replaced whole or not at all; a failure is shown with its reason.
    void SaveToFile();

signals:
    // The menu's "清除": the window clears the log as its clear button does.
    void ClearRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int RowHeight() const;
    int VisibleRows() const;
    void UpdateScrollRange();
    void ScrollTo(int row);
    void SelectRange(int from, int to);
    // Moves the current line; with `extend` the selection runs from the anchor to it.
    void MoveTo(int row, bool extend);

    Dialogs& dialogs_;
    QStringList lines_;
    std::set<int> selected_;
    int current_ = -1;
    int anchor_ = -1;
    QAction* copyAction_;
    QAction* copyAllAction_;
    QAction* saveAction_;
    QAction* clearAction_;
};

} // namespace cardrw
