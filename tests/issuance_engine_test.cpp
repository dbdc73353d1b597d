#include "issuance/data_digest.h"
#include "issuance/journal_listing.h"
#include "operations/card_report_text.h"
#include "operations/issuance_engine.h"
#include "protocol/hex_digits.h"
#include "scripted_card_station.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace cardrw;
using namespace cardrw::issuance;
using namespace cardrw::issuance::testing;

namespace {
class IssuanceEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        journal_ = std::make_unique<Journal>(JournalPath(), Journal::Access::Issue);
    }

    std::string JournalPath() const { return dir_.filePath(QStringLiteral("journal.sqlite")).toStdString(); }

    // A job of new cards whose UIDs other jobs' cards had: a journal of its own, so that no card
    // holds another job's record.
    void UseJob(const QString& job) {
        job_ = job;
        journal_.reset();
        journal_ = std::make_unique<Journal>(dir_.filePath(job + ".sqlite").toStdString(), Journal::Access::Issue);
    }

    void UseFile(const std::string& csv) {
        file_ = ParseIssuanceFile(csv);
        ASSERT_TRUE(file_.Accepted());
    }

    IssuanceEngine::Step Run(bool again = false) {
        IssuanceEngine engine(*journal_, station_, file_, {job_, 1, KeyType::A, kFactoryKey, "/dev/test", again},
                              [this](const CardReport& r) { reports_.push_back(r); });
        return engine.Run();
    }

    // Record -> number of issued attempts in the job.
    std::map<QString, int> IssuedCounts() {
        std::map<QString, int> counts;
        for (const AttemptRow& a : journal_->Attempts(job_))
            counts[a.record] += a.result == AttemptResult::Issued ? 1 : 0;
        return counts;
    }

    const SectorData& DataOf(const QString& record) const {
        for (const auto& row : file_.rows) {
            if (row.record == record)
                return row.data;
        }
        throw std::logic_error("no such record");
    }

    QTemporaryDir dir_;
    QString job_ = "job";
    std::unique_ptr<Journal> journal_;
    IssuanceFile file_;
    ScriptedStation station_;
    std::vector<CardReport> reports_;
};
} // namespace

TEST_F(IssuanceEngineTest, IssuesOneRowPerCardAndStopsWhenAllAreIssued) {
    UseFile(RowsCsv(3));
    station_.cards = FreshCards(4);
    for (int card : {0, 1, 2, 3})
        station_.Present(card);
    EXPECT_EQ(Run(), IssuanceEngine::Step::AllIssued);

    ASSERT_EQ(reports_.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports_[i].result, AttemptResult::Issued);
        EXPECT_EQ(station_.cards[i].data, file_.rows[i].data);
        EXPECT_EQ(reports_[i].record, file_.rows[i].record);
    }
    EXPECT_EQ(station_.cards[3].writes, 0);
    EXPECT_EQ(station_.beeps, 3);
    EXPECT_EQ(station_.script.size(), 3u); // the fourth card was never polled
    const auto attempts = journal_->Attempts(QString("job"));
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[1].uid, "10000001");
    EXPECT_EQ(attempts[1].dataSha256, DataSha256(file_.rows[1].data));
    EXPECT_EQ(attempts[1].port, "/dev/test");
    EXPECT_FALSE(attempts[1].keysChanged);
    EXPECT_LE(attempts[1].started, attempts[1].finished);
}

// A caller that takes one card more ends as soon as its outcome is journalled and reported; the
// card is waited out only before another is taken, and never taken again meanwhile.
TEST_F(IssuanceEngineTest, ACardIsWaitedOutOnlyBeforeTheNextIsTaken) {
    UseFile(RowsCsv(2));
    station_.cards = FreshCards(2);
    station_.script = {0, 0, kNoCard, kNoCard, 1};
    IssuanceEngine engine(*journal_, station_, file_, {job_, 1, KeyType::A, kFactoryKey, "/dev/test", false},
                          [this](const CardReport& r) { reports_.push_back(r); });
    EXPECT_EQ(engine.IssueNextCard(), IssuanceEngine::Step::CardDone);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(station_.script.size(), 4u); // no poll after the card was handled
    const auto attempts = journal_->Attempts(job_);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].result, AttemptResult::Issued);
    EXPECT_FALSE(attempts[0].finished.isEmpty());

    EXPECT_EQ(engine.IssueNextCard(), IssuanceEngine::Step::CardDone);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1].record, "R002");
    EXPECT_EQ(UidText(reports_[1].uid), "10000001");
    EXPECT_TRUE(station_.script.empty());
    EXPECT_EQ(station_.cards[0].writes, 1); // the card still there was not taken again
}

