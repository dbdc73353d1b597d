#include "window/main_form.h"

#include "link/port_hint.h"
#include "link/port_probe.h"
#include "protocol/access_bits.h"
#include "protocol/access_text.h"
#include "protocol/convert_error.h"
#include "protocol/field_format.h"
#include "protocol/hex_codec.h"
#include "protocol/str_to_int.h"
#include "window/fonts.h"
#include "window/guarded_call.h"
#include "window/text_boxes.h"
#include "window/traffic_log.h"
#include "window/up_down.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace cardrw {

namespace {
const QString kPortClosedWarning = QStringLiteral("请先打开串口再进行修改在线设备站号的操作！");
const QString kOpenFailed = QStringLiteral("打开端口失败!");
const QString kConfirmRewrite = QStringLiteral("错误的参数将会损坏卡片，确定要修改密码及控制字吗？");
const QString kWarningTitle = QStringLiteral("警告");
const QString kPortLost = QStringLiteral("串口已断开！");
const QString kDropDownSheet = QStringLiteral("QComboBox { combobox-popup: 0; }");

// Outer size 862 x 400 with a classic frame: 4-pixel borders and a 19-pixel caption.
constexpr int kClientWidth = 854;
constexpr int kClientHeight = 373;

QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QString AccessBytesToolTip(const QString& text) {
    try {
        return Q(AccessConditionsText(HexFieldToBytes(text.toStdU16String(), kAccessFill, kAccessLength)));
    } catch (const EConvertError&) {
        return QStringLiteral("无效");
    }
}

template <typename W> W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char16_t* text, int left, int top, int width, int height) {
    auto* label = Place(new QLabel(QString::fromUtf16(text), parent), left, top, width, height);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QComboBox* MakeDropDown(QWidget* parent, const QStringList& items, int left, int top, int width, int height) {
    auto* box = Place(new QComboBox(parent), left, top, width, height);
    // Styles such as Fusion open a list as tall as all its items and ignore the limit; a plain
    // list view in a drop-down (not a popup menu) keeps it.
    box->setView(new QListView(box));
    box->setStyleSheet(kDropDownSheet);
    box->addItems(items);
    box->setMaxVisibleItems(8);
    box->setEditable(false);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char16_t* caption, int left, int top, int width, int height) {
    auto* button = Place(new QPushButton(QString::fromUtf16(caption), parent), left, top, width, height);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* edit = Place(new QLineEdit(text, parent), left, top, width, height);
    edit->setFont(SongFont(13));
    return edit;
}

QStringList SectorItems() {
    QStringList items;
    for (int n = 0; n < 16; ++n)
        items.append(n < 10 ? QStringLiteral("%1 区").arg(n) : QStringLiteral("%1区").arg(n));
    return items;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}
} // namespace

