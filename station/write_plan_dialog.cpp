#include "station/write_plan_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cardrw::station {

WritePlanDialog::WritePlanDialog(std::function<RestorePlan(bool)> plan, const QString& cardText, QWidget* parent)
    : QDialog(parent), makePlan_(std::move(plan)) {
    setWindowTitle(tr("Write to the card: the plan"));
    auto* layout = new QVBoxLayout(this);
    auto* card = new QLabel(cardText, this);
    card->setWordWrap(true);
    layout->addWidget(card);

    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({tr("Sector"), tr("What happens"), tr("Notes and problems")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(true);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAccessibleName(tr("The plan, sector by sector"));
    layout->addWidget(table_, 1);

    trailers_ = new QCheckBox(tr("Write the &trailers too (keys and access bytes)"), this);
    skipProblems_ = new QCheckBox(tr("&Skip the sectors with problems and write the others"), this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setAccessibleDescription(tr("Summary of the plan"));
    layout->addWidget(trailers_);
    layout->addWidget(skipProblems_);
    layout->addWidget(summary_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    write_ = buttons->addButton(tr("&Write…"), QDialogButtonBox::AcceptRole);
    write_->setAccessibleDescription(tr("Write these sectors to the card"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleDescription(tr("Write nothing"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(trailers_, &QCheckBox::toggled, this, &WritePlanDialog::Replan);
    connect(skipProblems_, &QCheckBox::toggled, this, &WritePlanDialog::Replan);
    resize(760, 480);
    Replan();
}

bool WritePlanDialog::WritesTrailers() const {
    return trailers_->isChecked();
}

size_t WritePlanDialog::SectorsWritten() const {
    size_t count = 0;
    for (const SectorPlan& s : plan_.sectors)
        count += s.Writes() ? 1 : 0;
    return count;
}

void WritePlanDialog::Replan() {
    plan_ = makePlan_(trailers_->isChecked());
    table_->setRowCount(static_cast<int>(plan_.sectors.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const SectorPlan& s = plan_.sectors[static_cast<size_t>(row)];
        QString what;
        if (s.Skipped())
            what = tr("not written: problems");
        else if (s.unchanged)
            what = tr("unchanged: the card holds it already");
        else {
            QStringList parts;
            if (s.data && s.dataKey)
                parts << tr("data with %1").arg(KeyName(*s.dataKey));
            if (s.trailer && s.trailerKey)
                parts << tr("trailer with %1").arg(KeyName(*s.trailerKey));
            what = parts.isEmpty() ? tr("nothing to write") : tr("write %1").arg(parts.join(tr(", ")));
        }
        //: Between two notes of a sector in the plan.
        const QString separator = tr("; ");
        const QString notes = (s.problems + s.notes).join(separator);
        table_->setItem(row, 0, new QTableWidgetItem(QString::number(s.sector)));
        table_->setItem(row, 1, new QTableWidgetItem(what));
        table_->setItem(row, 2, new QTableWidgetItem(notes));
        if (s.Skipped())
            for (int column = 0; column < 3; ++column)
                table_->item(row, column)->setBackground(QColor(0xFF, 0xD8, 0xD8));
    }
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    const size_t problems = plan_.ProblemCount();
    const size_t writes = SectorsWritten();
    skipProblems_->setVisible(problems > 0);
    const QString writing = tr("%n sector(s) to write", nullptr, static_cast<int>(writes));
    summary_->setText(problems > 0
                          ? tr("%1; %2.").arg(writing, tr("%n problem(s): each sector with one is left unwritten",
                                                          nullptr, static_cast<int>(problems)))
                          : tr("%1.").arg(writing));
    write_->setEnabled(writes > 0 && (problems == 0 || skipProblems_->isChecked()));
}

} // namespace cardrw::station
