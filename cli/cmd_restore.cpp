#include "card/hex_text.h"
#include "card/key_list.h"
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/restore_plan.h"
#include "cli/terminal_observer.h"
#include "cli/whole_card_arguments.h"
#include "protocol/hex_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <poll.h>
#include <unistd.h>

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

QString KeyText(const KeyChoice& choice) {
    return QString("key %1 %2")
        .arg(choice.type == KeyType::A ? "A" : "B")
        .arg(QString::fromStdString(HexOf(choice.key)));
}

SectorKey TargetFor(size_t sector, const KeyChoice& choice) {
    return {static_cast<uint8_t>(sector), choice.type, choice.key};
}

QString UidText(const Uid& uid) {
    return QString::fromStdString(HexOf(uid));
}

QString Sectors(const std::vector<size_t>& list) {
    QStringList text;
    for (const size_t s : list)
        text << QString::number(s);
    return text.isEmpty() ? "none" : text.join(", ");
}

void PrintPlan(const RestorePlan& plan) {
    PrintLine(stdout, "Plan:");
    for (const SectorPlan& s : plan.sectors) {
        QStringList what;
        if (s.data && s.dataKey)
            what << (s.sector == 0 ? "blocks 1-2" : "blocks 0-2") + QString(" with ") + KeyText(*s.dataKey);
        if (s.trailer && s.trailerKey)
            what << "trailer (key A, access bytes " +
                        QString::fromStdString(HexOf(std::span(s.trailer->data() + card::kAccessOffset, 4))) +
                        ", key B) with " + KeyText(*s.trailerKey) +
                        (s.trailerFallback ? ", else with " + KeyText(*s.trailerFallback) : QString());
        QString line = what.join("; ");
        if (s.Skipped())
            line = QString("skipped whole, nothing is written to it (%1)")
                       .arg(QString::fromStdString(CountOf(s.problems.size(), "problem")));
        else if (s.unchanged)
            line = "unchanged, the card already holds what the file holds";
        PrintLine(stdout, QString("  sector %1: %2").arg(s.sector).arg(line));
        for (const std::string& note : s.notes)
            PrintLine(stdout, "    note: " + QString::fromStdString(note));
        for (const std::string& problem : s.problems)
            PrintLine(stdout, "    problem: " + QString::fromStdString(problem));
    }
}

QJsonValue KeyJson(const std::optional<KeyChoice>& choice) {
    if (!choice)
        return QJsonValue();
    return QJsonObject{{"type", choice->type == KeyType::A ? "A" : "B"},
                       {"key", QString::fromStdString(HexOf(choice->key))}};
}

QJsonArray Texts(const std::vector<std::string>& texts) {
    QJsonArray array;
    for (const std::string& text : texts)
        array.append(QString::fromStdString(text));
    return array;
}

// The plan as PrintPlan says it: per sector what is written and with which key, or why not.
QJsonArray PlanJson(const RestorePlan& plan) {
    QJsonArray sectors;
    for (const SectorPlan& s : plan.sectors) {
        QJsonObject sector{{"sector", static_cast<int>(s.sector)},
                           {"action", s.Skipped() ? "skipped" : (s.unchanged ? "unchanged" : "write")},
                           {"notes", Texts(s.notes)},
                           {"problems", Texts(s.problems)}};
        if (s.data && s.dataKey) {
            sector["blocks"] = s.sector == 0 ? "1-2" : "0-2";
            sector["data_key"] = KeyJson(s.dataKey);
        }
        if (s.trailer && s.trailerKey) {
            sector["access"] = QString::fromStdString(HexOf(std::span(s.trailer->data() + card::kAccessOffset, 4)));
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
        const QString count = QString::fromStdString(CountOf(problems, "problem"));
        if (!o.force)
            throw Failure{kExitBadArgument,
                          "the plan names " + count +
                              "; nothing was written (with --force, each sector with a problem is skipped whole and "
                              "every other sector is written; a refused trailer is never written)"};
        if (!json)
            PrintLine(stdout, "--force: the plan names " + count + "; sectors with a problem are skipped whole.");
    }
}

// One line typed at the terminal. Ctrl+C or SIGTERM ends the wait at once (a blocking read would
// go on waiting for a line).
QString ReadAnswer() {
    std::string line;
    for (;;) {
        if (Interrupted())
            throw Failure{static_cast<ExitCode>(InterruptExitStatus()),
                          "nothing was written: interrupted at the question"};
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 50) <= 0)
            continue;
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0 || c == '\n')
            return QString::fromStdString(line);
        line += c;
    }
}

