#include "cli/cmd_journal_status.h"
#include "cli/exit_status.h"

#include "cli/argument_checks.h"
#include "cli/issuance_arguments.h"
#include "cli/output.h"
#include "cli/text.h"
#include "issuance/card_values.h"
#include "issuance/data_digest.h"
#include "issuance/journal.h"
#include "issuance/record_states.h"
#include "issuance/utf8_text.h"
#include "reader/failure.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <map>
#include <memory>

namespace cardrw::cli {

using namespace cardrw::issuance;

namespace {
struct StatusOptions {
    std::string from;
    std::string layout;
    std::string job;
    bool jobGiven = false;
    std::string show = "all";
};

constexpr std::array kStates{RecordState::Issued, RecordState::Waiting,  RecordState::InDoubt,
                             RecordState::Failed, RecordState::Released, RecordState::Reissued};

// "problems": each went wrong at least once and may need the operator; "waiting": goes to the
// next card presented.
bool Shown(const std::string& show, RecordState state) {
    if (show == "issued")
        return state == RecordState::Issued;
    if (show == "waiting")
        return state != RecordState::Issued && state != RecordState::InDoubt;
    if (show == "problems")
        return state != RecordState::Issued && state != RecordState::Waiting;
    return true;
}

QString Padded(const QString& text, qsizetype width) {
    return text.leftJustified(width);
}

// Where the job's records stand, and those issued with other data than the list holds now: the
// list was changed since, and issue refuses to go on with it under this job.
struct JobStatus {
    std::vector<RecordStatus> states;
    std::vector<bool> otherData;       // by state
    QStringList changed;               // the records of otherData, for the message
    std::map<RecordState, int> counts; // every state of kStates, 0 when no record is in it

