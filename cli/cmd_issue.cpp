#include "cli/argument_checks.h"
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/issuance_arguments.h"
#include "cli/terminal_observer.h"
#include "issuance/card_report_text.h"
#include "issuance/changed_records.h"
#include "issuance/issuance_engine.h"
#include "operations/reader_card_station.h"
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
    "back and compares, then writes the row's keys and access bytes when it has them, beeps only on success, "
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
    "its record and not written again (--again writes the next row to it all the same).\n"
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
    "issuing process).";

struct IssueOptions {
    std::string from;
    std::string sector;
    std::string layout;
    std::string operatorName;
    std::string keyType = "A";
    std::string key = "FFFFFFFFFFFF";
    std::string journal = Journal::DefaultPath();
    std::string job;
    bool jobGiven = false;
    bool again = false;
    std::string count = "0";
    std::string poll = "200";
    std::string ms = "50";
};

int ExitFor(const CardReport& report) {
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

// The exit status's order of gravity: the worst card decides.
int Gravity(int exit) {
    return exit == kExitReaderFailure ? kExitCardSwapped + 1 : exit;
}

std::string JobFor(const IssueOptions& o) {
    // The same file issues into the same job, wherever it is run from.
    return o.jobGiven ? o.job : QFileInfo(QString::fromStdString(o.from)).fileName().toStdString();
}

// Only the default journal's folder, in the user's data directory, is made when missing: a
// folder typed wrong in --journal would otherwise hold a journal nobody looks for.
Journal::Folder JournalFolder(const std::string& journal) {
    if (journal == Journal::DefaultPath())
        return Journal::Folder::Create;
    const QFileInfo folder(QFileInfo(QString::fromStdString(journal)).absolutePath());
    if (!folder.exists())
        throw Failure{kExitBadArgument, "--journal: the folder " + folder.filePath() +
                                            " does not exist (only the default journal's folder is made)"};
    if (!folder.isDir())
        throw Failure{kExitBadArgument, "--journal: " + folder.filePath() + " is not a folder"};
    return Journal::Folder::MustExist;
}

struct CheckedIssue {
    IssuanceSettings settings;
    Journal::Folder journalFolder;
    int32_t count;
    int32_t pollMs;
    int32_t beepMs;
};

CheckedIssue Check(const IssueOptions& o) {
    if (o.from.empty())
        throw Failure{kExitBadArgument, "--from: issue needs the CSV file of the records to issue"};
    if (!o.layout.empty() && !o.sector.empty())
        throw Failure{kExitBadArgument, "--sector: the layout names the sectors it writes; give --sector or --layout"};
    if (o.layout.empty() && o.sector.empty())
        throw Failure{kExitBadArgument, "--sector: issue needs the sector to write (1 to 15), or a --layout"};
    CheckedIssue checked{};
    // Sector 0's first block is the manufacturer's and can never take a row's data.
    if (!o.sector.empty())
        checked.settings.sector = NumberArgument("--sector", o.sector, 1, 15);
    const QString keyType = QString::fromStdString(o.keyType).toUpper();
    if (keyType != "A" && keyType != "B")
        throw Failure{kExitBadArgument, "--key-type takes A or B."};
    checked.settings.keyType = keyType == "A" ? KeyType::A : KeyType::B;
    const auto key = ParseHexBytes(QString::fromStdU16String(KeyArgument("--key", o.key)).toStdString(), 6);
    std::copy(key->begin(), key->end(), checked.settings.key.begin());
    checked.journalFolder = JournalFolder(o.journal);
    checked.settings.job = JobFor(o);
    RefuseBlankJob(checked.settings.job);
    checked.settings.again = o.again;
    CheckJournalledLine("--operator", o.operatorName, 100);
    checked.settings.operatorName = o.operatorName;
    checked.count = NumberArgument("--count", o.count, 0, INT32_MAX);
    checked.pollMs = NumberArgument("--poll", o.poll, 1, INT32_MAX);
    checked.beepMs = NumberArgument("--ms", o.ms, 0, 65535);
    return checked;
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
        for (const std::string& run : UnnamedBytes(layout, sector))
            PrintLine(stderr, "cardrw-cli: sector " + QString::number(sector) + ", " + QString::fromStdString(run) +
                                  ": no field of the layout, written as the fill " + fill);
    return file;
}

// A record the job issued with other data than the file holds now is refused before any card.
void RefuseChangedRecords(Journal& journal, const IssuanceFile& file, const std::string& job, int sector) {
    const std::vector<std::string> changed = ChangedRecords(journal, file, job, sector);
    if (changed.empty())
        return;
    QStringList lines;
    for (const std::string& line : changed)
        lines << QString::fromStdString(line);
    throw Failure{kExitBadArgument,
                  QString::fromStdString(journal.Path()) + ": job '" + QString::fromStdString(job) + "' issued " +
                      (changed.size() == 1 ? "this record" : "these records") +
                      " with other data than the file holds now; nothing was written (a changed file is a new "
                      "job: give --job NAME)\n  " +
                      lines.join("\n  ")};
}

int RunIssue(const IssueOptions& o, CommandContext& context) {
    const GlobalOptions& global = context.global;
    // From here on an interrupt ends the run between cards, with every outcome journalled; one
    // that comes before the port opens ends it with nothing done (and the journal untouched when
    // it comes before the journal is opened).
    InstallInterruptHandler();
    CheckedIssue checked = Check(o);
    const IssuanceFile file = LoadRecords(o, checked.settings);
    if (Interrupted())
        return InterruptExitStatus();
    std::optional<Journal> journal;
    try {
        journal.emplace(o.journal, Journal::Access::Issue, checked.journalFolder);
        RefuseChangedRecords(*journal, file, checked.settings.job, checked.settings.sector);
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
    if (Interrupted())
        return InterruptExitStatus();
    ReaderLine& line = context.reader.Open();
    checked.settings.port = line.serial->PortName().toStdString();

    TerminalObserver observer(line.output);
    ReaderCardStation station(*line.reader, checked.pollMs, checked.beepMs, observer);
    int worst = kExitOk;
    const bool json = global.json;
    IssuanceEngine engine(*journal, station, file, checked.settings, [&](const CardReport& report) {
        const int exit = ExitFor(report);
        if (json) {
            QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(CardReportJson(report))).object();
            object["exit"] = exit;
            PrintJson(object);
        } else {
            PrintLine(stdout, QString::fromStdString(CardReportLine(report)));
        }
        if (Gravity(exit) > Gravity(worst))
            worst = exit;
    });
    IssuanceEngine::Step step = IssuanceEngine::Step::CardDone;
    try {
        for (int cards = 0; step == IssuanceEngine::Step::CardDone && (checked.count == 0 || cards < checked.count);
             ++cards)
            step = engine.IssueNextCard();
        if (step == IssuanceEngine::Step::AllIssued)
            PrintLine(stderr, "cardrw-cli: every row of job '" + QString::fromStdString(checked.settings.job) +
                                  "' is issued (" + QString::number(file.rows.size()) + ")");
    } catch (const JournalError& e) {
        throw Failure{kExitJournalFailed, QString::fromUtf8(e.what())};
    }
    return Interrupted() ? InterruptExitStatus() : worst;
}
} // namespace

