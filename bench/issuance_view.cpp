// The station's issuance page against cardrw-sim --control: a list of records issued card by card
// through the real window, the cards presented by control commands as issuance_plan.h lays them out
// (a card presented again, a swap between poll and write, a write whose reply is lost), each step
// waiting for the simulator's acknowledgement or the page's report. Prints the cards a minute (the
// page's own figure too) against the simulator's ceiling and the plan's floor, and the longest
// stall of the window's event loop during the run; then checks one issued row per record and the
// issuer's export against the simulator's card files.
//   bench_issuance_view SIM_PATH [RECORDS] [POLL_MS]
#include "station/issuance_view.h"
#include "controlled_sim.h"
#include "event_wait.h"
#include "issuance_plan.h"
#include "operations/field_poll.h"
#include "protocol/hex_digits.h"
#include "station/reader_bar.h"
#include "station/reader_session.h"
#include "station/record_table_model.h"
#include "station/station_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace cardrw::station;
using issuance_plan::AttemptResult;

namespace {
constexpr int kSector = 2;
constexpr int kTurnDeadlineMs = 60000;
// As the station runs a job: it opens the port with a 1000 ms answer window, and a card not issued
// gets three 50 ms beeps, 100 ms apart.
constexpr int kAnswerWindowMs = 1000;
constexpr int kBeepPauseMs = 100;

// Record n's 48 bytes, as bench/issue_run.sh and bench/issue_events.sh lay them out.
QByteArray RecordBytes(int n) {
    QByteArray bytes(48, '\0');
    for (int b = 0; b < 48; ++b)
        bytes[b] = static_cast<char>((n * 7 + b) & 255);
    return bytes;
}

QString Record(int n) {
    return QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0'));
}

bool WriteList(const QString& path, int records) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("record,data\n");
    for (int n = 1; n <= records; ++n)
        file.write(Record(n).toUtf8() + ',' + RecordBytes(n).toHex().toUpper() + '\n');
    return file.error() == QFile::NoError;
}

// The event loop's pulse: a 5 ms timer on the window's thread; a stall is a long gap between two
// of its ticks, and `at` says how many cards had been reported when the longest ended. The first
// card's gaps are kept apart too: the page lays out its outcome and opens the run's table then.
class StallWatch {
public:
    StallWatch() {
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (now - last_ > longestNs) {
                longestNs = now - last_;
                at = cards;
            }
            if (cards > 1)
                longestLaterNs = std::max(longestLaterNs, now - last_);
            last_ = now;
        });
    }
    void Start() {
        clock_.start();
        last_ = 0;
        ticker_.start(5);
    }
    void Stop() { ticker_.stop(); }

    size_t cards = 0; // reported so far
    qint64 longestNs = 0;
    qint64 longestLaterNs = 0; // once the first card is reported
    size_t at = 0;

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// Problems the run found, each on stderr; the figure line still prints.
int problems = 0;
void Problem(const QString& text) {
    ++problems;
    std::fprintf(stderr, "PROBLEM: %s\n", qPrintable(text));
}
// A problem that ends the run: what follows could not be measured.
int Abandon(const QString& text) {
    Problem(text);
    return 1;
}

QString ResultText(AttemptResult result) {
    return QString::fromUtf8(cardrw::issuance::ResultName(result).data(),
                             static_cast<qsizetype>(cardrw::issuance::ResultName(result).size()));
}

// Every record issued once, to a card of its own that holds the record's bytes in the sector.
void CheckExport(IssuanceView& view, const QTemporaryDir& dir, int records) {
    const QString path = dir.filePath(QStringLiteral("issued.csv"));
    QFile file(path);
    if (!view.ExportIssuer(path) || !file.open(QIODevice::ReadOnly)) {
        Problem(QStringLiteral("the issuer's export failed: %1").arg(view.Status()));
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.size() != records + 1)
        Problem(QStringLiteral("the export holds %1 records, not %2").arg(lines.size() - 1).arg(records));
    QSet<QString> cards, seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        const int n = fields[0].mid(1).toInt();
        if (fields.size() != 5 || fields[0] != Record(n) || fields[3] != QLatin1String("issued")) {
            Problem(QStringLiteral("export line %1: %2").arg(i + 1).arg(lines[i]));
            continue;
        }
        if (seen.contains(fields[0]) || cards.contains(fields[1]))
            Problem(QStringLiteral("export line %1: record or card seen before: %2").arg(i + 1).arg(lines[i]));
        seen.insert(fields[0]);
        cards.insert(fields[1]);
        QFile card(dir.filePath(QStringLiteral("cards/%1.bin").arg(fields[1])));
        const QByteArray image = card.open(QIODevice::ReadOnly) ? card.readAll() : QByteArray();
        if (image.mid(kSector * 64, 48) != RecordBytes(n))
            Problem(
                QStringLiteral("card %1 does not hold %2's bytes in sector %3").arg(fields[1], fields[0]).arg(kSector));
    }
    if (QFile::exists(
            dir.filePath(QStringLiteral("cards/%1.bin").arg(issuance_plan::Card(issuance_plan::kSwappedCard)))))
        Problem(QStringLiteral("the card swapped out between poll and write was written"));
}

