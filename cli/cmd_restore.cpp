#include "card/hex_text.h"
#include "card/key_list.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/terminal.h"
#include "cli/terminal_observer.h"
#include "cli/text.h"
#include "cli/whole_card_arguments.h"
#include "operations/restore_write.h"
#include "protocol/hex_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cardrw::cli {

namespace {
struct RestoreOptions {
    std::string file;
    std::vector<std::string> keyFiles;
    std::string sectors;
    bool trailers = false;
    bool yes = false;
    bool force = false;
};

void PrintPlan(const RestorePlan& plan) {
    PrintLine(stdout, "Plan:");
    for (const SectorPlan& s : plan.sectors) {
        QStringList what;
        if (s.data && s.dataKey)
            what << (s.sector == 0 ? "blocks 1-2" : "blocks 0-2") + QString(" with ") + KeyText(*s.dataKey);
        if (s.trailer && s.trailerKey)
            what << "trailer (key A, access bytes " +
                        Text(HexOf(std::span(s.trailer->data() + card::kAccessOffset, 4))) + ", key B) with " +
                        KeyText(*s.trailerKey) +
                        (s.trailerFallback ? ", else with " + KeyText(*s.trailerFallback) : QString());
        QString line = what.join("; ");
        if (s.Skipped())
            line = QString("skipped whole, nothing is written to it (%1)")
                       .arg(CountOf(static_cast<size_t>(s.problems.size()), "problem"));
        else if (s.unchanged)
            line = "unchanged, the card already holds what the file holds";
        PrintLine(stdout, QString("  sector %1: %2").arg(s.sector).arg(line));
        for (const QString& note : s.notes)
            PrintLine(stdout, "    note: " + note);
        for (const QString& problem : s.problems)
            PrintLine(stdout, "    problem: " + problem);
    }
}

QJsonValue KeyJson(const std::optional<KeyChoice>& choice) {
    if (!choice)
        return QJsonValue();
    return QJsonObject{{"type", choice->type == KeyType::A ? "A" : "B"}, {"key", Text(HexOf(choice->key))}};
}

// The plan as PrintPlan says it: per sector what is written and with which key, or why not.
QJsonArray PlanJson(const RestorePlan& plan) {
    QJsonArray sectors;
    for (const SectorPlan& s : plan.sectors) {
        QJsonObject sector{{"sector", static_cast<int>(s.sector)},
                           {"action", s.Skipped() ? "skipped" : (s.unchanged ? "unchanged" : "write")},
                           {"notes", QJsonArray::fromStringList(s.notes)},
                           {"problems", QJsonArray::fromStringList(s.problems)}};
        if (s.data && s.dataKey) {
            sector["blocks"] = s.sector == 0 ? "1-2" : "0-2";
            sector["data_key"] = KeyJson(s.dataKey);
        }
        if (s.trailer && s.trailerKey) {
            sector["access"] = Text(HexOf(std::span(s.trailer->data() + card::kAccessOffset, 4)));
            sector["trailer_key"] = KeyJson(s.trailerKey);
            sector["trailer_fallback_key"] = KeyJson(s.trailerFallback);
        }
        sectors.append(sector);
    }
    return sectors;
}

// A plan with problems goes on only with --force, and says what that means.
void AcceptProblems(const RestorePlan& plan, const RestoreOptions& o, bool json) {
    if (const size_t problems = plan.ProblemCount()) {
        const QString count = CountOf(problems, "problem");
        if (!o.force)
            throw Failure{Outcome::BadArgument,
                          "the plan names " + count +
                              "; nothing was written (with --force, each sector with a problem is skipped whole and "
                              "every other sector is written; a refused trailer is never written)"};
        if (!json)
            PrintLine(stdout, "--force: the plan names " + count + "; sectors with a problem are skipped whole.");
    }
}

QString ReadAnswer() {
    const std::optional<std::string> line = ReadTerminalLine();
    if (!line)
        throw Failure{Outcome::Interrupted, "nothing was written: interrupted at the question"};
    return Text(*line);
}

// Nothing is written until the operator says yes.
void Confirm(const RestoreOptions& o) {
    if (o.yes)
        return;
    if (!IsTerminal(stdin))
        throw Failure{Outcome::BadArgument, "nothing was written: type yes at a terminal, or give --yes"};
    std::fputs("Write this to the card? Type yes: ", stdout);
    std::fflush(stdout);
    const QString answer = ReadAnswer().trimmed();
    if (answer != "yes")
        throw Failure{Outcome::ReaderFailure, "nothing was written: not confirmed"};
}

void PrintReport(const RestoreReport& report) {
    PrintLine(stdout, "written: " + SectorsText(report.written));
    PrintLine(stdout, "verified: " + SectorsText(report.verified));
    PrintLine(stdout, "unchanged: " + SectorsText(report.unchanged));
    PrintLine(stdout, "skipped: " + SectorsText(report.skipped));
    PrintLine(stdout, "failed: " + SectorsText(report.failed));
    const auto optional = [](const QString& name, const std::vector<size_t>& list) {
        if (!list.empty())
            PrintLine(stdout, name + ": " + SectorsText(list));
    };
    if (!report.trailerKeys.isEmpty())
        PrintLine(stdout, "trailers written: " + report.trailerKeys.join("; "));
    optional("not verified", report.notVerified);
    optional("possibly written", report.possiblyWritten);
    if (!report.otherCard.isEmpty())
        PrintLine(stdout, "written to another card: " + report.otherCard.join("; "));
    optional("not written, the restore stopped first", report.notReached);
}

void AddReport(QJsonObject& object, const RestoreReport& report) {
    object["written"] = JsonNumbers(report.written);
    object["verified"] = JsonNumbers(report.verified);
    object["unchanged"] = JsonNumbers(report.unchanged);
    object["skipped"] = JsonNumbers(report.skipped);
    object["failed"] = JsonNumbers(report.failed);
    object["not_verified"] = JsonNumbers(report.notVerified);
    object["possibly_written"] = JsonNumbers(report.possiblyWritten);
    object["not_reached"] = JsonNumbers(report.notReached);
    object["trailers_written"] = QJsonArray::fromStringList(report.trailerKeys);
    object["written_to_another_card"] = QJsonArray::fromStringList(report.otherCard);
}

// Everything after the plan: the question, the writes, the read-back and the report (as text).
// Returns the exit status, or throws Failure when the restore stopped.
int Carry(const RestoreOptions& o, CardLink& link, const RestorePlan& plan, const card::CardImage& file,
          RestoreReport& report, bool json) {
    AcceptProblems(plan, o, json);
    if (std::any_of(plan.sectors.begin(), plan.sectors.end(), [](const SectorPlan& s) { return s.Writes(); })) {
        Confirm(o);
        CheckTheCardPlanned(link);
    }
    const Output output{json};
    TerminalObserver observer(output);
    const std::optional<Failure> stopped = WriteRestore(link, plan, file, report, observer);
    if (!json)
        PrintReport(report);
    if (stopped)
        throw Failure{stopped->code, stopped->message + "; the restore stopped there"};
    if (report.differs)
        return kExitVerifyFailed;
    if (!report.notVerified.empty())
        return kExitNotVerified;
    if (!report.failed.empty() || !report.skipped.empty())
        return kExitReaderFailure; // something the file holds stays unwritten
    return kExitOk;
}

QJsonValue UidJson(const std::vector<uint8_t>& uid) {
    return uid.empty() ? QJsonValue() : QJsonValue(Text(HexOf(uid)));
}

int Run(const RestoreOptions& o, CommandContext& context) {
    const bool json = context.global.json;
    const card::CardImage file = LoadImageArgument(o.file);
    std::vector<size_t> sectors;
    if (o.sectors.empty()) {
        for (size_t s = 0; s < card::kSectors; ++s)
            if (file.SectorRead(s))
                sectors.push_back(s);
    } else {
        sectors = SectorListArgument("--sectors", o.sectors);
    }
    // The file's own keys first: a card restored onto itself opens with them.
    std::vector<Key> list;
    for (const card::SectorKeys& keys : card::KeysOfImage(file))
        for (const auto& key : {keys.a, keys.b})
            if (key)
                card::AppendNewKeys(list, std::span(&*key, 1));
    card::AppendNewKeys(list, KeyListArgument(o.keyFiles));

    // The question is for a person at a terminal; JSON is for a program, which says yes beforehand.
    if (json && !o.yes)
        throw Failure{Outcome::BadArgument, "--json: restore cannot ask before writing; give --yes"};

    ReaderLine& line = context.reader.Open();
    InstallInterruptHandler();
    CardLink link{*line.reader};
    TerminalObserver observer(line.output);
    const CardSearch search = SearchCard(link, {list, sectors, true}, observer);
    if (search.stopped)
        throw Failure{search.stopped->code, "nothing was written: " + search.stopped->message};
    const RestorePlan plan = PlanRestore(file, search.image, search.keys, sectors, o.trailers);
    RestoreReport report;
    if (!json) {
        if (!file.uid.empty() && !search.image.uid.empty() && file.uid != search.image.uid)
            PrintLine(stdout, "The file is of card " + Text(HexOf(file.uid)) + "; the card in the field is " +
                                  Text(HexOf(search.image.uid)) + ".");
        PrintPlan(plan);
        return Carry(o, link, plan, file, report, json);
    }
    QJsonObject object{{"card", UidJson(search.image.uid)},
                       {"file_card", UidJson(file.uid)},
                       {"plan", PlanJson(plan)},
                       {"problems", static_cast<int>(plan.ProblemCount())}};
    int exit = kExitOk;
    try {
        exit = Carry(o, link, plan, file, report, json);
    } catch (const Failure& failure) {
        exit = ExitStatusOf(failure.code);
        object["error"] = failure.message;
    }
    object["exit"] = exit;
    AddReport(object, report);
    PrintJson(object);
    return exit;
}
} // namespace