// Seen from another connection: the attempt is on disk as "unknown" when the card is written, and
// its outcome is on disk before a card is taken.
TEST_F(IssuanceEngineTest, CommitsTheAttemptBeforeTheWriteAndItsOutcomeBeforeTheNextCard) {
    UseFile(RowsCsv(2));
    station_.cards = FreshCards(2);
    station_.Present(0);
    station_.Present(1);
    Journal reader(JournalPath(), Journal::Access::Read);
    std::vector<QString> seenAtWrite;
    station_.afterWrite = [&] {
        const auto attempts = reader.Attempts();
        ASSERT_FALSE(attempts.empty());
        seenAtWrite.push_back(attempts.back().uid + " " + QString::fromLatin1(ResultName(attempts.back().result)) +
                              (attempts.back().finished.isEmpty() ? " open" : " closed"));
    };
    int polledCards = 0;
    station_.onCardPolled = [&](int) {
        ++polledCards;
        for (const AttemptRow& a : reader.Attempts())
            EXPECT_FALSE(a.finished.isEmpty()) << a.record.toStdString();
    };
    EXPECT_EQ(Run(), IssuanceEngine::Step::AllIssued);
    EXPECT_EQ(seenAtWrite, (std::vector<QString>{"10000000 unknown open", "10000001 unknown open"}));
    EXPECT_GE(polledCards, 2);
}

TEST_F(IssuanceEngineTest, ACardAlreadyIssuedIsReportedNotRewritten) {
    UseFile(RowsCsv(3));
    station_.cards = FreshCards(3);
    for (int card : {0, 1, 0, 2})
        station_.Present(card);
    EXPECT_EQ(Run(), IssuanceEngine::Step::AllIssued);

    ASSERT_EQ(reports_.size(), 4u);
    EXPECT_EQ(reports_[2].result, AttemptResult::SkippedAlreadyIssued);
    EXPECT_EQ(reports_[2].record, "R001");
    EXPECT_FALSE(reports_[2].issuedAt.isEmpty());
    EXPECT_EQ(CardReportLine(reports_[2]), "R001 10000000 skipped-already-issued: already issued in this job; not "
                                           "written again (issued " +
                                               reports_[2].issuedAt + ")");
    EXPECT_EQ(CardReportJson(reports_[1]), R"({"record":"R002","result":"issued","uid":"10000001"})");
    EXPECT_EQ(station_.cards[0].writes, 1);
    EXPECT_EQ(station_.cards[0].data, DataOf("R001"));
    EXPECT_EQ(station_.cards[2].data, DataOf("R003"));
    EXPECT_EQ(station_.beeps, 3); // none for the repeat
    EXPECT_EQ(IssuedCounts(), (std::map<QString, int>{{"R001", 1}, {"R002", 1}, {"R003", 1}}));
}

// The card issued again holds the new record only: the old one's issue is released as
// overwritten, and that record goes to the next card.
TEST_F(IssuanceEngineTest, AgainReissuesACardAndTheOverwrittenRecordGoesToTheNext) {
    UseFile(RowsCsv(2));
    station_.cards = FreshCards(2);
    station_.Present(0);
    station_.Present(0);
    station_.Present(1);
    EXPECT_EQ(Run(true), IssuanceEngine::Step::AllIssued);
    EXPECT_EQ(station_.cards[0].data, DataOf("R002"));
    EXPECT_EQ(station_.cards[1].data, DataOf("R001"));
    EXPECT_EQ(IssuedCounts(), (std::map<QString, int>{{"R001", 2}, {"R002", 1}}));
    EXPECT_EQ(journal_->Attempts(job_)[0].releasedBy, "overwritten: the card was issued record R002");
    const std::string exported = ExportCsv(*journal_, job_).toStdString();
    EXPECT_NE(exported.find("R001,10000001,"), std::string::npos) << exported;
    EXPECT_NE(exported.find("R002,10000000,"), std::string::npos) << exported;
}

