// The station window's card work on the reader's thread: reading the card whole with key search,
// comparing it with a file, and writing the card map back with a plan first.
#include "station/station_window.h"

#include "card/image_file.h"
#include "card/key_list.h"
#include "operations/card_walk.h"
#include "protocol/hex_digits.h"
#include "reader/failure.h"
#include "station/card_map_model.h"
#include "station/compare_dialog.h"
#include "station/reader_session.h"
#include "station/write_plan_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace cardrw::station {

namespace {
std::vector<size_t> AllSectors() {
    std::vector<size_t> sectors(card::kSectors);
    for (size_t s = 0; s < sectors.size(); ++s)
        sectors[s] = s;
    return sectors;
}
} // namespace

std::vector<Key> StationWindow::KeysForSearch(const card::CardImage* file) {
    std::vector<Key> list;
    if (file)
        card::AppendNewKeys(list, KeyProfiles::KeysOf(card::KeysOfImage(*file)));
    const QString chosen = profile_->currentData().toString();
    QStringList names = profiles_.Names();
    if (!chosen.isEmpty()) {
        names.removeAll(chosen);
        names.prepend(chosen);
    }
    for (const QString& name : names) {
        QString error;
        if (const auto keys = profiles_.Load(name, &error))
            card::AppendNewKeys(list, KeyProfiles::KeysOf(*keys));
        else
            notices_.append(error);
    }
    card::AppendNewKeys(list, card::DefaultKeys());
    for (const QString& path : KeyFiles()) {
        const auto keys = card::LoadKeyFile(path.toStdString());
        if (keys)
            card::AppendNewKeys(list, *keys);
        else
            notices_.append(QString::fromStdString(keys.error()));
    }
    return list;
}

void StationWindow::ReadCard() {
    if (!session_->IsOpen() || session_->Busy() || !DiscardChanges())
        return;
    notices_.clear();
    const SearchSettings settings{KeysForSearch(nullptr), AllSectors(), true};
    auto search = std::make_shared<CardSearch>();
    auto counts = std::make_shared<LineCounts>();
    const bool started = session_->Run(
        [search, settings, counts](Reader& reader, WorkObserver& observer) {
            CardLink link(reader);
            *search = SearchCard(link, settings, observer);
            *counts = {link.requests, link.bytesSent, link.bytesReceived};
        },
        [this, search, counts](Outcome code, const QString& message) {
            readCounts_ = *counts;
            WorkFinished();
            if (search->sectorsDone.empty() && (code != Outcome::Ok || search->stopped)) {
                SetStatus(
                    WithNotices(
                        tr("The card was not read: %1").arg(search->stopped ? search->stopped->message : message)),
                    true);
                return;
            }
            map_->Load(search->image);
            filePath_.clear();
            foundKeys_ = search->keys;
            size_t read = 0;
            for (size_t s = 0; s < card::kSectors; ++s)
                read += search->image.SectorRead(s) ? 1 : 0;
            const QString text =
                tr("Card %1: %2 of 16 sectors read, %n request(s).", nullptr, static_cast<int>(counts->requests))
                    .arg(QString::fromStdString(UidText(search->image.uid)))
                    .arg(read);
            if (search->stopped)
                SetStatus(WithNotices(tr("%1 %2", "one sentence after another")
                                          .arg(text, tr("The read stopped in sector %1: %2. The map shows what was "
                                                        "read; the rest is unknown.")
                                                         .arg(search->sectorsDone.size())
                                                         .arg(search->stopped->message))),
                          true);
            else
                SetStatus(WithNotices(read < card::kSectors
                                          ? tr("%1 %2", "one sentence after another")
                                                .arg(text, tr("Sectors with no key found are unknown."))
                                          : text),
                          !notices_.isEmpty());
            UpdateActions();
        });
    if (started)
        WorkStarted(tr("Reading the card…"));
}

void StationWindow::CompareCardWithFile(const QString& path) {
    if (!session_->IsOpen() || session_->Busy())
        return;
    const auto file = card::LoadImageFile(path.toStdString());
    if (!file) {
        SetStatus(QString::fromStdString(file.error()), true);
        return;
    }
    notices_.clear();
    const SearchSettings settings{KeysForSearch(&*file), AllSectors(), true};
    auto search = std::make_shared<CardSearch>();
    const bool started = session_->Run(
        [search, settings](Reader& reader, WorkObserver& observer) {
            CardLink link(reader);
            *search = SearchCard(link, settings, observer);
        },
        [this, search, file = *file, path](Outcome code, const QString& message) {
            WorkFinished();
            if (code != Outcome::Ok || search->stopped) {
                SetStatus(tr("The card was not compared: %1").arg(search->stopped ? search->stopped->message : message),
                          true);
                return;
            }
            CompareDialog dialog(tr("card %1").arg(QString::fromStdString(UidText(search->image.uid))), search->image,
                                 QFileInfo(path).fileName(), file, this);
            SetStatus(dialog.Summary());
            if (isVisible())
                dialog.exec();
        });
    if (started)
        WorkStarted(tr("Reading the card to compare it…"));
}

