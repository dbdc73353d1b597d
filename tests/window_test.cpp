// The real window, driven offscreen: start-up state, the port button, and the six card operations
// on a pseudo-terminal whose far end the test plays.
#include "hex_bytes.h"
#include "line_helpers.h"
#include "protocol/frame.h"
#include "qt_test_main.h"
#include "sim/pseudo_terminal.h"
#include "window/main_form.h"
#include "window/up_down.h"
#include "window_fixture.h"

#include "window/traffic_log.h"
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

using namespace cardrw;
using cardrw::sim::PseudoTerminal;

namespace {
// Joins the texts into one string, so a single comparison covers their number, order and exact
// blanks.
QString Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items.join(u'|');
}

QStringList LogLines(const TrafficLog* log) {
    QStringList lines;
    for (int i = 0; i < log->Count(); ++i)
        lines.append(log->Line(i));
    return lines;
}

// Builds the form that the log and the data box share: two upper-case digits and a blank for each
// byte, the last one included. The bytes 01 F0 become "01 F0 ".
QString HexLine(const std::vector<uint8_t>& bytes) {
    QString text;
    for (uint8_t b : bytes)
        text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// The zero holds the place of the check byte while FrameCheckByte looks at the frame, and is then
// overwritten. In the frames of this test the check is the XOR of everything between the first
// byte and itself: 05 00 12 34 56 78 gets 00^12^34^56^78 = 08.
std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) {
    bytes.push_back(0);
    bytes.back() = FrameCheckByte(bytes);
    return bytes;
}

// The 13 bytes that follow the command byte in the read, write and key-change frames, as long as
// the window keeps its start-up choices. The last six are the key in Edit1, so a test that changes
// that key or the sector cannot use this constant.
const std::vector<uint8_t> kHeader = Bytes("17 00 00 00 00 01 01 FF FF FF FF FF FF");
const QString kPortClosedWarning = QStringLiteral("请先打开串口再进行修改在线设备站号的操作！");
// Both numbers are the same four serial bytes: 12 34 56 78 read as one hexadecimal number is
// 305419896, filled up with a zero to ten digits.
const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");
} // namespace

