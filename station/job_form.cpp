#include "station/job_form.h"

#include "issuance/journal.h"
#include "operations/restore_write.h"
#include "station/file_dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <initializer_list>

namespace cardrw::station {

using State = IssuanceRun::State;

JobForm::JobForm(QWidget* parent) : QGroupBox(tr("Job"), parent) {
    grid_ = new QGridLayout(this);
    // Made in the order the keyboard goes through them.
    AddModeRow();
    AddPath(imagePath_, tr("Card imag&e:"), tr("Card image written to every card"), tr("The card image"),
            CardFileFilter());
    AddPath(listPath_, tr("Li&st:"), tr("List of records (CSV)"), tr("The list of records"),
            tr("Lists (*.csv);;All files (*)"));
    AddPath(layoutPath_, tr("La&yout:"), tr("Layout of the card (none: the list holds the data columns)"),
            tr("The card's layout"), tr("Layouts (*.json);;All files (*)"));
    layoutPath_->setPlaceholderText(tr("none: the list has data columns of hexadecimal bytes"));
    AddNameRow();
    AddSectorRow();
    AddPath(journalPath_, tr("Jour&nal:"), tr("Journal file"), tr("The journal"),
            tr("Journals (*.sqlite);;All files (*)"));
    journalPath_->setText(QString::fromStdString(issuance::Journal::DefaultPath()));
    AddButtons();
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(5, 1);
    connect(layoutPath_, &QLineEdit::textChanged, this, &JobForm::Reenable);
}

void JobForm::AddModeRow() {
    mode_ = new QComboBox(this);
    mode_->addItem(tr("each record of a list to a card of its own"), static_cast<int>(Mode::Records));
    mode_->addItem(tr("one card image to every card presented"), static_cast<int>(Mode::SameImage));
    mode_->setAccessibleName(tr("What the job writes"));
    auto* modeLabel = new QLabel(tr("&Writes:"), this);
    modeLabel->setBuddy(mode_);
    grid_->addWidget(modeLabel, row_, 0);
    grid_->addWidget(mode_, row_, 1, 1, 6);
    ++row_;
    connect(mode_, &QComboBox::currentIndexChanged, this, &JobForm::ModeSwitched);
}

void JobForm::AddPath(QLineEdit*& field, const QString& label, const QString& name, const QString& title,
                      const QString& filter) {
    field = new QLineEdit(this);
    field->setAccessibleName(name);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(field);
    auto* browse = new QPushButton(tr("Browse…"), this);
    browse->setAccessibleName(tr("Choose: %1").arg(name));
    browsers_.emplace_back(field, browse);
    rowOf_[field] = {caption, field, browse};
    connect(browse, &QPushButton::clicked, this,
            [this, field, title, filter] { emit browseClicked(field, title, filter, field == journalPath_); });
    grid_->addWidget(caption, row_, 0);
    grid_->addWidget(field, row_, 1, 1, 5);
    grid_->addWidget(browse, row_, 6);
    ++row_;
}

void JobForm::AddNameRow() {
    job_ = new QLineEdit(this);
    job_->setAccessibleName(tr("Job name"));
    job_->setPlaceholderText(tr("the list's file name, as cardrw-cli issue names it"));
    auto* jobLabel = new QLabel(tr("&Job name:"), this);
    jobLabel->setBuddy(job_);
    operator_ = new QLineEdit(this);
    operator_->setAccessibleName(tr("Operator's name"));
    operator_->setMaxLength(100);
    auto* operatorLabel = new QLabel(tr("Oper&ator:"), this);
    operatorLabel->setBuddy(operator_);
    grid_->addWidget(jobLabel, row_, 0);
    grid_->addWidget(job_, row_, 1, 1, 2);
    grid_->addWidget(operatorLabel, row_, 3);
    grid_->addWidget(operator_, row_, 4, 1, 3);
    ++row_;
}

void JobForm::AddSectorRow() {
    sector_ = new QSpinBox(this);
    sector_->setRange(1, 15);
    sector_->setValue(1);
    sector_->setAccessibleName(tr("Sector written (a layout names its own)"));
    // The spin box's own text field is what takes the focus and what a screen reader names.
    if (auto* text = sector_->findChild<QLineEdit*>())
        text->setAccessibleName(sector_->accessibleName());
    auto* sectorLabel = new QLabel(tr("Sec&tor:"), this);
    sectorLabel->setBuddy(sector_);
    keyType_ = new QComboBox(this);
    keyType_->addItem(tr("key A"), static_cast<int>(cardrw::KeyType::A));
    keyType_->addItem(tr("key B"), static_cast<int>(cardrw::KeyType::B));
    keyType_->setAccessibleName(tr("Key type that opens the sectors"));
    auto* keyTypeLabel = new QLabel(tr("Key type:"), this);
    keyTypeLabel->setBuddy(keyType_);
    key_ = new QLineEdit(QStringLiteral("FFFFFFFFFFFF"), this);
    key_->setAccessibleName(tr("Key that opens the sectors, 12 hexadecimal digits"));
    key_->setMaxLength(17);
    auto* keyLabel = new QLabel(tr("&Key:"), this);
    keyLabel->setBuddy(key_);
    sectorsNote_ = new QLabel(this);
    auto* sectorRow = new QHBoxLayout;
    sectorRow->addWidget(sector_);
    sectorRow->addWidget(sectorsNote_, 1);
    recordsOnly_ = {sectorLabel, sector_, sectorsNote_, keyTypeLabel, keyType_, keyLabel, key_};
    grid_->addWidget(sectorLabel, row_, 0);
    grid_->addLayout(sectorRow, row_, 1);
    grid_->addWidget(keyTypeLabel, row_, 2);
    grid_->addWidget(keyType_, row_, 3);
    grid_->addWidget(keyLabel, row_, 4);
    grid_->addWidget(key_, row_, 5, 1, 2);
    ++row_;
}

void JobForm::AddButtons() {
    auto* buttons = new QHBoxLayout;
    check_ = new QPushButton(tr("C&heck the list"), this);
    check_->setAccessibleName(tr("Check every row of the list against the layout"));
    start_ = new QPushButton(tr("Start"), this);
    start_->setAccessibleName(tr("Start issuing"));
    start_->setShortcut(QKeySequence(Qt::Key_F5));
    pause_ = new QPushButton(tr("Pa&use"), this);
    pause_->setAccessibleName(tr("Pause after the card in hand"));
    stop_ = new QPushButton(tr("Stop"), this);
    stop_->setAccessibleName(tr("Stop the job after the card in hand"));
    stop_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    connect(check_, &QPushButton::clicked, this, &JobForm::checkClicked);
    connect(start_, &QPushButton::clicked, this, &JobForm::startClicked);
    connect(pause_, &QPushButton::clicked, this, &JobForm::pauseClicked);
    connect(stop_, &QPushButton::clicked, this, &JobForm::stopClicked);
    for (QPushButton* button : {check_, start_, pause_, stop_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid_->addLayout(buttons, row_, 0, 1, 7);
    ++row_;
}

void JobForm::SetMode(Mode mode) {
    mode_->setCurrentIndex(mode_->findData(static_cast<int>(mode)));
}

JobForm::Mode JobForm::CurrentMode() const {
    return static_cast<Mode>(mode_->currentData().toInt());
}

std::string JobForm::JournalFile() const {
    return journalPath_->text().trimmed().toStdString();
}

void JobForm::NameJobAfter(const QString& file) {
    // A name the operator typed stays; one the form filled in follows the file.
    if (!job_->text().trimmed().isEmpty() && job_->text() != jobFromFile_)
        return;
    jobFromFile_ = QFileInfo(file).fileName();
    job_->setText(jobFromFile_);
}

void JobForm::ShowLayoutSectors(const std::vector<int>& sectors) {
    if (sectors.empty()) {
        sectorsNote_->clear();
        return;
    }
    sector_->setValue(sectors.front());
    sectorsNote_->setText(tr("the layout writes sector(s) %1", nullptr, static_cast<int>(sectors.size()))
                              .arg(SectorsText({sectors.begin(), sectors.end()})));
}

void JobForm::ModeSwitched() {
    // A name taken from the other kind's file does not name this job.
    if (job_->text() == jobFromFile_)
        job_->clear();
    const bool records = CurrentMode() == Mode::Records;
    check_->setText(records ? tr("C&heck the list") : tr("C&heck the image"));
    check_->setAccessibleName(records ? tr("Check every row of the list against the layout")
                                      : tr("Check that the card image can be written to a card"));
    job_->setPlaceholderText(records ? tr("the list's file name, as cardrw-cli issue names it")
                                     : tr("the image's file name, as cardrw-cli issue names it"));
    emit modeChanged();
}

void JobForm::Enable(State state, bool readerFree) {
    state_ = state;
    readerFree_ = readerFree;
    Reenable();
}

void JobForm::Reenable() {
    const bool idle = state_ == State::Idle;
    const bool records = CurrentMode() == Mode::Records;
    for (QWidget* field : std::initializer_list<QWidget*>{mode_, job_, operator_, journalPath_, check_})
        field->setEnabled(idle);
    imagePath_->setEnabled(idle && !records);
    for (QWidget* field : std::initializer_list<QWidget*>{listPath_, layoutPath_, keyType_, key_})
        field->setEnabled(idle && records);
    sector_->setEnabled(idle && records && layoutPath_->text().trimmed().isEmpty());
    for (const auto& [field, browse] : browsers_)
        browse->setEnabled(field->isEnabled());
    // Only the rows of the chosen kind of job show: a list's, or the image's.
    std::vector<QWidget*> listOnly = recordsOnly_;
    for (QLineEdit* field : {listPath_, layoutPath_})
        listOnly.insert(listOnly.end(), rowOf_[field].begin(), rowOf_[field].end());
    for (QWidget* w : rowOf_[imagePath_])
        w->setVisible(!records);
    for (QWidget* w : listOnly)
        w->setVisible(records);
    const bool paused = state_ == State::Paused;
    start_->setEnabled((idle || paused) && readerFree_);
    start_->setText(paused ? tr("Resume") : tr("Start"));
    start_->setShortcut(QKeySequence(Qt::Key_F5)); // a button's new text takes its shortcut away
    start_->setAccessibleName(paused ? tr("Resume issuing") : tr("Start issuing"));
    pause_->setEnabled(state_ == State::Running);
    stop_->setEnabled(state_ == State::Running || paused);
}

} // namespace cardrw::station