void StationWindow::WriteCard(Confirm confirm) {
    if (!session_->IsOpen() || session_->Busy())
        return;
    notices_.clear();
    const card::CardImage file = map_->Image();
    std::vector<size_t> sectors;
    for (size_t s = 0; s < card::kSectors; ++s)
        if (file.SectorRead(s))
            sectors.push_back(s);
    if (sectors.empty()) {
        SetStatus(tr("Nothing to write: the card map holds no sector."), true);
        return;
    }
    const SearchSettings settings{KeysForSearch(&file), sectors, true};
    auto search = std::make_shared<CardSearch>();
    const bool started = session_->Run(
        [search, settings](Reader& reader, WorkObserver& observer) {
            CardLink link(reader);
            *search = SearchCard(link, settings, observer);
        },
        [this, search, file, sectors, confirm](Outcome code, const QString& message) {
            WorkFinished();
            if (code != Outcome::Ok || search->stopped || !search->image.uid.size()) {
                SetStatus(tr("Nothing was written: %1")
                              .arg(search->stopped ? search->stopped->message
                                                   : (message.isEmpty() ? tr("no card answered") : message)),
                          true);
                return;
            }
            Uid card{};
            std::copy_n(search->image.uid.begin(), std::min(card.size(), search->image.uid.size()), card.begin());
            QString cardText =
                tr("The card in the field is %1.").arg(QString::fromStdString(UidText(search->image.uid)));
            if (!file.uid.empty() && file.uid != search->image.uid)
                cardText = tr("%1 %2", "one sentence after another")
                               .arg(cardText,
                                    tr("The card map is of card %1.").arg(QString::fromStdString(UidText(file.uid))));
            WritePlanDialog dialog(
                [file, search, sectors](bool trailers) {
                    return PlanRestore(file, search->image, search->keys, sectors, trailers);
                },
                cardText, this);
            SetStatus(tr("The plan is open: nothing is written until it is accepted."));
            bool go = false;
            if (confirm) {
                go = confirm(dialog);
            } else if (dialog.exec() == QDialog::Accepted) {
                go = QMessageBox::question(
                         this, tr("Write to the card?"),
                         tr("Write %n sector(s) to card %1 now?", nullptr, static_cast<int>(dialog.SectorsWritten()))
                             .arg(QString::fromStdString(UidText(search->image.uid)))) == QMessageBox::Yes;
            }
            if (!go || dialog.SectorsWritten() == 0) {
                SetStatus(tr("Nothing was written."));
                return;
            }
            CarryWrite(dialog.Plan(), file, card);
        });
    if (started)
        WorkStarted(tr("Reading the card to plan the write…"));
}

void StationWindow::CarryWrite(const RestorePlan& plan, const card::CardImage& file, const Uid& card) {
    notices_.clear();
    auto report = std::make_shared<RestoreReport>();
    auto stopped = std::make_shared<std::optional<Failure>>();
    const bool started = session_->Run(
        [plan, file, card, report, stopped](Reader& reader, WorkObserver& observer) {
            reader.Pin(card);
            CardLink link(reader);
            CheckTheCardPlanned(link);
            *stopped = WriteRestore(link, plan, file, *report, observer);
        },
        [this, report, stopped](Outcome code, const QString& message) {
            WorkFinished();
            report_ = *report;
            if (*stopped)
                ShowReport((*stopped)->code, (*stopped)->message);
            else
                ShowReport(code, message);
        });
    if (started)
        WorkStarted(tr("Writing to the card…"));
}

void StationWindow::ShowReport(Outcome code, const QString& message) {
    const RestoreReport& r = report_;
    QStringList lines;
    // Each text is translated with the count, so that one sector reads "sector 5".
    auto line = [&lines](const char* what, const std::vector<size_t>& sectors) {
        if (!sectors.empty())
            lines << tr(what, nullptr, static_cast<int>(sectors.size())).arg(SectorsText(sectors));
    };
    line(QT_TR_N_NOOP("Written and verified: sector(s) %1."), r.verified);
    line(QT_TR_N_NOOP("Unchanged: sector(s) %1."), r.unchanged);
    line(QT_TR_N_NOOP("Skipped for problems, as chosen: sector(s) %1."), r.skipped);
    line(QT_TR_N_NOOP("Failed: sector(s) %1."), r.failed);
    line(QT_TR_N_NOOP("Written, not verified: sector(s) %1."), r.notVerified);
    line(QT_TR_N_NOOP("Possibly written (the card or the line went during the write): sector(s) %1."),
         r.possiblyWritten);
    line(QT_TR_N_NOOP("Not reached: sector(s) %1."), r.notReached);
    if (!r.otherCard.isEmpty())
        lines << tr("Written to another card: %1.").arg(r.otherCard.join(QStringLiteral(", ")));
    lines << notices_;
    // Sectors skipped for their problems were left out at the operator's choice, in the plan.
    const bool fine =
        code == Outcome::Ok && !r.differs && r.failed.empty() && r.notVerified.empty() && r.possiblyWritten.empty();
    if (code != Outcome::Ok)
        lines.prepend(tr("The write stopped: %1.").arg(message));
    else if (fine)
        lines.prepend(r.skipped.empty() ? tr("Everything planned was written and verified.")
                                        : tr("Every sector written was verified; the sectors with problems were "
                                             "left as they were."));
    SetStatus(lines.join(QStringLiteral("\n")), !fine);
}

} // namespace cardrw::station
