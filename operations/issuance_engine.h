#pragma once

#include "card/translated.h"
#include "issuance/issuance_file.h"
#include "issuance/journal.h"
#include "issuance/other_jobs.h"
#include "operations/card_station.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cardrw {

struct IssuanceSettings {
    QString job;
    int sector = 1;
    KeyType keyType = KeyType::A;
    Key key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    QString port;              // kept in the journal with each attempt
    bool again = false;        // a card already issued in the job gets the next row all the same
    QString operatorName = {}; // kept in the journal with each attempt
    // Asked when a card holds other jobs' records on a sector this job writes.
    issuance::OverwriteOtherJobs overwriteOtherJobs = {};
};

// The one line the operator sees for a card.
struct CardReport {
    QString record; // empty when the card got no row
    Uid uid{};
    std::optional<issuance::AttemptResult> result; // nothing when nothing was journalled
    QString detail;                                // why, for anything but a plain success, in English as journalled
    QString issuedAt;                              // for a card issued before: when
    std::vector<Uid> holders = {}; // in doubt: the cards that may hold the record, when not only this one
    bool heldByOtherJob = false;   // refused, nothing written: the card holds another job's record
    QString shownDetail = {};      // `detail` in the window's language; empty: as `detail`

    const QString& ShownDetail() const { return shownDetail.isEmpty() ? detail : shownDetail; }
};

// Issues the rows of a validated file, one card at a time, journalling every attempt before the
// card is touched and its outcome before the next card is taken.
class IssuanceEngine {
public:
    enum class Step {
        CardDone,  // a card was handled and reported; it may still be in the field
        AllIssued, // every row of the file is issued in the job
        Stopped,   // the station asked to stop
    };

    IssuanceEngine(issuance::Journal& journal, CardStation& station, const issuance::IssuanceFile& file,
                   IssuanceSettings settings, std::function<void(const CardReport&)> report);

    // Waits until the card handled last has left the field, then for a card, handles it and
    // reports it. Returns once the card's outcome is journalled and reported, without waiting for
    // it to leave: a caller that takes no more cards ends there.
    Step IssueNextCard();
    // IssueNextCard until every row is issued or the station stops.
    Step Run();

    // Rows of the file not yet issued in the job (those waiting for their own card included).
    size_t RowsLeft();

private:
    class RowWrite;   // one row written to the card in hand (issuance_row_write.cpp)
    class DoubtCheck; // a card that may hold records read back for them (issuance_doubt_check.cpp)

    // What a card read back holds of a row already.
    struct OnCard {
        bool mayHoldRow = false; // part of the row's data may be on the card: no failure frees the record
        std::set<int> data = {}; // sectors holding the row's data
        std::set<int> keys = {}; // sectors whose keys are the row's new keys
    };

    // Refuses a card that holds other jobs' records, unless the operator says otherwise.
    CardReport HandleCard(const Uid& uid);
    // The card as this job sees it: read back for the records it may hold, else given the next.
    CardReport HandleCardOfThisJob(const Uid& uid);
    void ReportUnfinished(const Uid& uid) noexcept;
    // Reads the card back for the records it may hold. A report when that settled the card's
    // attempt; nothing when the card holds none of them and may take another record (`freed`
    // then names those it was freed of).
    std::optional<CardReport> CheckInDoubt(const Uid& uid, const std::vector<issuance::AttemptRow>& doubts,
                                           QString& freed);
    // The card holds no record in doubt: it is skipped when issued already, else takes the next.
    CardReport IssueAnother(const Uid& uid);
    // Writes the row to each of its sectors and reads each back, then writes the keys of each;
    // what `onCard` holds already is not written again.
    CardReport Issue(const Uid& uid, const issuance::IssuanceRow& row, int64_t attemptId, const OnCard& onCard);
    std::map<int, SectorData> SectorsOf(const issuance::IssuanceRow& row) const;
    // Journals the attempt's end with the English of `detail`, and reports it in both.
    CardReport Finish(const Uid& uid, const issuance::IssuanceRow& row, int64_t attemptId, issuance::AttemptEnd end,
                      const card::Said& detail);
    issuance::AttemptStart StartFor(const Uid& uid, const issuance::IssuanceRow& row) const;
    const issuance::IssuanceRow* RowOf(const QString& record) const;
    Key ReadKeyAfterTrailer(const issuance::TrailerValues& trailer) const;

    issuance::Journal& journal_;
    CardStation& station_;
    const issuance::IssuanceFile& file_;
    IssuanceSettings settings_;
    std::vector<QString> records_;
    std::function<void(const CardReport&)> report_;
    std::optional<Uid> inField_; // the card handled last, until it has left
    std::set<int> sectors_;      // every sector a row of the job writes
};

} // namespace cardrw
