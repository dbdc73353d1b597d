#include "card/file_io.h"
#include "cli/argument_checks.h"
#include "cli/cmd_journal_status.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "issuance/journal.h"
#include "issuance/journal_listing.h"
#include "issuance/utf8_text.h"
#include "reader/failure.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <set>

namespace cardrw::cli {

using namespace cardrw::issuance;

namespace {
struct JournalOptions {
    std::string journal = Journal::DefaultPath();
    std::string job;
    bool jobGiven = false;
    bool csv = false;
    std::string exportTo;
    std::string auditTo;
    bool force = false;
    bool bom = false;
};

// `journal release` and `journal reissue`.
struct ReleaseOptions {
    bool reissue = false;
    std::string job;
    std::string record;
    std::string reason;
    std::string operatorName;
};

// What `journal release` and `journal reissue` were given, as text.
struct Amendment {
    QString job, record, reason, operatorName;
    explicit Amendment(const ReleaseOptions& o)
        : job(Text(o.job)), record(Text(o.record)), reason(Text(o.reason)), operatorName(Text(o.operatorName)) {}
};

int Reissued(Journal& journal, const Amendment& a, const GlobalOptions& global) {
    const auto reissue = journal.Reissue(a.job, a.record, a.reason, a.operatorName);
    if (!reissue) {
        const auto last = journal.LastAttempt(a.job, a.record);
        const QString state = !last ? "has no attempt in the job"
                                    : "is not issued (its last attempt: " + Text(ResultName(last->result)) +
                                          (last->releasedBy.isEmpty() ? ""
                                           : last->releaseKind == ReleaseKind::Reissue
                                               ? ", re-issued already; it goes to the next card presented"
                                               : ", released") +
                                          ")";
        throw Failure{Outcome::BadArgument, "nothing re-issued: record '" + Printable(a.record) + "' of job '" +
                                                Printable(a.job) + "' " + state};
    }
    if (global.json) {
        PrintJson({{"exit", kExitOk},
                   {"job", reissue->job},
                   {"record", reissue->record},
                   {"replaced", reissue->holderUid},
                   {"reason", reissue->reason},
                   {"operator", reissue->operatorName},
                   {"reissued", reissue->released}});
    } else {
        PrintLine(stdout, "re-issued record " + reissue->record + " of job '" + reissue->job + "': card " +
                              reissue->holderUid +
                              " is journalled as replaced; the record goes to the next card presented");
    }
    return kExitOk;
}

int RunRelease(const JournalOptions& journalOptions, const ReleaseOptions& o, const GlobalOptions& global) {
    const QString command = o.reissue ? "journal reissue" : "journal release";
    if (journalOptions.journal.empty())
        throw Failure{Outcome::BadArgument, "--journal: an empty file name"};
    if (o.job.empty())
        throw Failure{Outcome::BadArgument, "--job: " + command + " needs the job of the record"};
    RefuseBlankJob(o.job);
    if (o.record.empty())
        throw Failure{Outcome::BadArgument,
                      "--record: " + command + " needs the record to " + (o.reissue ? "re-issue" : "release")};
    RefuseUnfitReason(o.reason, o.reissue);
    RefuseUnfitOperator(o.operatorName);
    const Amendment a(o);
    try {
        Journal journal(journalOptions.journal, Journal::Access::Amend);
        if (o.reissue)
            return Reissued(journal, a, global);
        const auto release = journal.Release(a.job, a.record, a.reason, a.operatorName);
        if (!release) {
            const auto last = journal.LastAttempt(a.job, a.record);
            const QString state = !last ? "has no attempt in the job"
                                  : journal.IssuedRecords(a.job).contains(a.record)
                                      ? "is issued"
                                      : "is not in doubt (its last attempt: " + Text(ResultName(last->result)) +
                                            (last->releasedBy.isEmpty() ? "" : ", released") + ")";
            throw Failure{Outcome::BadArgument, "nothing released: record '" + Printable(a.record) + "' of job '" +
                                                    Printable(a.job) + "' " + state};
        }
        if (global.json) {
            PrintJson({{"exit", kExitOk},
                       {"job", release->job},
                       {"record", release->record},
                       {"holder", release->holderUid},
                       {"reason", release->reason},
                       {"operator", release->operatorName},
                       {"released", release->released}});
        } else {
            PrintLine(stdout, "released record " + release->record + " of job '" + release->job +
                                  "' (it was in doubt on card " + release->holderUid +
                                  "); it goes to the next card presented");
        }
        return kExitOk;
    } catch (const JournalError& e) {
        throw Failure{Outcome::JournalFailed, e.Message()};
    }
}

// --force replaces the file whole (written beside it, then renamed), never half; "-" is stdout.
void WriteOutput(const std::string& path, const QString& text, bool force) {
    if (path == "-") {
        WriteText(stdout, text.toUtf8());
        return;
    }
    if (!force)
        return WriteNewFile(path, text);
    if (const auto why = card::SaveWhole(path, text.toUtf8(), card::Replace::Yes))
        throw JournalError(*why);
}

int RunJournal(const JournalOptions& o, const GlobalOptions& global) {
    if (o.csv && global.json)
        throw Failure{Outcome::BadArgument, "--csv and --json: choose one"};
    if (o.force && o.exportTo.empty() && o.auditTo.empty())
        throw Failure{Outcome::BadArgument, "--force: only with --export or --audit"};
    if (o.bom && o.exportTo.empty() && o.auditTo.empty())
        throw Failure{Outcome::BadArgument, "--bom: only with --export or --audit"};
    if (!o.exportTo.empty() && !o.auditTo.empty())
        throw Failure{Outcome::BadArgument, "--export and --audit: one file at a time"};
    if (o.jobGiven)
        RefuseBlankJob(o.job);
    const QString option = o.auditTo.empty() ? "--export" : "--audit";
    const std::string& output = o.auditTo.empty() ? o.exportTo : o.auditTo;
    if (output == "-" && global.json)
        throw Failure{Outcome::BadArgument,
                      option + " -: the CSV goes to stdout, where --json would write too; choose one"};
    if (!output.empty() && output != "-") {
        // The journal and the files SQLite keeps beside it are never an export's target.
        const std::string& j = o.journal;
        RefuseOverwritingInput(option, output, {j, j + "-wal", j + "-shm", j + "-journal", j + ".lock"});
        RefuseUnfitOutput(option, output, o.force);
    }
    const std::optional<QString> job = o.jobGiven ? std::optional(Text(o.job)) : std::nullopt;
    try {
        Journal journal(o.journal, Journal::Access::Read);
        const std::vector<AttemptRow> attempts = journal.Attempts(job);
        // A job typed wrong would list and export nothing, as if it had never issued a card.
        if (job && attempts.empty())
            throw Failure{Outcome::BadArgument,
                          "--job: journal " + Text(o.journal) + " has no job '" + Printable(*job) + "'"};
        if (!o.auditTo.empty()) {
            const QString text = AuditCsv(attempts, journal.Releases(job));
            WriteOutput(o.auditTo, o.bom ? ForSpreadsheets(text) : text, o.force);
            if (global.json)
                PrintJson({{"exit", kExitOk},
                           {"audit", Text(o.auditTo)},
                           {"events", static_cast<int>(text.count(QLatin1Char('\n'))) - 1}});
            return kExitOk;
        }
        if (o.exportTo.empty()) {
            const QByteArray text =
                FormatAttempts(attempts,
                               global.json ? ListingFormat::Json : (o.csv ? ListingFormat::Csv : ListingFormat::Text))
                    .toUtf8();
            WriteText(stdout, text);
            return kExitOk;
        }
        // Records are the issuer's ids within one job: two jobs' records would be mixed up.
        std::set<QString> jobs;
        for (const AttemptRow& a : attempts)
            jobs.insert(a.job);
        if (jobs.size() > 1) {
            // Named in the order of their UTF-8 bytes, as they always were.
            QStringList names(jobs.begin(), jobs.end());
            std::ranges::sort(names, [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
            throw Failure{Outcome::BadArgument,
                          "--export: the journal holds several jobs (" + names.join(", ") + "); name one with --job"};
        }
        const QString text = ExportCsv(journal, jobs.empty() ? QString() : *jobs.begin());
        WriteOutput(o.exportTo, o.bom ? ForSpreadsheets(text) : text, o.force);
        // The export is the file; under --json the run still says what it wrote.
        if (global.json)
            PrintJson({{"exit", kExitOk},
                       {"export", Text(o.exportTo)},
                       {"records", static_cast<int>(text.count(QLatin1Char('\n'))) - 1}});
        return kExitOk;
    } catch (const JournalError& e) {
        throw Failure{Outcome::JournalFailed, e.Message()};
    }
}

// The listing and the exports, on `journal` itself; returns its --job.
CLI::Option* DeclareListingOptions(CLI::App& command, JournalOptions& o) {
    DeclareJournalOption(command, o.journal);
    CLI::Option* job =
        command.add_option("--job", o.job, "Only this job's attempts (default: every job).")->type_name("NAME");
    command.add_flag("--csv", o.csv, "List as CSV with a header row (--json: as one JSON array).");
    command
        .add_option(
            "--export", o.exportTo,
            "Write record,uid,time,result,uid_decimal for the issuer's own system, one line per record, where it "
            "stands as 'journal status' says: issued with its card, unknown (in doubt) with the cards that may hold "
            "it, failed with the card tried, released or re-issued with no card (- writes to stdout).")
        ->type_name("FILE.csv");
    command
        .add_option("--audit", o.auditTo,
                    "Write every attempt, release and re-issue in the order they happened, with the operator, the "
                    "reason and the detail: time,event,job,record,uid,uid_decimal,result,finished,operator,reason,"
                    "detail (- writes to stdout).")
        ->type_name("FILE.csv");
    command.add_flag("--bom", o.bom,
                     "Begin --export's or --audit's file with a UTF-8 byte-order mark, as Excel needs to show its "
                     "Chinese (or any text beyond ASCII) intact.");
    command.add_flag(
        "--force", o.force,
        "Let --export or --audit replace a file that exists (without it, such a file is refused, exit 2).");
    command.footer("Lists every attempt of the issuance journal, oldest first: job, record, card, result, time and "
                   "whether the keys were changed. The data and keys written are never kept, only the data's "
                   "SHA-256. Exit status 12: the journal cannot be read (missing, not a journal, newer than this "
                   "program).");
    return job;
}

// What a release's or a re-issue's options say of the record, the reason and the operator.
struct ReleaseHelp {
    const char* record;
    const char* reason;
    const char* operatorName;
};

void DeclareReleaseOptions(CLI::App& subcommand, std::string& journal, ReleaseOptions& r, const ReleaseHelp& help) {
    DeclareJournalOption(subcommand, journal);
    subcommand.add_option("--job", r.job, "The job of the record (required).")->type_name("NAME");
    subcommand.add_option("--record", r.record, help.record)->type_name("RECORD");
    subcommand.add_option("--reason", r.reason, help.reason)->type_name("TEXT");
    subcommand.add_option("--operator", r.operatorName, help.operatorName)->type_name("NAME");
}

CLI::App* DeclareRelease(CLI::App& command, std::string& journal, ReleaseOptions& r) {
    CLI::App* release = command.add_subcommand(
        "release", "Frees a record in doubt for other cards, journalling the reason and the time.");
    DeclareReleaseOptions(*release, journal, r,
                          {"The record in doubt (required).",
                           "Why it may go to another card, kept in the journal (required).",
                           "Who releases it, kept in the journal."});
    release->footer(
        "A record is in doubt when a card may hold its data and nobody could read that card back: a reply lost after "
        "a write or a keys request, a card swapped or taken away at the wrong moment, a process stopped. Such a record "
        "goes to no other card; it is settled when that card is presented to issue again and read back, or by this "
        "command, for a card that is lost, broken or known to be blank. The journal keeps the release, its reason and "
        "its time; the card named in doubt is no longer checked for the record. A release may be made while issue runs "
        "on the same journal. Exit status 2: the record is not in doubt (issued, free, or released already).");
    return release;
}

CLI::App* DeclareReissue(CLI::App& command, std::string& journal, ReleaseOptions& re) {
    CLI::App* reissue = command.add_subcommand(
        "reissue", "Sends an issued record to a new card (the old one lost or broken), journalling the old card, "
                   "the reason and the time.");
    DeclareReleaseOptions(*reissue, journal, re,
                          {"The issued record (required).", "Why it needs a new card, kept in the journal (required).",
                           "Who re-issues it, kept in the journal."});
    reissue->footer(
        "The record's card is journalled as replaced, with the reason and the time, and the record is "
        "issued again, with the same data, to the next card presented to 'issue' in the job. The old "
        "card no longer counts as holding it: presented again, it takes no record of the job (issue --again gives it "
        "one). "
        "May be run while issue runs on the same journal. Exit status 2: the record is not issued in the "
        "job (waiting, in doubt, or re-issued already).");
    return reissue;
}

// The listing's options go before a subcommand only for the listing: a job given there is not the
// subcommand's.
void RefuseListingOptions(const JournalOptions& o, const QString& subcommand) {
    if (o.jobGiven || o.csv || o.force || !o.exportTo.empty() || !o.auditTo.empty())
        throw Failure{Outcome::BadArgument, "journal " + subcommand + ": give --job after '" + subcommand +
                                                "'; --csv, --export, --audit and --force list or export"};
}
} // namespace

CommandRun DeclareJournal(CLI::App& command) {
    auto o = std::make_shared<JournalOptions>();
    CLI::Option* job = DeclareListingOptions(command, *o);
    auto r = std::make_shared<ReleaseOptions>();
    CLI::App* release = DeclareRelease(command, o->journal, *r);
    auto re = std::make_shared<ReleaseOptions>();
    re->reissue = true;
    CLI::App* reissue = DeclareReissue(command, o->journal, *re);
    CLI::App* status =
        command.add_subcommand("status", "Where each record of a list stands in its job: issued, waiting, in doubt...");
    auto runStatus = DeclareJournalStatus(*status, o->journal);
    return [o, job, release, r, reissue, re, status, runStatus](CommandContext& context) {
        const GlobalOptions& global = context.global;
        o->jobGiven = job->count() > 0;
        if (status->parsed()) {
            RefuseListingOptions(*o, "status");
            return runStatus(global);
        }
        if (release->parsed()) {
            RefuseListingOptions(*o, "release");
            return RunRelease(*o, *r, global);
        }
        if (reissue->parsed()) {
            RefuseListingOptions(*o, "reissue");
            return RunRelease(*o, *re, global);
        }
        return RunJournal(*o, global);
    };
}

} // namespace cardrw::cli
