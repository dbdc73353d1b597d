#pragma once

#include <QAbstractScrollArea>
#include <QStringList>

namespace cardrw {

// The traffic log: a list of lines, appended at the end, one of them selected. Drawn directly so
// that appending stays as cheap at the hundred-thousandth line as at the first; QListWidget lays
// every item out again on each insertion. Up/Down/PageUp/PageDown/Home/End and the mouse move the
// selection; Ctrl+C copies the selected line.
class TrafficLog : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TrafficLog(QWidget* parent = nullptr);

    // Appends a line, selects it and scrolls it into view.
    void AddLine(const QString& line);
    void Clear();

    int Count() const { return static_cast<int>(lines_.size()); }
    QString Line(int row) const { return lines_.value(row); }
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int RowHeight() const;
    int VisibleRows() const;
    void UpdateScrollRange();
    void ScrollTo(int row);

    QStringList lines_;
    int current_ = -1;
};

} // namespace cardrw
