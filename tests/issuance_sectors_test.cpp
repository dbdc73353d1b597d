// Cards whose record spans two sectors: each sector is written and read back, the keys of each
// changed only once both hold the row, and a card stopped between sectors keeps its record.

#include "issuance/data_digest.h"
#include "issuance/record_states.h"
#include "operations/issuance_engine.h"
#include "scripted_card_station.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace cardrw;
using namespace cardrw::issuance;
using namespace cardrw::issuance::testing;

namespace {
const TrailerValues kRowTrailer{
    {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, {0xFF, 0x07, 0x80, 0x69}, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}};
const std::string kFresh = " A FFFFFFFFFFFF ", kKeyed = " A A0A1A2A3A4A5 ";

SectorData Filled(uint8_t byte) {
    SectorData data;
    data.fill(byte);
    return data;
}

// Rows R001.. writing sectors 1 and 2: sector 1 all bytes the row's number, sector 2 the number
// plus 0x80, or the same bytes for every row when `sharedSecondSector`.
IssuanceFile TwoSectorRows(int count, bool withKeys, bool sharedSecondSector = false) {
    IssuanceFile file;
    for (int i = 1; i <= count; ++i) {
        IssuanceRow row;
        row.line = i + 1;
        row.record = "R00" + QString::number(i);
        row.sectors = {{1, Filled(static_cast<uint8_t>(i))},
                       {2, Filled(sharedSecondSector ? 0xCC : static_cast<uint8_t>(0x80 + i))}};
        if (withKeys)
            row.trailer = kRowTrailer;
        file.rows.push_back(row);
    }
    return file;
}

class IssuanceSectorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Fresh();
    }

    // A new journal, and three blank cards before a reader with nothing scripted yet.
    void Fresh() {
        const QString name = QStringLiteral("journal-%1.sqlite").arg(++journals_);
        journal_ = std::make_unique<Journal>(dir_.filePath(name).toStdString(), Journal::Access::Issue);
        station_ = ScriptedStation{};
        station_.sectorsApart = true;
        station_.cards = FreshCards(3);
        reports_.clear();
    }

    void Run(bool again = false) {
        IssuanceEngine engine(*journal_, station_, file_, {"job", 1, KeyType::A, kFactoryKey, "/dev/test", again},
                              [this](const CardReport& r) { reports_.push_back(r); });
        engine.Run();
    }

    bool Holds(int card, const QString& record) const {
        const ScriptedCard& c = station_.cards[static_cast<size_t>(card)];
        for (const IssuanceRow& row : file_.rows)
            if (row.record == record)
                return c.sectorData[1] == row.sectors.at(1) && c.sectorData[2] == row.sectors.at(2);
        return false;
    }

    int Issued(const QString& record) {
        int count = 0;
        for (const AttemptRow& a : journal_->Attempts(QString("job")))
            count += a.record == record && a.result == AttemptResult::Issued && a.releasedBy.isEmpty() ? 1 : 0;
        return count;
    }

    // The requests made since the `from`th.
    std::vector<std::string> RequestsFrom(size_t from) const {
        return {station_.requestLog.begin() + static_cast<long>(from), station_.requestLog.end()};
    }

    QTemporaryDir dir_;
    int journals_ = 0;
    std::unique_ptr<Journal> journal_;
    IssuanceFile file_;
    ScriptedStation station_;
    std::vector<CardReport> reports_;
};
} // namespace

TEST_F(IssuanceSectorsTest, EachSectorIsWrittenAndReadBackBeforeAnyKeysChange) {
    file_ = TwoSectorRows(2, true);
    station_.Present(0);
    station_.Present(1);
    Run();

    ASSERT_EQ(reports_.size(), 2u);
    for (int card : {0, 1}) {
        SCOPED_TRACE(card);
        EXPECT_EQ(reports_[card].result, AttemptResult::Issued);
        EXPECT_TRUE(Holds(card, file_.rows[card].record));
        EXPECT_EQ(station_.cards[card].sectorTrailers[1], kRowTrailer);
        EXPECT_EQ(station_.cards[card].sectorTrailers[2], kRowTrailer);
        EXPECT_EQ(station_.cards[card].sectorData[3], SectorData{});
        EXPECT_EQ(station_.cards[card].sectorTrailers[3], kTransportTrailer);
    }
    const std::string card0 = "10000000";
    EXPECT_EQ(RequestsFrom(0).size(), 14u);
    EXPECT_EQ(std::vector<std::string>(station_.requestLog.begin(), station_.requestLog.begin() + 7),
              (std::vector<std::string>{"read " + card0 + kFresh + "2", "write " + card0 + kFresh + "1",
                                        "read " + card0 + kFresh + "1", "write " + card0 + kFresh + "2",
                                        "read " + card0 + kFresh + "2", "keys " + card0 + kFresh + "1",
                                        "keys " + card0 + kFresh + "2"}));
    EXPECT_EQ(station_.beeps, 2);

    const AttemptRow first = journal_->Attempts().front();
    EXPECT_EQ(first.sector, 1);
    EXPECT_EQ(first.sectors, "1,2");
    EXPECT_EQ(first.dataSha256, SectorsSha256(file_.rows[0].sectors));
    EXPECT_TRUE(first.keysChanged);
    // A record of one sector is journalled alike with a layout or without.
    EXPECT_EQ(SectorsSha256({{5, Filled(7)}}), DataSha256(Filled(7)));
}

