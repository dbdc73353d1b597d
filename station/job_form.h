#pragma once

#include "station/issuance_run.h"

#include <QGroupBox>

#include <map>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace cardrw::station {

// The issuance page's job, as the operator fills it in: what the job writes (a list's records with
// their layout, or one card image), its name, the operator, the sector and key, the journal; and
// the buttons that check it and start, pause and stop its run.
class JobForm : public QGroupBox {
    Q_OBJECT
public:
    enum class Mode { Records, SameImage };

    explicit JobForm(QWidget* parent = nullptr);

    void SetMode(Mode mode);
    Mode CurrentMode() const;
    QLineEdit& ImagePath() { return *imagePath_; }
    QLineEdit& ListPath() { return *listPath_; }
    QLineEdit& LayoutPath() { return *layoutPath_; }
    QLineEdit& JobName() { return *job_; }
    QSpinBox& Sector() { return *sector_; }
    QComboBox& KeyType() { return *keyType_; }
    QLineEdit& KeyText() { return *key_; }
    QLineEdit& OperatorName() { return *operator_; }
    QLineEdit& JournalPath() { return *journalPath_; }
    // The journal's file, as typed.
    std::string JournalFile() const;

    // Names the job after the list's or the image's file, unless the operator named it.
    void NameJobAfter(const QString& file);
    // The sectors the checked layout writes, beside the sector box; none: the box's own.
    void ShowLayoutSectors(const std::vector<int>& sectors);
    // Which fields and buttons take input, for the run's state and whether the reader is free; only
    // the rows of the chosen kind of job show.
    void Enable(IssuanceRun::State state, bool readerFree);

signals:
    void modeChanged();
    // A Browse button: the file chosen goes into `field`.
    void browseClicked(QLineEdit* field, const QString& title, const QString& filter, bool save);
    void checkClicked();
    void startClicked();
    void pauseClicked();
    void stopClicked();

private:
    void AddModeRow();
    void AddPath(QLineEdit*& field, const QString& label, const QString& name, const QString& title,
                 const QString& filter);
    void AddNameRow();
    void AddSectorRow();
    void AddButtons();
    void ModeSwitched();
    void Reenable();

    QGridLayout* grid_;
    int row_ = 0;
    QComboBox* mode_;
    QLineEdit* imagePath_;
    QLineEdit* listPath_;
    QLineEdit* layoutPath_;
    QLineEdit* job_;
    QSpinBox* sector_;
    QComboBox* keyType_;
    QLineEdit* key_;
    QLabel* sectorsNote_;
    QLineEdit* operator_;
    QLineEdit* journalPath_;
    std::vector<std::pair<QLineEdit*, QPushButton*>> browsers_; // each path field and its Browse button
    std::map<QLineEdit*, std::vector<QWidget*>> rowOf_;         // a path field's row: caption, field, button
    std::vector<QWidget*> recordsOnly_;                         // the sector and key row of a list's job
    QPushButton* check_;
    QPushButton* start_;
    QPushButton* pause_;
    QPushButton* stop_;
    QString jobFromFile_; // the job name the form filled in from a file's name
    IssuanceRun::State state_ = IssuanceRun::State::Idle;
    bool readerFree_ = false;
};

} // namespace cardrw::station
