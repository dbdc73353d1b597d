// What the journal costs a card, for journals of growing size: the checks a run makes before it
// writes a card (the journal still where it was opened, the records of other jobs on the card, its
// records in doubt, an issue of the job to it) and the two commits of its attempt (begun, then
// finished), each checkpointed into the journal's file as a run does. With `--log-only` the commits
// stay in the write-ahead log instead (SQLite's default), to show what the checkpoint adds.
//   bench_journal_card [--log-only] [ATTEMPTS...]
#include "bench_statistics.h"
#include "issuance/journal.h"
#include "protocol/hex_digits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
Uid Card(int n) {
    return {0xA0, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

// Ten jobs' attempts, written in one transaction: nine in ten issued, the rest failed or in doubt.
void Fill(Journal& journal, int attempts) {
    QSqlQuery query(journal.Connection());
    query.exec(QStringLiteral("BEGIN"));
    query.prepare(
        QStringLiteral("INSERT INTO attempt (job, record, uid, sector, started, finished, result, port) "
                       "VALUES (?, ?, ?, 2, '2027-01-04T00:00:00.000Z', '2027-01-04T00:00:01.000Z', ?, 'x')"));
    for (int i = 0; i < attempts; ++i) {
        query.addBindValue(QStringLiteral("job %1").arg(i % 10));
        query.addBindValue(QStringLiteral("R%1").arg(i));
        query.addBindValue(QString::fromStdString(UidText(Card(i))));
        query.addBindValue(i % 10 == 3   ? QStringLiteral("unknown")
                           : i % 10 == 7 ? QStringLiteral("no-reply")
                                         : QStringLiteral("issued"));
        query.exec();
    }
    QSqlQuery(journal.Connection()).exec(QStringLiteral("COMMIT"));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool logOnly = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log-only") == 0)
            logOnly = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {200, 10000, 100000};
    for (const int size : sizes) {
        QTemporaryDir dir(QStringLiteral("bench-journal-XXXXXX")); // on the disk, not in a memory file system
        const std::string path = dir.filePath(QStringLiteral("journal.sqlite")).toStdString();
        {
            // Filled behind the journal's back, so opened again: the journal in use takes writes
            // it did not make for another program's.
            Journal created(path, Journal::Access::Issue);
            Fill(created, size);
        }
        Journal journal(path, Journal::Access::Issue);
        if (logOnly)
            QSqlQuery(journal.Connection()).exec(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
        std::vector<double> checks, commits;
        for (int card = 0; card < 200; ++card) {
            const Uid uid = Card(size + card);
            QElapsedTimer timer;
            timer.start();
            journal.EnsureInPlace();
            journal.OtherJobsOnCard("new job", uid, {2});
            journal.UnknownRows("new job", uid);
            journal.IssuedTo("new job", uid);
            checks.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            const int64_t id = journal.BeginAttempt({"new job", "N" + QString::number(card), uid, 2, "00", "x"});
            journal.FinishAttempt(id, {.result = AttemptResult::Issued});
            commits.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%d attempts%s: checks before a card median %.2f ms (slowest %.2f), its two commits median %.2f "
                    "ms (slowest %.2f)\n",
                    size, logOnly ? ", commits left in the log" : "", Median(checks),
                    *std::max_element(checks.begin(), checks.end()), Median(commits),
                    *std::max_element(commits.begin(), commits.end()));
    }
    return 0;
}