// Failures that say nothing reached the card (or that it holds other data) never count as issued,
// get no beep, and leave their row for the next card.
TEST_F(IssuanceEngineTest, AFailedCardKeepsItsRowForTheNext) {
    struct Case {
        const char* name;
        std::function<void(ScriptedStation&)> arrange;
        AttemptResult result;
        QString replyUid;
    };
    const std::vector<Case> cases = {
        {"swap to a card that refuses the key",
         [](ScriptedStation& s) {
             s.cards.push_back({{0x10, 0, 0, 9}});
             s.cards.back().trailer.keyA[0] = 0x00;
             s.swapAtWrite = 3;
         },
         AttemptResult::Swapped, "10000009"},
        {"verify failure", [](ScriptedStation& s) { s.weakNextWrite = true; }, AttemptResult::VerifyFailed, ""},
        {"wrong key", [](ScriptedStation& s) { s.cards[0].trailer.keyA[0] = 0x00; }, AttemptResult::AuthFailed, ""},
        {"card left", [](ScriptedStation& s) { s.writeStatus = CardStatus::NoCard; }, AttemptResult::NoCard, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseJob(c.name);
        reports_.clear();
        UseFile(RowsCsv(2));
        station_ = ScriptedStation();
        station_.cards = FreshCards(3);
        c.arrange(station_);
        station_.Present(0);
        station_.Present(1);
        station_.Present(2);
        Run();

        ASSERT_EQ(reports_.size(), 3u);
        EXPECT_EQ(reports_[0].result, c.result);
        EXPECT_EQ(reports_[0].record, "R001");
        EXPECT_FALSE(reports_[0].detail.isEmpty());
        EXPECT_EQ(reports_[1].record, "R001"); // the row went to the next card
        EXPECT_EQ(reports_[1].result, AttemptResult::Issued);
        EXPECT_EQ(station_.cards[1].data, DataOf("R001"));
        EXPECT_EQ(reports_[2].record, "R002");
        EXPECT_EQ(station_.beeps, 2);
        const auto attempts = journal_->Attempts(job_);
        EXPECT_EQ(attempts[0].result, c.result);
        EXPECT_EQ(attempts[0].replyUid, c.replyUid);
        EXPECT_EQ(IssuedCounts(), (std::map<QString, int>{{"R001", 1}, {"R002", 1}}));
    }
}

// A write, read-back or keys request that may have reached the card without a read-back that
// confirmed it leaves the record in doubt: it goes to no other card, and the card that may hold
// it is read back when it comes again. Cards 0, 1, 0, 2 are presented for three rows.
TEST_F(IssuanceEngineTest, ARecordInDoubtStaysWithTheCardThatMayHoldIt) {
    struct Case {
        const char* name;
        bool withKeys;
        Fault fault;
        int at; // the card request that goes wrong: 1 write, 2 read-back, 3 keys
        std::string firstDetail;
        std::vector<std::string> heldByCard; // what cards 0, 1 and 2 hold at the end
        int writesOfCard0;
        std::vector<std::string> card0Requests; // when it comes back
    };
    const std::string fresh = "A FFFFFFFFFFFF", keyed = "A A0A1A2A3A4A5";
    const std::vector<Case> cases = {
        {"write reply lost",
         false,
         Fault::LoseReply,
         1,
         "write: no reply from the reader; the card may have been written",
         {"R001", "R002", "R003"},
         1,
         {"read 10000000 " + fresh}},
        {"write request lost",
         false,
         Fault::LoseRequest,
         1,
         "write: no reply from the reader",
         {"R001", "R002", "R003"},
         1,
         // read back twice alike: it holds none of the record, which is then written to it
         {"read 10000000 " + fresh, "read 10000000 " + fresh, "write 10000000 " + fresh, "read 10000000 " + fresh}},
        {"read-back reply lost",
         false,
         Fault::LoseReply,
         2,
         "written, not verified: no reply from the reader",
         {"R001", "R002", "R003"},
         1,
         {"read 10000000 " + fresh}},
        {"keys reply lost",
         true,
         Fault::LoseReply,
         3,
         "data written and verified; the keys may have been changed: no reply from the reader",
         {"R001", "R002", "R003"},
         1,
         {"read 10000000 " + keyed}},
        {"keys request lost",
         true,
         Fault::LoseRequest,
         3,
         "the keys may have been changed",
         {"R001", "R002", "R003"},
         1,
         {"read 10000000 " + keyed, "read 10000000 " + fresh, "keys 10000000 " + fresh}},
        {"another card takes the write",
         false,
         Fault::OtherCardAnswers,
         1,
         "write: the reader answered for card 10000002, not the card polled",
         {"R003", "R002", "R001"},
         1,
         // card 0, which may have taken the write too, is read back twice before it takes R003
         {"read 10000000 " + fresh, "read 10000000 " + fresh, "write 10000000 " + fresh, "read 10000000 " + fresh}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseJob(c.name);
        reports_.clear();
        UseFile(RowsCsv(3, c.withKeys));
        station_ = ScriptedStation();
        station_.cards = FreshCards(3);
        station_.fault = c.fault;
        station_.faultAt = c.at;
        station_.faultCard = 2;
        for (int card : {0, 1, 0, 2})
            station_.Present(card);
        size_t card0Back = 0;
        int polls = 0;
        station_.onCardPolled = [&](int) {
            if (++polls == 3)
                card0Back = station_.requestLog.size();
        };
        EXPECT_EQ(Run(), IssuanceEngine::Step::AllIssued);

        ASSERT_EQ(reports_.size(), 4u);
        EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
        EXPECT_NE(reports_[0].detail.toStdString().find(c.firstDetail), std::string::npos)
            << reports_[0].detail.toStdString();
        EXPECT_NE(reports_[0].detail.toStdString().find("read back here or the record is released"), std::string::npos);
        EXPECT_EQ(reports_[1].record, "R002"); // the record in doubt went to no other card
        for (int card = 0; card < 3; ++card)
            EXPECT_EQ(station_.cards[card].data, DataOf(QString::fromStdString(c.heldByCard[card]))) << "card " << card;
        EXPECT_EQ(station_.cards[0].writes, c.writesOfCard0);
        const std::vector<std::string> card0Requests(
            station_.requestLog.begin() + static_cast<long>(card0Back),
            station_.requestLog.begin() + static_cast<long>(card0Back) +
                static_cast<long>(std::min(c.card0Requests.size(), station_.requestLog.size() - card0Back)));
        EXPECT_EQ(card0Requests, c.card0Requests);
        if (c.withKeys) {
            for (int card = 0; card < 3; ++card)
                EXPECT_EQ(station_.cards[card].trailer, *file_.rows[0].trailer) << "card " << card;
        }
        EXPECT_EQ(IssuedCounts(), (std::map<QString, int>{{"R001", 1}, {"R002", 1}, {"R003", 1}}));
        EXPECT_TRUE(journal_->UnknownRows(job_).empty());
    }
}

// The journal says which card may hold a record in doubt, and whether its keys may have changed.
TEST_F(IssuanceEngineTest, JournalsTheCardInDoubtAndKeysThatMayHaveChanged) {
    UseFile(RowsCsv(2, true));
    station_.cards = FreshCards(3);
    station_.fault = Fault::LoseReply;
    station_.faultAt = 3; // the keys request
    station_.Present(0);
    Run();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(CardReportLine(reports_[0])
                  .toStdString()
                  .find("R001 10000000 unknown: data written and verified; the keys may have "
                        "been changed"),
              std::string::npos)
        << CardReportLine(reports_[0]).toStdString();
    const auto doubt = journal_->UnknownRows(job_, Uid{0x10, 0, 0, 0});
    ASSERT_EQ(doubt.size(), 1u);
    EXPECT_TRUE(doubt[0].keysUnknown);
    EXPECT_FALSE(doubt[0].finished.isEmpty());

    // A swap: the card that answered is the one named, and the record waits for it.
    UseJob("swap");
    reports_.clear();
    station_ = ScriptedStation();
    station_.cards = FreshCards(3);
    station_.swapAtWrite = 2;
    station_.Present(0);
    Run();
    ASSERT_EQ(reports_.size(), 1u);
    // The reply may also have been meant for another request: the polled card is named too.
    EXPECT_EQ(reports_[0].holders, (std::vector<Uid>{{0x10, 0, 0, 2}, {0x10, 0, 0, 0}}));
    EXPECT_NE(CardReportJson(reports_[0]).toStdString().find(R"("in_doubt_on":["10000002","10000000"])"),
              std::string::npos)
        << CardReportJson(reports_[0]).toStdString();
    EXPECT_EQ(journal_->UnknownRows(job_, Uid{0x10, 0, 0, 2}).size(), 1u);
    EXPECT_EQ(journal_->UnknownRows(job_, Uid{0x10, 0, 0, 0}).size(), 1u);
    EXPECT_TRUE(journal_->UnknownRows(job_, Uid{0x10, 0, 0, 1}).empty());
    EXPECT_EQ(journal_->Attempts(job_)[0].replyUid, "10000002");
}

// A stop while the keys request is out (kill -9, a lost port) leaves the keys unknown in the
// journal: the card, when it comes back, is read with the row's new keys first.
TEST_F(IssuanceEngineTest, TheKeysRequestIsJournalledBeforeItGoesOut) {
    UseFile(RowsCsv(1, true));
    station_.cards = FreshCards(1);
    station_.Present(0);
    Journal reader(JournalPath(), Journal::Access::Read);
    std::vector<bool> keysUnknownAt;
    station_.beforeRequest = [&](const std::string& what) {
        if (what == "keys")
            keysUnknownAt.push_back(reader.Attempts().back().keysUnknown);
    };
    Run();
    EXPECT_EQ(keysUnknownAt, std::vector<bool>{true});
    EXPECT_FALSE(journal_->Attempts().back().keysUnknown); // done: the keys are known to be changed
    EXPECT_TRUE(journal_->Attempts().back().keysChanged);
}

// The port is lost in the middle of a card: the card still gets its line, in doubt.
TEST_F(IssuanceEngineTest, ACardInHandWhenTheRunFailsStillGetsItsLine) {
    UseFile(RowsCsv(1));
    station_.cards = FreshCards(1);
    station_.Present(0);
    station_.beforeRequest = [](const std::string& what) {
        if (what == "read")
            throw std::runtime_error("the reader's port was lost");
    };
    EXPECT_THROW(Run(), std::runtime_error);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(CardReportLine(reports_[0]).toStdString().substr(0, 70),
              "R001 10000000 unknown: the run stopped before this attempt's outcome w");
    EXPECT_EQ(journal_->UnknownRows(job_, Uid{0x10, 0, 0, 0}).size(), 1u);
}

// The operator releases a record in doubt: the next card gets it, and the card that was in doubt
// is no longer read back for it.
TEST_F(IssuanceEngineTest, AReleasedRecordGoesToTheNextCard) {
    UseFile(RowsCsv(2));
    station_.cards = FreshCards(3);
    station_.fault = Fault::LoseReply;
    station_.faultAt = 1;
    station_.Present(0);
    Run();
    EXPECT_FALSE(journal_->Release(job_, "R002", "not in doubt")); // nothing to release
    const auto release = journal_->Release(job_, "R001", "card 10000000 broke in the printer");
    ASSERT_TRUE(release);
    EXPECT_EQ(release->holderUid, "10000000");
    EXPECT_FALSE(release->released.isEmpty());
    EXPECT_FALSE(journal_->Release(job_, "R001", "twice"));
    ASSERT_EQ(journal_->Releases(job_).size(), 1u);
    EXPECT_EQ(journal_->Releases(job_)[0].reason, "card 10000000 broke in the printer");

    reports_.clear();
    station_.Present(1);
    station_.Present(0);
    EXPECT_EQ(Run(), IssuanceEngine::Step::AllIssued);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0].record, "R001");
    EXPECT_EQ(UidText(reports_[0].uid), "10000001");
    EXPECT_EQ(reports_[1].record, "R002");
    EXPECT_EQ(station_.cards[0].data, DataOf("R002"));
    EXPECT_EQ(journal_->Attempts(job_)[0].releasedBy, "card 10000000 broke in the printer");
}

