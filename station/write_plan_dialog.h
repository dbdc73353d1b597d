#pragma once

#include "operations/restore_plan.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace cardrw::station {

// What a write will do, sector by sector, before anything is written: what is written with which
// key, what is unchanged, and each problem (a sector with one is never written). Trailers are
// written only when ticked; with problems, writing the other sectors must be ticked too.
class WritePlanDialog : public QDialog {
    Q_OBJECT
public:
    // `plan(trailers)` makes the plan, with or without the trailers.
    WritePlanDialog(std::function<RestorePlan(bool trailers)> plan, const QString& cardText, QWidget* parent = nullptr);
    const RestorePlan& Plan() const { return plan_; }
    bool WritesTrailers() const;
    // Sectors the plan writes.
    size_t SectorsWritten() const;

private:
    void Replan();
    std::function<RestorePlan(bool)> makePlan_;
    RestorePlan plan_;
    QTableWidget* table_;
    QCheckBox* trailers_;
    QCheckBox* skipProblems_;
    QLabel* summary_;
    QPushButton* write_;
};

} // namespace cardrw::station
