#include "card/hex_text.h"
#include "card/key_list.h"
#include "cli/card_walk.h"
#include "cli/command.h"
#include "cli/restore_plan.h"
#include "cli/whole_card_arguments.h"
#include "protocol/hex_codec.h"

#include <QTextStream>

#include <cstdio>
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
        .arg(choice.type == card::KeyType::A ? "A" : "B")
        .arg(QString::fromStdString(card::HexOf(choice.key)));
}

CardTarget TargetFor(size_t sector, const KeyChoice& choice) {
    return {static_cast<int>(sector), choice.type == card::KeyType::A ? 1 : 0,
            QString::fromStdString(card::HexOf(choice.key)).toStdU16String()};
}

void PrintPlan(const RestorePlan& plan) {
    PrintLine(stdout, "Plan:");
    for (const SectorPlan& s : plan.sectors) {
        QStringList what;
        if (s.data && s.dataKey)
            what << (s.sector == 0 ? "blocks 1-2" : "blocks 0-2") + QString(" with ") + KeyText(*s.dataKey);
        if (s.trailer && s.trailerKey)
            what << "trailer (key A, access bytes " +
                        QString::fromStdString(card::HexOf(std::span(s.trailer->data() + card::kAccessOffset, 4))) +
                        ", key B) with " + KeyText(*s.trailerKey);
        PrintLine(stdout, QString("  sector %1: %2").arg(s.sector).arg(what.isEmpty() ? "nothing" : what.join("; ")));
        for (const std::string& note : s.notes)
            PrintLine(stdout, "    note: " + QString::fromStdString(note));
        for (const std::string& problem : s.problems)
            PrintLine(stdout, "    problem: " + QString::fromStdString(problem));
    }
}

void Confirm(const RestorePlan& plan, const RestoreOptions& o) {
    if (plan.ProblemCount() > 0 && !o.force)
        throw Failure{kExitBadArgument, QString("the plan has %1 problems; nothing was written (--force writes what "
                                                "can be written, never a refused trailer)")
                                            .arg(plan.ProblemCount())};
    if (o.yes)
        return;
    if (!isatty(fileno(stdin)))
        throw Failure{kExitBadArgument, "nothing was written: type yes at a terminal, or give --yes"};
    std::fputs("Write this to the card? Type yes: ", stdout);
    std::fflush(stdout);
    const QString answer = QTextStream(stdin).readLine().trimmed();
    if (answer != "yes")
        throw Failure{kExitReaderFailure, "nothing was written: not confirmed"};
}

enum class SectorResult { Verified, WrittenNotVerified, Failed };

// Whether the card now holds what was written: the data read back with the key that is valid
// after the write, and the trailer's keys accepted by the card.
std::optional<QString> Verify(CardLink& link, const SectorPlan& s, const card::CardImage& file) {
    std::optional<KeyChoice> reader = s.dataKey;
    if (s.trailer) {
        const auto keyA = file.KeyA(s.sector);
        const auto keyB = file.KeyB(s.sector);
        const ReplyOutcome a = link.Read(s.sector, card::KeyType::A, *keyA);
        if (JudgeKey(link, a) != KeyVerdict::Opens)
            return "the new key A is not accepted";
        const ReplyOutcome b = link.Read(s.sector, card::KeyType::B, *keyB);
        if (JudgeKey(link, b) != KeyVerdict::Opens && b.exit == kExitAuthFailed)
            return "the new key B is not accepted";
        if (reader)
            reader = KeyChoice{reader->type, reader->type == card::KeyType::A ? *keyA : *keyB};
    }
    if (!s.data || !reader)
        return std::nullopt;
    const ReplyOutcome back = link.Read(s.sector, reader->type, reader->key);
    if (back.exit != kExitOk || !back.data)
        return "the sector cannot be read back";
    link.CheckSameCard(back);
    const size_t from = s.firstBlockChecked * kBlockBytes;
    if (!std::equal(back.data->begin() + static_cast<long>(from), back.data->end(),
                    s.data->begin() + static_cast<long>(from)))
        return "the sector reads back otherwise";
    return std::nullopt;
}

std::optional<QString> Write(CardLink& link, const SectorPlan& s) {
    if (s.data && s.dataKey) {
        const ReplyOutcome outcome = link.Send(
            Request{BuildWriteSectorFrame(TargetFor(s.sector, *s.dataKey), {BytesToHexText(*s.data)}), pkWriteSector});
        link.CheckSameCard(outcome);
        if (outcome.exit == kExitNoCard)
            throw Failure{kExitNoCard, "the card left the field"};
        if (outcome.exit != kExitOk)
            return "the data write was refused (" + QString::fromStdU16String(outcome.resultText.value_or(u"")) + ")";
    }
    if (s.trailer && s.trailerKey) {
        const auto& t = *s.trailer;
        auto hex = [&t](size_t offset, size_t count) {
            return QString::fromStdString(card::HexOf(std::span(t.data() + offset, count))).toStdU16String();
        };
        const auto frame = BuildChangeKeysAndAccessFrame(TargetFor(s.sector, *s.trailerKey), hex(card::kKeyAOffset, 6),
                                                         hex(card::kAccessOffset, 4), hex(card::kKeyBOffset, 6), 2);
        if (!ChangeKeysFrameIsSafe(frame))
            return QString::fromUtf16(kUnsafeAccessBytesMessage);
        const ReplyOutcome outcome = link.Send(Request{frame, pkChangeKey});
        link.CheckSameCard(outcome);
        if (outcome.exit == kExitNoCard)
            throw Failure{kExitNoCard, "the card left the field"};
        if (outcome.exit != kExitOk)
            return "the trailer write was refused (" + QString::fromStdU16String(outcome.resultText.value_or(u"")) +
                   ")";
    }
    return std::nullopt;
}

