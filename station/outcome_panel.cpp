#include "station/outcome_panel.h"

#include "operations/card_report_text.h"
#include "protocol/hex_digits.h"
#include "station/table_view.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace cardrw::station {

using issuance::AttemptResult;

namespace {
// A screen reader says a label's text as its name: a label without one is hidden, not left empty.
void ShowText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QLabel* LargeLabel(QWidget* parent, double scale) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}
} // namespace

OutcomePanel::OutcomePanel(QWidget* parent) : QWidget(parent) {
    problems_ = new QStandardItemModel(0, 3, this);
    problems_->setHorizontalHeaderLabels({tr("Line"), tr("Column"), tr("Problem")});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    next_ = LargeLabel(this, 2.0);
    next_->setAccessibleDescription(tr("The record the next card takes"));
    outcome_ = LargeLabel(this, 1.6);
    outcome_->setAccessibleDescription(tr("The last card's outcome"));
    outcome_->setMinimumHeight(outcome_->fontMetrics().lineSpacing() * 2);
    outcomeDetail_ = new QLabel(this);
    outcomeDetail_->setAccessibleDescription(tr("Why, for the last card"));
    outcomeDetail_->setWordWrap(true);
    outcomeDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    counts_ = new QLabel(this);
    counts_->setAccessibleDescription(tr("Counts of the job"));
    counts_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QLabel* label : {next_, outcome_, outcomeDetail_, counts_}) {
        layout->addWidget(label);
        ShowText(label, QString());
    }

    problemsTitle_ = new QLabel(this);
    problemView_ = ListTable(problems_, this);
    problemView_->setAccessibleName(tr("Problems of the list, by line"));
    problemsTitle_->setBuddy(problemView_);
    layout->addWidget(problemsTitle_);
    layout->addWidget(problemView_, 1);
    problemsTitle_->hide();
    problemView_->hide();
}

void OutcomePanel::ShowNext(const QString& text) {
    ShowText(next_, text);
}

void OutcomePanel::ShowOutcome(const CardReport& report) {
    const QString card = issuance::CardText(report.uid);
    const QString& record = report.record;
    QString headline;
    if (record.isEmpty() && report.result && *report.result == AttemptResult::Issued)
        headline = tr("✓ Card %1 written and verified").arg(card);
    else if (record.isEmpty() && report.result && *report.result == AttemptResult::SkippedAlreadyIssued)
        headline = tr("• Card %1 was written in this job already: not written again").arg(card);
    else if (record.isEmpty() && report.result && *report.result == AttemptResult::Unknown)
        headline = tr("? Card %1 in doubt: present it again to write it whole").arg(card);
    else if (!report.result)
        headline = tr("✗ Card %1 not issued").arg(card);
    else if (*report.result == AttemptResult::Issued)
        headline = tr("✓ %1 issued to card %2").arg(record, card);
    else if (*report.result == AttemptResult::SkippedAlreadyIssued)
        headline = tr("• Card %1 holds %2 already: not written again").arg(card, record);
    else if (*report.result == AttemptResult::Unknown)
        headline = tr("? %1 in doubt on card %2: present the card again").arg(record, card);
    else
        headline = record.isEmpty() ? tr("✗ Card %1 not issued").arg(card)
                                    : tr("✗ %1 not issued to card %2").arg(record, card);
    // Its sign and words say how it went, the colour only repeats it.
    ShowText(outcome_, headline);
    ShowText(outcomeDetail_, report.ShownDetail());
    outcome_->setStyleSheet(CardFailed(report) ? QStringLiteral("color: #a00000;") : QStringLiteral("color: #006000;"));
}

void OutcomePanel::ShowCounts(const QString& text) {
    ShowText(counts_, text);
}

void OutcomePanel::ForgetOutcome() {
    for (QLabel* label : {next_, outcome_, outcomeDetail_})
        ShowText(label, QString());
    outcome_->setStyleSheet(QString());
}

void OutcomePanel::ShowProblems(const std::vector<issuance::FileProblem>& problems, const QString& layoutName) {
    problems_->removeRows(0, problems_->rowCount());
    for (const issuance::FileProblem& problem : problems) {
        QList<QStandardItem*> row{new QStandardItem(problem.line > 0 ? QString::number(problem.line) : QString()),
                                  new QStandardItem(problem.column > 0 ? QString::number(problem.column) : QString()),
                                  new QStandardItem(problem.message)};
        for (QStandardItem* item : row)
            item->setEditable(false);
        problems_->appendRow(row);
    }
    const int count = static_cast<int>(problems.size());
    problemsTitle_->setText(
        layoutName.isEmpty() ? tr("Problems in the list: %n (nothing is written until there are none)", nullptr, count)
                             : tr("Problems in the layout %1: %n", nullptr, count).arg(layoutName));
    problemsTitle_->setVisible(!problems.empty());
    problemView_->setVisible(!problems.empty());
}

QString OutcomePanel::NextText() const {
    return next_->text();
}

QString OutcomePanel::OutcomeText() const {
    return outcomeDetail_->text().isEmpty() ? outcome_->text()
                                            : outcome_->text() + QLatin1Char('\n') + outcomeDetail_->text();
}

QString OutcomePanel::CountsText() const {
    return counts_->text();
}

} // namespace cardrw::station
