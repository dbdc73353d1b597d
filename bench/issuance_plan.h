#pragma once

// The cards of the issuance benchmark, turn by turn, as an operator's hand presents them to an
// issuance run against cardrw-sim --control, and what that run cannot do faster than: the time the
// plan takes when every request, journal write and repaint is instant. bench/issue_events.sh
// presents the same turns to cardrw-cli issue.

#include "issuance/attempt_result.h"

#include <QString>

#include <vector>

namespace issuance_plan {

using cardrw::issuance::AttemptResult;

// A card the run reports, and how.
struct Report {
    QString uid;
    AttemptResult result;
};

// One card in the field, from `present` until the run has reported every card of the turn; the
// hand then takes it away and waits for two polls of the empty field, which the run needs to take
// a card as gone, before the next turn.
struct Turn {
    QString card; // as `present` takes it: "A0000005>B0000001" for a swap
    std::vector<Report> reports;
    bool loseWrite = false; // the write's reply is lost on the line after the card took it
};

inline QString Card(int n) {
    return QStringLiteral("A%1").arg(n, 7, 10, QLatin1Char('0'));
}
inline const QString kSlidIn = QStringLiteral("B0000001");
constexpr int kSwappedCard = 5; // its record goes to kSlidIn, read back in the same turn
constexpr int kLostCard = 10;   // its write's reply is lost: presented again, read back
constexpr int kFewestRecords = kLostCard;

// Records R001... to cards: card n takes record n, but the fifth card is swapped for B0000001
// between poll and write (B0000001 takes the write, both cards hold the record in doubt, and
// B0000001, polled next in the same turn, is read back and issued it; the fifth card gets none);
// the first card comes back once after the second (skipped: it holds R001); the tenth card's
// write reply is lost (in doubt), and the card is presented again and read back.
inline std::vector<Turn> Plan(int records) {
    std::vector<Turn> turns;
    const auto issue = [&](int n) { turns.push_back({Card(n), {{Card(n), AttemptResult::Issued}}}); };
    issue(1);
    issue(2);
    turns.push_back({Card(1), {{Card(1), AttemptResult::SkippedAlreadyIssued}}});
    for (int n = 3; n <= records; ++n) {
        if (n == kSwappedCard) {
            turns.push_back(
                {Card(n) + '>' + kSlidIn, {{Card(n), AttemptResult::Unknown}, {kSlidIn, AttemptResult::Issued}}});
            continue;
        }
        if (n == kLostCard)
            turns.push_back({Card(n), {{Card(n), AttemptResult::Unknown}}, true});
        issue(n);
    }
    return turns;
}

inline int Reports(const std::vector<Turn>& turns) {
    int count = 0;
    for (const Turn& turn : turns)
        count += static_cast<int>(turn.reports.size());
    return count;
}

// Poll intervals per card: the poll that finds it, then the two that find the field empty.
constexpr int kPollsPerCard = 3;

// What the plan costs when everything is instant but the waits the run makes on purpose: the poll
// interval before every poll but the first; for the lost reply its answer window and then as long
// again of a quiet line, so that a late reply cannot be taken for the next request's; and the
// pauses between the three short beeps of each card not issued (the swapped one, the lost reply).
struct Floor {
    int pollIntervals = 0;
    int ms = 0;
};

inline Floor PlanFloor(const std::vector<Turn>& turns, int pollMs, int answerWindowMs, int beepPauseMs) {
    Floor floor;
    int failed = 0, lost = 0;
    for (const Turn& turn : turns) {
        // A swap's card departs at the first poll that finds the card slid in, which is then polled.
        floor.pollIntervals += kPollsPerCard + (turn.reports.size() > 1 ? 2 : 0);
        for (const Report& report : turn.reports)
            failed += report.result == AttemptResult::Unknown ? 1 : 0;
        lost += turn.loseWrite ? 1 : 0;
    }
    floor.pollIntervals -= 1; // the run's first poll goes out at once
    floor.ms = floor.pollIntervals * pollMs + lost * 2 * answerWindowMs + failed * 2 * beepPauseMs;
    return floor;
}

// The simulator's ceiling: cards a minute when a card costs its three poll intervals and nothing else.
inline double CeilingPerMinute(int pollMs) {
    return 60000.0 / (kPollsPerCard * pollMs);
}

} // namespace issuance_plan
