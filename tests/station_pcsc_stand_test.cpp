// The station on a PC/SC reader: a private pcscd whose virtual reader has the real cardrw-sim as its
// card (--pcsc). The bar lists the reader by its name; the card in it is seen and read whole
// through APDUs, and the traffic log shows them.
#include "issuance/journal.h"
#include "station/issuance_view.h"
#include "station/key_profiles.h"
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/station_window.h"

#include "issuance_cli_fixtures.h"
#include "pcsc_stand.h"
#include "sim_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace cardrw;
using namespace cardrw::station;

namespace {
constexpr int kDeadlineMs = 60000;

class StationThroughPcsc : public PcscStandTest {};

bool OpenAndSeeTheCard(StationWindow& window, const QString& uid = QStringLiteral("12345678")) {
    QSignalSpy opened(&window.Session(), &ReaderSession::opened);
    window.OpenPort();
    return opened.wait(kDeadlineMs) &&
           QTest::qWaitFor([&] { return window.Bar().FieldText().contains(uid); }, kDeadlineMs);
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
    PcscStand stand("ACS ACR122U PICC Interface");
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
    PcscStand stand("Virtual PCD");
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

// The issuance page on a PC/SC reader: the journal says which reader issued the card, pcsc:NAME.
TEST_F(StationThroughPcsc, IssuanceJournalsTheReaderAsItsPort) {
    QTemporaryDir dir;
    const QString cards = dir.filePath(QStringLiteral("cards"));
    ASSERT_TRUE(QDir().mkpath(cards));
    PcscStand stand("ACS ACR122U PICC Interface");
    ASSERT_TRUE(stand.Ready()) << stand.Problem().toStdString();
    const QString port = QStringLiteral("pcsc:") + QString::fromStdString(stand.ReaderName(0));
    Sim sim({"--pcsc", QStringLiteral("127.0.0.1:%1").arg(stand.VpcdPort(0)), "--profile", "acr122u", "--control",
             "--card", cards},
            SimWire::Pty);
    ASSERT_TRUE(sim.Command("present A0000001"));

    StationWindow window;
    window.SetProfiles(KeyProfiles(dir.filePath(QStringLiteral("profiles"))));
    window.Bar().SetPort(port);
    window.Bar().ProfileBox()->setCurrentIndex(0);
    ASSERT_TRUE(OpenAndSeeTheCard(window, QStringLiteral("A0000001"))) << window.Status().toStdString();
    const QString list = dir.filePath(QStringLiteral("staff.csv"));
    WriteText(list, IssuanceCsv(1));
    const QString journalPath = dir.filePath(QStringLiteral("journal.sqlite"));
    window.ShowIssuance();
    IssuanceView& view = window.Issuance();
    view.ListPath().setText(list);
    view.JobName().setText(QStringLiteral("staff"));
    view.Sector().setValue(2);
    view.OperatorName().setText(QStringLiteral("Li Na"));
    view.JournalPath().setText(journalPath);
    QSignalSpy done(&view, &IssuanceView::cardDone);
    QSignalSpy ended(&view, &IssuanceView::runEnded);
    ASSERT_TRUE(view.Start()) << view.Status().toStdString();
    ASSERT_TRUE(done.count() > 0 || done.wait(kDeadlineMs)) << view.Status().toStdString();
    // The list is done once the card in hand has been taken away.
    ASSERT_TRUE(sim.Command("absent"));
    ASSERT_TRUE(ended.count() > 0 || ended.wait(kDeadlineMs)) << view.Status().toStdString();

    EXPECT_EQ(SavedSector(cards, "A0000001", 2), RowData(1));
    issuance::Journal journal(journalPath.toStdString(), issuance::Journal::Access::Read);
    const auto attempts = journal.Attempts(QStringLiteral("staff"));
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].port, port);
    EXPECT_EQ(attempts[0].uid, QStringLiteral("A0000001"));
    EXPECT_EQ(attempts[0].result, issuance::AttemptResult::Issued);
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
