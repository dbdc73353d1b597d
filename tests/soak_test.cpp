// Many request/reply cycles against cardrw-sim through the real window: every frame logged, no
// reply paired with the wrong request, memory growing only with the log. SOAK_CYCLES sets the
// count (1000 by default; the benchmark command runs 10000).
#include "line_helpers.h"
#include "port_list.h"
#include "qt_test_main.h"
#include "scripted_dialogs.h"
#include "window/main_form.h"

#include "window/traffic_log.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace cardrw;

namespace {
long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false; // the sanitizer's quarantine holds freed memory back
#else
constexpr bool kMeasureMemory = true;
#endif

const QString kCard = QStringLiteral("物理卡号:12-34-56-78 换算成十位卡号:0305419896");

QString Pattern(int cycle) {
    const QString group = QStringLiteral("%1 ").arg(cycle & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return group.repeated(48);
}
} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void manyCyclesAgainstTheSimulatedReader() {
        const int cycles =
            qEnvironmentVariableIsSet("SOAK_CYCLES") ? qEnvironmentVariableIntValue("SOAK_CYCLES") : 1000;
        QProcess sim;
        sim.start(QStringLiteral(CARDRW_SIM_PATH), {});
        QVERIFY(sim.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 5000));
        const QString path = QString::fromUtf8(sim.readLine()).trimmed();

        ScriptedDialogs dialogs;
        TForm1 form(dialogs, {path});
        form.show();
        QVERIFY(WaitForPortList(form));
        form.RichEdit13->setPlainText(QStringLiteral("10"));
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("关闭串口"));

        // Each cycle: the button, the log lines its request and reply take, and what must show.
        long memoryAtWarmUp = 0;
        int linesAtWarmUp = 0;
        int expectedLines = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (cycle == cycles / 10) {
                memoryAtWarmUp = ResidentBytes();
                linesAtWarmUp = form.ListBox1->Count();
            }
            switch (cycle % 4) {
            case 0: // write a pattern of this cycle
                form.RichEdit3->setPlainText(Pattern(cycle));
                form.Edit3->clear();
                QTest::mouseClick(form.BitBtn4, Qt::LeftButton);
                expectedLines += 2 + 1;
                Settle([&] { return form.Edit3->text() == QStringLiteral("写卡成功 ") + kCard; });
                QCOMPARE(form.Edit3->text(), QStringLiteral("写卡成功 ") + kCard);
                break;
            case 1: // and read it back
                form.Edit3->clear();
                QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
                expectedLines += 1 + 2;
                Settle([&] { return form.RichEdit3->toPlainText() == Pattern(cycle - 1); });
                QCOMPARE(form.RichEdit3->toPlainText(), Pattern(cycle - 1));
                QCOMPARE(form.Edit3->text(), kCard);
                break;
            case 2:
                form.Edit3->clear();
                QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
                expectedLines += 1 + 1;
                Settle([&] { return form.Edit3->text() == kCard; });
                QCOMPARE(form.Edit3->text(), kCard);
                break;
            default: // a beep changes nothing but the log
                form.Edit3->setText(QStringLiteral("unchanged"));
                QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
                expectedLines += 1 + 1;
                Settle([&] { return form.ListBox1->Count() == expectedLines; });
                QCOMPARE(form.ListBox1->Count(), expectedLines);
                QCOMPARE(form.Edit3->text(), QStringLiteral("unchanged"));
                break;
            }
            Settle([&] { return form.ListBox1->Count() == expectedLines; });
            QCOMPARE(form.ListBox1->Count(), expectedLines);
            QVERIFY(!form.ExchangeState().AwaitingReply());
        }
        // Nothing late, nothing lost: a last beep's reply comes after any reply still on its way, so
        // once it is in, the log holds exactly the lines of the requests sent.
        QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
        expectedLines += 1 + 1;
        Settle([&] { return form.ListBox1->Count() >= expectedLines && !form.ExchangeState().AwaitingReply(); });
        QCOMPARE(form.ListBox1->Count(), expectedLines);
        QVERIFY(dialogs.shown.isEmpty());

        if (kMeasureMemory && cycles >= 1000) {
            const long grown = ResidentBytes() - memoryAtWarmUp;
            const int lines = form.ListBox1->Count() - linesAtWarmUp;
            const double perLine = static_cast<double>(grown) / lines;
            qInfo("memory: %ld bytes over %d log lines (%.0f bytes a line)", grown, lines, perLine);
            QVERIFY2(perLine < 2048, "memory grows faster than the log");
        }
        form.close();
        sim.terminate();
        sim.waitForFinished();
    }
};

CARDRW_WIDGET_TEST_MAIN(SoakTest)
#include "soak_test.moc"
