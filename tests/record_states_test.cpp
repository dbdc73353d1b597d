// Where each record of a list stands in its job, as the journal tells it.

#include "issuance/journal.h"
#include "issuance/journal_listing.h"
#include "issuance/record_states.h"
#include "journal_attempts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cardrw;
using namespace cardrw::issuance;

namespace {
Uid Card(uint8_t n) {
    return {0x10, 0x00, 0x00, n};
}

void Attempt(Journal& journal, const QString& record, uint8_t card, AttemptEnd end) {
    journal.FinishAttempt(journal.BeginAttempt(JobAttempt(record, card)), end);
}
} // namespace

TEST(RecordStates, EachRecordOfTheListIsToldWhereItStands) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("journal.sqlite")).toStdString();
    {
        Journal journal(path, Journal::Access::Issue);
        Attempt(journal, "R1", 1, {.result = AttemptResult::Issued});
        journal.RecordAttempt(JobAttempt("R1", 1), AttemptResult::SkippedAlreadyIssued);
        Attempt(journal, "R2", 2, {.result = AttemptResult::Unknown, .holders = {Card(2), Card(9)}});
        Attempt(journal, "R3", 3, {.result = AttemptResult::AuthFailed});
        Attempt(journal, "R4", 4, {.result = AttemptResult::Unknown});
        ASSERT_TRUE(journal.Release("job", "R4", "card shredded"));
        Attempt(journal, "R5", 5, {.result = AttemptResult::Issued});
        journal.RecordAttempt(JobAttempt("R5", 5),
                              AttemptResult::SkippedAlreadyIssued); // shown again before it was lost
        ASSERT_TRUE(journal.Reissue("job", "R5", "card lost"));
        Attempt(journal, "R6", 6, {.result = AttemptResult::Issued});
        Attempt(journal, "R7", 6, {.result = AttemptResult::Issued}); // card 6 now holds R7, not R6
        Attempt(journal, "R9", 7, {.result = AttemptResult::VerifyFailed});
        Attempt(journal, "R9", 8, {.result = AttemptResult::Issued});
        // Another job's attempts are not this one's.
        journal.FinishAttempt(journal.BeginAttempt({"other", "R8", Card(8), 1, "abc", "/dev/test"}),
                              {.result = AttemptResult::Issued});
    }
    const std::vector<QString> list = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "it's \"R10\""};
    struct Expected {
        RecordState state;
        QString uid; // a record on no card names none; its attempts keep the card
        int attempts;
        QString exported; // the export's result, where the record has attempts in the job
    };
    const std::vector<Expected> expected = {
        {RecordState::Issued, "10000001", 1, "issued"}, // the skip of its card is no attempt
        {RecordState::InDoubt, "10000002 10000009", 1, "unknown"},
        {RecordState::Failed, "10000003", 1, "auth-failed"},
        {RecordState::Released, "", 1, "released"},
        {RecordState::Reissued, "", 1, "re-issued"},
        {RecordState::Released, "", 1, "released"}, // its card was written with R7 since
        {RecordState::Issued, "10000006", 1, "issued"},
        {RecordState::Waiting, "", 0, ""},
        {RecordState::Issued, "10000008", 2, "issued"},
        {RecordState::Waiting, "", 0, ""},
    };
    // Alike from the issuing process and from a reader beside it.
    for (const Journal::Access access : {Journal::Access::Issue, Journal::Access::Read}) {
        Journal journal(path, access);
        const std::vector<RecordStatus> states = RecordStates(journal, "job", list);
        ASSERT_EQ(states.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(list[i].toStdString());
            EXPECT_EQ(states[i].position, static_cast<int>(i));
            EXPECT_EQ(states[i].record, list[i]);
            EXPECT_EQ(RecordStateName(states[i].state), RecordStateName(expected[i].state));
            EXPECT_EQ(states[i].uid, expected[i].uid);
            EXPECT_EQ(states[i].attempts, expected[i].attempts);
            EXPECT_EQ(states[i].time.isEmpty(), expected[i].attempts == 0);
        }
        EXPECT_TRUE(RecordStates(journal, "another job", {"R1"}).front().state == RecordState::Waiting);

        // The export says the same of each record, in the order of its first attempt.
        QStringList lines = ExportCsv(journal, "job").split("\r\n", Qt::SkipEmptyParts);
        lines.removeFirst();
        QStringList wanted;
        for (size_t i = 0; i < list.size(); ++i)
            if (!expected[i].exported.isEmpty())
                wanted << list[i] + "," + expected[i].uid + "," + states[i].time + "," + expected[i].exported + "," +
                              UidsTenDigits(expected[i].uid);
        EXPECT_EQ(lines.join('\n').toStdString(), wanted.join('\n').toStdString());
    }
}