void CheckTable(IssuanceView& view, int records) {
    RecordTableModel& table = view.Records();
    while (table.canFetchMore())
        table.fetchMore();
    if (table.rowCount() != records)
        Problem(QStringLiteral("the page's table has %1 rows for %2 records").arg(table.rowCount()).arg(records));
    for (int row = 0; row < table.rowCount(); ++row)
        if (table.StateOf(row) != cardrw::issuance::RecordState::Issued)
            Problem(QStringLiteral("row %1 (%2) is %3")
                        .arg(row + 1)
                        .arg(table.RecordOf(row), RecordTableModel::StateText(table.StateOf(row))));
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // Nothing of the person running it (key profiles, settings) is read or written.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_issuance_view SIM_PATH [RECORDS] [POLL_MS]\n");
        return 2;
    }
    const int records = argc > 2 ? std::atoi(argv[2]) : 200;
    const int pollMs = argc > 3 ? std::atoi(argv[3]) : cardrw::kDefaultPollMs;
    if (records < issuance_plan::kFewestRecords || pollMs < 1) {
        std::fprintf(stderr, "at least %d records, and a poll interval above 0\n", issuance_plan::kFewestRecords);
        return 2;
    }
    QTranslator english; // the page's texts with their plurals, as the tests read them
    if (english.load(QStringLiteral("cardrw-station_en"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&english);
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    if (!QDir().mkpath(dir.filePath(QStringLiteral("cards"))) || !WriteList(list, records))
        return 1;

    ControlledSim sim(QString::fromLocal8Bit(argv[1]),
                      {QStringLiteral("--control"), QStringLiteral("--card"), dir.filePath(QStringLiteral("cards"))});
    if (sim.device.isEmpty()) {
        std::fprintf(stderr, "cardrw-sim did not start\n");
        return 1;
    }
    StationWindow window;
    window.show();
    window.ShowIssuance();
    window.Bar().SetPort(sim.device);
    bool opened = false;
    QObject::connect(&window.Session(), &ReaderSession::opened, [&] {
        opened = true;
        EventWait::Wake();
    });
    window.OpenPort();
    if (!EventWait::Until([&] { return opened; }, 30000)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    IssuanceView& view = window.Issuance();
    view.ListPath().setText(list);
    view.JobName().setText(QStringLiteral("bench"));
    view.Sector().setValue(kSector);
    view.OperatorName().setText(QStringLiteral("bench"));
    view.JournalPath().setText(dir.filePath(QStringLiteral("journal.sqlite")));
    view.SetPortName(sim.device);
    view.SetPollInterval(pollMs);

    std::vector<issuance_plan::Report> reported;
    StallWatch stalls;
    QString countsWhileRunning; // the page's counts line as the last card left it, before the run ended
    bool ended = false;
    QObject::connect(&view, &IssuanceView::cardDone, [&] {
        const auto& report = *view.LastReport();
        reported.push_back(
            {QString::fromStdString(cardrw::UidText(report.uid)), report.result.value_or(AttemptResult::NoCard)});
        stalls.cards = reported.size();
        countsWhileRunning = view.CountsText();
        EventWait::Wake();
    });
    QObject::connect(&view, &IssuanceView::runEnded, [&] {
        ended = true;
        EventWait::Wake();
    });

    const std::vector<issuance_plan::Turn> plan = issuance_plan::Plan(records);
    QElapsedTimer run, step;
    double cardMs = 0, departureMs = 0, lostMs = 0; // present to report; absent to two empty polls
    size_t expected = 0;
    stalls.Start();
    run.start();
    if (!view.Start()) {
        std::fprintf(stderr, "the run did not start: %s\n", qPrintable(view.Status()));
        return 1;
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        const issuance_plan::Turn& turn = plan[i];
        expected += turn.reports.size();
        if (turn.loseWrite && !sim.Command(QStringLiteral("lose write")))
            return Abandon(QStringLiteral("lose write not acknowledged"));
        step.start();
        if (!sim.Command(QStringLiteral("present ") + turn.card))
            return Abandon(QStringLiteral("present %1 not acknowledged").arg(turn.card));
        if (!EventWait::Until([&] { return reported.size() >= expected; }, kTurnDeadlineMs)) {
            return Abandon(QStringLiteral("turn %1 (%2): %3 cards reported of %4 after %5 s; the page says: %6 / %7")
                               .arg(i + 1)
                               .arg(turn.card)
                               .arg(reported.size())
                               .arg(expected)
                               .arg(kTurnDeadlineMs / 1000)
                               .arg(view.OutcomeText(), view.Status()));
        }
        (turn.loseWrite ? lostMs : cardMs) += step.nsecsElapsed() / 1e6;
        step.start();
        if (!sim.Command(QStringLiteral("absent; polls 2"), QStringLiteral("absent")) ||
            !sim.Await(QStringLiteral("polls 2")))
            return Abandon(QStringLiteral("the empty field was not polled twice after turn %1").arg(i + 1));
        departureMs += step.nsecsElapsed() / 1e6;
    }
    if (!EventWait::Until([&] { return ended; }, kTurnDeadlineMs))
        Problem(QStringLiteral("the run did not end after the last card: %1").arg(view.Status()));
    const double seconds = run.nsecsElapsed() / 1e9;
    stalls.Stop();

    // The run as the plan has it, card by card.
    size_t k = 0;
    for (const auto& turn : plan)
        for (const auto& want : turn.reports) {
            if (k >= reported.size())
                break;
            if (reported[k].uid != want.uid || reported[k].result != want.result)
                Problem(QStringLiteral("card %1 reported %2 %3, the plan says %4 %5")
                            .arg(k + 1)
                            .arg(reported[k].uid, ResultText(reported[k].result), want.uid, ResultText(want.result)));
            ++k;
        }
    if (reported.size() != expected)
        Problem(QStringLiteral("%1 cards reported, the plan has %2").arg(reported.size()).arg(expected));
    for (const QString& line :
         {QStringLiteral("swapped %1>%2").arg(issuance_plan::Card(issuance_plan::kSwappedCard), issuance_plan::kSlidIn),
          QStringLiteral("lost write")})
        if (!sim.said.contains(line))
            Problem(QStringLiteral("the simulator never said '%1'").arg(line));
    if (!view.Status().contains(QStringLiteral("every record is issued")))
        Problem(QStringLiteral("the page's status: %1").arg(view.Status()));
    CheckTable(view, records);
    CheckExport(view, dir, records);

    // The page's own figure, as it stood after the last card and after the run ended.
    const auto pageRate = [](const QString& counts) {
        const auto match = QRegularExpression(QStringLiteral("([0-9.]+) cards a minute")).match(counts);
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    const double rate = reported.size() * 60.0 / seconds;
    const double pageRunning = pageRate(countsWhileRunning), pageEnded = pageRate(view.CountsText());
    if (std::abs(pageEnded - rate) > rate * 0.05)
        Problem(QStringLiteral("the page says %1 cards a minute once the run ended (\"%2\"), %3 after the last card; "
                               "measured: %4")
                    .arg(pageEnded)
                    .arg(view.CountsText())
                    .arg(pageRunning)
                    .arg(rate, 0, 'f', 1));
    const auto floor = issuance_plan::PlanFloor(plan, pollMs, kAnswerWindowMs, kBeepPauseMs);
    const auto lostTurns = std::count_if(plan.begin(), plan.end(), [](const auto& t) { return t.loseWrite; });
    const auto otherTurns = static_cast<double>(plan.size()) - static_cast<double>(lostTurns);
    std::printf(
        "station issuance page, %d records, poll %d ms: %zu cards reported in %.1f s: %.1f cards a minute "
        "(the page: %.1f after the last card, %.1f once ended); ceiling %.1f cards a minute (%d polls a card); "
        "the plan's floor %.1f s (%d poll intervals); a turn %.1f ms present to report, %.1f ms absent to two "
        "empty polls, the lost reply %.1f ms; longest GUI stall %.1f ms (after card %zu; %.1f ms after the first "
        "card); %s\n",
        records, pollMs, reported.size(), seconds, rate, pageRunning, pageEnded,
        issuance_plan::CeilingPerMinute(pollMs), issuance_plan::kPollsPerCard, floor.ms / 1000.0, floor.pollIntervals,
        cardMs / otherTurns, departureMs / static_cast<double>(plan.size()),
        lostTurns > 0 ? lostMs / static_cast<double>(lostTurns) : 0.0, stalls.longestNs / 1e6, stalls.at,
        stalls.longestLaterNs / 1e6,
        problems == 0 ? "checked: one issued row per record, the export equal to the card files" : "PROBLEMS (above)");
    return problems == 0 ? 0 : 1;
}
