#pragma once

#include <QString>

class QWidget;

namespace cardrw {

// Every modal box the window shows goes through here, so tests can answer them.
class Dialogs {
public:
    enum class Icon { None, Error, Warning };

    virtual ~Dialogs() = default;
    // A box with one OK button.
    virtual void ShowMessage(Icon icon, const QString& title, const QString& text) = 0;
    // OK (the default) and Cancel (also Escape and the close box); true for OK.
    virtual bool ConfirmOkCancel(Icon icon, const QString& title, const QString& text) = 0;
    // A file to write, starting at `suggested`; empty when the operator cancels (and where no
    // one can be asked).
    virtual QString ChooseSaveFile(const QString& /*title*/, const QString& /*suggested*/, const QString& /*filter*/) {
        return {};
    }
};

// The real boxes, on QMessageBox.
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(Icon icon, const QString& title, const QString& text) override;
    bool ConfirmOkCancel(Icon icon, const QString& title, const QString& text) override;
    QString ChooseSaveFile(const QString& title, const QString& suggested, const QString& filter) override;

private:
    QWidget* parent_;
};

} // namespace cardrw
