#include "station/overwrite_question.h"

#include "protocol/hex_digits.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <chrono>
#include <future>
#include <memory>

namespace cardrw::station {

namespace {
QString Tr(const char* text) {
    return QCoreApplication::translate("cardrw::station::IssuanceView", text);
}
} // namespace

QString OverwriteQuestion(const Uid& card, const std::vector<issuance::AttemptRow>& held) {
    QStringList lines;
    QStringList records;
    const QString uid = issuance::CardText(card);
    for (const issuance::AttemptRow& row : held) {
        const QString& record = row.record;
        lines << (row.result == issuance::AttemptResult::Issued
                      ? Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "Card %1 holds record %2 of job %3."))
                      : Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "Card %1 may hold record %2 of job %3.")))
                     .arg(uid, record, row.job);
        records << record;
    }
    lines << (records.size() == 1
                  ? Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView",
                                         "Write it for this job? Record %1 is then released as overwritten."))
                  : Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView",
                                         "Write it for this job? Records %1 are then released as overwritten.")))
                 .arg(records.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

bool AskOverwrite(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "Another job's card")),
                    question, QMessageBox::NoButton, parent);
    box.setAccessibleName(Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "Write over another job's card?")));
    QPushButton* write =
        box.addButton(Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "&Write")), QMessageBox::AcceptRole);
    write->setAccessibleName(
        Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "Write the card for this job, over the other job's")));
    QPushButton* keep =
        box.addButton(Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "&Don't write")), QMessageBox::RejectRole);
    keep->setAccessibleName(
        Tr(QT_TRANSLATE_NOOP("cardrw::station::IssuanceView", "Leave the card as it is for the other job")));
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == write;
}

issuance::OverwriteOtherJobs
AskedOnThreadOf(QObject* receiver,
                std::function<bool(const Uid& card, const std::vector<issuance::AttemptRow>& held)> ask,
                std::function<bool()> cancelled) {
    return [receiver, ask = std::move(ask),
            cancelled = std::move(cancelled)](const Uid& card, const std::vector<issuance::AttemptRow>& held) {
        // A queued call the receiver never runs is destroyed with the promise: a broken promise.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> future = answer->get_future();
        QMetaObject::invokeMethod(
            receiver,
            [answer, ask, card, held] {
                bool yes = false;
                try {
                    yes = ask(card, held);
                } catch (...) {
                    // No exception crosses the event loop; a question that failed is a no.
                }
                answer->set_value(yes);
            },
            Qt::QueuedConnection);
        while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (cancelled())
                return false;
        try {
            return future.get() && !cancelled();
        } catch (const std::future_error&) {
            return false;
        }
    };
}

} // namespace cardrw::station
