// The station's reader bar with PC/SC readers: a PC/SC reader is listed by its name, named
// pcsc:NAME to the session, has a profile and no serial settings; the profile chosen is kept; a
// reader PC/SC does not list is said. No PC/SC service answers here (its socket names nothing).
#include "reader/serial_line.h"
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/station_window.h"

#include "qt_test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace cardrw;
using namespace cardrw::station;

namespace {
constexpr int kDeadlineMs = 30000;
const QString kAcr122u = QStringLiteral("ACS ACR122U PICC Interface 00 00");

QStringList Shown(const QComboBox& box) {
    QStringList shown;
    for (int i = 0; i < box.count(); ++i)
        shown << box.itemText(i);
    return shown;
}
} // namespace

class StationPcscTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("PCSCLITE_CSOCK_NAME", dir_.filePath(QStringLiteral("pcscd.comm")).toUtf8());
    }

    // What the bar lets be set for each kind of port, and what it hands the session.
    void eachKindOfPortHasItsOwnSettings_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("lineSettings");
        QTest::addColumn<bool>("profile");
        // A serial port as the system names it, and the device the session opens for it.
#ifdef Q_OS_WIN
        QTest::newRow("serial port") << "COM3"
                                     << "COM3"
                                     << "\\\\.\\COM3" << true << false;
#else
        QTest::newRow("serial port") << "/dev/ttyUSB0"
                                     << "/dev/ttyUSB0"
                                     << "/dev/ttyUSB0" << true << false;
#endif
        QTest::newRow("reader on the network") << "tcp://127.0.0.1:50123"
                                               << "tcp://127.0.0.1:50123"
                                               << "tcp://127.0.0.1:50123" << false << false;
        QTest::newRow("PC/SC reader") << "pcsc:" + kAcr122u << kAcr122u + " (PC/SC)"
                                      << "pcsc:" + kAcr122u << false << true;
        // No reader named: kept as typed, for the session to refuse, never taken for a device.
        QTest::newRow("pcsc: alone") << "pcsc:"
                                     << "pcsc:"
                                     << "pcsc:" << false << true;
    }
    void eachKindOfPortHasItsOwnSettings() {
        QFETCH(QString, port);
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        QFETCH(bool, lineSettings);
        QFETCH(bool, profile);
        ReaderBar bar;
        bar.SetPort(port);
        QCOMPARE(bar.PortBox()->currentText(), shown);
        QCOMPARE(bar.Settings().port, opened);
        QCOMPARE(bar.BaudBox()->isEnabled(), lineSettings);
        QCOMPARE(bar.ParityBox()->isEnabled(), lineSettings);
        QCOMPARE(bar.ProfileBox()->isEnabled(), profile);
        bar.ShowOpen(true); // nothing changes while the reader is open
        QVERIFY(!bar.PortBox()->isEnabled() && !bar.BaudBox()->isEnabled() && !bar.ParityBox()->isEnabled() &&
                !bar.ProfileBox()->isEnabled());
        bar.ShowOpen(false);
        QCOMPARE(bar.ProfileBox()->isEnabled(), profile);

        // Listing the system's readers again keeps it, listed once.
        QSignalSpy listed(&bar, &ReaderBar::portsListed);
        bar.FindPorts();
        QVERIFY(listed.wait(kDeadlineMs));
        QCOMPARE(bar.PortBox()->currentText(), shown);
        QCOMPARE(bar.Settings().port, opened);
        QCOMPARE(Shown(*bar.PortBox()).count(shown), 1);
        QCOMPARE(bar.ProfileBox()->isEnabled(), profile);
    }

    // Typed by hand, pcsc:NAME is a PC/SC reader too; going back to a serial port takes the profile
    // away and gives the line settings back.
    void aTypedPcscNameIsAPcscReader() {
        ReaderBar bar;
        bar.PortBox()->lineEdit()->setText(QStringLiteral("pcsc:Virtual PCD 00 00"));
        QCOMPARE(bar.Settings().port, QStringLiteral("pcsc:Virtual PCD 00 00"));
        QVERIFY(bar.ProfileBox()->isEnabled());
        QVERIFY(!bar.BaudBox()->isEnabled());
        bar.PortBox()->lineEdit()->setText(QStringLiteral("/dev/ttyS0"));
        QVERIFY(!bar.ProfileBox()->isEnabled());
        QVERIFY(bar.BaudBox()->isEnabled() && bar.ParityBox()->isEnabled());
    }

    // The profiles: automatic first, then every one there is; the one chosen is kept for the next
    // start.
    void theProfileChosenIsKept() {
        {
            ReaderBar bar;
            QCOMPARE(bar.ProfileBox()->itemText(0), QStringLiteral("Automatic (by name)"));
            QCOMPARE(bar.PcscProfile(), QString());
            const int acr122u = bar.ProfileBox()->findData(QStringLiteral("acr122u"));
            QVERIFY(acr122u > 1);
            QVERIFY(bar.ProfileBox()->itemText(acr122u).contains(QStringLiteral("ACR122U")));
            QCOMPARE(bar.ProfileBox()->itemData(1).toString(), QStringLiteral("standard"));
            bar.ProfileBox()->setCurrentIndex(acr122u);
        }
        {
            ReaderBar bar;
            QCOMPARE(bar.PcscProfile(), QStringLiteral("acr122u"));
            bar.ProfileBox()->setCurrentIndex(0);
        }
        ReaderBar bar;
        QCOMPARE(bar.PcscProfile(), QString());
    }

    // The bar's controls come in the order they are shown, each with a name a screen reader says.
    void theProfileIsReachedAfterTheParityAndNamed() {
        ReaderBar bar;
        bar.SetPort("pcsc:" + kAcr122u);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QWidget* after = bar.ParityBox()->nextInFocusChain();
        while (after && after->focusPolicy() == Qt::NoFocus)
            after = after->nextInFocusChain();
        QCOMPARE(after, bar.ProfileBox());
        QVERIFY(!bar.ProfileBox()->accessibleName().isEmpty());
    }

    // A PC/SC reader that is not there is said by its name in a sentence of its own, and the session
    // does not open.
    void aPcscReaderNotListedIsSaid() {
        StationWindow window;
        window.Bar().SetPort("pcsc:" + kAcr122u);
        QSignalSpy closed(&window.Session(), &ReaderSession::closed);
        window.OpenPort();
        QVERIFY(closed.wait(kDeadlineMs));
        QCOMPARE(closed.at(0).at(0).value<Outcome>(), Outcome::PortFailed);
        const QString said = QStringLiteral("PC/SC lists no reader named '%1'").arg(kAcr122u);
        QVERIFY2(window.Status().contains(said), qPrintable(window.Status()));
        QVERIFY2(window.Status().endsWith(QLatin1Char('.')), qPrintable(window.Status()));
        QVERIFY(!window.Session().IsOpen());
    }
};

CARDRW_WIDGET_TEST_MAIN(StationPcscTest)
#include "station_pcsc_test.moc"