QString Sectors(const std::vector<size_t>& list) {
    QStringList text;
    for (const size_t s : list)
        text << QString::number(s);
    return text.isEmpty() ? "none" : text.join(", ");
}

int Run(const RestoreOptions& o, const GlobalOptions& global) {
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
    std::vector<card::Key> list;
    for (const card::SectorKeys& keys : card::KeysOfImage(file))
        for (const auto& key : {keys.a, keys.b})
            if (key && std::find(list.begin(), list.end(), *key) == list.end())
                list.push_back(*key);
    for (const card::Key& key : KeyListArgument(o.keyFiles))
        if (std::find(list.begin(), list.end(), key) == list.end())
            list.push_back(key);

    ReaderLine line = OpenReaderLine(global);
    InstallInterruptHandler();
    CardLink link{*line.session, line.waitMs};
    const CardSearch search = SearchCard(link, {list, sectors, true});
    if (search.stopped) {
        line.session->Settle(line.waitMs);
        throw Failure{search.stopped->code, "nothing was written: " + search.stopped->message};
    }
    const RestorePlan plan = PlanRestore(file, search.image, search.keys, sectors, o.trailers);
    if (!file.uid.empty() && !search.image.uid.empty() && file.uid != search.image.uid)
        PrintLine(stdout, "The file is of card " + QString::fromStdString(card::HexOf(file.uid)) +
                              "; the card in the field is " + QString::fromStdString(card::HexOf(search.image.uid)) +
                              ".");
    PrintPlan(plan);
    Confirm(plan, o);

    std::vector<size_t> written, verified, skipped, failed;
    int exit = kExitOk;
    std::optional<Failure> stopped;
    for (const SectorPlan& s : plan.sectors) {
        if (s.partSkipped) {
            skipped.push_back(s.sector);
            exit = kExitReaderFailure; // something the file holds stays unwritten
        }
        if (!s.Writes()) {
            if (!s.partSkipped)
                skipped.push_back(s.sector);
            continue;
        }
        if (stopped || Interrupted()) {
            failed.push_back(s.sector);
            continue;
        }
        try {
            if (const auto why = Write(link, s)) {
                PrintLine(stderr, QString("cardrw-cli: sector %1: %2").arg(s.sector).arg(*why));
                failed.push_back(s.sector);
                exit = kExitReaderFailure;
                continue;
            }
            written.push_back(s.sector);
        } catch (const Failure& failure) {
            stopped = failure;
            failed.push_back(s.sector);
        }
    }
    for (const size_t s : written) {
        if (stopped)
            break;
        const SectorPlan& sector =
            *std::find_if(plan.sectors.begin(), plan.sectors.end(), [s](const SectorPlan& p) { return p.sector == s; });
        try {
            if (const auto why = Verify(link, sector, file)) {
                PrintLine(stderr, QString("cardrw-cli: sector %1: written, but %2").arg(s).arg(*why));
                exit = kExitVerifyFailed;
                continue;
            }
            verified.push_back(s);
        } catch (const Failure& failure) {
            stopped = failure;
        }
    }
    line.session->Settle(line.waitMs);
    PrintLine(stdout, "written: " + Sectors(written));
    PrintLine(stdout, "verified: " + Sectors(verified));
    PrintLine(stdout, "skipped (wholly or in part): " + Sectors(skipped));
    PrintLine(stdout, "failed: " + Sectors(failed));
    if (stopped)
        throw Failure{stopped->code, "the restore stopped: " + stopped->message};
    if (exit == kExitOk && (!failed.empty() || verified.size() != written.size()))
        exit = kExitReaderFailure;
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
                     "Also write each sector's trailer (keys and access bytes) through the keys-and-access request.");
    command.add_flag("--yes", o->yes, "Write without asking.");
    command.add_flag("--force", o->force, "Write even though the plan names problems (what they concern is skipped).");
    command.footer("The plan comes first; nothing is written until yes is typed at a terminal, or --yes. Access "
                   "bytes whose copies disagree or that leave a trailer no key can write are never written. Every "
                   "written sector is read back. Exit status 0 only when everything planned was written and verified.");
    return [o](const GlobalOptions& global) { return Run(*o, global); };
}

} // namespace cardrw::cli
