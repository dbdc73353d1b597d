// The window under a misbehaving line: floods, a reader that never answers, a device that goes
// away and comes back, a port another program holds.
#include "hex_bytes.h"
#include "line_helpers.h"
#include "manual_answer_timer.h"
#include "protocol/frame.h"
#include "qt_test_main.h"
#include "sim/pseudo_terminal.h"
#include "window/main_form.h"

#include "window/traffic_log.h"
#include "window_fixture.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextEdit>

#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace cardrw;
using cardrw::sim::PseudoTerminal;

namespace {
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");
const std::vector<uint8_t> kSerialReply = Bytes("05 00 12 34 56 78 08");
} // namespace

class WindowFaultsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // The port box offers a fixed path; a link there points at whichever terminal is "the device".
    QTemporaryDir dir;
    QString devicePath;

    void PlugIn() {
        pty = std::make_unique<PseudoTerminal>();
        QFile::remove(devicePath);
        QVERIFY(QFile::link(QString::fromStdString(pty->SlavePath()), devicePath));
    }
    // The window again, on the open port, its waits passed by the test (PassTime).
    ManualAnswerTimer timer;
    void UseManualTimer() {
        form.reset();
        timer.running = false;
        ShowWindow(&timer);
        OpenPort();
    }
    void PassTime() {
        QVERIFY(timer.running);
        timer.running = false;
        form->AnswerTimerPassed();
    }