class WindowTest : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void startUpState() {
        QCOMPARE(form->windowTitle(), QStringLiteral("串口读写器"));
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->ComboBox1->currentText(), QString::fromStdString(pty->SlavePath()));
        // Of the ports found, the last one is selected, not the first.
        QCOMPARE(form->ComboBox1->currentIndex(), form->ComboBox1->count() - 1);
        QCOMPARE(Items(form->ComboBox2), QStringLiteral("4800|9600|19200|38400|57600|115200"));
        QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("19200"));
        QCOMPARE(Items(form->ComboBox3), QStringLiteral("None  无|Odd   奇|Even  偶|Mask  常1|Space 常0"));
        QCOMPARE(form->ComboBox3->currentIndex(), 0);
        // One-digit sectors have a blank before the character and two-digit ones have none.
        QCOMPARE(Items(form->ComboBox4), QStringLiteral("0 区|1 区|2 区|3 区|4 区|5 区|6 区|7 区|8 区|9 区|10区|11区|"
                                                        "12区|13区|14区|15区"));
        QCOMPARE(form->ComboBox4->currentText(), QStringLiteral("1 区"));
        // B comes before A, so index 1 is the A key that the next line expects as the start-up
        // choice.
        QCOMPARE(Items(form->ComboBox5), QStringLiteral("B密码认证|A密码认证"));
        QCOMPARE(form->ComboBox5->currentText(), QStringLiteral("A密码认证"));
        QCOMPARE(Items(form->ComboBox6), QStringLiteral("只修改A密码|同时修改A\\B密码|改A\\B密码和控制字"));
        QCOMPARE(form->ComboBox6->currentText(), QStringLiteral("改A\\B密码和控制字"));
        for (QComboBox* box :
             {form->ComboBox1, form->ComboBox2, form->ComboBox3, form->ComboBox4, form->ComboBox5, form->ComboBox6}) {
            QVERIFY(!box->isEditable());
            QCOMPARE(box->maxVisibleItems(), 8);
        }
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("打开串口"));
        QCOMPARE(form->RichEdit13->toPlainText(), QStringLiteral("30"));
        QCOMPARE(form->RichEdit10->toPlainText(), QStringLiteral("50"));
        for (QLineEdit* key : {form->Edit1, form->Edit2, form->Edit4, form->Edit6})
            QCOMPARE(key->text(), QStringLiteral("FFFFFFFFFFFF"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("FF078069"));
        QVERIFY(form->Edit3->text().isEmpty());
        QVERIFY(form->RichEdit3->toPlainText().isEmpty());
        QCOMPARE(form->ListBox1->Count(), 0);

        // The start positions must agree with the texts 30 and 50 checked above, because arrows
        // and box show the same value.
        const struct {
            TUpDown* arrows;
            int min, max, step, position;
        } arrows[] = {{form->UpDown11, 20, 32767, 5, 30}, {form->UpDown7, 0, 32767, 1, 50}};
        for (const auto& a : arrows) {
            QCOMPARE(a.arrows->Min(), a.min);
            QCOMPARE(a.arrows->Max(), a.max);
            QCOMPARE(a.arrows->Increment(), a.step);
            QCOMPARE(a.arrows->Position(), a.position);
        }
        // Taken before any click, so it sees the exchange exactly as the constructor left it.
        const ExchangeStateCheck state{form->ExchangeState()};
        QVERIFY(state.Idle());
    }

    void controlsStandWhereTheyBelong() {
        // Positions are relative to the parent widget. The text is filled in just for labels and
        // buttons, the two kinds whose captions are compared below.
        const struct {
            QWidget* control;
            QRect geometry;
            QString text;
        } table[] = {
            {form->Label1, {18, 12, 36, 13}, "串口："},
            {form->ComboBox1, {55, 8, 73, 21}, {}},
            {form->Label2, {154, 12, 48, 13}, "波特率："},
            {form->ComboBox2, {199, 8, 73, 21}, {}},
            {form->Label3, {306, 12, 72, 13}, "工作校验位："},
            {form->ComboBox3, {377, 8, 96, 21}, {}},
            {form->BitBtn1, {494, 5, 121, 26}, "打开串口"},
            {form->Label15, {677, 8, 60, 13}, "通讯超时："},
            {form->RichEdit13, {739, 1, 42, 24}, {}},
            {form->UpDown11, {781, 1, 15, 24}, {}},
            {form->Label16, {804, 9, 35, 13}, "毫秒"},
            {form->BitBtn5, {22, 40, 137, 25}, "驱动设备发声 >>"},
            {form->RichEdit10, {161, 40, 61, 24}, {}},
            {form->UpDown7, {222, 40, 15, 24}, {}},
            {form->Label4, {244, 47, 35, 13}, "毫秒"},
            {form->BitBtn2, {22, 72, 137, 25}, "仅读取IC卡序列号"},
            {form->Edit3, {163, 72, 678, 21}, {}},
            {form->BitBtn3, {22, 104, 137, 25}, "集成读卡"},
            {form->ComboBox4, {164, 103, 59, 21}, {}},
            {form->ComboBox5, {231, 103, 88, 21}, {}},
            {form->Edit1, {328, 103, 97, 21}, {}},
            {form->BitBtn6, {453, 101, 117, 25}, "将卡扇区密码改为"},
            {form->Edit2, {573, 104, 97, 21}, {}},
            {form->BitBtn4, {23, 135, 137, 25}, "集成写卡"},
            {form->RichEdit3, {164, 133, 680, 40}, {}},
            {form->BitBtn8, {10, 175, 154, 25}, "一键改A/B密码、控制字"},
            {form->Edit4, {166, 177, 97, 21}, {}},
            {form->Edit5, {266, 177, 63, 21}, {}},
            {form->Edit6, {332, 177, 97, 21}, {}},
            {form->ComboBox6, {431, 176, 159, 21}, {}},
            {form->BitBtn7, {746, 177, 100, 23}, "清除下栏报文"},
            {form->ListBox1, {9, 202, 840, 167}, {}},
        };
        // Enlarging the window before measuring exposes any layout that would move or stretch a
        // control.
        const QSize larger = form->size() + QSize(200, 100);
        form->resize(larger); // controls stay put on resize
        QTRY_COMPARE(form->size(), larger);
        QCoreApplication::sendPostedEvents(); // and any layout pass the resize asked for
        for (const auto& row : table) {
            QCOMPARE(row.control->geometry(), row.geometry);
            if (auto* label = qobject_cast<QLabel*>(row.control))
                QCOMPARE(label->text(), row.text);
            if (auto* button = qobject_cast<QPushButton*>(row.control))
                QCOMPARE(button->text(), row.text);
        }
    }

    void tabOrderFollowsTheTable() {
        // The up-down arrows are not in the chain, so Tab goes from RichEdit13 straight to the log
        // and from RichEdit10 to BitBtn2.
        const QList<QWidget*> expected = {
            form->ComboBox1, form->ComboBox2,  form->ComboBox3, form->BitBtn1,   form->RichEdit13, form->ListBox1,
            form->BitBtn5,   form->RichEdit10, form->BitBtn2,   form->Edit3,     form->BitBtn3,    form->ComboBox4,
            form->ComboBox5, form->Edit1,      form->BitBtn4,   form->RichEdit3, form->BitBtn6,    form->Edit2,
            form->BitBtn7,   form->BitBtn8,    form->Edit4,     form->Edit5,     form->Edit6,      form->ComboBox6};
        form->ComboBox1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), form->ComboBox1);
        for (qsizetype i = 1; i < expected.size(); ++i) {
            // The key goes to whatever has the focus now, so one wrong step fails at its own
            // number. The text boxes have to pass Tab on, although a QTextEdit inserts it as a
            // character by default.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY2(QApplication::focusWidget() == expected[i], qPrintable(QStringLiteral("step %1").arg(i)));
        }
    }

    void arrowsStepAndStopAtTheEnds() {
        form->UpDown11->StepUp();
        QCOMPARE(form->RichEdit13->toPlainText(), QStringLiteral("35"));
        // Two steps of 5 take 35 to 30 and then 25. Of the five steps that follow, the first
        // reaches the minimum of 20 and the other four change nothing.
        form->UpDown11->StepDown();
        form->UpDown11->StepDown();
        QCOMPARE(form->RichEdit13->toPlainText(), QStringLiteral("25"));
        for (int i = 0; i < 5; ++i)
            form->UpDown11->StepDown();
        QCOMPARE(form->RichEdit13->toPlainText(), QStringLiteral("20"));
        // A step starts from the text in the box, not from a remembered position. 32765 + 5 would
        // be 32770 and is cut to the maximum of 32767.
        form->RichEdit13->setPlainText(QStringLiteral("32765"));
        form->UpDown11->StepUp();
        QCOMPARE(form->RichEdit13->toPlainText(), QStringLiteral("32767"));

        form->RichEdit10->setPlainText(QStringLiteral("1"));
        form->UpDown7->StepDown();
        form->UpDown7->StepDown();
        QCOMPARE(form->RichEdit10->toPlainText(), QStringLiteral("0"));
        // Passing from 1999 to 2000 by key shows that the box steps like its arrows and writes no
        // thousands separator.
        form->RichEdit10->setPlainText(QStringLiteral("1999"));
        form->RichEdit10->setFocus();
        QTest::keyClick(form->RichEdit10, Qt::Key_Up);
        QCOMPARE(form->RichEdit10->toPlainText(), QStringLiteral("2000")); // plain digits

        form->RichEdit10->setPlainText(QStringLiteral("abc")); // the box takes any text
        QCOMPARE(form->RichEdit10->toPlainText(), QStringLiteral("abc"));
    }

    void everyButtonWithThePortClosedShowsOnlyTheWarning() {
        for (QPushButton* button :
             {form->BitBtn5, form->BitBtn2, form->BitBtn3, form->BitBtn4, form->BitBtn6, form->BitBtn8}) {
            dialogs->shown.clear();
            // Reading and changing keys empty this box when the port is open. The text is put in
            // to show that the closed port is noticed before that happens.
            form->RichEdit3->setPlainText(QStringLiteral("11 22"));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(dialogs->shown.size(), 1);
            // BitBtn8 normally asks for confirmation first; with the port closed the warning has
            // to come instead of the question.
            QVERIFY(!dialogs->shown[0].confirmation);
            QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Error);
            QCOMPARE(dialogs->shown[0].title, QStringLiteral("警告"));
            QCOMPARE(dialogs->shown[0].text, kPortClosedWarning);
            QCOMPARE(form->RichEdit3->toPlainText(), QStringLiteral("11 22"));
            QCOMPARE(form->ListBox1->Count(), 0);
            QVERIFY(!form->ExchangeState().AwaitingReply());
        }
    }

    void openingFailsOnBadTimeOutText_data() {
        QTest::addColumn<QString>("timeout");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        // Blanks are not trimmed: a text that is a number but for one trailing blank is refused
        // like letters are.
        QTest::newRow("trailing blank") << "30 ";
        // Zero and negative values do convert to numbers, so they are refused for their range.
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
    }
    void openingFailsOnBadTimeOutText() {
        QFETCH(QString, timeout);
        form->RichEdit13->setPlainText(timeout);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].text, QStringLiteral("打开端口失败!"));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("打开串口"));
        // After a failed opening the port box must stay usable, so that another port can be
        // chosen.
        QVERIFY(form->ComboBox1->isEnabled());
        QVERIFY(!form->Comm1.IsOpen());
    }

    void openAndCloseFromThePortButton() {
        form->RichEdit13->setPlainText(QStringLiteral("5")); // outside the arrows' range, used as typed
        OpenPort();
        QVERIFY(!form->ComboBox1->isEnabled());
        // The time-out text ends up as the port's read interval, and 5 is kept although the arrows
        // stop at 20.
        QCOMPARE(form->Comm1.ReadIntervalTimeout, 5u);
        QCOMPARE(form->Comm1.BaudRate, 19200u);
        QCOMPARE(form->Comm1.Parity, TParity::None);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("打开串口"));
        QVERIFY(form->ComboBox1->isEnabled());
        QVERIFY(!form->Comm1.IsOpen());

        // Set while the port is closed, since the choices are taken over on opening. Index 3 is
        // the entry spelled "Mask", which has to become mark parity, and index 5 is 115200.
        form->ComboBox3->setCurrentIndex(3);
        form->ComboBox2->setCurrentIndex(5);
        OpenPort();
        QCOMPARE(form->Comm1.Parity, TParity::Mark);
        QCOMPARE(form->Comm1.BaudRate, 115200u);
    }

    void theSixButtonsPutTheirFramesOnTheLine() {
        OpenPort();
        // The first byte of each frame counts the bytes between itself and the check byte: 0E is
        // 14, the command and the 13 header bytes. The beep time of 50 goes out low byte first as
        // 32 00, and the empty data box is sent as 48 zeros.
        const struct {
            QPushButton* button;
            std::vector<uint8_t> frame;
        } table[] = {
            {form->BitBtn5, Bytes("03 0F 32 00 3D")},
            {form->BitBtn2, Bytes("01 F0 F0")},
            {form->BitBtn3, Concat({Bytes("0E 78"), kHeader, Bytes("6F")})},
            {form->BitBtn4, Concat({Bytes("3E 69"), kHeader, Repeat(0, 48), Bytes("7E")})},
            {form->BitBtn6, Concat({Bytes("14 3C"), kHeader, Repeat(0xFF, 6), Bytes("2B")})},
            {form->BitBtn8,
             Concat({Bytes("1F F1"), kHeader, Repeat(0xFF, 6), Bytes("FF 07 80 69"), Repeat(0xFF, 6), Bytes("03 F4")})},
        };
        for (const auto& row : table) {
            // Each pass compares the whole log, so the lines of the previous request and its reply
            // have to go first.
            form->ListBox1->Clear();
            QTest::mouseClick(row.button, Qt::LeftButton);
            QCOMPARE(Sent(row.frame.size()), row.frame);
            const QString prefix = QStringLiteral("串口发送数据：");
            QStringList expected;
            // A log line holds 33 bytes. The 33-byte frame of BitBtn8 just fits, while the 64-byte
            // write is split into 33 and 31, the second part behind 13 blanks instead of the
            // prefix.
            if (row.frame.size() <= 33) {
                expected = {prefix + HexLine(row.frame)};
            } else {
                expected = {prefix + HexLine({row.frame.begin(), row.frame.begin() + 33}),
                            QString(13, u' ') + HexLine({row.frame.begin() + 33, row.frame.end()})};
            }
            QCOMPARE(LogLines(form->ListBox1), expected);
            QCOMPARE(form->ListBox1->CurrentRow(), form->ListBox1->Count() - 1);
            // The right check byte would be 00, so this reply fails its check. It ends the wait
            // without filling the data box, which the write in the next pass needs to be empty.
            Reply(Bytes("01 00 01")); // answered, so the next request goes out at once
            QTRY_VERIFY(!form->ExchangeState().AwaitingReply());
        }
        // The count runs over all six buttons, so it also shows that the other five ask nothing.
        QCOMPARE(dialogs->shown.size(), 1); // the confirmation of the last button
        QVERIFY(dialogs->shown[0].confirmation);
        QCOMPARE(dialogs->shown[0].title, QStringLiteral("Warning"));
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(dialogs->shown[0].text, QStringLiteral("错误的参数将会损坏卡片，确定要修改密码及控制字吗？"));
    }

    void repliesFillTheResultLineAndTheDataBox() {
        OpenPort();
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        Sent(16);
        // The values run from A0 to CF without repeating, so a lost or shifted byte changes the
        // text of the data box.
        std::vector<uint8_t> data(48);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0xA0 + i);
        // 35 is 53: one status byte, four serial bytes and 48 data bytes. With the first byte and
        // the check the reply is 55 bytes long.
        Reply(WithCheck(Concat({Bytes("35 00 12 34 56 78"), data})));
        QTRY_COMPARE(form->Edit3->text(), kCard);
        QCOMPARE(form->RichEdit3->toPlainText(), HexLine(data));
        // One line for the 16-byte request and two for the reply, whose 55 bytes break into 33 and
        // 22.
        QCOMPARE(form->ListBox1->Count(), 3);
        QCOMPARE(form->ListBox1->CurrentRow(), 2);

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        Reply(Bytes("01 08 08"));
        QTRY_COMPARE(form->Edit3->text(), QStringLiteral("未寻到卡！"));

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        // The correct check would be 08. Waiting for the log line first makes sure the reply has
        // been handled before the result line is found unchanged.
        Reply(Bytes("01 08 09")); // fails its check: logged, nothing shown
        QTRY_COMPARE(form->ListBox1->Line(form->ListBox1->Count() - 1), QStringLiteral("串口接收数据：01 08 09 "));
        QCOMPARE(form->Edit3->text(), QStringLiteral("未寻到卡！"));
    }

    void cancelOnTheConfirmationChangesNothing() {
        OpenPort();
        form->RichEdit3->setPlainText(QStringLiteral("11 22 33"));
        // Makes the scripted confirmation answer with cancel.
        dialogs->answerOk = false;
        QTest::mouseClick(form->BitBtn8, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        // A confirmed key change empties the data box, so the text still being there shows that
        // cancelling comes before any change.
        QCOMPARE(form->RichEdit3->toPlainText(), QStringLiteral("11 22 33"));
        QCOMPARE(form->ListBox1->Count(), 0);
        QVERIFY(!form->ExchangeState().AwaitingReply());
        QVERIFY(NothingSent());
    }

    void badTextsShowTheErrorBoxAndSendNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dataBoxEmptied");
        // Keys are converted two characters at a time with a "$" in front, and the message quotes
        // the first piece that fails. The last column tells whether the operation empties the data
        // box before converting: reading and changing keys do, beeping and writing do not.
        QTest::newRow("read, bad key") << "BitBtn3"
                                       << "Edit1"
                                       << "GG"
                                       << "'$GG' is not a valid integer value." << true;
        QTest::newRow("beep, abc") << "BitBtn5"
                                   << "RichEdit10"
                                   << "abc"
                                   << "'abc' is not a valid integer value." << false;
        // The data box is read in steps of three characters, two digits and a separator. In "1122"
        // the first pair is 11, and the second starts at the fourth character, giving "2 " as the
        // piece that fails.
        QTest::newRow("write, bad data") << "BitBtn4"
                                         << "RichEdit3"
                                         << "1122"
                                         << "'$2 ' is not a valid integer value." << false;
        // A new key or access text that is not exactly its digits is refused before any conversion
        // (window_trust_test); the key of the sector itself still meets the conversion.
        QTest::newRow("change key, bad key") << "BitBtn6"
                                             << "Edit1"
                                             << "ZZ"
                                             << "'$ZZ' is not a valid integer value." << true;
        // The key is cut into pairs without skipping blanks, so "FF 07" gives FF and then " 0",
        // which fails.
        QTest::newRow("change keys, bad key") << "BitBtn8"
                                              << "Edit1"
                                              << "FF 07"
                                              << "'$ 0' is not a valid integer value." << true;
    }
    void badTextsShowTheErrorBoxAndSendNothing() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, dataBoxEmptied);
        OpenPort();
        // An earlier request still outstanding must stay so.
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        // Takes the first request off the line, so that NothingSent() below sees just what the
        // faulty click might send.
        Sent(3);
        const int linesBefore = form->ListBox1->Count();

        QWidget* input = form->findChild<QWidget*>(field);
        QVERIFY(input);
        // The keys are line edits while the beep time and the data are text edits, and the two
        // take their text through different calls.
        if (auto* edit = qobject_cast<QLineEdit*>(input))
            edit->setText(text);
        else
            qobject_cast<QTextEdit*>(input)->setPlainText(text);
        // When the data box is the faulty field it must keep its faulty text. In the other rows
        // this text shows whether the box gets emptied.
        if (field != "RichEdit3")
            form->RichEdit3->setPlainText(QStringLiteral("44 55"));

        QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
        // The last box is the one to look at, because BitBtn8 shows its confirmation before the
        // error.
        const auto& last = dialogs->shown.last();
        QCOMPARE(last.text, message);
        QCOMPARE(last.icon, Dialogs::Icon::Error);
        QCOMPARE(last.title, QStringLiteral("cardrw"));
        // The refused operation must leave neither a log line nor a new pending kind; otherwise
        // the reply to the serial request would be taken for the answer to something else.
        QCOMPARE(form->ListBox1->Count(), linesBefore);
        QVERIFY(form->ExchangeState().AwaitingReply());
        QCOMPARE(form->ExchangeState().PendingKind(), pkReadSerial);
        QVERIFY(NothingSent());
        if (dataBoxEmptied)
            QVERIFY(form->RichEdit3->toPlainText().isEmpty());
    }

    void malformedAccessBytesAreRefusedInModeThree_data() {
        // `mode` is the index in ComboBox6, so "mode 3" in the row names is index 2, the one
        // choice that also writes the access bytes. The same malformed text has to go through with
        // the other two.
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("sent");
        QTest::newRow("factory bytes") << "FF078069" << 2 << true;
        QTest::newRow("valid 78778869") << "78778869" << 2 << true;
        QTest::newRow("malformed, mode 3") << "FFFFFF69" << 2 << false;
        QTest::newRow("malformed, mode 0 not checked") << "FFFFFF69" << 0 << true;
        QTest::newRow("malformed, mode 1 not checked") << "FFFFFF69" << 1 << true;
    }
    void malformedAccessBytesAreRefusedInModeThree() {
        QFETCH(QString, access);
        QFETCH(int, mode);
        QFETCH(bool, sent);
        OpenPort();
        form->Edit5->setText(access);
        form->ComboBox6->setCurrentIndex(mode);
        QTest::mouseClick(form->BitBtn8, Qt::LeftButton);
        if (sent) {
            // The frame has the same 33 bytes in each mode, so its length does not show which mode
            // was sent.
            QCOMPARE(Sent(33).size(), size_t{33});
            QCOMPARE(form->ListBox1->Count(), 1);
            QCOMPARE(dialogs->shown.size(), 1);
        } else {
            // The refusal is the second box: the access bytes are checked after the operator has
            // confirmed.
            QCOMPARE(dialogs->shown.size(), 2);
            QCOMPARE(dialogs->shown[1].icon, Dialogs::Icon::Error);
            QCOMPARE(dialogs->shown[1].title, QStringLiteral("警告"));
            QCOMPARE(dialogs->shown[1].text, QStringLiteral("控制字无效，写入后该扇区将永久无法使用，操作已取消！"));
            QCOMPARE(form->ListBox1->Count(), 0);
            QVERIFY(!form->ExchangeState().AwaitingReply());
            QVERIFY(NothingSent());
        }
    }

    void aReadFollowedByAWriteSendsBackTheSameBytes() {
        OpenPort();
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        Sent(16);
        std::vector<uint8_t> data(48);
        // The values run from 3 to 238 in steps of 5, so they fit in a byte and none repeats.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 5 + 3);
        Reply(WithCheck(Concat({Bytes("35 00 12 34 56 78"), data})));
        QTRY_VERIFY(!form->RichEdit3->toPlainText().isEmpty());
        QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
        const auto frame = Sent(64);
        // The data starts after the first byte, the command and the 13 header bytes, at offset 15.
        // It ends before offset 63, where the check byte stands.
        QCOMPARE(std::vector<uint8_t>(frame.begin() + 15, frame.begin() + 63), data);
    }

    void theWriteReadsEveryLineOfTheDataBox() {
        OpenPort();
        QString text;
        std::vector<uint8_t> data;
        for (int line = 0; line < 3; ++line) {
            std::vector<uint8_t> block(16, static_cast<uint8_t>(0x10 * (line + 1)));
            data.insert(data.end(), block.begin(), block.end());
            // The line break takes the place of the blank trimmed from the end, so each byte still
            // takes three characters and the pairs stay aligned across lines.
            text += HexLine(block).trimmed() + (line < 2 ? "\n" : "");
        }
        form->RichEdit3->setPlainText(text);
        QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
        const auto frame = Sent(64);
        QCOMPARE(std::vector<uint8_t>(frame.begin() + 15, frame.begin() + 63), data);
    }

    void clearingTheLogKeepsTheOutstandingRequest() {
        OpenPort();
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn7, Qt::LeftButton);
        QCOMPARE(form->ListBox1->Count(), 0);
        Reply(WithCheck(Bytes("05 00 12 34 56 78")));
        QTRY_COMPARE(form->Edit3->text(), kCard);
        // Just the reply is there: the request's own line was cleared, yet its answer was still
        // matched to it.
        QCOMPARE(form->ListBox1->Count(), 1);
    }

    void ctrlCCopiesTheSelectedLogLine() {
        OpenPort();
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        // No row is clicked, since the line just logged is already selected.
        form->ListBox1->setFocus();
        QTest::keyClick(form->ListBox1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("串口发送数据：01 F0 F0 "));
    }

    void theLogSelectionFollowsKeysAndTheMouse() {
        OpenPort();
        // Enough lines to scroll the log, so that a page down and a click on the top visible row
        // have somewhere to go.
        for (int i = 0; i < 20; ++i)
            form->ListBox1->AddLine(QStringLiteral("串口发送数据：01 F0 F0 "));
        QCOMPARE(form->ListBox1->CurrentRow(), 19);
        form->ListBox1->setFocus();
        QTest::keyClick(form->ListBox1, Qt::Key_Up);
        QCOMPARE(form->ListBox1->CurrentRow(), 18);
        QTest::keyClick(form->ListBox1, Qt::Key_Home);
        QCOMPARE(form->ListBox1->CurrentRow(), 0);
        QTest::keyClick(form->ListBox1, Qt::Key_PageDown);
        QVERIFY(form->ListBox1->CurrentRow() > 0);
        QTest::keyClick(form->ListBox1, Qt::Key_End);
        QCOMPARE(form->ListBox1->CurrentRow(), 19);
        QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(10, 3));
        QVERIFY(form->ListBox1->CurrentRow() < 19); // the top row shown, now that the log has scrolled
        // Calls the handler directly, so the mouse stays out of a test about the log's selection.
        form->BitBtn2Click();                       // nothing outstanding: it goes out at once
        QCOMPARE(form->ListBox1->CurrentRow(), 20); // a new line is selected again
    }

    void theAccessBytesToolTipDecodesThem() {
        // The tool tip is there before the text has been edited, decoded from the start-up bytes
        // FF078069.
        QVERIFY(form->Edit5->toolTip().startsWith(QStringLiteral("数据块0：读 A，写 A\n")));
        form->Edit5->setText(QStringLiteral("78778869"));
        QVERIFY(form->Edit5->toolTip().endsWith(QStringLiteral("读密码B 禁止，改密码B B")));
        form->Edit5->setText(QStringLiteral("FFFFFF69"));
        QCOMPARE(form->Edit5->toolTip(), QStringLiteral("无效"));
        // A text that is not hexadecimal gets the same word as malformed bytes, and no error box
        // is raised while typing.
        form->Edit5->setText(QStringLiteral("GG"));
        QCOMPARE(form->Edit5->toolTip(), QStringLiteral("无效"));
    }

    void closingTheWindowClosesThePort() {
        OpenPort();
        // Closing the window does not destroy the form here, so its port can still be asked
        // afterwards.
        form->close();
        QVERIFY(!form->Comm1.IsOpen());
        // A second TComm can open a device once nobody holds it, so this shows that the port was
        // really released and not just marked closed.
        QCOMPARE(TryReopen(), true);
    }

    void probeListsPortsInOrderAndSelectsTheLast() {
        PseudoTerminal a, held, b;
        TComm holder;
        holder.CommName = QString::fromStdString(held.SlavePath());
        // Held by this same process; the probe has to leave it out just as it would a port held by
        // another program.
        holder.Open();
        ScriptedDialogs quiet;
        const QStringList paths = {QString::fromStdString(a.SlavePath()), QString::fromStdString(held.SlavePath()),
                                   QString::fromStdString(b.SlavePath())};
        TForm1 other(quiet, paths);
        QVERIFY(WaitForPortList(other));
        const QStringList items = Items(other.ComboBox1).split(u'|');
        // Compares the end of the list, where the two free ports must stand in the order they were
        // given.
        QCOMPARE(items.mid(items.size() - 2), (QStringList{paths[0], paths[2]}));
        QCOMPARE(other.ComboBox1->currentText(), paths[2]);
        // Filling the port list must not disturb the sector chosen at start-up.
        QCOMPARE(other.ComboBox4->currentIndex(), 1);
    }

    // The probe still running when the window goes away reports to nothing.
    void aWindowClosedBeforeItsPortListIsSafe() {
        // Repeated because the probe may have got to a different point each time the window is
        // destroyed.
        for (int i = 0; i < 5; ++i) {
            ScriptedDialogs quiet;
            auto early = std::make_unique<TForm1>(quiet, QStringList{QString::fromStdString(pty->SlavePath())});
            QCoreApplication::processEvents(); // starts the probe
            early.reset();
            // Gives anything the probe has queued for the destroyed window a chance to be
            // delivered within the test.
            QCoreApplication::processEvents();
        }
        QVERIFY(form->HasPortList());
    }

    void aFullSessionAgainstTheSimulatedReader() {
        QProcess sim;
        sim.start(QStringLiteral(CARDRW_SIM_PATH), {});
        QVERIFY(sim.waitForStarted());
        // The simulator prints the path of its terminal as its first line. Waiting for a whole
        // line avoids reading half a path.
        QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 5000));
        const QString path = QString::fromUtf8(sim.readLine()).trimmed();
        // The window from init() goes first, and a new one is built on the simulator's path with
        // the same dialogs.
        form.reset();
        form = std::make_unique<TForm1>(*dialogs, QStringList{path});
        QVERIFY(WaitForPortList(*form));
        QCOMPARE(form->ComboBox1->currentText(), path);
        OpenPort();

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QTRY_COMPARE(form->Edit3->text(), kCard);

        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QTRY_COMPARE(form->RichEdit3->toPlainText(), QString("00 ").repeated(48));

        form->RichEdit3->setPlainText(QString("C5 ").repeated(48));
        QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
        QTRY_COMPARE(form->Edit3->text(), QStringLiteral("写卡成功 ") + kCard);

        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        // The box is emptied by the click itself, before the answer arrives, so the comparison
        // below cannot be met by the text typed in earlier.
        QVERIFY(form->RichEdit3->toPlainText().isEmpty());
        QTRY_COMPARE(form->RichEdit3->toPlainText(), QString("C5 ").repeated(48));

        // Edit2 is the new key and Edit1 the one used to log in. Edit1 keeps the old key for now,
        // so the next read must fail its authentication while still reporting the serial number.
        form->Edit2->setText(QStringLiteral("A0A1A2A3A4A5"));
        QTest::mouseClick(form->BitBtn6, Qt::LeftButton);
        QTRY_COMPARE(form->Edit3->text(), QStringLiteral("更改密码成功 ") + kCard);

        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QTRY_COMPARE(form->Edit3->text(), QStringLiteral("密码认证失败，卡片序列号已知！") + kCard);

        // The new key in lower case, which has to convert to the same bytes as the upper-case text
        // written above.
        form->Edit1->setText(QStringLiteral("a0a1a2a3a4a5"));
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QTRY_COMPARE(form->RichEdit3->toPlainText(), QString("C5 ").repeated(48));
        QCOMPARE(form->Edit3->text(), kCard);

        QTest::mouseClick(form->BitBtn5, Qt::LeftButton);
        // A beep has no result of its own to show, so its reply is looked for in the log.
        QTRY_COMPARE(form->ListBox1->Line(form->ListBox1->Count() - 1), QStringLiteral("串口接收数据：01 00 00 "));
        QVERIFY(dialogs->shown.isEmpty());
        // The window is closed before the simulator stops, or it would report the vanished line in
        // a box.
        form.reset();
        sim.terminate();
        sim.waitForFinished();
    }

private:
    // Keeps a reference to the form's exchange, so it must not outlive the form.
    struct ExchangeStateCheck {
        const Exchange& exchange;
        bool Idle() const {
            // Stricter than "nothing outstanding": the pending kind must still be pkBeep, the
            // value it has before any request, and no reply bytes may be held.
            return !exchange.AwaitingReply() && exchange.PendingKind() == pkBeep && exchange.ReplyLength() == 0;
        }
    };
    bool TryReopen() {
        TComm again;
        again.CommName = QString::fromStdString(pty->SlavePath());
        try {
            again.Open();
        } catch (const ECommsError&) {
            return false;
        }
        return true;
    }
};

CARDRW_WIDGET_TEST_MAIN(WindowTest)
#include "window_test.moc"
