// The station on a PC/SC reader: a private pcscd whose virtual reader has the real cardrw-sim as its
// card (--pcsc). The bar lists the reader by its name; the card in it is seen and read whole
// through APDUs, and the traffic log shows them.
#include "station/key_profiles.h"
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/station_window.h"

#include "pcsc_stand.h"
#include "sim_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace cardrw;
using namespace cardrw::station;

namespace {
constexpr int kDeadlineMs = 60000;

class StationThroughPcsc : public PcscStandTest {};
} // namespace

TEST_F(StationThroughPcsc, TheBarListsTheReaderAndTheCardInItIsReadWhole) {
    QTemporaryDir dir;
    PcscStand stand({"ACS ACR122U PICC Interface"});
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    const QString port = QStringLiteral("pcsc:") + QString::fromStdString(stand.ReaderName(0));
    Sim sim({"--pcsc", QStringLiteral("127.0.0.1:%1").arg(stand.VpcdPort(0)), "--profile", "acr122u", "--control"},
            SimWire::Pty);
    ASSERT_TRUE(sim.Command("present 12345678"));

    StationWindow window;
    window.SetProfiles(KeyProfiles(dir.filePath(QStringLiteral("profiles"))));
    QSignalSpy listed(&window.Bar(), &ReaderBar::portsListed);
    window.Bar().FindPorts();
    ASSERT_TRUE(listed.wait(kDeadlineMs));
    const int item = window.Bar().PortBox()->findData(port);
    ASSERT_GE(item, 0) << "the bar does not list " << port.toStdString();
    EXPECT_EQ(window.Bar().PortBox()->itemText(item).toStdString(), stand.ReaderName(0) + " (PC/SC)");
    window.Bar().PortBox()->setCurrentIndex(item);
    EXPECT_FALSE(window.Bar().BaudBox()->isEnabled());
    EXPECT_TRUE(window.Bar().ProfileBox()->isEnabled());

    QSignalSpy opened(&window.Session(), &ReaderSession::opened);
    window.OpenPort();
    ASSERT_TRUE(opened.wait(kDeadlineMs)) << window.Status().toStdString();
    EXPECT_EQ(window.Status().toStdString(),
              "PC/SC reader " + stand.ReaderName(0) + " open, with the profile acr122u.");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.Bar().FieldText().contains(QStringLiteral("12345678")); }, kDeadlineMs))
        << window.Bar().FieldText().toStdString();

    QSignalSpy ended(&window, &StationWindow::workEnded);
    window.ReadCard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0 && !window.Session().Busy(); }, kDeadlineMs));
    EXPECT_TRUE(window.Status().contains(QStringLiteral("16 of 16 sectors read"))) << window.Status().toStdString();
    const QString log = window.Log().toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("APDU> FF 86 00 00 05 01 00 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("APDU< "))) << log.toStdString();

    QSignalSpy closed(&window.Session(), &ReaderSession::closed);
    window.OpenPort(); // closes it
    ASSERT_TRUE(closed.wait(kDeadlineMs));
    EXPECT_EQ(closed.at(0).at(0).value<Outcome>(), Outcome::Ok);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("cardrw-tests"));
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
