// A record's data is never on two cards, and every card that may hold it is named in the
// journal: tried with a reply lost, a request lost or another card answering at every card
// request of a run, with and without new keys.
#include "issuance/data_digest.h"
#include "operations/card_report_text.h"
#include "operations/issuance_engine.h"
#include "protocol/hex_digits.h"
#include "scripted_card_station.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace cardrw;
using namespace cardrw::issuance;
using namespace cardrw::issuance::testing;

namespace {
struct IssuanceRun {
    IssuanceFile file;
    ScriptedStation station;
    std::vector<CardReport> reports;
    IssuanceEngine::Step step = IssuanceEngine::Step::CardDone;
};

class IssuanceDoubtTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        journal_ = std::make_unique<Journal>(dir_.filePath(QStringLiteral("journal.sqlite")).toStdString(),
                                             Journal::Access::Issue);
    }

    // Issues `rows` rows to cards presented in the order of `cards`, one job per run.
    IssuanceRun Issue(int rows, bool withKeys, const std::vector<int>& cards, int cardCount,
                      const std::function<void(ScriptedStation&)>& arrange) {
        IssuanceRun run;
        run.file = ParseIssuanceFile(RowsCsv(rows, withKeys));
        run.station.cards = FreshCards(cardCount);
        for (int card : cards)
            run.station.Present(card);
        arrange(run.station);
        IssuanceEngine engine(*journal_, run.station, run.file, {Job(), 1, KeyType::A, kFactoryKey, "/dev/test", false},
                              [&](const CardReport& r) { run.reports.push_back(r); });
        run.step = engine.Run();
        return run;
    }

    QString Job() const { return QStringLiteral("job %1").arg(runs_); }
    // Each run's cards are new cards with the same UIDs as the last run's: a journal of their own,
    // so that no card holds another job's record.
    void NextJob() {
        ++runs_;
        journal_.reset();
        journal_ = std::make_unique<Journal>(
            dir_.filePath(QStringLiteral("journal-%1.sqlite").arg(runs_)).toStdString(), Journal::Access::Issue);
    }

    // Every card holding a record's data is the one card the journal names for it: issued to
    // that card, or in doubt on it. Returns what is wrong, or "".
    std::string Violations(const IssuanceRun& run) {
        QString wrong;
        std::map<QString, QString> issuedTo;
        for (const AttemptRow& a : journal_->Attempts(Job()))
            if (a.result == AttemptResult::Issued)
                issuedTo[a.record] = a.uid;
        std::map<QString, QString> inDoubtOn;
        for (const AttemptRow& a : journal_->UnknownRows(Job()))
            inDoubtOn[a.record] = a.Holder();
        for (const IssuanceRow& row : run.file.rows) {
            std::vector<QString> holders;
            for (const ScriptedCard& card : run.station.cards)
                if (card.data == row.data)
                    holders.push_back(CardText(card.uid));
            if (holders.size() > 1)
                wrong += row.record + " is on " + QString::number(holders.size()) + " cards; ";
            for (const QString& card : holders) {
                const bool named = issuedTo[row.record] == card || inDoubtOn[row.record] == card;
                if (!named)
                    wrong += row.record + " is on card " + card + ", which the journal does not name for it; ";
            }
            if (issuedTo.contains(row.record) && holders != std::vector<QString>{issuedTo[row.record]})
                wrong += row.record + " is issued to " + issuedTo[row.record] + " but not (only) on it; ";
        }
        return wrong.toStdString();
    }

    QTemporaryDir dir_;
    std::unique_ptr<Journal> journal_;
    int runs_ = 0;
};

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::LoseReply:
        return "reply lost";
    case Fault::LoseRequest:
        return "request lost";
    case Fault::OtherCardAnswers:
        return "another card answers";
    case Fault::DamageReply:
        return "reply damaged";
    case Fault::None:
        break;
    }
    return "none";
}
} // namespace

// Three rows, cards 0 to 3 presented twice and card 4 (the one that may answer in another's
// place) once at the end: whatever single request goes wrong (its reply lost or damaged, the
// request lost, another card answering), the invariant holds, and every row ends issued on one card.
TEST_F(IssuanceDoubtTest, ARecordIsNeverOnTwoCardsWhateverRequestGoesWrong) {
    const std::vector<int> order{0, 1, 2, 3, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
    for (bool withKeys : {false, true}) {
        int clean = 0;
        {
            NextJob();
            const IssuanceRun run = Issue(3, withKeys, order, 5, [](ScriptedStation&) {});
            ASSERT_EQ(run.step, IssuanceEngine::Step::AllIssued);
            clean = run.station.requests;
        }
        for (Fault fault : {Fault::LoseReply, Fault::LoseRequest, Fault::OtherCardAnswers, Fault::DamageReply}) {
            for (int at = 1; at <= clean; ++at) {
                NextJob();
                SCOPED_TRACE(std::string(FaultName(fault)) + " at request " + std::to_string(at) +
                             (withKeys ? " with keys" : " without keys"));
                const IssuanceRun run = Issue(3, withKeys, order, 5, [&](ScriptedStation& s) {
                    s.fault = fault;
                    s.faultAt = at;
                    s.faultCard = 4;
                });
                EXPECT_EQ(Violations(run), "");
                EXPECT_EQ(run.step, IssuanceEngine::Step::AllIssued);
                EXPECT_EQ(journal_->IssuedRecords(Job()).size(), 3u);
                for (const CardReport& r : run.reports) {
                    if (r.result == AttemptResult::Issued)
                        continue;
                    EXPECT_FALSE(r.detail.isEmpty()) << CardReportLine(r).toStdString();
                }
            }
        }
    }
}

// Two requests go wrong: the second during the read-back of a card in doubt, or anywhere later.
TEST_F(IssuanceDoubtTest, ARecordIsNeverOnTwoCardsWhenTheCheckGoesWrongToo) {
    const std::vector<int> order{0, 1, 2, 0, 1, 2, 4, 0, 1, 2, 4, 3};
    for (bool withKeys : {false, true}) {
        for (int first = 1; first <= 8; ++first) {
            for (int second = first + 1; second <= first + 8; ++second) {
                for (Fault fault :
                     {Fault::LoseReply, Fault::LoseRequest, Fault::OtherCardAnswers, Fault::DamageReply}) {
                    NextJob();
                    SCOPED_TRACE(std::string(FaultName(fault)) + " at requests " + std::to_string(first) + " and " +
                                 std::to_string(second) + (withKeys ? " with keys" : " without keys"));
                    const IssuanceRun run = Issue(3, withKeys, order, 5, [&](ScriptedStation& s) {
                        s.fault = fault;
                        s.faultAt = first;
                        s.faultAgainAt = second;
                        s.faultCard = 4;
                    });
                    EXPECT_EQ(Violations(run), "");
                }
            }
        }
    }
}
