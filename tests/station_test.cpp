// The station window on its real widgets, against a reader in the same process: reading a card with
// mixed keys, editing, files, comparing, writing with a plan, and what happens when the card or the
// line goes.
#include "card/image_file.h"
#include "reader/failure.h"
#include "reader/scripted_line.h"
#include "reader/serial_line.h"
#include "sim/sim_reader.h"
#include "station/card_map_model.h"
#include "station/key_profiles.h"
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/station_window.h"
#include "station/write_plan_dialog.h"

#include "accessible_names.h"
#include "qt_test_main.h"
#include "sim_fixture.h"
#ifndef Q_OS_WIN
#include "umask_guard.h"
#endif

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <atomic>
#include <mutex>

using namespace cardrw;
using namespace cardrw::station;

Q_DECLARE_METATYPE(SimWire)

namespace {
// This is an upper limit, not a delay: the waits return as soon as their condition holds, so a
// long deadline costs time only when a test fails.
constexpr int kDeadlineMs = 30000;
const Key kFactory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kSiteA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kSiteB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

// Key A takes bytes 0 to 5 of the sector's fourth block and key B bytes 10 to 15; the access bytes
// between them are left alone. The copy works because Block() gives a view into the card's memory.
void SetKeys(sim::VirtualCard& card, size_t sector, const Key& a, const Key& b) {
    auto trailer = card.Block(sector, 3);
    std::copy(a.begin(), a.end(), trailer.begin());
    std::copy(b.begin(), b.end(), trailer.begin() + 10);
}

// A reader with a card (or another one swapped in) behind a scripted line. Everything the line
// does runs on the session's thread; the test touches the cards only while no job runs and before
// the port opens.
struct Desk {
    // The reader below is built on this card, so the card must be declared before it. Members are
    // destroyed in reverse order, which takes the reader away first.
    sim::VirtualCard card;
    sim::VirtualCard other{Uid{0xCA, 0xFE, 0x00, 0x01}};
    sim::SimReader reader{card};
    std::mutex mutex;
    // Called with the number of each request that works on a card (reads, writes), before it is
    // answered.
    std::function<void(size_t)> beforeCardRequest;
    // Atomic because the session's thread counts while a test may read the count from its own
    // thread. It goes up after the hook has run, so the hook sees 0 for the first request.
    std::atomic<size_t> cardRequests{0};
    std::optional<std::pair<size_t, ScriptedLine::Fault>> fault;
    std::atomic<bool> polled{false};
    std::atomic<bool> portLost{false};
    // Asked before every frame, polls included. Once it answers true, no further frame is
    // answered.
    std::function<bool()> portLostWhen;

    void OpenIn(StationWindow& window) {
        window.Session().OpenWith(
            [this](std::function<bool()> cancelled) {
                auto line = std::make_unique<ScriptedLine>([this](std::span<const uint8_t> frame) {
                    const std::lock_guard lock(mutex);
                    if (portLostWhen && portLostWhen())
                        throw Failure{Outcome::PortFailed, "the reader's port was lost"};
                    if (sim::SimReader::WorksOnCard(frame)) {
                        if (beforeCardRequest)
                            beforeCardRequest(cardRequests);
                        ++cardRequests;
                    } else {
                        polled = true;
                    }
                    return reader.Answer(frame);
                });
                line->CancelWhen(std::move(cancelled));
                return line;
            },
            200);
    }
};

// The spy must exist before the work starts, or a signal sent early would be missed. Waiting runs
// the event loop, which delivers the signals from the session's thread.
bool WaitForWork(QSignalSpy& ended, int count = 1) {
    return QTest::qWaitFor([&] { return ended.count() >= count; }, kDeadlineMs);
}
} // namespace

class StationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Installing a translator does not hand over ownership, so it is kept as a member to outlive
    // the tests that need its texts.
    QTranslator english_;

    QString Path(const QString& name) const { return dir_->filePath(name); }
    // The file `name` in the test's folder (its folder made), holding `bytes`; its path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const {
        // A failure here aborts the run: the helper returns a path, so it has no way to fail the
        // test, and going on without the file would give misleading results.
        QFile file(Path(name));
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // A window on the desk's reader, the port open, with its key profiles in the test's folder.
    std::unique_ptr<StationWindow> OpenWindow(Desk& desk) {
        // The profile folder is set before the port opens, and the spy is made before opening
        // starts so that a quick success is not missed. A null result means the port did not open
        // in time; callers check for it before using the window.
        auto window = std::make_unique<StationWindow>();
        window->SetProfiles(KeyProfiles(Path(QStringLiteral("profiles"))));
        QSignalSpy opened(&window->Session(), &ReaderSession::opened);
        desk.OpenIn(*window);
        if (!opened.wait(kDeadlineMs))
            return nullptr;
        return window;
    }

    // True means that the work ended, not that the card was read. twoCardsInTheFieldAreSaid gets
    // true here and finds the error in the status.
    bool Read(StationWindow& window) {
        QSignalSpy ended(&window, &StationWindow::workEnded);
        window.ReadCard();
        return WaitForWork(ended);
    }

    // Reads the card, then types AB into the first byte of sectors 1 to 3: a write with three sectors to do,
    // for the tests that take the card or the port away in its middle.
    bool ReadAndChangeThreeSectors(StationWindow& window) {
        if (!Read(window))
            return false;
        CardMapModel& map = window.Map();
        // With four blocks to a sector, blocks 4, 8 and 12 are the first blocks of sectors 1, 2
        // and 3. None of them is a trailer or block 0, which cannot be typed over.
        for (const int block : {4, 8, 12})
            if (!map.setData(map.index(block, CardMapModel::kFirstByte), QStringLiteral("AB"), Qt::EditRole))
                return false;
        return true;
    }

    // An accepted write signals workEnded twice, so two are awaited by default. When the confirm
    // callback turns the plan down, the caller passes 1, as the second would not come. The session
    // must also be idle, so the test can look at the cards afterwards.
    bool Write(StationWindow& window, StationWindow::Confirm confirm, int stages = 2) {
        QSignalSpy ended(&window, &StationWindow::workEnded);
        window.WriteCard(std::move(confirm));
        return QTest::qWaitFor([&] { return ended.count() >= stages && !window.Session().Busy(); }, kDeadlineMs);
    }