    bool IsShown(const std::string& show, size_t i) const {
        return Shown(show, states[i].state) || (otherData[i] && show == "problems");
    }
};

// The job: --job, or the list's file name without its folder.
QString JobOfStatus(const StatusOptions& o) {
    if (o.from.empty())
        throw Failure{Outcome::BadArgument, "--from: journal status needs the list of the job's records"};
    if (o.show != "all" && o.show != "issued" && o.show != "waiting" && o.show != "problems")
        throw Failure{Outcome::BadArgument,
                      "--show: '" + Text(Printable(o.show)) + "' is none of all, issued, waiting, problems"};
    return JobArgument(o.jobGiven, o.job, o.from);
}

JobStatus ReadJobStatus(const std::string& journalFile, const QString& job, const IssuanceFile& file) {
    JobStatus status;
    bool tried = false;
    try {
        Journal journal(journalFile, Journal::Access::Read);
        status.states = RecordStates(journal, job, file.Records());
        tried = !journal.Attempts(job).empty();
    } catch (const JournalError& e) {
        throw Failure{Outcome::JournalFailed, e.Message()};
    }
    // A job typed wrong shows every record waiting: said, not refused, since a new job is just that.
    if (!tried)
        PrintLine(stderr,
                  "cardrw-cli: journal " + Text(journalFile) + " has no attempt of job '" + Printable(job) + "' yet");
    for (const RecordState state : kStates)
        status.counts[state] = 0;
    for (const RecordStatus& s : status.states)
        ++status.counts[s.state];
    status.otherData.assign(status.states.size(), false);
    for (size_t i = 0; i < status.states.size(); ++i) {
        const RecordStatus& s = status.states[i];
        const IssuanceRow& row = file.rows.at(static_cast<size_t>(s.position));
        status.otherData[i] = !s.issuedSha256.isEmpty() && s.issuedSha256 != SectorsSha256(RowSectors(row, 1));
        if (status.otherData[i])
            status.changed << QString("line %1: record %2").arg(row.line).arg(Printable(row.record));
    }
    return status;
}

// One JSON object: the records shown, each with its cards, and the counts. Returns the exit status.
int PrintStatusJson(const JobStatus& status, const IssuanceFile& file, const QString& job, const std::string& show) {
    QJsonArray records;
    for (size_t i = 0; i < status.states.size(); ++i) {
        const RecordStatus& s = status.states[i];
        if (!status.IsShown(show, i))
            continue;
        // The card that holds it, or each that may: UIDs never carry a blank.
        QJsonArray cards;
        for (const QString& uid : s.uid.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            cards.append(QJsonObject{{"uid", uid}, {"uid_decimal", UidsTenDigits(uid)}});
        records.append(QJsonObject{{"record", s.record},
                                   {"line", file.rows.at(static_cast<size_t>(s.position)).line},
                                   {"state", QString::fromLatin1(RecordStateName(s.state))},
                                   {"cards", cards},
                                   {"time", s.time.isEmpty() ? QJsonValue() : s.time},
                                   {"attempts", s.attempts},
                                   {"other_data", static_cast<bool>(status.otherData[i])}});
    }
    QJsonObject count;
    for (const RecordState state : kStates)
        count.insert(QString::fromLatin1(RecordStateName(state)), status.counts.at(state));
    const int exit = status.changed.isEmpty() ? kExitOk : kExitBadArgument;
    PrintJson({{"exit", exit}, {"job", job}, {"records", records}, {"counts", count}});
    return exit;
}

// A line per record shown, under a header, then the counts.
void PrintStatusTable(const JobStatus& status, const std::string& show) {
    qsizetype recordWidth = 6;
    for (const RecordStatus& s : status.states)
        recordWidth = std::max(recordWidth, Printable(s.record).size());
    PrintLine(stdout, Padded("record", recordWidth) + "  state      uid                number       time" +
                          QString(21, QLatin1Char(' ')) + "attempts");
    for (size_t i = 0; i < status.states.size(); ++i) {
        const RecordStatus& s = status.states[i];
        if (!status.IsShown(show, i))
            continue;
        PrintLine(stdout, Padded(Printable(s.record), recordWidth) + "  " +
                              Padded(QString::fromLatin1(RecordStateName(s.state)), 9) + "  " + Padded(s.uid, 17) +
                              "  " + Padded(UidsTenDigits(s.uid), 11) + "  " + Padded(s.time, 24) + "  " +
                              QString::number(s.attempts) +
                              (status.otherData[i] ? "  issued with other data than the list holds now" : ""));
    }
    QStringList summary;
    for (const RecordState state : kStates)
        if (status.counts.at(state) > 0 || state == RecordState::Issued)
            summary << QString::number(status.counts.at(state)) + " " + QString::fromLatin1(RecordStateName(state));
    PrintLine(stdout, QString::number(status.states.size()) + (status.states.size() == 1 ? " record: " : " records: ") +
                          summary.join(", "));
}

int RunStatus(const StatusOptions& o, const std::string& journalFile, const GlobalOptions& global) {
    const QString job = JobOfStatus(o);
    std::optional<Layout> layout;
    if (!o.layout.empty())
        layout = LoadLayoutArgument(o.layout);
    const IssuanceFile file = LoadIssuanceArgument(o.from, layout ? &*layout : nullptr, "");
    const JobStatus status = ReadJobStatus(journalFile, job, file);
    if (global.json)
        return PrintStatusJson(status, file, job, o.show);
    PrintStatusTable(status, o.show);
    if (status.changed.isEmpty())
        return kExitOk;
    throw Failure{Outcome::BadArgument, Text(journalFile) + ": job '" + Printable(job) + "' issued " +
                                            (status.changed.size() == 1 ? "this record" : "these records") +
                                            " with other data than the list holds now; issue refuses the list under "
                                            "this job (a changed list is a new job: give --job NAME)\n  " +
                                            status.changed.join("\n  ")};
}
} // namespace

void DeclareJournalOption(CLI::App& command, std::string& journal) {
    command.add_option("--journal", journal, "The journal's SQLite file (default " + journal + ").")->type_name("DB");
}

std::function<int(const GlobalOptions&)> DeclareJournalStatus(CLI::App& status, std::string& journalFile) {
    auto o = std::make_shared<StatusOptions>();
    DeclareJournalOption(status, journalFile);
    status.add_option("--from", o->from, "The job's list of records, as given to issue (required).")
        ->type_name("FILE.csv");
    status.add_option("--layout", o->layout, "The list's layout, when issue was given one.")->type_name("LAYOUT");
    CLI::Option* job = status.add_option(
        "--job", o->job, "The job, when issue was given one (default: the list's file name without its folder).");
    job->type_name("NAME");
    status
        .add_option("--show", o->show,
                    "Which records: all (default), issued, waiting (those the next cards take) or problems (in "
                    "doubt, failed, released or re-issued).")
        ->type_name("WHICH");
    status.footer(
        "One line per record of the list, in its order: its state (waiting, issued, in-doubt, failed, released, "
        "re-issued), the card that holds it (or may, in doubt) as UID and as the ten-digit number, the time of the "
        "attempt that settled it and how many cards were tried for it, then the counts. May be run while issue runs "
        "on the same journal. Exit status 2: the list or layout has a problem, or the job issued a record with other "
        "data than the list holds now (each named); 12: the journal cannot be read.");
    return [o, job, &journalFile](const GlobalOptions& global) {
        o->jobGiven = job->count() > 0;
        return RunStatus(*o, journalFile, global);
    };
}

} // namespace cardrw::cli
