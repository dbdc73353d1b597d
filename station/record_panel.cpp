#include "station/record_panel.h"

#include "station/record_table_model.h"
#include "station/table_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace cardrw::station {

using issuance::RecordState;

RecordPanel::RecordPanel(RecordTableModel& records, QWidget* parent) : QWidget(parent), records_(records) {
    filter_ = new RecordFilter(this);
    filter_->setSourceModel(&records_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(BuildFilterRow());
    BuildView();
    layout->addWidget(view_, 1);
    layout->addLayout(BuildButtons());
}

QLayout* RecordPanel::BuildFilterRow() {
    auto* row = new QHBoxLayout;
    show_ = new QComboBox(this);
    show_->addItem(tr("all records"), static_cast<int>(RecordFilter::Show::All));
    show_->addItem(tr("waiting"), static_cast<int>(RecordFilter::Show::Waiting));
    show_->addItem(tr("issued"), static_cast<int>(RecordFilter::Show::Issued));
    show_->addItem(tr("problems (in doubt, failed, released, re-issued)"),
                   static_cast<int>(RecordFilter::Show::Problems));
    show_->setAccessibleName(tr("Which records the table shows"));
    auto* showLabel = new QLabel(tr("Show:"), this);
    showLabel->setBuddy(show_);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("record or card"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(tr("Search the records by record or card"));
    auto* searchLabel = new QLabel(tr("Search:"), this);
    searchLabel->setBuddy(search_);
    connect(show_, &QComboBox::currentIndexChanged, this,
            [this] { filter_->SetShow(static_cast<RecordFilter::Show>(show_->currentData().toInt())); });
    connect(search_, &QLineEdit::textChanged, filter_, &RecordFilter::SetSearch);
    row->addWidget(showLabel);
    row->addWidget(show_);
    row->addWidget(searchLabel);
    row->addWidget(search_, 1);
    return row;
}

void RecordPanel::BuildView() {
    view_ = ListTable(filter_, this);
    view_->setSortingEnabled(true);
    view_->sortByColumn(RecordTableModel::kLine, Qt::AscendingOrder);
    view_->setAccessibleName(tr("Records of the job and where each stands"));
    // Widths from the font, not from the cells: measuring a long list's cells would take seconds.
    const QFontMetrics metrics = view_->fontMetrics();
    const int widths[RecordTableModel::kColumns] = {7, 16, 10, 20, 24, 20, 9};
    for (int column = 0; column < RecordTableModel::kColumns; ++column)
        view_->setColumnWidth(column, metrics.horizontalAdvance(QString(widths[column], QLatin1Char('0'))) + 16);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RecordPanel::selectionChanged);
}

QLayout* RecordPanel::BuildButtons() {
    auto* row = new QHBoxLayout;
    reissue_ = new QPushButton(tr("Re-issue…"), this);
    reissue_->setAccessibleName(tr("Re-issue the chosen record to a new card"));
    release_ = new QPushButton(tr("Release…"), this);
    release_->setAccessibleName(tr("Release the chosen record in doubt for other cards"));
    export_ = new QPushButton(tr("E&xport…"), this);
    export_->setAccessibleName(tr("Export the issuer's list of cards"));
    audit_ = new QPushButton(tr("Au&dit export…"), this);
    audit_->setAccessibleName(tr("Export every attempt, release and re-issue"));
    connect(reissue_, &QPushButton::clicked, this, &RecordPanel::reissueClicked);
    connect(release_, &QPushButton::clicked, this, &RecordPanel::releaseClicked);
    connect(export_, &QPushButton::clicked, this, &RecordPanel::exportClicked);
    connect(audit_, &QPushButton::clicked, this, &RecordPanel::auditClicked);
    row->addWidget(reissue_);
    row->addWidget(release_);
    row->addStretch(1);
    row->addWidget(export_);
    row->addWidget(audit_);
    return row;
}

QString RecordPanel::SelectedRecord() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : records_.RecordOf(filter_->mapToSource(rows.first()).row());
}

std::optional<RecordState> RecordPanel::SelectedState() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return records_.StateOf(filter_->mapToSource(rows.first()).row());
}

void RecordPanel::Select(const QString& record) {
    for (int row = 0; !record.isEmpty() && row < records_.rowCount(); ++row)
        if (records_.RecordOf(row) == record)
            view_->selectRow(filter_->mapFromSource(records_.index(row, 0)).row());
}

void RecordPanel::FocusSearch() {
    search_->setFocus(Qt::ShortcutFocusReason);
}

void RecordPanel::Enable(bool records) {
    const std::optional<RecordState> chosen = SelectedState();
    // A card of a same-image job in doubt is written whole again when it comes back: nothing to
    // send elsewhere or free.
    reissue_->setEnabled(records && chosen == RecordState::Issued);
    release_->setEnabled(records && chosen == RecordState::InDoubt);
    export_->setEnabled(records_.rowCount() > 0);
    audit_->setEnabled(records_.rowCount() > 0);
}

} // namespace cardrw::station
