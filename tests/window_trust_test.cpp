// The window under a slow reader and typing slips: a reply is never taken for a later request,
// and nothing the operator did not type reaches the card.
#include "hex_bytes.h"
#include "line_helpers.h"
#include "manual_answer_timer.h"
#include "protocol/frame.h"
#include "protocol/request_frames.h"
#include "qt_test_main.h"
#include "window/main_form.h"
#include "window/traffic_log.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextEdit>

using namespace cardrw;

namespace {
const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");
const QString kNoAnswer = QStringLiteral("读写器无应答！");
const std::vector<uint8_t> kSerialReply = Bytes("05 00 12 34 56 78 08");
const QString kRefused = QStringLiteral("密码认证失败，卡片序列号已知！") + kCard;

std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) {
    bytes.push_back(0);
    bytes.back() = FrameCheckByte(bytes);
    return bytes;
}

} // namespace

class WindowTrustTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    ManualAnswerTimer timer;

    // The window again, its waits measured by `timer`.
    void UseManualTimer() {
        form.reset();
        timer.running = false;
        ShowWindow(&timer);
    }
    // The wait the exchange last started passes.
    void PassTime() {
        QVERIFY(timer.running);
        timer.running = false;
        form->AnswerTimerPassed();
    }
    // Counts the component's reports of bytes on their way, and still hands them to the window.
    void CountArrivals(int& arrivals) {
        auto windows = form->Comm1.OnBytesArriving;
        form->Comm1.OnBytesArriving = [&arrivals, windows](TComm* sender) {
            ++arrivals;
            if (windows)
                windows(sender);
        };
    }

    // Opens the port with `timeout` as the quiet time that ends a chunk.
    void OpenPort(const QString& timeout = QStringLiteral("30")) {
        form->RichEdit13->setPlainText(timeout);
        WindowFixture::OpenPort();
    }

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    // The trial that found the fault: a reader answering late, and a write with a wrong key
    // clicked while the serial number's reply is still on its way.
    void aLateReplyIsNeverTakenForTheWriteClickedAfterIt() {
        UseManualTimer();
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
        PassTime(); // the write's answer window
        QCOMPARE(form->Edit3->text(), kNoAnswer);
        QVERIFY(NothingSent());
    }

    // A reader answering writes after three seconds. The first write's late success is never
    // shown for the second, made after the first got no answer; the second's refusal is.
    void aLateWriteSuccessIsNeverShownForTheWriteMadeAfterIt() {
        UseManualTimer();
        OpenPort();
        Click(form->BitBtn4);
        QCOMPARE(Sent(64).size(), size_t{64});
        PassTime(); // the first write's answer window
        QCOMPARE(form->Edit3->text(), kNoAnswer);

        QStringList shown;
        connect(form->Edit3, &QLineEdit::textChanged, form.get(), [&shown](const QString& text) { shown << text; });
        form->ComboBox4->setCurrentIndex(2);
        form->Edit1->setText(QStringLiteral("000000000000"));
        Click(form->BitBtn4);
        QVERIFY(NothingSent()); // the line is not settled yet

        Reply(WithCheck(Bytes("05 00 12 34 56 78"))); // the first write's success, late
        QTRY_COMPARE(form->ListBox1->Count(), 3);     // logged after the first write's two send lines
        QVERIFY(form->ListBox1->Line(2).startsWith(QStringLiteral("串口接收数据：05 00 12 34 56 78 ")));
        QVERIFY(NothingSent());

        PassTime(); // the line has been quiet long enough
        const auto second = Sent(64);
        QCOMPARE(second.size(), size_t{64});
        QCOMPARE(second[kSectorOffset], uint8_t{2});
        Reply(WithCheck(Bytes("05 0C 12 34 56 78")));
        QTRY_COMPARE(form->Edit3->text(), kRefused);
        for (const QString& text : shown)
            QVERIFY2(!text.startsWith(QStringLiteral("写卡成功")), qPrintable(text));
    }

    // A slow reader's serial number, still gathering into a chunk when the read's answer window
    // ends, is the read's answer; the write waiting behind it goes out after it.
    void aReplyStillArrivingWhenTheWindowEndsIsThatRequestsAnswer() {
        UseManualTimer();
        OpenPort(QStringLiteral("3000")); // a chunk ends after three seconds of quiet
        int arrivals = 0;
        CountArrivals(arrivals);
        form->Edit1->setText(QStringLiteral("000000000000"));
        Click(form->BitBtn2);
        QCOMPARE(Sent(3), Bytes("01 F0 F0"));
        Click(form->BitBtn4);

        Reply(kSerialReply);
        QVERIFY(WaitFor([&] { return arrivals > 0; }));
        PassTime(); // the read's window ends while its reply is on its way
        QVERIFY(form->Edit3->text().isEmpty());
        QVERIFY(NothingSent());

        QTRY_COMPARE_WITH_TIMEOUT(form->Edit3->text(), kCard, 15000);
        const auto write = Sent(64);
        QCOMPARE(write.size(), size_t{64});
        QCOMPARE(write[1], CmdWriteSector);
        Reply(WithCheck(Bytes("05 0C 12 34 56 78")));
        QTRY_COMPARE(form->Edit3->text(), kRefused);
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
        UseManualTimer();
        OpenPort();
        Click(form->BitBtn2);
        Sent(3);
        Reply(kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);

        Click(form->BitBtn3);
        QCOMPARE(Sent(16).size(), size_t{16});
        PassTime();                               // the read's answer window
        QCOMPARE(form->Edit3->text(), kNoAnswer); // the earlier card number no longer stands
        QVERIFY(form->ExchangeState().AwaitingReply());

        std::vector<uint8_t> reply = Concat({Bytes("35 00 12 34 56 78"), Repeat(0xA5, 48), {0}});
        reply.back() = FrameCheckByte(reply);
        Reply(reply); // nothing was sent since: still the read's reply
        QTRY_COMPARE(form->Edit3->text(), kCard);
        QCOMPARE(form->RichEdit3->toPlainText(), QStringLiteral("A5 ").repeated(48));
    }

    // On the window's own clock, the one test that lets it run: once the read's window (1030 ms) has
    // passed and the line has been quiet twice as long. It waits for each event with a deadline.
    void aRequestWaitingBehindAnUnansweredOneGoesOutOnceTheLineHasSettled() {
        OpenPort();
        Click(form->BitBtn3);
        Sent(16);
        Click(form->BitBtn5);
        QVERIFY(NothingSent());
        QTRY_COMPARE_WITH_TIMEOUT(form->Edit3->text(), kNoAnswer, 10000);
        QCOMPARE(Sent(5, 15000), Bytes("03 0F 32 00 3D"));
        QCOMPARE(form->ExchangeState().PendingKind(), pkBeep);
    }

    // Bytes still gathering into a chunk when a request goes out are no part of its reply.
    void bytesOnTheLineBeforeARequestAreDiscarded() {
        OpenPort(QStringLiteral("600")); // a slow line: a chunk ends after 600 ms of quiet
        int arrivals = 0;
        CountArrivals(arrivals);
        Reply(Bytes("01 00 00"));
        QTRY_VERIFY(arrivals > 0); // taken from the device, not yet a chunk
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
