// How long the issuance page's table takes to read the journal again after a card, for lists of
// growing size: the query, every row fetched, and the sorted, filtered view over them. The page
// does this on the GUI thread after each card, so it bounds the stall a card causes.
//   bench_issuance_table [RECORDS...]
#include "bench_statistics.h"
#include "issuance/journal.h"
#include "station/record_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
// A journal where every other record of the list was issued, one in ten of the rest tried and failed.
void FillJournal(Journal& journal, const QStringList& records) {
    for (int i = 0; i < records.size(); i += 2) {
        AttemptStart start{"bench", records[i], Uid{0xA0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)},
                           2,       "00",       "/dev/pts/0"};
        const int64_t id = journal.BeginAttempt(start);
        journal.FinishAttempt(id, {.result = i % 20 == 0 ? AttemptResult::VerifyFailed : AttemptResult::Issued});
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{200, 10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    for (const int size : sizes) {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("journal.sqlite")).toStdString();
        QStringList records;
        for (int i = 0; i < size; ++i)
            records << QStringLiteral("R%1").arg(i, 6, 10, QChar('0'));
        {
            Journal writer(path, Journal::Access::Issue);
            FillJournal(writer, records);
        }
        Journal journal(path, Journal::Access::Read);
        station::RecordTableModel model;
        station::RecordFilter filter;
        filter.setSourceModel(&model);
        filter.sort(station::RecordTableModel::kLine);
        model.Show(journal.Connection(), QStringLiteral("bench"), records);
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            model.Refresh();
            ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%d records (%d rows shown): refresh median %.1f ms, slowest %.1f ms\n", size, filter.rowCount(),
                    Median(ms), *std::max_element(ms.begin(), ms.end()));
        model.Clear();
    }
    return 0;
}