// Nothing is written until the operator says yes.
void Confirm(const RestoreOptions& o) {
    if (o.yes)
        return;
    if (!isatty(fileno(stdin)))
        throw Failure{kExitBadArgument, "nothing was written: type yes at a terminal, or give --yes"};
    std::fputs("Write this to the card? Type yes: ", stdout);
    std::fflush(stdout);
    const QString answer = ReadAnswer().trimmed();
    if (answer != "yes")
        throw Failure{kExitReaderFailure, "nothing was written: not confirmed"};
}

// The plan was read and answered while the card lay in the field; a card taken away or put in its
// place meanwhile must not get the first sector.
void CheckTheCardPlanned(CardLink& link) {
    try {
        const ReplyOutcome outcome = link.Send(Request{BuildReadSerialFrame(), pkReadSerial});
        if (outcome.exit == kExitNoCard)
            throw Failure{kExitNoCard, "the card left the field"};
        if (outcome.exit != kExitOk || !outcome.uid)
            throw Failure{outcome.exit, "the card in the field could not be checked"};
        link.CheckSameCard(outcome);
    } catch (const Failure& failure) {
        throw Failure{failure.code, "nothing was written: " + failure.message};
    }
}

// What became of every sector, as the report lists it.
struct RestoreReport {
    std::vector<size_t> written;  // every request of the sector taken by this card
    std::vector<size_t> verified; // of those, read back the same
    std::vector<size_t> unchanged, skipped;
    std::vector<size_t> failed;          // a write refused, or the sector reads back otherwise
    std::vector<size_t> notVerified;     // written, but not read back and compared
    std::vector<size_t> possiblyWritten; // in flight when the card or the line went: unknown
    std::vector<size_t> notReached;      // the restore stopped before them
    QStringList otherCard;               // "sector n to card UID": writes another card took
    QStringList trailerKeys;             // "n with key B": the key each written trailer took
    bool differs = false;                // a sector reads back otherwise
};

// Sends one write request of sector `s` (`what`: "data" or "trailer"). Returns the card's refusal,
// or nothing when it took it. Throws Failure when the restore must stop, with the sector noted in
// the report: a lost reply or a card gone leaves the write unknown, and another card's reply means
// the request reached that card.
std::optional<ReplyOutcome> SendWrite(CardLink& link, size_t s, const Request& request, const QString& what,
                                      RestoreReport& report) {
    ReplyOutcome outcome;
    try {
        outcome = link.Send(request);
    } catch (const Failure& failure) {
        report.possiblyWritten.push_back(s);
        throw Failure{failure.code, QString("sector %1: %2; whether the card took the %3 is unknown; the restore "
                                            "stopped there")
                                        .arg(s)
                                        .arg(failure.message, what)};
    }
    if (outcome.uid && link.Card() && *outcome.uid != *link.Card()) {
        const QString other = UidText(*outcome.uid);
        if (outcome.exit == kExitOk) {
            report.otherCard << QString("sector %1 (%2) to card %3").arg(s).arg(what, other);
            throw Failure{kExitCardSwapped, QString("the %1 of sector %2 was written to another card (%3), not to %4; "
                                                    "the restore stopped there")
                                                .arg(what)
                                                .arg(s)
                                                .arg(other, UidText(*link.Card()))};
        }
        report.failed.push_back(s);
        throw Failure{kExitCardSwapped, QString("another card (%1) answered the %2 write of sector %3 and refused it; "
                                                "the restore stopped there")
                                            .arg(other, what)
                                            .arg(s)};
    }
    if (outcome.exit == kExitNoCard || outcome.exit == kExitBadReply || outcome.exit == kExitBadCheck) {
        report.possiblyWritten.push_back(s);
        const QString why = outcome.exit == kExitNoCard ? "the card left the field" : "the reply was not understood";
        throw Failure{outcome.exit, QString("%1 during the %2 write of sector %3; whether the card took it is unknown; "
                                            "the restore stopped there")
                                        .arg(why, what)
                                        .arg(s)};
    }
    if (outcome.exit != kExitOk)
        return outcome;
    return std::nullopt;
}