// A reply that does not say whether the card was written leaves the attempt "unknown": the row
// waits for that card, which is read back when it comes again.
TEST_F(IssuanceEngineTest, AnUnknownRowWaitsForItsCardAndIsCheckedFirst) {
    UseFile(RowsCsv(2));
    station_.cards = FreshCards(2);
    station_.writeStatus = CardStatus::BadReply;
    station_.Present(0);
    station_.Present(1);
    station_.Present(0);
    EXPECT_EQ(Run(), IssuanceEngine::Step::AllIssued);

    ASSERT_EQ(reports_.size(), 3u);
    EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
    EXPECT_EQ(reports_[1].record, "R002"); // R001 is not given to another card
    EXPECT_EQ(reports_[2].record, "R001");
    EXPECT_EQ(reports_[2].result, AttemptResult::Issued);
    EXPECT_EQ(station_.cards[0].data, DataOf("R001"));
    EXPECT_EQ(IssuedCounts(), (std::map<QString, int>{{"R001", 1}, {"R002", 1}}));
}

TEST_F(IssuanceEngineTest, WritesKeysAfterTheVerifiedDataAndJournalsThatTheyChanged) {
    UseFile(RowsCsv(1, true));
    station_.cards = FreshCards(1);
    station_.Present(0);
    Run();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].result, AttemptResult::Issued);
    EXPECT_EQ(station_.cards[0].trailer, *file_.rows[0].trailer);
    EXPECT_TRUE(journal_->Attempts()[0].keysChanged);
}

