#include "card/card_file_kinds.h"
#include "cli/argument_checks.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/issuance_arguments.h"
#include "cli/terminal_observer.h"
#include "cli/text.h"
#include "cli/whole_card_arguments.h"
#include "operations/card_report_text.h"
#include "operations/field_poll.h"
#include "operations/issuance_engine.h"
#include "operations/issue_run.h"
#include "operations/same_card_run.h"
#include "protocol/hex_digits.h"
#include "protocol/hex_parse.h"
#include "reader/failure.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cardrw::cli {

using namespace cardrw::issuance;

namespace {
const char* const kIssueHelp =
    "Gives every card presented its own row of the CSV file: writes the row's 48 bytes to the sector, reads them "
    "back and compares, then writes the row's keys and access bytes when it has them, beeps once for a card issued and "
    "three times for any card not issued (a card already issued excepted), "
    "prints one line (or one JSON object) per card, and before taking another card waits until two polls in a row "
    "find the field empty.\n"
    "The file has a header row and a 'record' column (the issuer's id for the card, unique in the file) with "
    "either a 'data' column of 48 bytes in hexadecimal or columns 'block0', 'block1', 'block2' of 16 bytes each; "
    "optional columns 'key_a', 'access', 'key_b' rewrite the sector's trailer after the data. With --layout the "
    "layout's columns give the bytes instead (see 'layout preview' and cardrw-cli(1), LAYOUT FILES); the bytes no "
    "field names are written as its fill, and said so; each sector the layout names is written and read back, and "
    "the card is issued only when all are verified. The file is UTF-8 "
    "text, and a record one line of printable text, with no invisible characters, that does not start with =, +, - "
    "or @ (a spreadsheet would take it for a formula). The whole file is checked before the port opens: every problem "
    "is listed with its line "
    "and nothing is written (exit 2).\n"
    "Every attempt is journalled in SQLite before the card is written and its outcome before the next card is "
    "taken. The journal's folder must exist, except the default one, which is made; a link to a journal is the "
    "journal it names, and only one process issues on a journal at a time. Running the same command "
    "again continues with the first row not issued (a record the job issued with other data than the file holds "
    "now is refused, exit 2: a changed file is a new job, --job). A card already issued in the job is reported with "
    "its record and not written again (--again writes the next row to it all the same). A card that holds a record "
    "of another job in the journal (issued to it, or in doubt on it) on a sector this job writes is refused with "
    "that job and record, nothing written, and the run goes on to the next card (exit 13); "
    "--overwrite-other-jobs releases such records as overwritten, journalled with the operator and the time, and "
    "writes the card (when the card then does not end issued, the record is in doubt on it again).\n"
    "Before each card and each journal write the run checks that the journal's name still leads to the file it "
    "opened, and that the file was not cut short: a journal moved, removed, replaced or emptied meanwhile stops the "
    "run before anything more is written (exit 12), and the message says where every attempt is (the moved file, or "
    "a copy saved beside the old name). The old name is then refused, whatever file is put there, while the note "
    "NAME.lost left beside it says so, until the file that holds the attempts is back under it; so is a name whose "
    "journal is gone while its write-ahead log is left.\n"
    "A record is in doubt (result unknown) when a card may hold its data and no read-back confirmed what it holds: "
    "a reply lost after the write, the read-back or the keys request (the keys may have been changed), another "
    "card answering, a stop or a crash midway. Such a record goes to no other card: the cards that may hold it, "
    "named on the line and in the journal (a reply that names another card names both), are read back when they "
    "are presented again (with the row's new keys first when they may have been changed; a card that holds none "
    "of it is read twice) and the record is issued where it is found; 'cardrw-cli journal release' frees it. A card "
    "issued again (--again) holds only its new record: the old one goes to the next card.\n"
    "Ends when every row is issued; with --count N, once the Nth card's outcome is journalled and printed, without "
    "waiting for that card to leave (every card that gets its line counts: issued, already issued or failed); on "
    "Ctrl+C or SIGTERM (after the card in hand, with 130 or 143); or when the port is lost (3). The exit status is "
    "the worst of the cards handled: 6 no card, 7 key refused, 10 verify failed, 11 swapped card (nothing "
    "written), 1 a record in doubt; 12 the journal cannot be opened or written (not a database, read-only, in use by "
    "another "
    "issuing process).\n"
    "With --image FILE instead of --from, every card presented gets the same card image (a card file of any "
    "format: ";
// The help goes on after the list of card file kinds.
const char* const kIssueHelpAfterKinds =
    "; checked whole before the port opens, exit 2), each card a record "
    "of the job named by its UID (default job: the image's file name without its folder). Each card's keys are "
    "found, the image's own tried first, then the --keys files (default: the well-known keys); every sector the "
    "image holds is written whole, with its trailer where the image holds its keys and access bytes (elsewhere the "
    "card keeps its own), and read back; sector 0's block 0 stays the card's own. A card that cannot take the image "
    "(a sector no key opens, a block its keys may not write, or sector 0's blocks 1-2 other than the image's: block "
    "0 is read-only and the reader writes blocks 0-2 together) is refused with nothing written (auth-failed, exit "
    "7). A card is "
    "issued only when every written sector read back the same; one in doubt (a reply lost, the card pulled or "
    "swapped midway) is written whole again when it is presented again. A card already written in the job is "
    "skipped (--again writes it again); a job that wrote its cards with another image is refused (exit 2: a "
    "changed image is a new job). The reader beeps once for a card written and verified, three times for any "
    "other outcome but a skip. Ends with --count N or on Ctrl+C or SIGTERM, as above; the last line, on stderr, "
    "counts the cards written, skipped, in doubt and failed. With --json each card's object also has 'written', "
    "the cards written and verified so far in the run.";

struct IssueOptions {
    std::string from;
    std::string image;
    std::vector<std::string> keyFiles;
    std::vector<std::string> listOptions; // the options of a list given (--sector, --layout, --key-type, --key)
    std::string sector;
    std::string layout;
    std::string operatorName;
    std::string keyType = "A";
    std::string key = "FFFFFFFFFFFF";
    std::string journal = Journal::DefaultPath();
    std::string job;
    bool jobGiven = false;
    bool again = false;
    bool overwriteOtherJobs = false;
    std::string count = "0";
    std::string poll = std::to_string(kDefaultPollMs);
    std::string ms = "50";
};

int ExitFor(const CardReport& report) {
    if (report.heldByOtherJob)
        return kExitCardOfOtherJob;
    if (!report.result)
        return kExitOk; // no row for this card: nothing was tried
    switch (*report.result) {
    case AttemptResult::Issued:
    case AttemptResult::SkippedAlreadyIssued:
        return kExitOk;
    case AttemptResult::NoReply:
        return kExitNoReply;
    case AttemptResult::NoCard:
        return kExitNoCard;
    case AttemptResult::AuthFailed:
        return kExitAuthFailed;
    case AttemptResult::VerifyFailed:
        return kExitVerifyFailed;
    case AttemptResult::Swapped:
        return kExitCardSwapped;
    case AttemptResult::Unknown:
        break;
    }
    return kExitReaderFailure;
}

// The exit status's order of gravity: the worst card decides, a record in doubt the worst of all.
int Gravity(int exit) {
    return exit == kExitReaderFailure ? kExitCardOfOtherJob + 1 : exit;
}

// The card's line, or its JSON object with its exit status (and with `written`, the cards written
// so far in a run of one image); the worst exit status so far goes into `worst`.
void PrintCard(const CardReport& report, bool json, int& worst, std::optional<size_t> written = {}) {
    const int exit = ExitFor(report);
    if (json) {
        QJsonObject object = QJsonDocument::fromJson(CardReportJson(report).toUtf8()).object();
        object["exit"] = exit;
        if (written)
            object["written"] = static_cast<qint64>(*written);
        PrintJson(object);
    } else {
        PrintLine(stdout, CardReportLine(report));
    }
    if (Gravity(exit) > Gravity(worst))
        worst = exit;
}

// Only the default journal's folder, in the user's data directory, is made when missing: a
// folder typed wrong in --journal would otherwise hold a journal nobody looks for.
Journal::Folder JournalFolder(const std::string& journal) {
    if (journal == Journal::DefaultPath())
        return Journal::Folder::Create;
    const QFileInfo folder(QFileInfo(Text(journal)).absolutePath());
    if (!folder.exists())
        throw Failure{Outcome::BadArgument, "--journal: the folder " + folder.filePath() +
                                                " does not exist (only the default journal's folder is made)"};
    if (!folder.isDir())
        throw Failure{Outcome::BadArgument, "--journal: " + folder.filePath() + " is not a folder"};
    return Journal::Folder::MustExist;
}

struct CheckedIssue {
    IssuanceSettings settings;
    Journal::Folder journalFolder;
    int32_t count;
    int32_t pollMs;
    int32_t beepMs;
};

// What a run of either kind takes: the journal, the job, who is at the desk, how many cards, how often to poll.
void CheckRun(const IssueOptions& o, CheckedIssue& checked) {
    checked.journalFolder = JournalFolder(o.journal);
    checked.settings.job = JobArgument(o.jobGiven, o.job, o.image.empty() ? o.from : o.image);
    checked.settings.again = o.again;
    if (o.overwriteOtherJobs)
        checked.settings.overwriteOtherJobs = [](const Uid&, const std::vector<AttemptRow>&) { return true; };
    RefuseUnfitOperator(o.operatorName);
    checked.settings.operatorName = Text(o.operatorName);
    checked.count = NumberArgument("--count", o.count, 0, INT32_MAX);
    checked.pollMs = NumberArgument("--poll", o.poll, 1, INT32_MAX);
    checked.beepMs = NumberArgument("--ms", o.ms, 0, 65535);
}

CheckedIssue Check(const IssueOptions& o) {
    if (o.from.empty())
        throw Failure{Outcome::BadArgument,
                      "--from: issue needs the CSV file of the records to issue (or --image, one card image for every "
                      "card)"};
    if (!o.keyFiles.empty())
        throw Failure{Outcome::BadArgument, "--keys: only with --image; a list's sector opens with --key"};
    if (!o.layout.empty() && !o.sector.empty())
        throw Failure{Outcome::BadArgument,
                      "--sector: the layout names the sectors it writes; give --sector or --layout"};
    if (o.layout.empty() && o.sector.empty())
        throw Failure{Outcome::BadArgument, "--sector: issue needs the sector to write (1 to 15), or a --layout"};
    CheckedIssue checked{};
    // Sector 0's first block is the manufacturer's and can never take a row's data.
    if (!o.sector.empty())
        checked.settings.sector = NumberArgument("--sector", o.sector, 1, 15);
    const QString keyType = Text(o.keyType).toUpper();
    if (keyType != "A" && keyType != "B")
        throw Failure{Outcome::BadArgument, "--key-type takes A or B."};
    checked.settings.keyType = keyType == "A" ? KeyType::A : KeyType::B;
    KeyArgument("--key", o.key); // refuses what is not a key
    const auto key = ParseHex(o.key, 6, HexGaps::None);
    std::copy(key->begin(), key->end(), checked.settings.key.begin());
    CheckRun(o, checked);
    return checked;
}

// --image: the same image to every card; the options of a list do not apply.
SameCardSettings CheckImageIssue(const IssueOptions& o, Journal::Folder& journalFolder) {
    if (!o.from.empty())
        throw Failure{Outcome::BadArgument,
                      "--image: give --from (a list of records, each card its own) or --image (one "
                      "card image for every card), not both"};
    if (!o.listOptions.empty())
        throw Failure{Outcome::BadArgument, Text(o.listOptions.front()) +
                                                ": only with --from; with --image the image names its sectors and each "
                                                "card's keys are found (--keys FILE adds keys to try)"};
    CheckedIssue checked{};
    CheckRun(o, checked);
    journalFolder = checked.journalFolder;
    SameCardSettings settings;
    settings.job = checked.settings.job;
    settings.operatorName = checked.settings.operatorName;
    settings.again = checked.settings.again;
    settings.overwriteOtherJobs = checked.settings.overwriteOtherJobs;
    settings.count = checked.count;
    settings.pollMs = checked.pollMs;
    settings.beepMs = checked.beepMs;
    settings.keys = KeyListArgument(o.keyFiles);
    return settings;
}

// The list, laid out by the layout when there is one: the layout names the sectors written, and
// the first is the one journalled with each attempt.
IssuanceFile LoadRecords(const IssueOptions& o, IssuanceSettings& settings) {
    if (o.layout.empty())
        return LoadIssuanceArgument(o.from, nullptr, ", nothing written");
    const Layout layout = LoadLayoutArgument(o.layout);
    const std::vector<int> sectors = layout.Sectors();
    settings.sector = sectors.front();
    IssuanceFile file = LoadIssuanceArgument(o.from, &layout, ", nothing written");
    const QString fill = QByteArray(1, static_cast<char>(layout.fill)).toHex().toUpper();
    for (const int sector : sectors)
        for (const QString& run : UnnamedBytes(layout, sector))
            PrintLine(stderr, "cardrw-cli: sector " + QString::number(sector) + ", " + run +
                                  ": no field of the layout, written as the fill " + fill);
    return file;
}

// Every card presented gets the image; each card is its own record of the job, named by its UID.
int RunImageIssue(const IssueOptions& o, CommandContext& context) {
    Journal::Folder journalFolder{};
    SameCardSettings settings = CheckImageIssue(o, journalFolder);
    const card::CardImage image = LoadSameCardImageArgument(o.image, ", nothing written");
    if (Interrupted())
        return InterruptExitStatus();
    std::optional<Journal> journal;
    try {
        journal.emplace(o.journal, Journal::Access::Issue, journalFolder);
        if (const QStringList problems = SameCardRefusal(*journal, settings.job, image); !problems.isEmpty())
            throw Failure{Outcome::BadArgument, Text(journal->Path()) + ": " + problems.join("; ") +
                                                    "; nothing was written (give --job NAME)"};
    } catch (const JournalError& e) {
        throw Failure{Outcome::JournalFailed, e.Message()};
    }
    if (Interrupted())
        return InterruptExitStatus();
    ReaderLine& line = context.reader.Open();
    settings.port = line.portName;

    TerminalObserver observer(line.output);
    int worst = kExitOk;
    const bool json = context.global.json;
    SameCardOutcome outcome;
    try {
        outcome = RunSameCard(*line.reader, *journal, image, settings, observer, [&](const SameCardReport& report) {
            CardReport card = AsCardReport(report);
            if (!card.heldByOtherJob)
                card.record = CardText(report.uid); // the line names the card's record: the card itself
            PrintCard(card, json, worst, report.written);
        });
    } catch (const JournalError& e) {
        throw Failure{Outcome::JournalFailed, e.Message()};
    }
    PrintLine(stderr, QString("cardrw-cli: job '%1': %2 written and verified, %3 skipped, %4 in doubt, %5 failed")
                          .arg(settings.job)
                          .arg(outcome.written)
                          .arg(outcome.skipped)
                          .arg(outcome.inDoubt)
                          .arg(outcome.failed));
    return Interrupted() ? InterruptExitStatus() : worst;
}

int RunIssue(const IssueOptions& o, CommandContext& context) {
    const GlobalOptions& global = context.global;
    // From here on an interrupt ends the run between cards, with every outcome journalled; one
    // that comes before the port opens ends it with nothing done (and the journal untouched when
    // it comes before the journal is opened).
    InstallInterruptHandler();
    if (!o.image.empty())
        return RunImageIssue(o, context);
    CheckedIssue checked = Check(o);
    const IssuanceFile file = LoadRecords(o, checked.settings);
    if (Interrupted())
        return InterruptExitStatus();
    Journal journal = OpenJournalForIssuing({o.journal, checked.journalFolder});
    if (Interrupted())
        return InterruptExitStatus();
    ReaderLine& line = context.reader.Open();
    checked.settings.port = line.portName;

    TerminalObserver observer(line.output);
    int worst = kExitOk;
    const bool json = global.json;
    const IssueRun run{file, checked.settings, checked.pollMs, checked.beepMs, checked.count};
    IssueRunEvents events;
    events.cardDone = [&](const CardReport& report, size_t, const std::optional<QString>&) {
        PrintCard(report, json, worst);
    };
    if (RunIssue(journal, *line.reader, observer, run, events) == IssuanceEngine::Step::AllIssued)
        PrintLine(stderr, "cardrw-cli: every row of job '" + checked.settings.job + "' is issued (" +
                              QString::number(file.rows.size()) + ")");
    return Interrupted() ? InterruptExitStatus() : worst;
}
} // namespace

