#include "card/file_io.h"
#include "cli/argument_checks.h"
#include "cli/command.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "issuance/journal.h"
#include "issuance/journal_listing.h"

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
    bool force = false;
};

// --force replaces the file whole (written beside it, then renamed), never half.
void ReplaceFile(const std::string& path, const std::string& text) {
    if (const auto why = card::SaveWhole(path, QByteArray::fromStdString(text), card::Replace::Yes))
        throw JournalError(*why);
}

int RunJournal(const JournalOptions& o, const GlobalOptions& global) {
    if (o.csv && global.json)
        throw Failure{kExitBadArgument, "--csv and --json: choose one"};
    if (o.force && o.exportTo.empty())
        throw Failure{kExitBadArgument, "--force: only with --export"};
    if (o.jobGiven)
        RefuseBlankJob(o.job);
    if (!o.exportTo.empty()) {
        // The journal and the files SQLite keeps beside it are never an export's target.
        const std::string& j = o.journal;
        RefuseOverwritingInput("--export", o.exportTo, {j, j + "-wal", j + "-shm", j + "-journal", j + ".lock"});
        RefuseUnfitOutput("--export", o.exportTo, o.force);
    }
    const std::optional<std::string> job = o.jobGiven ? std::optional(o.job) : std::nullopt;
    try {
        Journal journal(o.journal, Journal::Access::Read);
        const std::vector<AttemptRow> attempts = journal.Attempts(job);
        if (o.exportTo.empty()) {
            const std::string text = FormatAttempts(
                attempts, global.json ? ListingFormat::Json : (o.csv ? ListingFormat::Csv : ListingFormat::Text));
            std::fwrite(text.data(), 1, text.size(), stdout);
            return kExitOk;
        }
        // Records are the issuer's ids within one job: two jobs' records would be mixed up.
        std::set<std::string> jobs;
        for (const AttemptRow& a : attempts)
            jobs.insert(a.job);
        if (jobs.size() > 1) {
            std::string names;
            for (const std::string& name : jobs)
                names += (names.empty() ? "" : ", ") + name;
            throw Failure{kExitBadArgument, "--export: the journal holds several jobs (" +
                                                QString::fromStdString(names) + "); name one with --job"};
        }
        const std::string text = ExportCsv(attempts);
        if (o.force)
            ReplaceFile(o.exportTo, text);
        else
            WriteNewFile(o.exportTo, text);
        return kExitOk;
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
}
} // namespace

CommandRun DeclareJournal(CLI::App& command) {
    auto o = std::make_shared<JournalOptions>();
    command.add_option("--journal", o->journal, "The journal's SQLite file (default " + o->journal + ").")
        ->type_name("DB");
    CLI::Option* job =
        command.add_option("--job", o->job, "Only this job's attempts (default: every job).")->type_name("NAME");
    command.add_flag("--csv", o->csv, "List as CSV with a header row (--json: as one JSON array).");
    command
        .add_option("--export", o->exportTo,
                    "Write record,uid,time,result for the issuer's own system, one line per record: its latest "
                    "issue, or its latest attempt when it was never issued.")
        ->type_name("FILE.csv");
    command.add_flag("--force", o->force,
                     "Let --export replace a file that exists (without it, such a file is refused, exit 2).");
    command.footer("Lists every attempt of the issuance journal, oldest first: job, record, card, result, time and "
                   "whether the keys were changed. The data and keys written are never kept, only the data's "
                   "SHA-256. Exit status 12: the journal cannot be read (missing, not a journal, newer than this "
                   "program).");
    return [o, job](const GlobalOptions& global) {
        o->jobGiven = job->count() > 0;
        return RunJournal(*o, global);
    };
}

} // namespace cardrw::cli
