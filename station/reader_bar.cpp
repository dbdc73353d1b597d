#include "station/reader_bar.h"

#include "link/tcp_address.h"
#include "reader/pcsc_port.h"
#include "reader/pcsc_reader_line.h"
#include "reader/system_pcsc_port.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThread>

namespace cardrw::station {

namespace {
const QString kProfileSetting = QStringLiteral("pcscProfile");

bool NamesPcscReader(const QString& port) {
    return port.startsWith(QLatin1String(kPcscPortPrefix));
}
} // namespace

ReaderBar::ReaderBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    port_ = new QComboBox(this);
    port_->setEditable(true);
    port_->setMinimumContentsLength(16);
    port_->setAccessibleName(tr("Serial port"));
    port_->lineEdit()->setAccessibleName(tr("Serial port, device path or network address"));
    port_->setToolTip(tr("The reader: a serial port found on this computer, a device path, tcp://HOST:PORT for a "
                         "reader behind a serial device server (baud rate and parity are then the server's), or a "
                         "PC/SC reader, listed by its name with (PC/SC) after it and typed as pcsc:NAME (it has a "
                         "profile instead of a baud rate and parity)"));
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

    profile_ = new QComboBox(this);
    profile_->setAccessibleName(tr("PC/SC reader profile"));
    profile_->setToolTip(tr("How the PC/SC reader takes card commands: the profile its name selects, or the one of "
                            "another reader (a reader its name does not tell, or one that acts as another)"));
    FillProfiles();
    auto* profileLabel = new QLabel(tr("Profil&e:"), this);
    profileLabel->setBuddy(profile_);

    openButton_ = new QPushButton(this);
    connect(openButton_, &QPushButton::clicked, this, &ReaderBar::openClicked);

    field_ = new QLabel(this);
    // A label is read by its text; a name would hide it.
    field_->setAccessibleDescription(tr("Card in the field"));
    field_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    for (QWidget* w : std::initializer_list<QWidget*>{portLabel, port_, baudLabel, baud_, parityLabel, parity_,
                                                      profileLabel, profile_, openButton_})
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

void ReaderBar::FillProfiles() {
    profile_->addItem(tr("Automatic (by name)"), QString());
    const std::vector<ReaderProfile>& profiles = ReaderProfiles();
    for (const ReaderProfile& profile : profiles) {
        const QString id = QString::fromStdString(profile.id);
        // The first is the standard one, for the readers no other is for; the others are named after
        // their readers.
        profile_->addItem(&profile == &profiles.front() ? tr("Standard, for other readers (%1)").arg(id)
                                                        : tr("%1 (%2)", "a reader's name, then its profile's id")
                                                              .arg(QString::fromStdString(profile.title), id),
                          id);
    }
    const int saved = profile_->findData(QSettings().value(kProfileSetting).toString());
    profile_->setCurrentIndex(saved < 0 ? 0 : saved);
    connect(profile_, &QComboBox::currentIndexChanged, this,
            [this] { QSettings().setValue(kProfileSetting, PcscProfile()); });
}

QString ReaderBar::PcscProfile() const {
    return profile_->currentData().toString();
}

QString ReaderBar::ShownPort() const {
    const QString text = port_->currentText().trimmed();
    const int index = port_->findText(text);
    const QVariant listedPort = index < 0 ? QVariant() : port_->itemData(index);
    return listedPort.isValid() ? listedPort.toString() : text;
}

LineSettings ReaderBar::Settings() const {
    LineSettings settings;
    const QString port = ShownPort();
    settings.port = NamesPcscReader(port) ? port : SerialDeviceFor(port);
    settings.baud = static_cast<uint32_t>(baud_->currentData().toInt());
    settings.parity = ParityForIndex(parity_->currentIndex());
    return settings;
}

void ReaderBar::SetPort(const QString& device) {
    // A port the system does not list (a pseudo-terminal, a COM port Wine maps to one, a network
    // reader, a PC/SC reader not plugged in yet) is still the one in use: the list holds it too.
    if (NamesPcscReader(device) && device.size() > QLatin1String(kPcscPortPrefix).size()) {
        const int index = PcscItem(device);
        port_->setCurrentIndex(index);
        port_->setEditText(port_->itemText(index));
        return;
    }
    if (port_->findText(device) < 0)
        port_->addItem(device);
    port_->setCurrentText(device);
}

int ReaderBar::PcscItem(const QString& port) {
    const int listed = port_->findData(port);
    if (listed >= 0)
        return listed;
    const QString name = port.mid(QLatin1String(kPcscPortPrefix).size());
    port_->addItem(tr("%1 (PC/SC)", "a PC/SC reader's name").arg(name), port);
    return port_->count() - 1;
}

void ReaderBar::FindPorts() {
    // Asking the system takes tens of milliseconds: the window shows first.
    if (portFinder_)
        portFinder_->wait();
    // The bar outlives the thread (its destructor waits), and a queued call to it is dropped once it is gone.
    portFinder_.reset(QThread::create([this] {
        const QStringList serialNames = ListedSerialPorts();
        QStringList pcscNames;
        for (const std::string& name : ListedPcscReaders())
            pcscNames << QString::fromStdString(name);
        QMetaObject::invokeMethod(
            this, [this, serialNames, pcscNames] { ListPorts(serialNames, pcscNames); }, Qt::QueuedConnection);
    }));
    portFinder_->start();
}

void ReaderBar::ListPorts(const QStringList& serialNames, const QStringList& pcscNames) {
    const QString typed = ShownPort();
    port_->clear();
    port_->addItems(serialNames);
    for (const QString& name : pcscNames)
        PcscItem(QString::fromStdString(PcscPortOf(name.toStdString())));
    // With nothing typed: the last serial port, as ever; with none, a PC/SC reader.
    if (!typed.isEmpty())
        SetPort(typed);
    else if (!serialNames.isEmpty())
        port_->setCurrentText(serialNames.last());
    else if (!pcscNames.isEmpty())
        SetPort(QString::fromStdString(PcscPortOf(pcscNames.first().toStdString())));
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
    const QString port = ShownPort();
    const bool pcsc = NamesPcscReader(port);
    const bool serial = !pcsc && !NamesNetworkAddress(port);
    port_->setEnabled(!open_);
    baud_->setEnabled(!open_ && serial);
    parity_->setEnabled(!open_ && serial);
    profile_->setEnabled(!open_ && pcsc);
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