QString Named(const KeyChoice& choice) {
    return QString::fromStdString(KeyName(choice));
}

QString ResultText(const ReplyOutcome& outcome) {
    return QString::fromStdU16String(outcome.resultText.value_or(u""));
}

// The card would not let this key do it; another key may.
bool KeyRefused(const ReplyOutcome& outcome) {
    return outcome.exit == kExitAuthFailed || outcome.status == kStatusNoRight;
}

ChangeKeysAndAccessFrame TrailerFrame(const SectorPlan& s, const KeyChoice& key) {
    const auto& t = *s.trailer;
    auto field = [&t]<size_t N>(std::array<uint8_t, N> bytes, size_t offset) {
        std::copy_n(t.begin() + static_cast<long>(offset), N, bytes.begin());
        return bytes;
    };
    return BuildChangeKeysAndAccessFrame(TargetFor(s.sector, key), field(Key{}, card::kKeyAOffset),
                                         field(AccessBytes{}, card::kAccessOffset), field(Key{}, card::kKeyBOffset),
                                         kModeKeysABAndAccess);
}

struct TrailerKeyRefusal {
    QString why;     // "key A refused (...)"
    bool keyRefused; // the card would not let this key write it; the other key may
};

std::optional<TrailerKeyRefusal> TryTrailerKey(CardLink& link, const SectorPlan& s, const KeyChoice& key,
                                               RestoreReport& report) {
    const Request request{TrailerFrame(s, key), pkChangeKey};
    const auto refusal = SendWrite(link, s.sector, request, "trailer", report);
    if (!refusal)
        return std::nullopt;
    return TrailerKeyRefusal{Named(key) + " refused (" + ResultText(*refusal) + ")", KeyRefused(*refusal)};
}

// Writes the trailer with the plan's first key and, only when the card refuses that key, with the
// other one. The second try is a request of its own: the reader selects and authenticates the
// card anew for each request, as a card halted by a refused key needs.
std::optional<QString> WriteTrailer(CardLink& link, const SectorPlan& s, RestoreReport& report) {
    if (!ChangeKeysFrameIsSafe(TrailerFrame(s, *s.trailerKey)))
        return QString::fromUtf16(kUnsafeAccessBytesMessage);
    const QString sector = QString::number(s.sector);
    const auto first = TryTrailerKey(link, s, *s.trailerKey, report);
    if (!first) {
        report.trailerKeys << sector + " with " + Named(*s.trailerKey);
        return std::nullopt;
    }
    if (!first->keyRefused || !s.trailerFallback)
        return "the trailer write was refused: " + first->why;
    PrintLine(stderr, "cardrw-cli: sector " + sector + ": the trailer: " + first->why + "; trying " +
                          Named(*s.trailerFallback));
    const auto second = TryTrailerKey(link, s, *s.trailerFallback, report);
    if (!second) {
        report.trailerKeys << sector + " with " + Named(*s.trailerFallback) + " (" + Named(*s.trailerKey) + " refused)";
        return std::nullopt;
    }
    return "the trailer write was refused: " + first->why + ", then " + second->why;
}

std::optional<QString> Write(CardLink& link, const SectorPlan& s, RestoreReport& report) {
    if (s.data && s.dataKey) {
        SectorData data{}; // a shorter image is written with zeros after it, as the window pads
        std::copy_n(s.data->begin(), std::min(s.data->size(), data.size()), data.begin());
        const Request request{BuildWriteSectorFrame(TargetFor(s.sector, *s.dataKey), data), pkWriteSector};
        if (const auto refusal = SendWrite(link, s.sector, request, "data", report))
            return "the data write was refused (" + ResultText(*refusal) + ")";
    }
    if (s.trailer && s.trailerKey)
        return WriteTrailer(link, s, report);
    return std::nullopt;
}

enum class Check { Verified, NotVerified, Differs };
struct CheckResult {
    Check check;
    QString why;
};