CommandRun DeclareIssue(CLI::App& command) {
    auto o = std::make_shared<IssueOptions>();
    command.add_option("--from", o->from, "The CSV file of records to issue, one row per card (required).")
        ->type_name("FILE.csv");
    command
        .add_option("--sector", o->sector, "The sector each row is written to, 1 to 15 (required without --layout).")
        ->type_name("N");
    command
        .add_option("--layout", o->layout,
                    "A layout file (JSON) that names the list's columns and the bytes each is written to; see "
                    "'layout preview'.")
        ->type_name("LAYOUT.json");
    command.add_option("--key-type", o->keyType, "Authenticate with key A or B (default A).")->type_name("A|B");
    command.add_option("--key", o->key, "The key, 12 hexadecimal digits (default FFFFFFFFFFFF).")->type_name("HEX12");
    command
        .add_option("--journal", o->journal,
                    "The journal's SQLite file, in a folder that exists (default " + o->journal +
                        ", its folder made when missing).")
        ->type_name("DB");
    CLI::Option* job =
        command
            .add_option("--job", o->job,
                        "The job the attempts are journalled under (default: the CSV's file name without its folder).")
            ->type_name("NAME");
    command.add_option("--operator", o->operatorName, "Who is at the desk, kept in the journal with each attempt.")
        ->type_name("NAME");
    command.add_flag("--again", o->again, "Give a card already issued in the job the next row all the same.");
    command
        .add_option("--count", o->count,
                    "Stop after N cards, each card that gets its line counting: issued, already issued or failed; "
                    "the last is not waited for to leave (default 0: until every row is issued).")
        ->type_name("N");
    command.add_option("--poll", o->poll, "Look for a card this often, in ms (default 200).")->type_name("MS");
    command.add_option("--ms", o->ms, "Beep length for a card issued, 0 to 65535 ms (default 50).")->type_name("MS");
    command.footer(kIssueHelp);
    return [o, job](CommandContext& context) {
        o->jobGiven = job->count() > 0;
        return RunIssue(*o, context);
    };
}

} // namespace cardrw::cli