TForm1::TForm1(Dialogs& dialogs, const QStringList& extraPorts, QWidget* parent, AnswerTimer* answerTimer)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs), extraPorts_(extraPorts),
      exchange_(Comm1, *this, answerTimer != nullptr ? answerTimer : &qtAnswerTimer_) {
    setWindowTitle(QStringLiteral("串口读写器"));
    setFont(SansSerifFont(11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(kClientWidth, kClientHeight);
    CreateControls();
    SetObjectNames();
    NameControls();
    SetTabOrder();
    BindEvents();
    FormCreate();
    // Started from the event loop, so that on a busy machine the probe does not take a core from
    // building and showing the window.
    QTimer::singleShot(0, this, &TForm1::StartPortProbe);
}

TForm1::~TForm1() {
    if (portProbe_)
        portProbe_->wait(); // what it reports afterwards is dropped with this object
    Comm1.OnReceiveData = nullptr;
    Comm1.OnDisconnect = nullptr;
    Comm1.OnBytesArriving = nullptr;
    Comm1.Close();
}

void TForm1::CreateControls() {
    Label1 = MakeLabel(this, u"串口：", 18, 12, 36, 13);
    ComboBox1 = MakeDropDown(this, {}, 55, 8, 73, 21);
    // Device paths are longer than Windows port names: less padding, a popup as wide as its
    // longest item, and the whole path as a tooltip.
    ComboBox1->setStyleSheet(kDropDownSheet + QStringLiteral("QComboBox { padding-left: 1px; padding-right: 0px; }"
                                                             "QComboBox::drop-down { width: 13px; }"));
    connect(ComboBox1, &QComboBox::currentTextChanged, ComboBox1, &QComboBox::setToolTip);
    Label2 = MakeLabel(this, u"波特率：", 154, 12, 48, 13);
    ComboBox2 = MakeDropDown(this, {"4800", "9600", "19200", "38400", "57600", "115200"}, 199, 8, 73, 21);
    ComboBox2->setCurrentIndex(2);
    Label3 = MakeLabel(this, u"工作校验位：", 306, 12, 72, 13);
    ComboBox3 = MakeDropDown(this,
                             {QStringLiteral("None  无"), QStringLiteral("Odd   奇"), QStringLiteral("Even  偶"),
                              QStringLiteral("Mask  常1"), QStringLiteral("Space 常0")},
                             377, 8, 96, 21);
    ComboBox3->setCurrentIndex(0);
    BitBtn1 = MakeButton(this, kCaptionClosed, 494, 5, 121, 26);
    BitBtn1->setFont(SongFont(13, true));
    SetColour(BitBtn1, QPalette::ButtonText, Qt::red);

    Label15 = MakeLabel(this, u"通讯超时：", 677, 8, 60, 13);
    RichEdit13 = Place(MakeRichEdit(this), 739, 1, 42, 24);
    RichEdit13->setFont(SansSerifFont(13, true));
    SetColour(RichEdit13, QPalette::Text, Qt::red);
    CentreText(RichEdit13);
    UpDown11 = Place(new TUpDown(RichEdit13, 20, 32767, 5, 30, this), 781, 1, 15, 24);
    Label16 = MakeLabel(this, u"毫秒", 804, 9, 35, 13);

    BitBtn5 = MakeButton(this, u"驱动设备发声 >>", 22, 40, 137, 25);
    RichEdit10 = Place(MakeRichEdit(this), 161, 40, 61, 24);
    RichEdit10->setFont(SansSerifFont(13, true));
    SetColour(RichEdit10, QPalette::Text, Qt::black);
    CentreText(RichEdit10);
    UpDown7 = Place(new TUpDown(RichEdit10, 0, 32767, 1, 50, this), 222, 40, 15, 24);
    Label4 = MakeLabel(this, u"毫秒", 244, 47, 35, 13);

    BitBtn2 = MakeButton(this, u"仅读取IC卡序列号", 22, 72, 137, 25);
    Edit3 = MakeEdit(this, QString(), 163, 72, 678, 21);

    BitBtn3 = MakeButton(this, u"集成读卡", 22, 104, 137, 25);
    ComboBox4 = MakeDropDown(this, SectorItems(), 164, 103, 59, 21);
    ComboBox5 = MakeDropDown(this, {QStringLiteral("B密码认证"), QStringLiteral("A密码认证")}, 231, 103, 88, 21);
    Edit1 = MakeEdit(this, QStringLiteral("FFFFFFFFFFFF"), 328, 103, 97, 21);
    BitBtn6 = MakeButton(this, u"将卡扇区密码改为", 453, 101, 117, 25);
    Edit2 = MakeEdit(this, QStringLiteral("FFFFFFFFFFFF"), 573, 104, 97, 21);

    BitBtn4 = MakeButton(this, u"集成写卡", 23, 135, 137, 25);
    RichEdit3 = Place(MakeRichEdit(this), 164, 133, 680, 40);
    RichEdit3->setFont(SongFont(13));

    BitBtn8 = MakeButton(this, u"一键改A/B密码、控制字", 10, 175, 154, 25);
    Edit4 = MakeEdit(this, QStringLiteral("FFFFFFFFFFFF"), 166, 177, 97, 21);
    Edit5 = MakeEdit(this, QStringLiteral("FF078069"), 266, 177, 63, 21);
    // The access bytes' tooltip spells out what they allow, so a bad choice shows before it is written.
    connect(Edit5, &QLineEdit::textChanged, Edit5,
            [this](const QString& text) { Edit5->setToolTip(AccessBytesToolTip(text)); });
    Edit5->setToolTip(AccessBytesToolTip(Edit5->text()));
    Edit6 = MakeEdit(this, QStringLiteral("FFFFFFFFFFFF"), 332, 177, 97, 21);
    ComboBox6 = MakeDropDown(
        this, {QStringLiteral("只修改A密码"), QStringLiteral("同时修改A\\B密码"), QStringLiteral("改A\\B密码和控制字")},
        431, 176, 159, 21);
    BitBtn7 = MakeButton(this, u"清除下栏报文", 746, 177, 100, 23);

    ListBox1 = Place(new TrafficLog(dialogs_, this), 9, 202, 840, 167);
    ListBox1->setFont(SongFont(13));
}

// The controls answer to their names, for tests and accessibility tools.
void TForm1::SetObjectNames() {
    const std::pair<const char*, QWidget*> named[] = {
        {"Label1", Label1},       {"Label2", Label2},         {"Label3", Label3},       {"ComboBox1", ComboBox1},
        {"ComboBox2", ComboBox2}, {"ComboBox3", ComboBox3},   {"BitBtn1", BitBtn1},     {"Label15", Label15},
        {"Label16", Label16},     {"RichEdit13", RichEdit13}, {"UpDown11", UpDown11},   {"ListBox1", ListBox1},
        {"BitBtn5", BitBtn5},     {"RichEdit10", RichEdit10}, {"UpDown7", UpDown7},     {"BitBtn2", BitBtn2},
        {"Edit3", Edit3},         {"BitBtn3", BitBtn3},       {"ComboBox4", ComboBox4}, {"ComboBox5", ComboBox5},
        {"Edit1", Edit1},         {"BitBtn4", BitBtn4},       {"RichEdit3", RichEdit3}, {"BitBtn6", BitBtn6},
        {"Edit2", Edit2},         {"BitBtn7", BitBtn7},       {"Label4", Label4},       {"BitBtn8", BitBtn8},
        {"Edit4", Edit4},         {"Edit5", Edit5},           {"Edit6", Edit6},         {"ComboBox6", ComboBox6},
    };
    for (const auto& [name, control] : named)
        control->setObjectName(QLatin1String(name));
}

// What a screen reader says for each control: the text beside it, or what it does, where the
// control shows only a value. The port button's name follows its caption (ShowPortCaption).
void TForm1::NameControls() {
    const std::pair<QWidget*, QString> names[] = {
        {ComboBox1, tr("串口")},
        {ComboBox2, tr("波特率")},
        {ComboBox3, tr("工作校验位")},
        {RichEdit13, tr("通讯超时，毫秒")},
        {UpDown11, tr("调整通讯超时")},
        {BitBtn5, tr("驱动设备发声")},
        {RichEdit10, tr("发声时长，毫秒")},
        {UpDown7, tr("调整发声时长")},
        {BitBtn2, tr("仅读取IC卡序列号")},
        {Edit3, tr("读卡结果")},
        {BitBtn3, tr("集成读卡")},
        {ComboBox4, tr("扇区")},
        {ComboBox5, tr("认证密码类型")},
        {Edit1, tr("认证密码")},
        {BitBtn6, tr("将卡扇区密码改为")},
        {Edit2, tr("新扇区密码")},
        {BitBtn4, tr("集成写卡")},
        {RichEdit3, tr("扇区数据")},
        {BitBtn8, tr("一键改A/B密码、控制字")},
        {Edit4, tr("新A密码")},
        {Edit5, tr("新控制字")},
        {Edit6, tr("新B密码")},
        {ComboBox6, tr("修改方式")},
        {BitBtn7, tr("清除下栏报文")},
        {ListBox1, tr("通讯报文")},
    };
    for (const auto& [control, name] : names)
        control->setAccessibleName(name);
    // Screen readers on Linux read a drop-down by its value and the label it is linked to; those
    // without a label beside them say what they choose in their description.
    const std::pair<QLabel*, QWidget*> labelled[] = {
        {Label1, ComboBox1}, {Label2, ComboBox2}, {Label3, ComboBox3}, {Label15, RichEdit13}};
    for (const auto& [label, control] : labelled)
        label->setBuddy(control);
    for (QComboBox* box : {ComboBox4, ComboBox5, ComboBox6})
        box->setAccessibleDescription(box->accessibleName());
    ShowPortCaption(false);
}

void TForm1::ShowPortCaption(bool open) {
    BitBtn1->setText(QString::fromUtf16(open ? kCaptionOpen : kCaptionClosed));
    BitBtn1->setAccessibleName(open ? tr("关闭串口") : tr("打开串口"));
}

void TForm1::SetTabOrder() {
    const QList<QWidget*> order = {ComboBox1, ComboBox2,  ComboBox3, BitBtn1,   RichEdit13, ListBox1,
                                   BitBtn5,   RichEdit10, BitBtn2,   Edit3,     BitBtn3,    ComboBox4,
                                   ComboBox5, Edit1,      BitBtn4,   RichEdit3, BitBtn6,    Edit2,
                                   BitBtn7,   BitBtn8,    Edit4,     Edit5,     Edit6,      ComboBox6};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void TForm1::BindEvents() {
    const std::pair<QPushButton*, void (TForm1::*)()> clicks[] = {
        {BitBtn1, &TForm1::BitBtn1Click}, {BitBtn5, &TForm1::BitBtn5Click}, {BitBtn2, &TForm1::BitBtn2Click},
        {BitBtn3, &TForm1::BitBtn3Click}, {BitBtn4, &TForm1::BitBtn4Click}, {BitBtn6, &TForm1::BitBtn6Click},
        {BitBtn7, &TForm1::BitBtn7Click}, {BitBtn8, &TForm1::BitBtn8Click},
    };
    for (const auto& [button, handler] : clicks) {
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { GuardedCall(dialogs_, [this, handler] { (this->*handler)(); }); });
    }
    Comm1.OnReceiveData = [this](TComm* sender, const uint8_t* buffer, uint16_t length) {
        GuardedCall(dialogs_, [&] { Comm1ReceiveData(sender, buffer, length); });
    };
    connect(ListBox1, &TrafficLog::ClearRequested, this, [this] { GuardedCall(dialogs_, [this] { BitBtn7Click(); }); });
    Comm1.OnDisconnect = [this](TComm* sender) { GuardedCall(dialogs_, [&] { Comm1Disconnect(sender); }); };
    Comm1.OnBytesArriving = [this](TComm*) { exchange_.BytesArriving(); };
}

// Asking the system for its ports and opening each takes from a few to tens of milliseconds, and a
// device that is slow to open could take far longer: none of it may hold back the first frame.
void TForm1::StartPortProbe() {
    portProbe_.reset(QThread::create([this, extraPaths = extraPorts_] {
        TComm prober; // the settings Comm1 holds until the operator opens a port
        const QStringList found = ProbePorts(prober, ProbeCandidates(extraPaths));
        QMetaObject::invokeMethod(
            this, [this, found] { FillPortList(found); }, Qt::QueuedConnection);
    }));
    portProbe_->start();
}

void TForm1::FillPortList(const QStringList& found) {
    ComboBox1->addItems(found);
    ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) + 8);
    if (!found.isEmpty())
        ComboBox1->setCurrentIndex(static_cast<int>(found.size() - 1));
    else
        ComboBox1->setCurrentIndex(-1);
    hasPortList_ = true;
    emit PortListReady();
}

