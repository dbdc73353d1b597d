#pragma once

#include "issuance/record_states.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace cardrw::station {

class RecordFilter;
class RecordTableModel;

// The issuance page's table of the job's records as the journal holds them: filtered by state,
// searched by record or card, sorted by any column; and the buttons that re-issue or release the
// chosen record and export the job.
class RecordPanel : public QWidget {
    Q_OBJECT
public:
    RecordPanel(RecordTableModel& records, QWidget* parent = nullptr);

    RecordFilter& Filter() { return *filter_; }
    QTableView& View() { return *view_; }
    // The chosen record, and where it stands; nothing chosen: empty, nothing.
    QString SelectedRecord() const;
    std::optional<issuance::RecordState> SelectedState() const;
    // Chooses the record's row again (reading the table again unselects its rows).
    void Select(const QString& record);
    void FocusSearch();
    // Re-issue and release speak for the chosen record of a list's job (`records`), only when it
    // is issued or in doubt; the exports for a table that shows any record.
    void Enable(bool records);

signals:
    void selectionChanged();
    void reissueClicked();
    void releaseClicked();
    void exportClicked();
    void auditClicked();

private:
    QLayout* BuildFilterRow();
    void BuildView();
    QLayout* BuildButtons();

    RecordTableModel& records_;
    RecordFilter* filter_;
    QComboBox* show_;
    QLineEdit* search_;
    QTableView* view_;
    QPushButton* reissue_;
    QPushButton* release_;
    QPushButton* export_;
    QPushButton* audit_;
};

} // namespace cardrw::station