private slots:
    void initTestCase() {
        // The station's English, whose plural forms say "sector 5" and "sectors 1, 2".
        QVERIFY(english_.load(QStringLiteral("cardrw-station_en"), QStringLiteral(":/i18n")));
        QCoreApplication::installTranslator(&english_);
        // Moves Qt's standard folders to test locations, so that windows made from here on do not
        // read or change the files of the person running the tests.
        QStandardPaths::setTestModeEnabled(true);
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // A screen reader can say what every control it can reach does.
    void everyControlHasAName() {
        StationWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const ReachableControls controls = ControlsUnder(window, window);
        QVERIFY2(controls.unnamed.isEmpty(), qPrintable(controls.unnamed.join(QStringLiteral(", "))));
        QVERIFY(controls.count > 10);
    }

    // Both windows print their help and version where there is no display at all, lines ending
    // in "\n" on every system.
    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        for (const QString& program : {QStringLiteral(CARDRW_STATION_PATH), QStringLiteral(CARDRW_WINDOW_PATH)}) {
            const QString name = QFileInfo(program).fileName();
            QTest::newRow(qPrintable(name + " --help")) << program << "--help"
                                                        << "[options] [DEVICE";
            QTest::newRow(qPrintable(name + " -h")) << program << "-h"
                                                    << "[options] [DEVICE";
            // The program's name without the ".exe" it has on Windows.
            QTest::newRow(qPrintable(name + " --version"))
                << program << "--version" << QFileInfo(program).completeBaseName() + " ";
        }
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, printed);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE", "LC_ALL"})
            environment.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {option, QStringLiteral("/dev/ttyUSB9")});
        QVERIFY(process.waitForFinished(kDeadlineMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(process.readAllStandardError())));
        QVERIFY2(out.contains(printed), qPrintable(out));
        // The same bytes as on Linux: Windows' text mode writes "\r\n".
        QVERIFY2(!out.contains(QLatin1Char('\r')), qPrintable(out));
    }

    // Each key of the README's table reaches its one action on every system: Qt's standard keys
    // differ per platform (Windows binds nothing to Save As, nor Ctrl+Q to Quit).
    void everyKeyOfTheTableReachesItsAction_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("action");
        const QList<std::pair<const char*, const char*>> table = {
            {"Ctrl+O", "&Open…"},
            {"Ctrl+S", "&Save"},
            {"Ctrl+Shift+S", "Save &As…"},
            {"Ctrl+R", "&Read card"},
            {"Ctrl+W", "&Write to card…"},
            {"Ctrl+D", "&Compare with file…"},
            {"Ctrl+Shift+D", "Compare the card in the &field with a file…"},
            {"Ctrl+E", "&Edit block…"},
            {"Esc", "Cance&l card work"},
            {"Ctrl+L", "Traffic &log"},
            {"Ctrl+1", "Card &map"},
            {"Ctrl+2", "&Issuance"},
        };
        for (const auto& [keys, action] : table)
            QTest::newRow(keys) << QString::fromLatin1(keys) << QString::fromUtf8(action);
    }
    void everyKeyOfTheTableReachesItsAction() {
        QFETCH(QString, keys);
        QFETCH(QString, action);
        StationWindow window;
        const QKeySequence pressed = QKeySequence::fromString(keys, QKeySequence::PortableText);
        QStringList reached;
        for (const QAction* a : window.findChildren<QAction*>())
            if (a->shortcuts().contains(pressed))
                reached << a->text();
        QCOMPARE(reached, QStringList{action});
    }

    // Ctrl+Shift+S pressed in the window asks where to save the card, as the README says.
    void ctrlShiftSAsksWhereToSave() {
        StationWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QString asked;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &window, [&asked] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                asked = dialog->windowTitle();
                dialog->close();
            }
        });
        closer.start(20);
        QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(asked, QStringLiteral("Save the card"), kDeadlineMs);
    }

    // The main window opens serial ports only: a network address given to it is said to be left out.
    void theMainWindowSaysItTakesNoNetworkAddress() {
        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(CARDRW_WINDOW_PATH), {QStringLiteral("tcp://127.0.0.1:5")});
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(window.readAllStandardError())).contains(u"cardrw-station"),
                                 kDeadlineMs);
        QVERIFY2(err.contains(QStringLiteral("tcp://127.0.0.1:5 not offered: this window opens serial ports only")),
                 qPrintable(err));
        window.kill();
        window.waitForFinished(kDeadlineMs);
    }

    void pollShowsTheCardWithoutFillingTheLog() {
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        // The card's number can appear only after polls were answered, so by the time the log is
        // checked there has been traffic that could have wrongly reached it.
        QTRY_VERIFY_WITH_TIMEOUT(window->Bar().FieldText().contains(QStringLiteral("12345678")), kDeadlineMs);
        QVERIFY(desk.polled);
        QVERIFY2(window->Log().toPlainText().isEmpty(), "polls were written to the traffic log");
    }

    void readsACardWithMixedKeysProfilesFirst() {
        Desk desk;
        SetKeys(desk.card, 2, kSiteA, kFactory);
        SetKeys(desk.card, 5, kFactory, kSiteB);
        SetKeys(desk.card, 9, kSiteA, kSiteB);
        desk.card.Block(9, 1)[0] = 0x42;
        // The site's keys are known from a profile, not from the default list.
        card::KeyTable site{};
        site[2].a = kSiteA;
        site[5].b = kSiteB;
        QString error;
        QVERIFY2(KeyProfiles(Path(QStringLiteral("profiles"))).Save(QStringLiteral("site badge"), site, &error),
                 qPrintable(error));
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(Read(*window));
        QVERIFY2(window->Status().contains(QStringLiteral("16 of 16 sectors read")), qPrintable(window->Status()));
        const card::CardImage& image = window->Map().Image();
        QCOMPARE(image.At(9 * 4 + 1, 0), std::optional<uint8_t>(0x42));
        QCOMPARE(window->FoundKeys()[9].a, std::optional<Key>(kSiteA));
        QCOMPARE(window->FoundKeys()[9].b, std::optional<Key>(kSiteB));
        QCOMPARE(window->FoundKeys()[5].a, std::optional<Key>(kFactory));
        // Trailers' access bytes cannot be read: unknown, never 00.
        QCOMPARE(window->Map().data(window->Map().index(3, CardMapModel::kFirstByte + 6), Qt::DisplayRole).toString(),
                 QStringLiteral("??"));

        QVERIFY(window->SaveFoundKeysAsProfile(QStringLiteral("found")));
        const auto saved = KeyProfiles(Path(QStringLiteral("profiles"))).Load(QStringLiteral("found"), &error);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(*saved, window->FoundKeys());
        // Card keys: for the user's eyes only (on Windows by the access list of the user's profile,
        // which keyProfilesAreKeptInTheUsersOwnFolder checks: there are no mode bits).
        const QFileInfo file(Path(QStringLiteral("profiles/found.keys.json")));
        QVERIFY(file.exists());
#ifndef Q_OS_WIN
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
#endif
        QVERIFY(!window->SaveFoundKeysAsProfile(QStringLiteral("../escape")));
        QVERIFY(window->Status().contains(QStringLiteral("Error")));
    }

    void triesTheKeyFilesAfterTheProfilesAndComparesTheCard() {
        const Key fromFile{0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F};
        Desk desk;
        SetKeys(desk.card, 11, fromFile, fromFile);
        auto window = OpenWindow(desk);
        QVERIFY(window);
        // Starts from an empty list, which the checks on KeyFiles() below depend on.
        window->ForgetKeyFiles();
        // The first line is a whole key and the second has ten digits instead of twelve. The file
        // must be refused as a whole, with its name and a 2 for the line in the status, and the
        // good first key must not be added.
        const QString bad = WriteFile(QStringLiteral("bad.keys"), "FFFFFFFFFFFF\n5A5B5C5D5E\n");
        QVERIFY(!window->AddKeyFile(bad));
        QVERIFY2(window->Status().contains(QStringLiteral("bad.keys")) &&
                     window->Status().contains(QStringLiteral("2")),
                 qPrintable(window->Status()));
        QVERIFY(window->KeyFiles().isEmpty());
        // A file with comments and no key would add nothing to try: refused, as cardrw-cli refuses it.
        const QString empty = WriteFile(QStringLiteral("empty.keys"), "# no key yet\n");
        QVERIFY(!window->AddKeyFile(empty));
        QVERIFY2(window->Status().startsWith(QStringLiteral("Error: ")) &&
                     window->Status().contains(QStringLiteral("empty.keys holds no key")),
                 qPrintable(window->Status()));
        QVERIFY(window->KeyFiles().isEmpty());
        const QString good = WriteFile(QStringLiteral("site.keys"), "# the site's key\n5A5B5C5D5E5F\n");
        QVERIFY(window->AddKeyFile(good));
        // Sector 11 opens with neither a profile key nor a default one, so 16 of 16 sectors can be
        // reached only if the key file was tried.
        QVERIFY(Read(*window));
        QVERIFY2(window->Status().contains(QStringLiteral("16 of 16 sectors read")), qPrintable(window->Status()));
        QCOMPARE(window->FoundKeys()[11].b, std::optional<Key>(fromFile));

        // The card in the field against a file that differs in one byte; the map stays as it is.
        card::CardImage file = window->Map().Image();
        // The image is a copy, so this change does not touch the map. Block 45 is block 1 of
        // sector 11, the sector that needs the key file, so the comparison has to open that sector
        // as well to find the one difference.
        file.Set(45, 2, 0x77);
        const QString path = Path(QStringLiteral("differs.mct"));
        QVERIFY(card::SaveImageFile(path.toStdString(), file));
        QSignalSpy ended(window.get(), &StationWindow::workEnded);
        window->CompareCardWithFile(path);
        QVERIFY(WaitForWork(ended));
        QVERIFY2(window->Status().startsWith(QStringLiteral("1 byte")), qPrintable(window->Status()));
        // Still 00 and not 77: comparing reads the card and the file but loads neither into the
        // map.
        QCOMPARE(window->Map().Image().At(45, 2), std::optional<uint8_t>(0x00));

        // A key file gone since it was added, and a profile that is no profile, are said, by name.
        QVERIFY(QFile::remove(good));
        // The JSON stops in the middle of a list, so it cannot be parsed.
        const QString corrupt =
            WriteFile(QStringLiteral("profiles/broken.keys.json"), "{\"version\": 1, \"sectors\": [");
        window->SetProfiles(KeyProfiles(Path(QStringLiteral("profiles"))));
        QVERIFY(Read(*window));
        QVERIFY2(window->Status().contains(QStringLiteral("site.keys")), qPrintable(window->Status()));
        QVERIFY2(window->Status().contains(QStringLiteral("broken.keys.json")), qPrintable(window->Status()));
        QVERIFY2(window->Status().startsWith(QStringLiteral("Error")), qPrintable(window->Status()));
        // The folder is shared with the tests that follow; left here, the broken profile would be
        // reported in their reads too.
        QVERIFY(QFile::remove(corrupt));
        window->ForgetKeyFiles();
    }

    void twoCardsInTheFieldAreSaid() {
        Desk desk;
        desk.reader.field = sim::SimReader::Field::TwoCards;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(window->Bar().FieldText(), QStringLiteral("More than one card in the field"),
                                  kDeadlineMs);
        // The read ends normally as a piece of work although no card could be read.
        QVERIFY(Read(*window));
        QVERIFY2(window->Status().startsWith(QStringLiteral("Error: The card was not read")),
                 qPrintable(window->Status()));
        // Every byte of the image is still unknown, so nothing was filled in from either card.
        QCOMPARE(window->Map().Image().UnknownCount(), card::kImageSize);
    }

    // A reader on the network has its device server's baud rate and parity: the boxes for them
    // are off while the port box holds a tcp:// address, and on again for a serial port.
    void baudAndParityAreOffForANetworkReader() {
        StationWindow window;
        ReaderBar& bar = window.Bar();
        for (const auto& [port, serial] :
             {std::pair{QStringLiteral("tcp://127.0.0.1:4001"), false}, std::pair{QStringLiteral("/dev/ttyUSB0"), true},
              std::pair{QStringLiteral("TCP://[::1]:4001"), false}}) {
            bar.SetPort(port);
            QCOMPARE(bar.BaudBox()->isEnabled(), serial);
            QCOMPARE(bar.ParityBox()->isEnabled(), serial);
            QVERIFY(bar.PortBox()->isEnabled());
        }
    }

    // Closed and opened again with the same card in the field: the bar names the card again.
    void aPortOpenedAgainNamesTheCardStillInTheField() {
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        const QString named = QStringLiteral("Card 12345678 in the field");
        QTRY_COMPARE_WITH_TIMEOUT(window->Bar().FieldText(), named, kDeadlineMs);
        QSignalSpy closed(&window->Session(), &ReaderSession::closed);
        QSignalSpy opened(&window->Session(), &ReaderSession::opened);
        window->Session().Close();
        QVERIFY(closed.wait(kDeadlineMs));
        desk.OpenIn(*window);
        QVERIFY(opened.wait(kDeadlineMs));
        QTRY_COMPARE_WITH_TIMEOUT(window->Bar().FieldText(), named, kDeadlineMs);
    }

    // The port lost after a good read: the loss is the error, and the read's report, kept under
    // it, does not read as one.
    void aPortLostAfterGoodWorkIsTheErrorNotTheReport() {
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(Read(*window));
        const QString report = window->Status();
        QVERIFY2(report.contains(QStringLiteral("16 of 16 sectors read")), qPrintable(report));
        QSignalSpy closed(&window->Session(), &ReaderSession::closed);
        {
            const std::lock_guard lock(desk.mutex);
            desk.portLostWhen = [] { return true; };
        }
        QVERIFY(closed.wait(kDeadlineMs));
        const QString status = window->Status();
        QVERIFY2(status.startsWith(QStringLiteral("Error: The port closed: the reader's port was lost\n")),
                 qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral("Before that: ") + report), qPrintable(status));
    }

    // The port lost in the middle of a write: what became of each sector stays on screen.
    void thePortLostMidWriteKeepsTheReport() {
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(ReadAndChangeThreeSectors(*window));
        QSignalSpy closed(&window->Session(), &ReaderSession::closed);
        // From the write of sector 2 on, every request finds the port gone.
        desk.beforeCardRequest = [&](size_t) {
            // Runs before each card request. Once sector 2 holds AB, the next card request sets
            // the flag, but it has already passed the port check and is still answered. That
            // request is the write of sector 3, which is why the report below names sectors 1, 2
            // and 3 as written. The frame after it finds the port gone, before anything was
            // verified.
            if (desk.card.Block(2, 0)[0] == 0xAB)
                desk.portLost = true;
        };
        desk.portLostWhen = [&] { return desk.portLost.load(); };
        QVERIFY(Write(*window, [](WritePlanDialog&) { return true; }));
        // The port's closing is signalled separately from the end of the work, so it is waited for
        // on its own before the status is read.
        QVERIFY(QTest::qWaitFor([&] { return !closed.isEmpty(); }, kDeadlineMs));
        const QString status = window->Status();
        QVERIFY2(status.startsWith(QStringLiteral("Error: The write stopped")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("port was lost")), qPrintable(status));
        // The writes answered before the loss are said, unverified, and the loss under them.
        QVERIFY2(status.contains(QStringLiteral("Written, not verified: sectors 1, 2, 3.")), qPrintable(status));
        // Checks the order as well as the text: the closing is added under the report and must not
        // replace it.
        QVERIFY2(status.endsWith(QStringLiteral("The port closed: the reader's port was lost")), qPrintable(status));
        QVERIFY(!window->Session().IsOpen());
    }

    // The second column says whether a format can mark a byte as unknown. The two that can save a
    // partly read card; the other three hold plain bytes and would have to invent a value.
    void savesAndReloadsEveryFormatHonestly_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("holdsUnknown");
        QTest::newRow("mct") << "mct" << true;
        QTest::newRow("json") << "json" << true;
        QTest::newRow("bin") << "bin" << false;
        QTest::newRow("mfd") << "mfd" << false;
        QTest::newRow("eml") << "eml" << false;
    }
    void savesAndReloadsEveryFormatHonestly() {
        QFETCH(QString, suffix);
        QFETCH(bool, holdsUnknown);
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(Read(*window)); // access bytes unknown
        const card::CardImage read = window->Map().Image();
        const QString path = Path(QStringLiteral("card-%1.%2").arg(QTest::currentDataTag(), suffix));
        // A read leaves the trailers' access bytes unknown, so success is expected exactly for the
        // formats that can say so.
        QCOMPARE(window->SaveFile(path), holdsUnknown);
        if (!holdsUnknown) {
            // A refused save must not leave a file behind, and the status must point to a format
            // that would work.
            QVERIFY(!QFile::exists(path));
            QVERIFY2(window->Status().contains(QStringLiteral(".mct")) ||
                         window->Status().contains(QStringLiteral(".json")),
                     qPrintable(window->Status()));
            return;
        }
        QVERIFY(window->OpenFile(path));
        QCOMPARE(window->Map().Image().Raw(), read.Raw());
        // The count of unknown bytes is compared separately, so a format that turned unknown bytes
        // into zeros would be caught here.
        QCOMPARE(window->Map().Image().UnknownCount(), read.UnknownCount());
        // A freshly opened file is the new starting point for changes, so nothing counts as
        // changed.
        QCOMPARE(window->Map().ChangedBlocks(), size_t{0});
    }

    void fullyKnownCardsSaveInEveryFormat_data() {
        savesAndReloadsEveryFormatHonestly_data();
    }
    void fullyKnownCardsSaveInEveryFormat() {
        QFETCH(QString, suffix);
        card::RawImage raw{};
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<uint8_t>(i * 7);
        const QString source = Path(QStringLiteral("full-%1.bin").arg(QTest::currentDataTag()));
        QVERIFY(card::SaveImageFile(source.toStdString(), card::CardImage::FromRaw(raw)));
        StationWindow window;
        QVERIFY(window.OpenFile(source));
        const QString path = Path(QStringLiteral("full-%1-out.%2").arg(QTest::currentDataTag(), suffix));
        QVERIFY2(window.SaveFile(path), qPrintable(window.Status()));
        QVERIFY(window.OpenFile(path));
        QCOMPARE(window.Map().Image().Raw(), std::optional<card::RawImage>(raw));
    }

    // A card file holds the card's keys: Save and Save As make it its user's only, whatever the
    // umask; a file saved over keeps the mode its owner gave it.
    void savedCardFilesAreForTheirUserOnly() {
#ifdef Q_OS_WIN
        QSKIP("POSIX mode bits and umask; on Windows a file is private by its folder's access list");
#else
        card::RawImage raw{};
        const QString source = Path(QStringLiteral("mode-source.bin"));
        QVERIFY(card::SaveImageFile(source.toStdString(), card::CardImage::FromRaw(raw)));
        for (const mode_t mask : {mode_t{022}, mode_t{000}}) {
            const UmaskGuard guard(mask);
            StationWindow window;
            QVERIFY(window.OpenFile(source));
            for (const QString suffix : {"mct", "json", "bin", "mfd", "dump", "eml"}) {
                const QString path = Path(QStringLiteral("mode-%1.%2").arg(mask).arg(suffix));
                const QByteArray name = path.toLocal8Bit();
                QVERIFY2(window.SaveFile(path), qPrintable(window.Status()));
                QCOMPARE(PermissionsOf(name.constData()), 0600);
                QVERIFY(chmod(name.constData(), 0644) == 0);
                QVERIFY2(window.SaveFile(path), qPrintable(window.Status()));
                QCOMPARE(PermissionsOf(name.constData()), 0644);
            }
        }
#endif
    }

    // The key profiles are in the user's configuration: on Linux ~/.config/cardrw/key-profiles, or
    // under $XDG_CONFIG_HOME; on Windows in %LOCALAPPDATA%, in the user's own profile, whose access
    // list keeps the card keys the user's alone.
    void keyProfilesAreKeptInTheUsersOwnFolder() {
        QStandardPaths::setTestModeEnabled(false);
        const auto testMode = qScopeGuard([] { QStandardPaths::setTestModeEnabled(true); });
#ifdef Q_OS_WIN
        const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
        QVERIFY(!local.isEmpty());
        QCOMPARE(KeyProfiles::DefaultFolder(), local + QStringLiteral("/cardrw/key-profiles"));
        QVERIFY(KeyProfiles::DefaultFolder().startsWith(QDir::homePath() + QLatin1Char('/')));
#else
        const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
        const auto environment = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            if (savedXdg.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", savedXdg);
        });
        qputenv("XDG_CONFIG_HOME", Path(QStringLiteral("xdg")).toUtf8());
        QCOMPARE(KeyProfiles::DefaultFolder(), Path(QStringLiteral("xdg/cardrw/key-profiles")));
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", Path(QStringLiteral("home")).toUtf8());
        QCOMPARE(KeyProfiles::DefaultFolder(), Path(QStringLiteral("home/.config/cardrw/key-profiles")));