void TForm1::FormCreate() {
    ComboBox4->setCurrentIndex(1);
    ComboBox5->setCurrentIndex(1);
    ComboBox6->setCurrentIndex(2);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_ && screen()) {
        centred_ = true;
        const QRect available = screen()->availableGeometry();
        move(available.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    Comm1.Close();
    QWidget::closeEvent(event);
}

bool TForm1::PortIsOpen() const {
    return BitBtn1->text() == QString::fromUtf16(kCaptionOpen);
}

bool TForm1::WarnIfPortClosed() {
    if (PortIsOpen())
        return false;
    dialogs_.ShowMessage(Dialogs::Icon::Error, kWarningTitle, kPortClosedWarning);
    return true;
}

CardTarget TForm1::Target() const {
    return {ComboBox4->currentIndex(), ComboBox5->currentIndex(), Edit1->text().toStdU16String()};
}

void TForm1::BitBtn1Click() {
    if (BitBtn1->text() == QString::fromUtf16(kCaptionClosed)) {
        try {
            Comm1.CommName = DevicePathFor(ComboBox1->currentText());
            Comm1.BaudRate = static_cast<uint32_t>(StrToInt(ComboBox2->currentText().toStdU16String()));
            SetFixedFraming(Comm1);
            Comm1.Parity = ParityForIndex(ComboBox3->currentIndex());
            // Below 1 ms no reply would ever be handed over; such a time-out fails like bad text.
            const int32_t timeout = StrToInt(FirstLine(RichEdit13).toStdU16String());
            if (timeout < 1)
                throw ECommsError("time-out below 1 ms");
            Comm1.ReadIntervalTimeout = static_cast<uint32_t>(timeout);
            Comm1.Open();
            exchange_.SetAnswerWindow(
                static_cast<int32_t>(std::min<int64_t>(int64_t{kAnswerWindowBaseMs} + timeout, INT32_MAX)));
            ShowPortCaption(true);
            ComboBox1->setEnabled(false);
        } catch (const std::exception& error) {
            // The box stays as it always was; the reason and what to do go where a user can read them.
            const auto* comms = dynamic_cast<const ECommsError*>(&error);
            if (comms != nullptr && comms->PermissionDenied()) {
                std::fprintf(stderr, "cardrw: cannot open %s: %s\n%s\n", qPrintable(Comm1.CommName), error.what(),
                             kDialoutHint);
                std::fflush(stderr);
            }
            dialogs_.ShowMessage(Dialogs::Icon::None, QCoreApplication::applicationName(), kOpenFailed);
        }
    } else {
        try {
            Comm1.Close();
            ShowClosed();
        } catch (const std::exception&) {
            // closing reports nothing
        }
    }
}

// Nothing can answer a request once its line is closed, and nothing waiting may go out later.
void TForm1::ShowClosed() {
    exchange_.EndWithoutReply();
    ShowPortCaption(false);
    ComboBox1->setEnabled(true);
}

void TForm1::Comm1Disconnect(TComm*) {
    if (!PortIsOpen())
        return;
    ShowClosed();
    dialogs_.ShowMessage(Dialogs::Icon::Error, kWarningTitle, kPortLost);
}

void TForm1::Refuse(const char16_t* message) {
    dialogs_.ShowMessage(Dialogs::Icon::Error, kWarningTitle, QString::fromUtf16(message));
}

void TForm1::BitBtn5Click() {
    if (WarnIfPortClosed())
        return;
    const int32_t duration = StrToInt(FirstLine(RichEdit10).toStdU16String());
    exchange_.SendRequest(BuildBeepFrame(duration), pkBeep);
}

void TForm1::AnswerTimerPassed() {
    GuardedCall(dialogs_, [this] { exchange_.TimerPassed(); });
}

void TForm1::Comm1ReceiveData(TComm*, const uint8_t* buffer, uint16_t bufferLength) {
    exchange_.ReceiveChunk(buffer, bufferLength);
}

void TForm1::BitBtn2Click() {
    if (WarnIfPortClosed())
        return;
    exchange_.SendRequest(BuildReadSerialFrame(), pkReadSerial);
}

void TForm1::BitBtn3Click() {
    if (WarnIfPortClosed())
        return;
    RichEdit3->clear();
    exchange_.SendRequest(BuildReadSectorFrame(Target()), pkReadSector);
}

void TForm1::BitBtn4Click() {
    if (WarnIfPortClosed())
        return;
    // Every line of the box, however it wraps on screen.
    const std::vector<std::u16string> lines = Lines(RichEdit3);
    const auto frame = BuildWriteSectorFrame(Target(), lines);
    // A digit where a separator belongs would be skipped by the codec, and the card get other bytes.
    if (!DataSeparatorsHoldNoDigit(lines)) {
        Refuse(kDataSeparatorMessage);
        return;
    }
    exchange_.SendRequest(frame, pkWriteSector);
}

void TForm1::BitBtn6Click() {
    if (WarnIfPortClosed())
        return;
    if (!IsKeyText(Edit2->text().toStdU16String())) {
        Refuse(kKeyFormatMessage);
        return;
    }
    RichEdit3->clear();
    exchange_.SendRequest(BuildChangeKeyFrame(Target(), Edit2->text().toStdU16String()), pkChangeKey);
}

void TForm1::BitBtn7Click() {
    exchange_.ClearLog();
}

void TForm1::BitBtn8Click() {
    if (WarnIfPortClosed())
        return;
    // What the chosen mode writes is checked before the operator is asked to confirm it.
    const uint8_t mode = ModeByteForIndex(ComboBox6->currentIndex());
    const std::u16string keyA = Edit4->text().toStdU16String();
    const std::u16string access = Edit5->text().toStdU16String();
    const std::u16string keyB = Edit6->text().toStdU16String();
    if (!IsKeyText(keyA) || (mode != kModeKeyA && !IsKeyText(keyB))) {
        Refuse(kKeyFormatMessage);
        return;
    }
    if (mode == kModeKeysABAndAccess && !IsAccessText(access)) {
        Refuse(kAccessFormatMessage);
        return;
    }
    if (!dialogs_.ConfirmOkCancel(Dialogs::Icon::Warning, QStringLiteral("Warning"), kConfirmRewrite))
        return;
    // Checked before the data box is emptied, so a refusal leaves it as it was; in mode 3 the
    // access text is known to convert.
    if (mode == kModeKeysABAndAccess && !AccessBytesValid(HexFieldToBytes(access, kAccessFill, kAccessLength))) {
        Refuse(kUnsafeAccessBytesMessage);
        return;
    }
    RichEdit3->clear();
    const auto frame = BuildChangeKeysAndAccessFrame(Target(), keyA, access, keyB, ComboBox6->currentIndex());
    if (!ChangeKeysFrameIsSafe(frame)) { // kept as the last guard of what reaches the card
        Refuse(kUnsafeAccessBytesMessage);
        return;
    }
    exchange_.SendRequest(frame, pkChangeKey);
}

void TForm1::AppendLogLine(const std::u16string& line) {
    ListBox1->AddLine(Q(line));
}

void TForm1::ClearLog() {
    ListBox1->Clear();
}

void TForm1::SetResultText(const std::u16string& text) {
    Edit3->setText(Q(text));
}

void TForm1::SetDataText(const std::u16string& text) {
    RichEdit3->setPlainText(Q(text));
}

} // namespace cardrw