CommandRun DeclareIssue(CLI::App& command) {
    auto o = std::make_shared<IssueOptions>();
    command
        .add_option("--from", o->from, "The CSV file of records to issue, one row per card (required without --image).")
        ->type_name("FILE.csv");
    command
        .add_option("--image", o->image,
                    "A card file (.mct, .json, .bin, .mfd, .dump, .eml) written whole to every card presented, each "
                    "card journalled under its UID; instead of --from.")
        ->type_name("FILE");
    AddKeyFilesOption(command, o->keyFiles);
    // The options of a list: with --image, the image names its sectors and each card's keys are found.
    const std::vector<CLI::Option*> listOptions = {
        command
            .add_option("--sector", o->sector,
                        "The sector each row is written to, 1 to 15 (required without --layout).")
            ->type_name("N"),
        command
            .add_option("--layout", o->layout,
                        "A layout file (JSON) that names the list's columns and the bytes each is written to; see "
                        "'layout preview'.")
            ->type_name("LAYOUT.json"),
        command.add_option("--key-type", o->keyType, "Authenticate with key A or B (default A).")->type_name("A|B"),
        command.add_option("--key", o->key, "The key, 12 hexadecimal digits (default FFFFFFFFFFFF).")
            ->type_name("HEX12")};
    command
        .add_option("--journal", o->journal,
                    "The journal's SQLite file, in a folder that exists (default " + o->journal +
                        ", its folder made when missing).")
        ->type_name("DB");
    CLI::Option* job =
        command
            .add_option("--job", o->job,
                        "The job the attempts are journalled under (default: the CSV's or the image's file name "
                        "without its folder).")
            ->type_name("NAME");
    command.add_option("--operator", o->operatorName, "Who is at the desk, kept in the journal with each attempt.")
        ->type_name("NAME");
    command.add_flag("--again", o->again,
                     "Give a card already issued in the job the next row all the same (with --image: write it "
                     "again).");
    command.add_flag("--overwrite-other-jobs", o->overwriteOtherJobs,
                     "Write a card that holds another job's record all the same: that record is released as "
                     "overwritten, with --operator and the time, before the card is written (without it such a card "
                     "is refused, exit 13).");
    command
        .add_option("--count", o->count,
                    "Stop after N cards, each card that gets its line counting: issued, already issued or failed; "
                    "the last is not waited for to leave (default 0: until every row is issued; with --image, until "
                    "interrupted).")
        ->type_name("N");
    command
        .add_option("--poll", o->poll,
                    "Look for a card this often, in ms (default " + std::to_string(kDefaultPollMs) + ").")
        ->type_name("MS");
    command.add_option("--ms", o->ms, "Length of each beep, 0 to 65535 ms (default 50).")->type_name("MS");
    command.footer(kIssueHelp + card::CardFileExtensions() + kIssueHelpAfterKinds);
    return [o, job, listOptions](CommandContext& context) {
        o->jobGiven = job->count() > 0;
        o->listOptions.clear();
        for (const CLI::Option* option : listOptions)
            if (option->count() > 0)
                o->listOptions.push_back(option->get_name());
        return RunIssue(*o, context);
    };
}

} // namespace cardrw::cli