// Stopped after the keys were changed: the check reads with the row's new key and issues without
// writing again.
TEST_F(IssuanceEngineTest, AnUnknownCardWithItsNewKeysIsIssuedWithoutASecondWrite) {
    UseFile(RowsCsv(1, true));
    station_.cards = FreshCards(1);
    station_.cards[0].data = file_.rows[0].data;
    station_.cards[0].trailer = *file_.rows[0].trailer;
    journal_->BeginAttempt({"job", "R001", station_.cards[0].uid, 1, DataSha256(file_.rows[0].data), "/dev/test"});
    station_.Present(0);
    Run();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].result, AttemptResult::Issued);
    EXPECT_EQ(station_.cards[0].writes, 0);
    EXPECT_EQ(station_.beeps, 1);
    EXPECT_TRUE(journal_->Attempts().back().keysChanged);
}

TEST_F(IssuanceEngineTest, TheExportMatchesWhatTheCardsHold) {
    UseFile(RowsCsv(20));
    station_.cards = FreshCards(21);
    for (int card = 0; card < 21; ++card) {
        station_.Present(card);
        if (card == 5)
            station_.Present(3); // a repeat
    }
    station_.swapAtWrite = 20; // the first write lands on another card, presented last
    Run();
    EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
    EXPECT_EQ(reports_.back().record, "R001");
    const std::string exported = ExportCsv(*journal_, "job").toStdString();
    const auto lines = QString::fromStdString(exported).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields[3], QStringLiteral("issued"));
        const auto& card = *std::find_if(station_.cards.begin(), station_.cards.end(), [&](const ScriptedCard& c) {
            return QString::fromStdString(UidText(c.uid)) == fields[1];
        });
        EXPECT_EQ(card.data, DataOf(fields[0]));
    }
}

