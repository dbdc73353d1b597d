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

// The reader's settings and state: port (a serial port, a reader on the network, or a PC/SC reader),
// baud rate, parity, the PC/SC reader's profile, Open/Close, and the card in the field.
class ReaderBar : public QWidget {
    Q_OBJECT
public:
    explicit ReaderBar(QWidget* parent = nullptr);
    ~ReaderBar() override;

    // The port is pcsc:NAME for a PC/SC reader.
    LineSettings Settings() const;
    // The id of the profile chosen for a PC/SC reader; empty: the one its name selects.
    QString PcscProfile() const;
    // Shows `device` in the port box and among its ports, whether or not the system lists it; a PC/SC
    // reader (pcsc:NAME) as its name with a PC/SC mark.
    void SetPort(const QString& device);
    // Fills the port list with the system's serial ports and PC/SC readers (asked on another thread),
    // keeping the port in the box (or, with none, choosing the last serial port listed);
    // portsListed() then.
    void FindPorts();
    void ShowOpen(bool open);
    void ShowField(FieldState::Kind kind, const QString& uid, bool answered);
    QPushButton* OpenButton() const { return openButton_; }
    QComboBox* PortBox() const { return port_; }
    QComboBox* BaudBox() const { return baud_; }
    QComboBox* ParityBox() const { return parity_; }
    QComboBox* ProfileBox() const { return profile_; }
    QString FieldText() const;

signals:
    void openClicked();
    void portsListed();

private:
    void ListPorts(const QStringList& serialNames, const QStringList& pcscNames);
    // The list's item of the PC/SC reader pcsc:NAME, added when it has none.
    int PcscItem(const QString& port);
    // The port the box shows: a listed PC/SC reader's pcsc:NAME, or the text as it is.
    QString ShownPort() const;
    void FillProfiles();
    // The settings can change while the port is closed; a reader on the network has its device
    // server's baud rate and parity, a PC/SC reader none but a profile.
    void EnableSettings();

    bool open_ = false;
    QComboBox* port_;
    QComboBox* baud_;
    QComboBox* parity_;
    QComboBox* profile_;
    QPushButton* openButton_;
    QLabel* field_;
    std::unique_ptr<QThread> portFinder_;
};

} // namespace cardrw::station
