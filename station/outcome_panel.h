#pragma once

#include "operations/issuance_engine.h"

#include <QWidget>

#include <vector>

class QLabel;
class QStandardItemModel;
class QTableView;

namespace cardrw::station {

// What the issuance page says of its job, large enough to read from the desk: the record the next
// card takes, the last card's outcome and why, the job's counts; and the problems that keep a list,
// a layout or an image from being issued, by line.
class OutcomePanel : public QWidget {
    Q_OBJECT
public:
    explicit OutcomePanel(QWidget* parent = nullptr);

    void ShowNext(const QString& text);
    // The card's outcome stays on screen until the next card's replaces it.
    void ShowOutcome(const CardReport& report);
    void ShowCounts(const QString& text);
    // The next record and the last outcome go: a new job, or a new list.
    void ForgetOutcome();
    // The problems of the list, or of the layout named `layoutName`; none hides their table.
    void ShowProblems(const std::vector<issuance::FileProblem>& problems, const QString& layoutName = {});

    QString NextText() const;
    // The outcome's line, and on the next line why, when there is a why.
    QString OutcomeText() const;
    QString CountsText() const;
    QStandardItemModel& Problems() { return *problems_; }

private:
    QLabel* next_;
    QLabel* outcome_;
    QLabel* outcomeDetail_;
    QLabel* counts_;
    QStandardItemModel* problems_;
    QLabel* problemsTitle_;
    QTableView* problemView_;
};

} // namespace cardrw::station