// Whether the card now holds what was written: the trailer's new keys accepted, the data read back
// with the key that is valid after the write. Every reply is first checked to come from the card
// written; throws Failure when none comes, the card left, or another card answered.
CheckResult Verify(CardLink& link, const SectorPlan& s, const card::CardImage& file) {
    std::optional<KeyChoice> reader = s.dataKey;
    if (s.trailer) {
        const auto keyA = file.KeyA(s.sector);
        const auto keyB = file.KeyB(s.sector);
        if (JudgeKey(link, link.Read(s.sector, KeyType::A, *keyA)) != KeyVerdict::Opens)
            return {Check::Differs, "the new key A is not accepted"};
        if (JudgeKey(link, link.Read(s.sector, KeyType::B, *keyB)) != KeyVerdict::Opens)
            return {Check::Differs, "the new key B is not accepted"};
        if (reader)
            reader = KeyChoice{reader->type, reader->type == KeyType::A ? *keyA : *keyB};
    }
    if (!s.data || !reader)
        return {Check::Verified, {}};
    const ReplyOutcome back = link.Read(s.sector, reader->type, reader->key);
    if (JudgeKey(link, back) != KeyVerdict::Opens)
        return {Check::NotVerified, KeyText(*reader) + " no longer opens the sector"};
    const size_t from = s.firstBlockChecked * kBlockBytes;
    if (!back.data || back.data->size() <= from)
        return {Check::NotVerified, KeyText(*reader) + " may not read the written blocks back"};
    if (!std::equal(back.data->begin() + static_cast<long>(from), back.data->end(),
                    s.data->begin() + static_cast<long>(from)))
        return {Check::Differs, "the sector reads back otherwise"};
    if (back.data->size() < s.data->size())
        return {Check::NotVerified, KeyText(*reader) + " may read only part of the sector back"};
    return {Check::Verified, {}};
}

void WriteAll(CardLink& link, const RestorePlan& plan, RestoreReport& report, std::optional<Failure>& stopped) {
    for (const SectorPlan& s : plan.sectors) {
        if (s.Skipped()) {
            report.skipped.push_back(s.sector);
            continue;
        }
        if (s.unchanged || !s.Writes()) {
            report.unchanged.push_back(s.sector);
            continue;
        }
        if (!stopped && Interrupted())
            stopped = Failure{static_cast<ExitCode>(InterruptExitStatus()), "interrupted; the restore stopped there"};
        if (stopped) {
            report.notReached.push_back(s.sector);
            continue;
        }
        try {
            if (const auto why = Write(link, s, report)) {
                PrintLine(stderr, QString("cardrw-cli: sector %1: %2").arg(s.sector).arg(*why));
                report.failed.push_back(s.sector);
                continue;
            }
            report.written.push_back(s.sector);
        } catch (const Failure& failure) {
            stopped = failure;
            if (Interrupted())
                stopped->code = static_cast<ExitCode>(InterruptExitStatus());
        }
    }
}

void Record(RestoreReport& report, size_t s, const CheckResult& result) {
    switch (result.check) {
    case Check::Verified:
        report.verified.push_back(s);
        return;
    case Check::Differs:
        PrintLine(stderr, QString("cardrw-cli: sector %1: written, but %2").arg(s).arg(result.why));
        report.failed.push_back(s);
        report.differs = true;
        return;
    case Check::NotVerified:
        PrintLine(stderr, QString("cardrw-cli: sector %1: written, not verified: %2").arg(s).arg(result.why));
        report.notVerified.push_back(s);
        return;
    }
}