// Card 0 goes wrong on its first visit, card 1 comes next, then card 0 again: the record stays
// with card 0, which ends holding it whole, read back first with the keys it may have now.
TEST_F(IssuanceSectorsTest, ACardStoppedBetweenSectorsKeepsItsRecordAndIsFinishedWhenItComesBack) {
    struct Case {
        const char* name;
        bool withKeys;
        Fault fault;
        int at;      // card request: 1 sector 2 opened, 2 write 1, 3 read 1, 4 write 2, 5 read 2, 6 keys 1, 7 keys 2
        bool pulled; // instead of a fault, the reader finds no card at the second write
        std::string firstDetail;
        std::vector<std::string> comeback; // card 0's requests when it comes back
    };
    const std::string c = "10000000";
    const std::vector<std::string> rewritten = {"read " + c + kFresh + "1",  "read " + c + kFresh + "2",
                                                "read " + c + kFresh + "1",  "read " + c + kFresh + "2",
                                                "write " + c + kFresh + "1", "read " + c + kFresh + "1",
                                                "write " + c + kFresh + "2", "read " + c + kFresh + "2"};
    const std::vector<Case> cases = {
        {"second write lost", false, Fault::LoseRequest, 4, false,
         "sector 2: write: no reply from the reader; the card may have been written", rewritten},
        {"card pulled before the second write", false, Fault::None, 0, true,
         "sector 2: write: the reader found no card to work on; the card may hold part of the row", rewritten},
        {"second read-back lost",
         false,
         Fault::LoseReply,
         5,
         false,
         "sector 2: written, not verified: no reply from the reader",
         {"read " + c + kFresh + "1", "read " + c + kFresh + "2"}},
        {"second keys reply lost",
         true,
         Fault::LoseReply,
         7,
         false,
         "data written and verified; sector 2: the keys may have been changed: no reply from the reader",
         {"read " + c + kKeyed + "1", "read " + c + kKeyed + "2"}},
        {"second keys request lost",
         true,
         Fault::LoseRequest,
         7,
         false,
         "data written and verified; sector 2: the keys may have been changed: no reply from the reader",
         {"read " + c + kKeyed + "1", "read " + c + kKeyed + "2", "read " + c + kFresh + "2",
          "keys " + c + kFresh + "2"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Fresh();
        file_ = TwoSectorRows(2, test.withKeys);
        station_.fault = test.fault;
        station_.faultAt = test.at;
        int writes = 0;
        station_.beforeRequest = [&](const std::string& what) {
            if (test.pulled && what == "write" && ++writes == 2)
                station_.writeStatus = CardStatus::NoCard;
        };
        station_.Present(0);
        station_.Present(1);
        station_.script.push_back(0);
        size_t comebackFrom = 0;
        station_.onCardPolled = [&](int card) {
            if (card == 0)
                comebackFrom = station_.requestLog.size();
        };
        Run();

        ASSERT_EQ(reports_.size(), 3u);
        EXPECT_EQ(reports_[0].record, "R001");
        EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
        EXPECT_NE(reports_[0].detail.toStdString().find(test.firstDetail), std::string::npos)
            << reports_[0].detail.toStdString();
        EXPECT_EQ(reports_[1].record, "R002");
        EXPECT_TRUE(Holds(1, "R002"));
        EXPECT_EQ(reports_[2].record, "R001");
        EXPECT_EQ(reports_[2].result, AttemptResult::Issued) << reports_[2].detail.toStdString();
        EXPECT_EQ(RequestsFrom(comebackFrom), test.comeback);
        EXPECT_TRUE(Holds(0, "R001"));
        EXPECT_EQ(Issued("R001"), 1);
        // The record was never let go to another card meanwhile.
        for (const AttemptRow& a : journal_->Attempts(QString("job")))
            EXPECT_TRUE(a.record != "R001" || a.result == AttemptResult::Unknown || a.result == AttemptResult::Issued)
                << a.detail.toStdString();
        if (test.withKeys) {
            EXPECT_EQ(station_.cards[0].sectorTrailers[1], kRowTrailer);
            EXPECT_EQ(station_.cards[0].sectorTrailers[2], kRowTrailer);
        }
    }
}

// The reader answered the second write for another card: each card may hold a part of the row,
// so neither is given it again, nor freed of it, until the operator releases the record.
TEST_F(IssuanceSectorsTest, APartSplitOverTwoCardsStaysInDoubtOnBoth) {
    file_ = TwoSectorRows(2, false);
    station_.fault = Fault::OtherCardAnswers;
    station_.faultAt = 4;
    station_.faultCard = 1;
    station_.Present(0);
    station_.Present(0);
    station_.Present(1);
    Run();

    ASSERT_EQ(reports_.size(), 3u);
    EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
    for (const size_t again : {size_t{1}, size_t{2}}) {
        SCOPED_TRACE(again);
        EXPECT_EQ(reports_[again].record, "R001");
        EXPECT_EQ(reports_[again].result, AttemptResult::Unknown);
        EXPECT_NE(reports_[again].detail.toStdString().find("the card holds part of the data of R001"),
                  std::string::npos)
            << reports_[again].detail.toStdString();
    }
    EXPECT_EQ(station_.cards[0].sectorData[1], file_.rows[0].sectors.at(1));
    EXPECT_EQ(station_.cards[0].sectorData[2], SectorData{});
    EXPECT_EQ(station_.cards[1].sectorData[2], file_.rows[0].sectors.at(2));
    EXPECT_EQ(station_.cards[0].writes + station_.cards[1].writes, 2);
    ASSERT_EQ(journal_->UnknownRows("job").size(), 1u);
}

// A card issued one record whole may look like part of another one where both rows hold the same
// bytes: it is freed of the other, not overwritten with it.
TEST_F(IssuanceSectorsTest, ACardHoldingItsIssuedRecordIsNotTakenForPartOfAnother) {
    file_ = TwoSectorRows(2, false, true);
    station_.Present(0);
    Run();
    ASSERT_TRUE(Holds(0, "R001"));
    // A run with --again, killed before its write to this card.
    journal_->BeginAttempt(
        {"job", "R002", station_.cards[0].uid, 1, SectorsSha256(file_.rows[1].sectors), "/dev/test", "", {1, 2}});

    station_.Present(0);
    station_.Present(1);
    Run();

    ASSERT_EQ(reports_.size(), 3u);
    EXPECT_EQ(reports_[1].result, AttemptResult::SkippedAlreadyIssued);
    EXPECT_NE(reports_[1].detail.toStdString().find("the card holds no data of R002, freed"), std::string::npos)
        << reports_[1].detail.toStdString();
    EXPECT_TRUE(Holds(0, "R001"));
    EXPECT_EQ(station_.cards[0].writes, 2);
    EXPECT_EQ(reports_[2].record, "R002");
    EXPECT_TRUE(Holds(1, "R002"));
    EXPECT_EQ(Issued("R001"), 1);
    EXPECT_EQ(Issued("R002"), 1);
}

// Another card slid in before the first write and answered it: that card, holding the row's first
// sector and nothing after it, is known to have taken the write; read back, it is given the row
// whole. The card polled got nothing and takes the next record.
TEST_F(IssuanceSectorsTest, ACardThatAnsweredTheFirstWriteIsGivenTheWholeRowWhenReadBack) {
    file_ = TwoSectorRows(2, false);
    station_.fault = Fault::OtherCardAnswers;
    station_.faultAt = 2;
    station_.faultCard = 1;
    station_.Present(0);
    station_.Present(1);
    station_.Present(0);
    Run();

    ASSERT_EQ(reports_.size(), 3u);
    EXPECT_EQ(reports_[0].result, AttemptResult::Unknown);
    EXPECT_NE(reports_[0].detail.toStdString().find("sector 1: write: the reader answered for card 10000001"),
              std::string::npos)
        << reports_[0].detail.toStdString();
    EXPECT_EQ(reports_[1].record, "R001");
    EXPECT_EQ(reports_[1].result, AttemptResult::Issued) << reports_[1].detail.toStdString();
    EXPECT_EQ(reports_[2].record, "R002");
    EXPECT_EQ(reports_[2].result, AttemptResult::Issued) << reports_[2].detail.toStdString();
    EXPECT_TRUE(Holds(1, "R001"));
    EXPECT_TRUE(Holds(0, "R002"));
    EXPECT_EQ(Issued("R001"), 1);
    EXPECT_EQ(Issued("R002"), 1);
}

// A swap sends a write to a card issued another record: that record no longer counts as issued,
// but waits in doubt on the card until it is read back, with one sector or with two.
TEST_F(IssuanceSectorsTest, ACardIssuedBeforeThatTakesAnotherCardsWriteHoldsItsRecordInDoubt) {
    for (const bool twoSectors : {false, true}) {
        SCOPED_TRACE(twoSectors ? "two sectors" : "one sector");
        Fresh();
        file_ = TwoSectorRows(3, false);
        if (!twoSectors)
            for (IssuanceRow& row : file_.rows)
                row.sectors.erase(2);
        station_.Present(0);
        Run();
        ASSERT_EQ(reports_.size(), 1u);
        ASSERT_EQ(reports_[0].result, AttemptResult::Issued);

        // Card 1 is polled; card 0, slid in, takes the write of the first sector.
        station_.fault = Fault::OtherCardAnswers;
        station_.faultAt = station_.requests + (twoSectors ? 2 : 1); // its first write
        station_.faultCard = 0;
        station_.Present(1);
        Run();
        ASSERT_EQ(reports_.size(), 2u);
        EXPECT_EQ(reports_[1].record, "R002");
        EXPECT_NE(reports_[1].detail.toStdString().find(
                      "card 10000000 was issued record R001 in this job and may no longer hold "
                      "its data: that record is in doubt on it"),
                  std::string::npos)
            << reports_[1].detail.toStdString();
        const auto states = RecordStates(*journal_, "job", {"R001", "R002", "R003"});
        EXPECT_EQ(states[0].state, RecordState::InDoubt);
        EXPECT_EQ(states[0].uid, "10000000");
        EXPECT_EQ(states[1].state, RecordState::InDoubt);
        EXPECT_EQ(states[2].state, RecordState::Waiting);

        // Card 0 read back holds R002 (whole, or its first sector over R001's second): it gets
        // R002 whole, and R001 goes to the next card; card 1 got nothing and takes it.
        station_.Present(0);
        station_.Present(1);
        Run();
        ASSERT_EQ(reports_.size(), 4u);
        EXPECT_EQ(reports_[2].record, "R002");
        EXPECT_EQ(reports_[2].result, AttemptResult::Issued) << reports_[2].detail.toStdString();
        EXPECT_EQ(reports_[3].record, "R001");
        EXPECT_EQ(reports_[3].result, AttemptResult::Issued) << reports_[3].detail.toStdString();
        EXPECT_EQ(station_.cards[0].sectorData[1], file_.rows[1].sectors.at(1));
        EXPECT_EQ(station_.cards[1].sectorData[1], file_.rows[0].sectors.at(1));
        if (twoSectors) {
            EXPECT_TRUE(Holds(0, "R002"));
            EXPECT_TRUE(Holds(1, "R001"));
        }
        EXPECT_EQ(Issued("R001"), 1);
        EXPECT_EQ(Issued("R002"), 1);
    }
}

// A card whose second sector the key does not open is refused before anything is written: it is
// never left with part of a row, and the record goes to the next card.
TEST_F(IssuanceSectorsTest, ACardWithASectorTheKeyDoesNotOpenIsRefusedBeforeAnyWrite) {
    file_ = TwoSectorRows(1, false);
    station_.cards[0].sectorTrailers[2] = kRowTrailer;
    station_.Present(0);
    station_.Present(1);
    Run();

    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0].result, AttemptResult::AuthFailed);
    EXPECT_EQ(reports_[0].detail, "sector 2, opened before writing: the key was refused; nothing was written");
    EXPECT_EQ(station_.cards[0].writes, 0);
    EXPECT_EQ(reports_[1].record, "R001");
    EXPECT_EQ(reports_[1].result, AttemptResult::Issued);
    EXPECT_EQ(Issued("R001"), 1);
}