CommandRun DeclareRestore(CLI::App& command) {
    auto o = std::make_shared<RestoreOptions>();
    command.add_option("FILE", o->file, "The card file to write back, any format.")->required()->type_name("FILE");
    AddKeyFilesOption(command, o->keyFiles);
    command.add_option("--sectors", o->sectors, "Sectors to restore, as 0-15 or 1,3,5-7 (default: all in the file).")
        ->type_name("LIST");
    command.add_flag("--trailers", o->trailers,
                     "Also write each sector's trailer (keys and access bytes) through the keys-and-access request, "
                     "with the key the file's access bytes let write it (key A when they let both or neither), and "
                     "with the other key only when the card refuses that one. The report names the key that wrote "
                     "each trailer.");
    command.add_flag("--yes", o->yes, "Write without asking.");
    command.add_flag("--force", o->force,
                     "Write even though the plan names problems: each sector with a problem is skipped whole "
                     "(nothing is written to it), every other sector is written.");
    command.footer(
        "The plan comes first; nothing is written until yes is typed at a terminal (any other answer "
        "writes nothing, exit status 1; without a terminal and without --yes nothing is written, exit status 2), or "
        "--yes (which --json needs: its plan and report are one JSON object); then the card is checked to be the one "
        "planned (another "
        "card: exit status 11, the field empty: 6, nothing written). A sector the card already holds as the "
        "file does is "
        "left unchanged. Access bytes whose copies disagree or that leave a trailer no key can write are "
        "never written. Every written sector is read back from the same card. The report lists the "
        "sectors written, verified, unchanged, skipped and failed, and when the restore stops early, "
        "those possibly written, written to another card (exit status 11; nothing more is written) and "
        "not verified (exit status 9). Exit status 0 only when everything planned was written and "
        "verified.");
    return [o](CommandContext& context) { return Run(*o, context); };
}

} // namespace cardrw::cli
