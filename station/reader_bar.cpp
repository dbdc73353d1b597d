#include "station/reader_bar.h"

#include "link/tcp_address.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

namespace cardrw::station {

ReaderBar::ReaderBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    port_ = new QComboBox(this);
    port_->setEditable(true);
    port_->setMinimumContentsLength(16);
    port_->setAccessibleName(tr("Serial port"));
    port_->lineEdit()->setAccessibleName(tr("Serial port, device path or network address"));
    port_->setToolTip(tr("The reader's serial port: one found on this computer, a device path, or tcp://HOST:PORT "
                         "for a reader behind a serial device server (baud rate and parity are then the server's)"));
    auto* portLabel = new QLabel(tr("&Port:"), this);
    portLabel->setBuddy(port_);

    baud_ = new QComboBox(this);
    for (const int baud : {9600, 19200, 38400, 57600, 115200})
        baud_->addItem(QString::number(baud), baud);
    baud_->setCurrentText(QStringLiteral("19200"));
    baud_->setAccessibleName(tr("Baud rate"));
    auto* baudLabel = new QLabel(tr("&Baud:"), this);
    baudLabel->setBuddy(baud_);

    parity_ = new QComboBox(this);
    parity_->addItems({tr("none"), tr("odd"), tr("even"), tr("mark"), tr("space")});
    parity_->setAccessibleName(tr("Parity"));
    auto* parityLabel = new QLabel(tr("Pa&rity:"), this);
    parityLabel->setBuddy(parity_);

    openButton_ = new QPushButton(this);
    connect(openButton_, &QPushButton::clicked, this, &ReaderBar::openClicked);

    field_ = new QLabel(this);
    // A label is read by its text; a name would hide it.
    field_->setAccessibleDescription(tr("Card in the field"));
    field_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    for (QWidget* w :
         std::initializer_list<QWidget*>{portLabel, port_, baudLabel, baud_, parityLabel, parity_, openButton_})
        layout->addWidget(w);
    layout->addSpacing(12);
    layout->addWidget(field_, 1);
    connect(port_, &QComboBox::currentTextChanged, this, &ReaderBar::EnableSettings);
    ShowOpen(false);
}

ReaderBar::~ReaderBar() {
    if (portFinder_)
        portFinder_->wait();
}

LineSettings ReaderBar::Settings() const {
    LineSettings settings;
    settings.port = SerialDeviceFor(port_->currentText().trimmed());
    settings.baud = static_cast<uint32_t>(baud_->currentData().toInt());
    settings.parity = ParityForIndex(parity_->currentIndex());
    return settings;
}

void ReaderBar::SetPort(const QString& device) {
    // A port the system does not list (a pseudo-terminal, a COM port Wine maps to one, a network
    // reader) is still the one in use: the list holds it too.
    if (port_->findText(device) < 0)
        port_->addItem(device);
    port_->setCurrentText(device);
}

void ReaderBar::FindPorts() {
    // Asking the system takes tens of milliseconds: the window shows first.
    if (portFinder_)
        portFinder_->wait();
    // The bar outlives the thread (its destructor waits), and a queued call to it is dropped once it is gone.
    portFinder_.reset(QThread::create([this] {
        const QStringList names = ListedSerialPorts();
        QMetaObject::invokeMethod(
            this, [this, names] { ListPorts(names); }, Qt::QueuedConnection);
    }));
    portFinder_->start();
}

void ReaderBar::ListPorts(const QStringList& names) {
    const QString typed = port_->currentText();
    port_->clear();
    port_->addItems(names);
    if (!typed.isEmpty())
        SetPort(typed);
    else if (!names.isEmpty())
        port_->setCurrentText(names.last());
    emit portsListed();
}

void ReaderBar::ShowOpen(bool open) {
    openButton_->setText(open ? tr("C&lose") : tr("&Open port"));
    openButton_->setAccessibleDescription(open ? tr("Close the port") : tr("Open the port"));
    open_ = open;
    EnableSettings();
    field_->setText(open ? tr("Looking for a card…") : tr("Port closed"));
}

void ReaderBar::EnableSettings() {
    const bool serial = !NamesNetworkAddress(port_->currentText().trimmed());
    port_->setEnabled(!open_);
    baud_->setEnabled(!open_ && serial);
    parity_->setEnabled(!open_ && serial);
}

void ReaderBar::ShowField(FieldState::Kind kind, const QString& uid, bool answered) {
    switch (kind) {
    case FieldState::Kind::Card:
        field_->setText(tr("Card %1 in the field").arg(uid));
        break;
    case FieldState::Kind::Empty:
        field_->setText(tr("No card in the field"));
        break;
    case FieldState::Kind::Unclear:
        field_->setText(answered ? tr("More than one card in the field") : tr("The reader does not answer"));
        break;
    }
}

QString ReaderBar::FieldText() const {
    return field_->text();
}

} // namespace cardrw::station