// kill -9 after the write and before its outcome is committed: the journal is sound, the card is
// "unknown", and a rerun neither skips its row nor issues it twice.
TEST_F(IssuanceEngineTest, AProcessKilledAfterTheWriteLeavesTheCardUnknownAndARerunFinishesCleanly) {
    journal_.reset();
    const QString csv = dir_.filePath(QStringLiteral("rows.csv"));
    const QString cards = dir_.filePath(QStringLiteral("cards.bin"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(RowsCsv(3)));
    }
    station_.cards = FreshCards(3);
    station_.Save(cards.toStdString());

    QProcess child;
    child.start(QStringLiteral(ISSUANCE_CHILD_PATH),
                {QStringLiteral("crash"), QString::fromStdString(JournalPath()), csv, cards, QStringLiteral("1"),
                 QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray out;
    while (!out.contains("written") && child.waitForReadyRead(20000))
        out += child.readAll();
    ASSERT_TRUE(out.contains("written")) << out.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    journal_ = std::make_unique<Journal>(JournalPath(), Journal::Access::Issue);
    EXPECT_EQ(journal_->IntegrityCheck(), "ok");
    const auto unknown = journal_->UnknownRows("crash-job");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].record, "R002");
    EXPECT_EQ(unknown[0].uid, "10000001");

    station_.Load(cards.toStdString());
    ASSERT_EQ(station_.cards[1].writes, 1);
    file_ = LoadIssuanceFile(csv.toStdString());
    station_.Present(2); // another card first: it must not take the interrupted row
    station_.Present(1);
    IssuanceEngine engine(*journal_, station_, file_, {"crash-job", 1, KeyType::A, kFactoryKey, "/dev/test", false},
                          [this](const CardReport& r) { reports_.push_back(r); });
    EXPECT_EQ(engine.Run(), IssuanceEngine::Step::AllIssued);

    EXPECT_EQ(station_.cards[1].writes, 1); // checked, not written again
    EXPECT_EQ(station_.cards[1].data, DataOf("R002"));
    EXPECT_EQ(station_.cards[2].data, DataOf("R003"));
    std::map<QString, int> issued;
    for (const AttemptRow& a : journal_->Attempts(QString("crash-job")))
        issued[a.record] += a.result == AttemptResult::Issued ? 1 : 0;
    EXPECT_EQ(issued, (std::map<QString, int>{{"R001", 1}, {"R002", 1}, {"R003", 1}}));
    EXPECT_TRUE(journal_->UnknownRows("crash-job").empty());
}