#endif
    }

    void editsABytePlaceByPlaceAndRefusesAPartialOne() {
        card::RawImage raw{};
        const QString source = Path(QStringLiteral("edit.bin"));
        QVERIFY(card::SaveImageFile(source.toStdString(), card::CardImage::FromRaw(raw)));
        StationWindow window;
        QVERIFY(window.OpenFile(source));
        CardMapModel& map = window.Map();
        const QModelIndex byte = map.index(5, CardMapModel::kFirstByte + 3);
        // One digit, three digits, a character that is not hexadecimal and nothing at all: each
        // must be turned down without changing the byte, which the count of changed blocks then
        // confirms.
        for (const char* refused : {"5", "5A7", "G0", ""})
            QVERIFY2(!map.setData(byte, QString::fromLatin1(refused), Qt::EditRole), refused);
        QCOMPARE(map.ChangedBlocks(), size_t{0});
        // Lower case is accepted and gives the same byte, 5A.
        QVERIFY(map.setData(byte, QStringLiteral("5a"), Qt::EditRole));
        QCOMPARE(map.Image().At(5, 3), std::optional<uint8_t>(0x5A));
        QVERIFY(map.BlockChanged(5));
        QCOMPARE(map.data(map.index(5, CardMapModel::kChanged), Qt::DisplayRole).toString(), QStringLiteral("changed"));
        // Block 0 and trailers are not typed over in place.
        QVERIFY(!(map.flags(map.index(0, CardMapModel::kFirstByte)) & Qt::ItemIsEditable));
        QVERIFY(!(map.flags(map.index(7, CardMapModel::kFirstByte)) & Qt::ItemIsEditable));
    }

    void comparesTwoCardsAndHidesIdenticalSectors() {
        card::RawImage raw{};
        const QString first = Path(QStringLiteral("first.bin"));
        QVERIFY(card::SaveImageFile(first.toStdString(), card::CardImage::FromRaw(raw)));
        // Offset 6 * 16 + 2 = 98 is byte 2 of block 6. With the byte after it, the second file
        // differs from the first in two places, the number the status must give.
        raw[6 * 16 + 2] = 0x99;
        raw[6 * 16 + 3] = 0x98;
        const QString second = Path(QStringLiteral("second.bin"));
        QVERIFY(card::SaveImageFile(second.toStdString(), card::CardImage::FromRaw(raw)));
        StationWindow window;
        QVERIFY(window.OpenFile(first));
        window.CompareWithFile(second);
        QVERIFY2(window.Status().contains(QStringLiteral("2 byte")), qPrintable(window.Status()));
        // Comparing with the very file that is open must give no difference, and it also shows
        // that the comparison before it did not change the map.
        window.CompareWithFile(first);
        QVERIFY2(window.Status().startsWith(QStringLiteral("The same")), qPrintable(window.Status()));
    }

    void writesWithAPlanAndReadsBack() {
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(Read(*window));
        CardMapModel& map = window->Map();
        QVERIFY(map.setData(map.index(4, CardMapModel::kFirstByte + 0), QStringLiteral("C3"), Qt::EditRole));
        size_t planned = 0;
        // The callback runs before Write returns, so it can fill in a local variable. Returning
        // true accepts the plan as it stands.
        QVERIFY(Write(*window, [&](WritePlanDialog& plan) {
            planned = plan.SectorsWritten();
            return true;
        }));
        // One byte was changed, in block 4, so the plan must cover sector 1 alone and not rewrite
        // what is the same.
        QCOMPARE(planned, size_t{1});
        QVERIFY2(window->Status().startsWith(QStringLiteral("Everything planned was written and verified")),
                 qPrintable(window->Status()));
        QCOMPARE(window->LastReport().verified, std::vector<size_t>{1});
        // Looks at the simulated card itself, so the result does not rest on the window's own
        // report.
        QCOMPARE(desk.card.Block(1, 0)[0], uint8_t{0xC3});
    }

    void refusesATrailerNobodyCouldWriteAgain() {
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(Read(*window));
        CardMapModel& map = window->Map();
        card::BlockBytes trailer = map.Image().Block(7);
        const uint8_t locking[] = {0x00, 0xF0, 0xFF, 0x69};
        for (size_t i = 0; i < 4; ++i)
            trailer[card::kAccessOffset + i] = locking[i];
        map.SetBlock(7, trailer);
        for (size_t sector = 0; sector < card::kSectors; ++sector) {
            if (sector == 1)
                continue;
            card::BlockBytes known = map.Image().Block(sector * 4 + 3);
            const uint8_t transport[] = {0xFF, 0x07, 0x80, 0x69};
            for (size_t i = 0; i < 4; ++i)
                known[card::kAccessOffset + i] = transport[i];
            map.SetBlock(sector * 4 + 3, known);
        }
        const auto before = desk.card.GetMemory();
        bool writeOffered = true;
        QString problems;
        QVERIFY(Write(
            *window,
            [&](WritePlanDialog& plan) {
                auto* trailers = plan.findChild<QCheckBox*>(QString(), Qt::FindChildrenRecursively);
                for (QCheckBox* box : plan.findChildren<QCheckBox*>())
                    if (box->accessibleName().contains(QStringLiteral("trailers")))
                        trailers = box;
                trailers->setChecked(true);
                for (const SectorPlan& s : plan.Plan().sectors)
                    problems += s.problems.join(QString());
                writeOffered = plan.SectorsWritten() > 0 && plan.Plan().ProblemCount() == 0;
                return false;
            },
            1));
        QVERIFY(!writeOffered);
        QVERIFY2(problems.contains(QStringLiteral("00F0FF")) || problems.contains(QStringLiteral("00 F0 FF")),
                 qPrintable(problems));
        QCOMPARE(window->Status(), QStringLiteral("Nothing was written."));
        QVERIFY(desk.card.GetMemory() == before);
    }

    void cancelStopsBetweenRequests() {
        Desk desk;
        // Declared before the window, so they are still alive when the window and its session go
        // away; the hook on the session's thread uses them.
        QSemaphore reached, resume;
        desk.beforeCardRequest = [&](size_t n) {
            // Requests are numbered from 0, so this stops the sixth one. It is held unanswered on
            // the session's thread until the test lets it go.
            if (n == 5) {
                reached.release();
                resume.acquire();
            }
        };
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QSignalSpy ended(window.get(), &StationWindow::workEnded);
        window->ReadCard();
        // Polls tryAcquire() instead of blocking in acquire(), so the window's event loop keeps
        // running while the test waits.
        QVERIFY(QTest::qWaitFor([&] { return reached.tryAcquire(); }, kDeadlineMs));
        // The cancel must come before the release. In the other order the job could send more
        // requests before it saw the cancel, and the count below would vary.
        window->CancelWork();
        resume.release();
        QVERIFY(WaitForWork(ended));
        // The held request is still answered and counted, and none follows it: a cancel takes
        // effect between requests, not inside one.
        QCOMPARE(desk.cardRequests.load(), size_t{6});
        // Two requests a sector (key A, key B): the sixth, under way at the cancel, ended sector 2.
        QVERIFY2(window->Status().contains(QStringLiteral("3 of 16 sectors read")) &&
                     window->Status().contains(QStringLiteral("The read stopped in sector 3: interrupted.")),
                 qPrintable(window->Status()));
        QVERIFY(window->Session().IsOpen());
    }

    void aCardSwappedOrPulledMidWriteIsSaid_data() {
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("said");
        QTest::newRow("swapped") << true << "another card";
        QTest::newRow("pulled") << false << "left the field";
    }
    void aCardSwappedOrPulledMidWriteIsSaid() {
        QFETCH(bool, swapped);
        QFETCH(QString, said);
        Desk desk;
        auto window = OpenWindow(desk);
        QVERIFY(window);
        QVERIFY(ReadAndChangeThreeSectors(*window));
        // Once the first sector is written, another card takes the first card's place, or none does.
        desk.beforeCardRequest = [&](size_t) {
            // Before sector 1 holds AB nothing happens. From the next card request on, the change
            // is made before the request is answered, so that request already meets the other card
            // or an empty field.
            if (desk.card.Block(1, 0)[0] != 0xAB)
                return;
            if (swapped)
                desk.reader.SetCard(desk.other);
            else
                desk.reader.field = sim::SimReader::Field::NoCard;
        };
        QVERIFY(Write(*window, [](WritePlanDialog&) { return true; }));
        const QString status = window->Status();
        QVERIFY2(status.startsWith(QStringLiteral("Error")), qPrintable(status));
        QVERIFY2(status.contains(said), qPrintable(status));
        // What became of each sector is said: the first written, the others not.
        QVERIFY2(status.contains(QStringLiteral("sector 1.")), qPrintable(status));
        // Guards against sector 2 being reported as verified merely because its write was
        // answered.
        QVERIFY2(!status.contains(QStringLiteral("Written and verified: sectors 1, 2")), qPrintable(status));
        QCOMPARE(desk.card.Block(1, 0)[0], uint8_t{0xAB});
        // The first card must not have taken the write for sector 2, since it was out of the field
        // by then.
        QCOMPARE(desk.card.Block(2, 0)[0], uint8_t{0x00});
        // A write request goes to whichever card is in the field: the one that took it is named,
        // and nothing more is sent to it.
        if (desk.other.Block(2, 0)[0] == 0xAB)
            QVERIFY2(status.contains(QStringLiteral("sector 2 was written to another card (CAFE0001)")),
                     qPrintable(status));
        // Even if the write of sector 2 reached the other card, sector 3 must not follow it.
        QCOMPARE(desk.other.Block(3, 0)[0], uint8_t{0x00});
    }

    // The real simulator on a pseudo-terminal, or on a TCP port as a reader behind a serial device
    // server: the port opens on the session's thread, the read's frames reach the traffic log, the
    // polls do not.
    void readsThroughARealSerialPort_data() {
        QTest::addColumn<SimWire>("wire");
        QTest::newRow("pty") << SimWire::Pty;
        QTest::newRow("tcp") << SimWire::Tcp;
    }
    void readsThroughARealSerialPort() {
        QFETCH(SimWire, wire);
#ifdef Q_OS_WIN
        if (wire == SimWire::Pty)
            QSKIP("Windows has no pseudo-terminals: the simulator serves TCP there");
#endif
        Sim sim({}, wire);
        StationWindow window;
        window.SetProfiles(KeyProfiles(Path(QStringLiteral("profiles"))));
        window.Bar().SetPort(sim.path);
        QSignalSpy opened(&window.Session(), &ReaderSession::opened);
        window.OpenPort();
        QVERIFY(opened.wait(kDeadlineMs));
        QTRY_VERIFY_WITH_TIMEOUT(window.Bar().FieldText().contains(QStringLiteral("12345678")), kDeadlineMs);
        QVERIFY2(window.Log().toPlainText().isEmpty(), "polls were written to the traffic log");
        QVERIFY(Read(window));
        QVERIFY2(window.Status().contains(QStringLiteral("16 of 16 sectors read")), qPrintable(window.Status()));
        const qsizetype lines = window.Log().document()->blockCount();
        QVERIFY(lines > 32);
        QSignalSpy closed(&window.Session(), &ReaderSession::closed);
        window.OpenPort(); // closes it
        QVERIFY(closed.wait(kDeadlineMs));
        QCOMPARE(closed.at(0).at(0).value<Outcome>(), Outcome::Ok);
    }

    // The port given at start is the one the box shows and lists, whatever the system lists (Wine
    // lists no COM port mapped to a pseudo-terminal, Linux lists no pseudo-terminal), and the list
    // offers the system's ports beside it.
    void theGivenPortIsShownAndListedWhateverTheSystemLists_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("device path") << QStringLiteral("/dev/cardrw-not-listed");
        QTest::newRow("network reader") << QStringLiteral("tcp://127.0.0.1:50123");
        QTest::newRow("COM port") << QStringLiteral("COM5");
    }
    void theGivenPortIsShownAndListedWhateverTheSystemLists() {
        QFETCH(QString, port);
        ReaderBar bar;
        QSignalSpy listed(&bar, &ReaderBar::portsListed);
        bar.SetPort(port);
        QCOMPARE(bar.PortBox()->currentText(), port);
        bar.FindPorts();
        QVERIFY(listed.wait(kDeadlineMs));
        QCOMPARE(bar.PortBox()->currentText(), port);
        QCOMPARE(bar.Settings().port, SerialDeviceFor(port));
        QStringList shown;
        for (int i = 0; i < bar.PortBox()->count(); ++i)
            shown << bar.PortBox()->itemText(i);
        QVERIFY2(shown.count(port) == 1, qPrintable(shown.join(u'|')));
        for (const QString& name : ListedSerialPorts())
            QVERIFY2(shown.contains(name), qPrintable(name + QStringLiteral(" not in ") + shown.join(u'|')));
    }

    void aPortThatCannotBeOpenedIsSaidInASentenceOfItsOwn() {
        auto window = std::make_unique<StationWindow>();
        LineSettings settings;
        settings.port = QStringLiteral("/dev/cardrw-no-such-device");
        window->Session().Open(settings, 200);
        const QString said = QStringLiteral("The port /dev/cardrw-no-such-device could not be opened: ");
        QVERIFY(QTest::qWaitFor([&] { return window->Status().contains(said); }, kDeadlineMs));
        QVERIFY2(window->Status().endsWith(QLatin1Char('.')), qPrintable(window->Status()));
        QVERIFY(!window->Session().IsOpen());
    }

    // A reader on the network: a name that is no address is said and connects nowhere; the
    // simulator ending closes the port and says the connection was lost.
    void aNetworkAddressThatIsNoAddressIsSaid() {
        auto window = std::make_unique<StationWindow>();
        LineSettings settings;
        settings.port = QStringLiteral("tcp://127.0.0.1");
        window->Session().Open(settings, 200);
        const QString said = QStringLiteral("The address 'tcp://127.0.0.1' names no port (HOST:PORT).");
        QVERIFY(QTest::qWaitFor([&] { return window->Status().contains(said); }, kDeadlineMs));
        QVERIFY(!window->Session().IsOpen());
    }

    void theSimulatorEndingOnTcpClosesThePortAndSaysSo() {
        Sim sim({}, SimWire::Tcp);
        StationWindow window;
        window.SetProfiles(KeyProfiles(Path(QStringLiteral("profiles"))));
        window.Bar().SetPort(sim.path);
        QSignalSpy opened(&window.Session(), &ReaderSession::opened);
        QSignalSpy closed(&window.Session(), &ReaderSession::closed);
        window.OpenPort();
        QVERIFY(opened.wait(kDeadlineMs));
        QTRY_VERIFY_WITH_TIMEOUT(window.Bar().FieldText().contains(QStringLiteral("12345678")), kDeadlineMs);
        QVERIFY(sim.Kill());
        QVERIFY(QTest::qWaitFor([&] { return !closed.isEmpty(); }, kDeadlineMs));
        QCOMPARE(closed.at(0).at(0).value<Outcome>(), Outcome::PortFailed);
        QVERIFY(!window.Session().IsOpen());
        const QString said = QStringLiteral("the connection to the reader at %1 was lost").arg(sim.path);
        QVERIFY2(window.Status().contains(said, Qt::CaseInsensitive), qPrintable(window.Status()));
        QCOMPARE(window.Bar().FieldText(), QStringLiteral("Port closed"));
    }

    void theDeviceLostMidReadClosesThePortAndSaysSo() {
        Desk desk;
        auto window = std::make_unique<StationWindow>();
        // Both spies are made before the line is opened, so neither signal can slip by.
        QSignalSpy closed(&window->Session(), &ReaderSession::closed);
        QSignalSpy opened(&window->Session(), &ReaderSession::opened);
        // Opens the session directly instead of through OpenIn, because the fault has to be set on
        // the line itself as it is made. The callback uses the desk's reader, so here too the desk
        // is declared before the window.
        window->Session().OpenWith(
            [&](std::function<bool()> cancelled) {
                auto line = std::make_unique<ScriptedLine>(
                    [&](std::span<const uint8_t> frame) { return desk.reader.Answer(frame); });
                line->CancelWhen(std::move(cancelled));
                line->SetFault(12, ScriptedLine::Fault::PortLost);
                return line;
            },
            200);
        QVERIFY(opened.wait(kDeadlineMs));
        window->ReadCard();
        QVERIFY(QTest::qWaitFor([&] { return !closed.isEmpty(); }, kDeadlineMs));
        QVERIFY(!window->Session().IsOpen());
        QVERIFY2(window->Status().startsWith(QStringLiteral("Error")), qPrintable(window->Status()));
        // The bar must drop what it last showed of the card, since with the port closed nobody
        // knows what is in the field.
        QCOMPARE(window->Bar().FieldText(), QStringLiteral("Port closed"));
    }
};

CARDRW_WIDGET_TEST_MAIN(StationTest)
#include "station_test.moc"
