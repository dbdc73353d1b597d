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

bool OpenAndSeeTheCard(StationWindow& window) {
    QSignalSpy opened(&window.Session(), &ReaderSession::opened);
    window.OpenPort();
    return opened.wait(kDeadlineMs) &&
           QTest::qWaitFor([&] { return window.Bar().FieldText().contains(QStringLiteral("12345678")); }, kDeadlineMs);
}

bool ReadWhole(StationWindow& window) {
    QSignalSpy ended(&window, &StationWindow::workEnded);
    window.ReadCard();
    return QTest::qWaitFor([&] { return ended.count() > 0 && !window.Session().Busy(); }, kDeadlineMs);
}

bool Close(StationWindow& window) {
    QSignalSpy closed(&window.Session(), &ReaderSession::closed);
    window.OpenPort(); // closes it
    return closed.wait(kDeadlineMs) && closed.at(0).at(0).value<Outcome>() == Outcome::Ok;
}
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
    window.Bar().ProfileBox()->setCurrentIndex(0); // automatic, whatever a run before chose
    EXPECT_FALSE(window.Bar().BaudBox()->isEnabled());
    EXPECT_TRUE(window.Bar().ProfileBox()->isEnabled());

    ASSERT_TRUE(OpenAndSeeTheCard(window)) << window.Status().toStdString();
    EXPECT_EQ(window.Status().toStdString(),
              "PC/SC reader " + stand.ReaderName(0) + " open, with the profile acr122u.");
    ASSERT_TRUE(ReadWhole(window));
    EXPECT_TRUE(window.Status().contains(QStringLiteral("16 of 16 sectors read"))) << window.Status().toStdString();
    const QString log = window.Log().toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("APDU> FF 86 00 00 05 01 00 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("APDU< "))) << log.toStdString();
    EXPECT_TRUE(Close(window));
}

// A reader whose name tells nothing gets the standard profile; the profile chosen in the bar is the
// one the session speaks (here the SCL3711's, which takes the key type in Load Key).
TEST_F(StationThroughPcsc, TheProfileChosenIsTheOneTheReaderIsSpokenTo) {
    QTemporaryDir dir;
    PcscStand stand({"Virtual PCD"});
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    Sim sim({"--pcsc", QStringLiteral("127.0.0.1:%1").arg(stand.VpcdPort(0)), "--profile", "scl3711", "--control"},
            SimWire::Pty);
    ASSERT_TRUE(sim.Command("present 12345678"));
    StationWindow window;
    window.SetProfiles(KeyProfiles(dir.filePath(QStringLiteral("profiles"))));
    window.Bar().SetPort(QStringLiteral("pcsc:") + QString::fromStdString(stand.ReaderName(0)));
    QComboBox& profile = *window.Bar().ProfileBox();
    profile.setCurrentIndex(0);

    ASSERT_TRUE(OpenAndSeeTheCard(window)) << window.Status().toStdString();
    EXPECT_TRUE(window.Status().endsWith(QStringLiteral("with the profile standard.")))
        << window.Status().toStdString();
    ASSERT_TRUE(ReadWhole(window));
    EXPECT_FALSE(window.Status().contains(QStringLiteral("16 of 16 sectors read"))) << window.Status().toStdString();
    ASSERT_TRUE(Close(window));

    profile.setCurrentIndex(profile.findData(QStringLiteral("scl3711")));
    ASSERT_TRUE(OpenAndSeeTheCard(window)) << window.Status().toStdString();
    EXPECT_TRUE(window.Status().endsWith(QStringLiteral("with the profile scl3711."))) << window.Status().toStdString();
    ASSERT_TRUE(ReadWhole(window));
    EXPECT_TRUE(window.Status().contains(QStringLiteral("16 of 16 sectors read"))) << window.Status().toStdString();
    EXPECT_TRUE(window.Log().toPlainText().contains(QStringLiteral("APDU> FF 82 00 60 06 ")));
    EXPECT_TRUE(Close(window));
    profile.setCurrentIndex(0); // the choice is kept in the settings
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