private slots:
    void init() {
        devicePath = dir.filePath(QStringLiteral("reader"));
        PlugIn();
        offeredPort = devicePath;
        dialogs = std::make_unique<ScriptedDialogs>();
        ShowWindow();
        QCOMPARE(form->ComboBox1->currentText(), devicePath);
        OpenPort();
    }
    void cleanup() {
        TearDownWindow();
        QVERIFY(dialogs->shown.isEmpty());
    }

    void floodOfGarbageWhileIdleLeavesNoTraceAndTheWindowAnswers() {
        std::vector<uint8_t> garbage(1 << 20);
        for (size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<uint8_t>(i * 131 + 7);
        const size_t half = garbage.size() / 2;
        WriteFar(pty->MasterFd(), {garbage.begin(), garbage.begin() + half});
        QCOMPARE(form->ListBox1->Count(), 0);

        // A click in the middle of the flood is handled at once; the next chunk is its reply.
        Click(form->BitBtn2);
        QCOMPARE(ReadFar(pty->MasterFd(), 3), Bytes("01 F0 F0"));
        WriteFar(pty->MasterFd(), {garbage.begin() + half, garbage.end()});
        QTRY_VERIFY(form->ListBox1->Count() >= 2 && !form->ExchangeState().AwaitingReply());
        QVERIFY(form->ListBox1->Line(1).startsWith(QStringLiteral("串口接收数据：")));
        QVERIFY(form->ExchangeState().ReplyLength() <= 104);

        // And the line still works normally afterwards. The next request goes out after the rest of
        // the flood, so once its reply is in, the flood has left all the lines it ever will.
        Click(form->BitBtn2);
        QCOMPARE(ReadFar(pty->MasterFd(), 3, 15000), Bytes("01 F0 F0"));
        WriteFar(pty->MasterFd(), kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);
        const int lines = form->ListBox1->Count() - 2;
        QVERIFY2(lines == 2 || lines == 3, qPrintable(QString::number(lines)));
    }

    void aReaderThatNeverAnswersLeavesTheRequestOutstanding() {
        UseManualTimer();
        Click(form->BitBtn3);
        QCOMPARE(ReadFar(pty->MasterFd(), 16).size(), size_t{16});
        QVERIFY(form->ExchangeState().AwaitingReply());
        QCOMPARE(form->ExchangeState().PendingKind(), pkReadSector);
        QCOMPARE(form->ListBox1->Count(), 1);

        Click(form->BitBtn2); // goes out once the read's window has passed and the line has settled
        QVERIFY(form->ExchangeState().AwaitingReply()); // the read's window is still open
        PassTime();                                     // the read's answer window
        QCOMPARE(form->ListBox1->Count(), 1);
        PassTime(); // the quiet that settles the line
        QCOMPARE(ReadFar(pty->MasterFd(), 3), Bytes("01 F0 F0"));
        WriteFar(pty->MasterFd(), kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);
        QVERIFY(form->RichEdit3->toPlainText().isEmpty());
    }

    void theDeviceGoingAwayAndComingBack() {
        Click(form->BitBtn2);
        ReadFar(pty->MasterFd(), 3);
        WriteFar(pty->MasterFd(), kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);
        Click(form->BitBtn4); // outstanding when the device goes
        QCOMPARE(ReadFar(pty->MasterFd(), 64).size(), size_t{64});
        Click(form->BitBtn2); // and one waiting behind it

        pty->Hangup();
        // Unplugged: the device node goes too (its terminal number may be handed to another program).
        QFile::remove(devicePath);
        QTRY_COMPARE(form->BitBtn1->text(), QStringLiteral("打开串口"));
        QVERIFY(form->ComboBox1->isEnabled());
        QVERIFY(!form->Comm1.IsOpen());
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].text, QStringLiteral("串口已断开！"));
        QCOMPARE(dialogs->shown[0].title, QStringLiteral("警告"));
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Error);
        // The write got no answer and is not shown as a success; the waiting request never left.
        QCOMPARE(form->Edit3->text(), QStringLiteral("读写器无应答！"));
        QVERIFY(!form->ExchangeState().AwaitingReply());
        QCOMPARE(form->ListBox1->Count(), 4);

        const double before = ProcessCpuSeconds();
        WatchNothingHappensFor(1000); // the window a busy loop, or a second warning, would show in
        QVERIFY2(ProcessCpuSeconds() - before < 0.2, "busy loop while the device is gone");
        QCOMPARE(dialogs->shown.size(), 1); // said once
        QCOMPARE(form->ListBox1->Count(), 4);
        dialogs->shown.clear();

        Click(form->BitBtn2); // closed now: the usual warning, nothing logged
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].text, QStringLiteral("请先打开串口再进行修改在线设备站号的操作！"));
        dialogs->shown.clear();
        Click(form->BitBtn1);
        QCOMPARE(dialogs->shown.size(), 1); // the device is still missing
        QCOMPARE(dialogs->shown[0].text, QStringLiteral("打开端口失败!"));
        dialogs->shown.clear();

        PlugIn();
        Click(form->BitBtn1);
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("关闭串口"));
        Click(form->BitBtn2);
        QCOMPARE(ReadFar(pty->MasterFd(), 3), Bytes("01 F0 F0"));
        WriteFar(pty->MasterFd(), kSerialReply);
        QTRY_COMPARE(form->Edit3->text(), kCard);
    }

    void closingThePortDropsRequestsNotYetSent() {
        UseManualTimer();
        Click(form->BitBtn3);
        QCOMPARE(ReadFar(pty->MasterFd(), 16).size(), size_t{16});
        Click(form->BitBtn2);
        Click(form->BitBtn1);
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("打开串口"));
        QCOMPARE(form->Edit3->text(), QStringLiteral("读写器无应答！"));
        if (timer.running)
            PassTime(); // the read's answer window, had closing left it running
        QCOMPARE(form->ListBox1->Count(), 1);

        Click(form->BitBtn1);
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("关闭串口"));
        QVERIFY(ReadFar(pty->MasterFd(), 1, 200).empty());
        QCOMPARE(form->ListBox1->Count(), 1);
    }

    // The box stays "打开端口失败!"; standard error says why and what to do.
    void openingWithoutPermissionPrintsTheHint() {
        if (geteuid() == 0) {
            // Root opens any device: this check runs again in this program as an ordinary user.
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QStringLiteral("setpriv"),
                        {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
                         "openingWithoutPermissionPrintsTheHint"});
            QVERIFY(child.waitForFinished(30000));
            QVERIFY2(child.exitCode() == 0, child.readAll().constData());
            return;
        }
        Click(form->BitBtn1); // closed, then the device is taken away from this user
        QCOMPARE(chmod(pty->SlavePath().c_str(), 0), 0);

        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stderr);
        const int savedStderr = dup(STDERR_FILENO);
        dup2(capture.handle(), STDERR_FILENO);
        Click(form->BitBtn1);
        std::fflush(stderr);
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);

        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].text, QStringLiteral("打开端口失败!"));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("打开串口"));
        capture.seek(0);
        const QString printed = QString::fromUtf8(capture.readAll());
        QVERIFY2(printed.contains(devicePath), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("'dialout' group")), qPrintable(printed));
        dialogs->shown.clear();

        // A device missing altogether is no matter of permission: nothing about groups.
        QVERIFY(capture.resize(0));
        pty->Hangup();
        QFile::remove(devicePath);
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        dup2(capture.handle(), STDERR_FILENO);
        Click(form->BitBtn1);
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        QCOMPARE(dialogs->shown.size(), 1);
        capture.seek(0);
        QVERIFY(!capture.readAll().contains("dialout"));
        dialogs->shown.clear();
    }

    void theProbeSkipsAPortAnotherProgramHolds() {
        PseudoTerminal held;
        QProcess holder;
        holder.start(QStringLiteral(TRY_OPEN_PATH), {"--hold", QString::fromStdString(held.SlavePath())});
        QVERIFY(holder.waitForReadyRead(5000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        ScriptedDialogs quiet;
        TForm1 other(quiet, {QString::fromStdString(held.SlavePath()), devicePath});
        QVERIFY(WaitForPortList(other));
        QCOMPARE(other.ComboBox1->findText(QString::fromStdString(held.SlavePath())), -1);

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(5000));
        TForm1 later(quiet, {QString::fromStdString(held.SlavePath())});
        QVERIFY(WaitForPortList(later));
        QCOMPARE(later.ComboBox1->currentText(), QString::fromStdString(held.SlavePath()));
    }
};

CARDRW_WIDGET_TEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
