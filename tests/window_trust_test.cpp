// The window under a slow reader and typing slips: a reply is never taken for a later request,
// and nothing the operator did not type reaches the card.
#include "hex_bytes.h"
#include "line_helpers.h"
#include "protocol/frame.h"
#include "qt_test_main.h"
#include "scripted_dialogs.h"
#include "sim/pseudo_terminal.h"
#include "window/main_form.h"
#include "window/traffic_log.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextEdit>

#include <memory>

using namespace cardrw;
using cardrw::sim::PseudoTerminal;

namespace {
const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");
const QString kNoAnswer = QStringLiteral("读写器无应答！");
const std::vector<uint8_t> kSerialReply = Bytes("05 00 12 34 56 78 08");
} // namespace

class WindowTrustTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TForm1> form;

    void OpenPort(const QString& timeout = QStringLiteral("30")) {
        form->RichEdit13->setPlainText(timeout);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("关闭串口"));
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    std::vector<uint8_t> Sent(size_t count) { return ReadFar(pty->MasterFd(), count); }
    void Reply(const std::vector<uint8_t>& bytes) { WriteFar(pty->MasterFd(), bytes); }
    bool NothingSent() { return ReadFar(pty->MasterFd(), 1, 150).empty(); }

private slots:
    void init() {
        pty = std::make_unique<PseudoTerminal>();
        dialogs = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TForm1>(*dialogs, QStringList{QString::fromStdString(pty->SlavePath())});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
        pty.reset();
    }

    // The trial that found the fault: a reader answering late, and a write with a wrong key
    // clicked while the serial number's reply is still on its way.
    void aLateReplyIsNeverTakenForTheWriteClickedAfterIt() {
        OpenPort();
        form->Edit1->setText(QStringLiteral("000000000000"));
        Click(form->BitBtn2);
        QCOMPARE(Sent(3), Bytes("01 F0 F0"));
        Click(form->BitBtn4);
        QVERIFY(NothingSent()); // the write waits its turn
        QCOMPARE(form->ListBox1->Count(), 1);

        Reply(kSerialReply); // the serial number's reply, late
        QTRY_COMPARE(form->Edit3->text(), kCard);
        const auto write = Sent(64);
        QCOMPARE(write.size(), size_t{64});
        QCOMPARE(write[1], CmdWriteSector);
        QCOMPARE(form->ListBox1->Count(), 4); // send, reply, and the write's two send lines
        QVERIFY(form->ListBox1->Line(2).startsWith(QStringLiteral("串口发送数据：3E 69 ")));

        // The write's own answer never comes: no success stands for it.
        QTRY_COMPARE(form->Edit3->text(), kNoAnswer);
        QVERIFY(NothingSent());
    }

    void twoQuickClicksOfOneButtonBothGoOutAndBothRepliesAreDecoded() {
        OpenPort();
        form->Edit3->setText(QStringLiteral("unchanged"));
        Click(form->BitBtn2);
        Click(form->BitBtn2);
        QCOMPARE(Sent(3), Bytes("01 F0 F0"));
        QVERIFY(NothingSent());
        Reply(Bytes("01 08 08"));
        QCOMPARE(Sent(3), Bytes("01 F0 F0"));
        QCOMPARE(form->Edit3->text(), QStringLiteral("未寻到卡！"));
        Reply(kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);
        const QStringList expected = {
            QStringLiteral("串口发送数据：01 F0 F0 "), QStringLiteral("串口接收数据：01 08 08 "),
            QStringLiteral("串口发送数据：01 F0 F0 "), QStringLiteral("串口接收数据：05 00 12 34 56 78 08 ")};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(form->ListBox1->Line(i), expected[i]);
        QVERIFY(!form->ExchangeState().AwaitingReply());
    }

    void aRequestWithNoReplySaysSoAndALateReplyIsStillDecoded() {
        OpenPort();
        Click(form->BitBtn2);
        Sent(3);
        Reply(kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);

        Click(form->BitBtn3);
        QCOMPARE(Sent(16).size(), size_t{16});
        QTRY_COMPARE(form->Edit3->text(), kNoAnswer); // the earlier card number no longer stands
        QVERIFY(form->ExchangeState().AwaitingReply());

        std::vector<uint8_t> reply = Concat({Bytes("35 00 12 34 56 78"), Repeat(0xA5, 48), {0}});
        reply.back() = FrameCheckByte(reply);
        Reply(reply); // nothing was sent since: still the read's reply
        QTRY_COMPARE(form->Edit3->text(), kCard);
        QCOMPARE(form->RichEdit3->toPlainText(), QStringLiteral("A5 ").repeated(48));
    }

    void aRequestWaitingBehindAnUnansweredOneGoesOutWhenTheAnswerWindowPasses() {
        OpenPort();
        Click(form->BitBtn3);
        Sent(16);
        Click(form->BitBtn5);
        QVERIFY(NothingSent());
        QCOMPARE(Sent(5), Bytes("03 0F 32 00 3D")); // once the read's window (1030 ms) has passed
        QCOMPARE(form->Edit3->text(), kNoAnswer);
        QCOMPARE(form->ExchangeState().PendingKind(), pkBeep);
    }

    // Bytes still gathering into a chunk when a request goes out are no part of its reply.
    void bytesOnTheLineBeforeARequestAreDiscarded() {
        OpenPort(QStringLiteral("600")); // a slow line: a chunk ends after 600 ms of quiet
        Reply(Bytes("01 00 00"));
        QTest::qWait(100);
        Click(form->BitBtn2);
        QCOMPARE(Sent(3), Bytes("01 F0 F0"));
        Reply(kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);
        QCOMPARE(form->ListBox1->Line(1), QStringLiteral("串口接收数据：05 00 12 34 56 78 08 "));
    }

    void refusedTextsSendNothingAndLeaveTheDataBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: sent
        const QString key = QStringLiteral("新密码必须是12位十六进制数字，操作已取消！");
        const QString access = QStringLiteral("控制字必须是8位十六进制数字，操作已取消！");
        const QString data = QStringLiteral("数据格式错误：字节之间须用空格分隔，操作已取消！");
        QTest::newRow("new key one digit short") << "BitBtn6" << 2 << "Edit2"
                                                 << "A0A1A2A3A4A" << key;
        QTest::newRow("new key one digit long") << "BitBtn6" << 2 << "Edit2"
                                                << "A0A1A2A3A4A5A" << key;
        QTest::newRow("new key not hex") << "BitBtn6" << 2 << "Edit2"
                                         << "ZZ" << key;
        QTest::newRow("new key blank inside") << "BitBtn6" << 2 << "Edit2"
                                              << "A0A1A2 A3A4A5" << key;
        QTest::newRow("new key with blanks at the ends") << "BitBtn6" << 2 << "Edit2"
                                                         << " a0a1a2a3a4a5\t"
                                                         << "";
        QTest::newRow("mode 0, key A short") << "BitBtn8" << 0 << "Edit4"
                                             << "A0A1A2A3A4A" << key;
        QTest::newRow("mode 0, key B not written") << "BitBtn8" << 0 << "Edit6"
                                                   << "A0A1A2A3A4A"
                                                   << "";
        QTest::newRow("mode 0, access not written") << "BitBtn8" << 0 << "Edit5"
                                                    << "FF07"
                                                    << "";
        QTest::newRow("mode 1, key B short") << "BitBtn8" << 1 << "Edit6"
                                             << "A0A1A2A3A4A" << key;
        QTest::newRow("mode 1, access not written") << "BitBtn8" << 1 << "Edit5"
                                                    << "FF07"
                                                    << "";
        QTest::newRow("mode 3, key A long") << "BitBtn8" << 2 << "Edit4"
                                            << "A0A1A2A3A4A5A6" << key;
        QTest::newRow("mode 3, key B short") << "BitBtn8" << 2 << "Edit6"
                                             << "FFFF" << key;
        QTest::newRow("mode 3, access short") << "BitBtn8" << 2 << "Edit5"
                                              << "FF0780" << access;
        QTest::newRow("mode 3, access long") << "BitBtn8" << 2 << "Edit5"
                                             << "FF078069FF" << access;
        QTest::newRow("mode 3, access not hex") << "BitBtn8" << 2 << "Edit5"
                                                << "FF 07 80" << access;
        QTest::newRow("write, digits run together") << "BitBtn4" << 2 << "RichEdit3"
                                                    << "00112233" << data;
        QTest::newRow("write, a digit after the last group")
            << "BitBtn4" << 2 << "RichEdit3" << QStringLiteral("00 ").repeated(46) + "001122" << data;
        QTest::newRow("write, commas") << "BitBtn4" << 2 << "RichEdit3"
                                       << "00,11,22"
                                       << "";
        QTest::newRow("write, dashes") << "BitBtn4" << 2 << "RichEdit3"
                                       << "00-11-22"
                                       << "";
    }
    void refusedTextsSendNothingAndLeaveTheDataBox() {
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        OpenPort();
        form->ComboBox6->setCurrentIndex(mode);
        QWidget* input = form->findChild<QWidget*>(field);
        QVERIFY(input);
        if (auto* edit = qobject_cast<QLineEdit*>(input))
            edit->setText(text);
        else
            qobject_cast<QTextEdit*>(input)->setPlainText(text);
        if (field != "RichEdit3")
            form->RichEdit3->setPlainText(QStringLiteral("44 55"));
        const QString dataBefore = form->RichEdit3->toPlainText();

        Click(form->findChild<QPushButton*>(button));
        if (message.isEmpty()) {
            QVERIFY(!Sent(16).empty());
            QVERIFY(form->ExchangeState().AwaitingReply());
            return;
        }
        QCOMPARE(dialogs->shown.size(), 1); // BitBtn8 refuses before asking for confirmation
        QCOMPARE(dialogs->shown[0].text, message);
        QCOMPARE(dialogs->shown[0].title, QStringLiteral("警告"));
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Error);
        QVERIFY(!dialogs->shown[0].confirmation);
        QCOMPARE(form->RichEdit3->toPlainText(), dataBefore);
        QCOMPARE(form->ListBox1->Count(), 0);
        QVERIFY(!form->ExchangeState().AwaitingReply());
        QVERIFY(NothingSent());
    }

    void unsafeAccessBytesAreRefusedWithTheDataBoxKept() {
        OpenPort();
        form->Edit5->setText(QStringLiteral("FFFFFF69"));
        form->RichEdit3->setPlainText(QStringLiteral("44 55"));
        Click(form->BitBtn8);
        QCOMPARE(dialogs->shown.size(), 2);
        QCOMPARE(dialogs->shown[1].text, QStringLiteral("控制字无效，写入后该扇区将永久无法使用，操作已取消！"));
        QCOMPARE(form->RichEdit3->toPlainText(), QStringLiteral("44 55"));
        QVERIFY(NothingSent());
    }

    void openedListsShowAtMostEightItems() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QComboBox* sectors = form->ComboBox4;
        QCOMPARE(sectors->count(), 16);
        sectors->showPopup();
        QAbstractItemView* view = sectors->view();
        QTRY_VERIFY(view->isVisible());
        const int rowHeight = view->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);
        const int rowsShown = view->viewport()->height() / rowHeight;
        QVERIFY2(rowsShown <= 8, qPrintable(QString::number(rowsShown)));
        QVERIFY(rowsShown >= 7);
        sectors->hidePopup();
    }
};

CARDRW_WIDGET_TEST_MAIN(WindowTrustTest)
#include "window_trust_test.moc"
