#pragma once

#include "link/comm.h"
#include "link/exchange.h"
#include "protocol/pending_kind.h"
#include "protocol/text_requests.h"
#include "window/answer_timer.h"
#include "window/dialogs.h"
#include "window/guarded_call.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QThread;

namespace cardrw {

class TrafficLog;
class TUpDown;

inline constexpr char16_t kCaptionClosed[] = u"打开串口";
inline constexpr char16_t kCaptionOpen[] = u"关闭串口";

// The utility's one window. Its controls keep the names and places operators and the protocol's
// documentation know them by; the exchange state lives in `exchange_`.
class TForm1 : public QWidget, private ExchangeView {
    Q_OBJECT

public:
    // `extraPorts`: device paths from the command line, tried by the port probe after the
    // system's own ports, on a worker thread so that the window shows at once; the port box is
    // filled when the probe ends (HasPortList, PortListReady). `answerTimer`: the exchange's clock,
    // a QTimer unless a test brings its own and reports its passing through AnswerTimerPassed.
    TForm1(Dialogs& dialogs, const QStringList& extraPorts = {}, QWidget* parent = nullptr,
           AnswerTimer* answerTimer = nullptr);
    ~TForm1() override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QComboBox* ComboBox3;
    QPushButton* BitBtn1;
    TComm Comm1;
    QLabel* Label15;
    QLabel* Label16;
    QTextEdit* RichEdit13;
    TUpDown* UpDown11;
    TrafficLog* ListBox1;
    QPushButton* BitBtn5;
    QTextEdit* RichEdit10;
    TUpDown* UpDown7;
    QPushButton* BitBtn2;
    QLineEdit* Edit3;
    QPushButton* BitBtn3;
    QComboBox* ComboBox4;
    QComboBox* ComboBox5;
    QLineEdit* Edit1;
    QPushButton* BitBtn4;
    QTextEdit* RichEdit3;
    QPushButton* BitBtn6;
    QLineEdit* Edit2;
    QPushButton* BitBtn7;
    QLabel* Label4;
    QPushButton* BitBtn8;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QComboBox* ComboBox6;

    const Exchange& ExchangeState() const { return exchange_; }
    bool HasPortList() const { return hasPortList_; }

    void FormCreate();
    void BitBtn1Click();
    void BitBtn5Click();
    void Comm1ReceiveData(TComm* sender, const uint8_t* buffer, uint16_t bufferLength);
    void Comm1Disconnect(TComm* sender);
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void AnswerTimerPassed();

signals:
    void PortListReady();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void SetObjectNames();
    void BindEvents();
    void SetTabOrder();
    void NameControls();
    void ShowPortCaption(bool open);
    void StartPortProbe();
    void FillPortList(const QStringList& found);
    bool PortIsOpen() const;
    bool WarnIfPortClosed();
    CardTarget Target() const;
    void ShowClosed();
    void Refuse(const char16_t* message);

    void AppendLogLine(const std::u16string& line) override;
    void ClearLog() override;
    void SetResultText(const std::u16string& text) override;
    void SetDataText(const std::u16string& text) override;

    Dialogs& dialogs_;
    QStringList extraPorts_;
    std::unique_ptr<QThread> portProbe_;
    bool hasPortList_ = false;
    QtAnswerTimer qtAnswerTimer_{[this] { AnswerTimerPassed(); }};
    Exchange exchange_;
    bool centred_ = false;
};

} // namespace cardrw
