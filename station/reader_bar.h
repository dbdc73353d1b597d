#pragma once

#include "operations/field_poll.h"
#include "reader/serial_line.h"

#include <QThread>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace cardrw::station {

// The reader's settings and state: port, baud rate, parity, Open/Close, and the card in the field.
class ReaderBar : public QWidget {
    Q_OBJECT
public:
    explicit ReaderBar(QWidget* parent = nullptr);
    ~ReaderBar() override;

    LineSettings Settings() const;
    // Shows `device` in the port box and among its ports, whether or not the system lists it.
    void SetPort(const QString& device);
    // Fills the port list with the system's serial ports (asked on another thread), keeping the
    // port in the box (or, with none, choosing the last one listed); portsListed() then.
    void FindPorts();
    void ShowOpen(bool open);
    void ShowField(FieldState::Kind kind, const QString& uid, bool answered);
    QPushButton* OpenButton() const { return openButton_; }
    QComboBox* PortBox() const { return port_; }
    QComboBox* BaudBox() const { return baud_; }
    QComboBox* ParityBox() const { return parity_; }
    QString FieldText() const;

signals:
    void openClicked();
    void portsListed();

private:
    void ListPorts(const QStringList& names);
    // The settings can change while the port is closed; a reader on the network has its device
    // server's baud rate and parity.
    void EnableSettings();

    bool open_ = false;
    QComboBox* port_;
    QComboBox* baud_;
    QComboBox* parity_;
    QPushButton* openButton_;
    QLabel* field_;
    std::unique_ptr<QThread> portFinder_;
};

} // namespace cardrw::station