// Reads back every written sector from the card written, never from another one. A read-back that
// cannot go on leaves the rest written but not verified.
void VerifyAll(CardLink& link, const RestorePlan& plan, const card::CardImage& file, RestoreReport& report,
               std::optional<Failure>& stopped) {
    for (size_t i = 0; i < report.written.size(); ++i) {
        const size_t s = report.written[i];
        const SectorPlan& sector =
            *std::find_if(plan.sectors.begin(), plan.sectors.end(), [s](const SectorPlan& p) { return p.sector == s; });
        try {
            if (Interrupted())
                throw Failure{static_cast<ExitCode>(InterruptExitStatus()), "interrupted"};
            Record(report, s, Verify(link, sector, file));
            continue;
        } catch (const Failure& ended) {
            const std::vector<size_t> rest(report.written.begin() + static_cast<long>(i), report.written.end());
            report.notVerified.insert(report.notVerified.end(), rest.begin(), rest.end());
            const QString unverified = (rest.size() == 1 ? "sector " : "sectors ") + Sectors(rest) +
                                       (rest.size() == 1 ? " is" : " are") + " written but not verified";
            if (Interrupted())
                stopped = Failure{static_cast<ExitCode>(InterruptExitStatus()),
                                  "the read-back was interrupted; " + unverified};
            else if (ended.code == kExitCardSwapped)
                stopped = Failure{kExitCardSwapped, "the read-back stopped: " + ended.message +
                                                        "; nothing was compared with it; " + unverified};
            else
                stopped = Failure{kExitNotVerified, "the read-back stopped: " + ended.message + "; " + unverified};
            return;
        }
    }
}

void PrintReport(const RestoreReport& report) {
    PrintLine(stdout, "written: " + Sectors(report.written));
    PrintLine(stdout, "verified: " + Sectors(report.verified));
    PrintLine(stdout, "unchanged: " + Sectors(report.unchanged));
    PrintLine(stdout, "skipped: " + Sectors(report.skipped));
    PrintLine(stdout, "failed: " + Sectors(report.failed));
    const auto optional = [](const QString& name, const std::vector<size_t>& list) {
        if (!list.empty())
            PrintLine(stdout, name + ": " + Sectors(list));
    };
    if (!report.trailerKeys.isEmpty())
        PrintLine(stdout, "trailers written: " + report.trailerKeys.join("; "));
    optional("not verified", report.notVerified);
    optional("possibly written", report.possiblyWritten);
    if (!report.otherCard.isEmpty())
        PrintLine(stdout, "written to another card: " + report.otherCard.join("; "));
    optional("not written, the restore stopped first", report.notReached);
}

QJsonArray Numbers(const std::vector<size_t>& list) {
    QJsonArray numbers;
    for (const size_t n : list)
        numbers.append(static_cast<int>(n));
    return numbers;
}

void AddReport(QJsonObject& object, const RestoreReport& report) {
    object["written"] = Numbers(report.written);
    object["verified"] = Numbers(report.verified);
    object["unchanged"] = Numbers(report.unchanged);
    object["skipped"] = Numbers(report.skipped);
    object["failed"] = Numbers(report.failed);
    object["not_verified"] = Numbers(report.notVerified);
    object["possibly_written"] = Numbers(report.possiblyWritten);
    object["not_reached"] = Numbers(report.notReached);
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
    std::optional<Failure> stopped;
    WriteAll(link, plan, report, stopped);
    if (!stopped)
        VerifyAll(link, plan, file, report, stopped);
    else // the restore stopped before the read-back: nothing written was checked
        report.notVerified = report.written;
    if (!json)
        PrintReport(report);
    if (stopped)
        throw *stopped;
    if (report.differs)
        return kExitVerifyFailed;
    if (!report.notVerified.empty())
        return kExitNotVerified;
    if (!report.failed.empty() || !report.skipped.empty())
        return kExitReaderFailure; // something the file holds stays unwritten
    return kExitOk;
}

QJsonValue UidJson(const std::vector<uint8_t>& uid) {
    return uid.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(HexOf(uid)));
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
            if (key && std::find(list.begin(), list.end(), *key) == list.end())
                list.push_back(*key);
    for (const Key& key : KeyListArgument(o.keyFiles))
        if (std::find(list.begin(), list.end(), key) == list.end())
            list.push_back(key);

    // The question is for a person at a terminal; JSON is for a program, which says yes beforehand.
    if (json && !o.yes)
        throw Failure{kExitBadArgument, "--json: restore cannot ask before writing; give --yes"};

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
            PrintLine(stdout, "The file is of card " + QString::fromStdString(HexOf(file.uid)) +
                                  "; the card in the field is " + QString::fromStdString(HexOf(search.image.uid)) +
                                  ".");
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
        exit = failure.code;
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
