#pragma once

#include <QWidget>

#include <optional>

class QTextEdit;
class QToolButton;

namespace cardrw {

// Up-down arrows bound to the box on their left. A click (or the Up/Down key while the box has
// the focus) moves the position by the step, stops at the range's ends, and writes the position
// into the box as plain digits. The box itself still takes any text.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    TUpDown(QTextEdit* associate, int min, int max, int increment, int position, QWidget* parent);

    int Position() const { return position_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Increment() const { return increment_; }

    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int direction);
    std::optional<int> PositionInBox() const;

    QTextEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    int min_, max_, increment_, position_;
};

} // namespace cardrw