// A card that holds another job's record, written at the operator's word: the record is released
// as overwritten before the write, and in doubt on the card again when the write did not end
// issued, since the card may still hold it. Without the operator's word nothing is written.
TEST_F(IssuanceEngineTest, ACardOfAnotherJobIsWrittenOnlyAtTheOperatorsWordAndKeepsItsRecordWhenTheWriteFails) {
    UseFile(RowsCsv(1));
    station_.cards = FreshCards(1);
    station_.Present(0);
    ASSERT_EQ(Run(), IssuanceEngine::Step::AllIssued);
    const SectorData staffData = station_.cards[0].data;

    job_ = "visitors";
    station_.Present(0);
    IssuanceSettings settings{job_, 1, KeyType::A, kFactoryKey, "/dev/test", false};
    const auto issueOnce = [&](IssuanceSettings s) {
        reports_.clear();
        IssuanceEngine engine(*journal_, station_, file_, s, [this](const CardReport& r) { reports_.push_back(r); });
        return engine.IssueNextCard();
    };
    ASSERT_EQ(issueOnce(settings), IssuanceEngine::Step::CardDone);
    EXPECT_TRUE(reports_.at(0).heldByOtherJob);
    EXPECT_EQ(reports_[0].detail.toStdString().rfind("card 10000000 holds record R001 of job job", 0), 0u)
        << reports_[0].detail.toStdString();
    EXPECT_EQ(station_.cards[0].writes, 1) << "nothing more was written";

    std::vector<QString> asked;
    settings.overwriteOtherJobs = [&](const Uid&, const std::vector<AttemptRow>& held) {
        for (const AttemptRow& row : held)
            asked.push_back(row.job + " " + row.record);
        return true;
    };
    station_.cards[0].trailer.keyA[0] = 0x00; // the key is refused: nothing is written after all
    station_.Present(0);
    ASSERT_EQ(issueOnce(settings), IssuanceEngine::Step::CardDone);
    EXPECT_EQ(asked, std::vector<QString>{"job R001"});
    EXPECT_EQ(reports_.at(0).result, AttemptResult::AuthFailed);
    EXPECT_EQ(station_.cards[0].data, staffData);
    const auto doubt = journal_->UnknownRows("job", Uid{0x10, 0, 0, 0});
    ASSERT_EQ(doubt.size(), 1u) << "R001 may still be on the card";
    EXPECT_EQ(doubt[0].record, "R001");
    EXPECT_EQ(journal_->Releases("job").at(0).kind, ReleaseKind::Overwritten);
}

// The polled card is swapped for a card of another job just before the write: the write may have
// reached that card, so the other job's record on it is in doubt there, not issued any more.
TEST_F(IssuanceEngineTest, AWriteThatMayHaveReachedAnotherJobsCardPutsThatJobsRecordInDoubt) {
    UseFile(RowsCsv(1));
    station_.cards = FreshCards(2);
    station_.Present(1);
    ASSERT_EQ(Run(), IssuanceEngine::Step::AllIssued); // job's R001 on card 1

    job_ = "visitors";
    reports_.clear();
    station_.Present(0);
    station_.swapAtWrite = 1;
    IssuanceEngine engine(*journal_, station_, file_, {job_, 1, KeyType::A, kFactoryKey, "/dev/test", false},
                          [this](const CardReport& r) { reports_.push_back(r); });
    ASSERT_EQ(engine.IssueNextCard(), IssuanceEngine::Step::CardDone);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
    EXPECT_NE(reports_[0].detail.toStdString().find(
                  "card 10000001 held record R001 of job job and may no longer hold its data"),
              std::string::npos)
        << reports_[0].detail.toStdString();
    EXPECT_TRUE(journal_->IssuedRecords("job").empty()) << "R001 may no longer be on card 1";
    const auto doubt = journal_->UnknownRows("job", Uid{0x10, 0, 0, 1});
    ASSERT_EQ(doubt.size(), 1u);
    EXPECT_EQ(doubt[0].record, "R001");
}
