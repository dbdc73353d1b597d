#include "station/issuance_view.h"

#include "card/image_file.h"
#include "issuance/card_values.h"
#include "issuance/journal.h"
#include "issuance/journal_listing.h"
#include "issuance/layout.h"
#include "issuance/utf8_text.h"
#include "operations/card_report_text.h"
#include "operations/issue_run.h"
#include "operations/restore_write.h"
#include "operations/same_card_image.h"
#include "protocol/hex_digits.h"
#include "reader/failure.h"
#include "station/file_dialogs.h"
#include "station/guarded.h"
#include "station/overwrite_question.h"
#include "station/reader_session.h"
#include "station/record_table_model.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace cardrw::station {

using namespace cardrw::issuance;

namespace {
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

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

QTableView* TableOf(QAbstractItemModel* model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    return view;
}
} // namespace

IssuanceView::IssuanceView(ReaderSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    records_ = new RecordTableModel(this);
    filter_ = new RecordFilter(this);
    filter_->setSourceModel(records_);
    problems_ = new QStandardItemModel(0, 3, this);
    problems_->setHorizontalHeaderLabels({tr("Line"), tr("Column"), tr("Problem")});
    BuildLayout();
    connect(&session_, &ReaderSession::opened, this, &IssuanceView::ReaderChanged);
    connect(&session_, &ReaderSession::closed, this, &IssuanceView::ReaderChanged);
    // Another desk, cardrw-cli or a release commits to the journal while this page is paused or
    // stopped too; a look at the journal's data_version costs next to nothing.
    journalWatch_ = new QTimer(this);
    journalWatch_->setInterval(500);
    connect(journalWatch_, &QTimer::timeout, this, [this] { Guarded([this] { WatchJournal(); }); });
    journalWatch_->start();
    UpdateControls();
    SetStatus(tr("Choose a list of records and a job name, check the list, then start."));
}

IssuanceView::~IssuanceView() {
    // The table's query goes before the connection it runs on.
    records_->Clear();
}

void IssuanceView::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildJobForm());
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(BuildOutcomePanel());
    splitter->addWidget(BuildTablePanel());
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setAccessibleDescription(tr("Result of the last issuance action"));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2);
    layout->addWidget(status_);
}

QWidget* IssuanceView::BuildJobForm() {
    auto* box = new QGroupBox(tr("Job"), this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    auto addPath = [&](QLineEdit*& field, const QString& label, const QString& name, const QString& title,
                       const QString& filter) {
        field = new QLineEdit(box);
        field->setAccessibleName(name);
        auto* caption = new QLabel(label, box);
        caption->setBuddy(field);
        auto* browse = new QPushButton(tr("Browse…"), box);
        browse->setAccessibleName(tr("Choose: %1").arg(name));
        browsers_.emplace_back(field, browse);
        rowOf_[field] = {caption, field, browse};
        connect(browse, &QPushButton::clicked, this,
                [this, field, title, filter] { Guarded([&] { ChooseInto(field, title, filter); }); });
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1, 1, 5);
        grid->addWidget(browse, row, 6);
        ++row;
    };
    mode_ = new QComboBox(box);
    mode_->addItem(tr("each record of a list to a card of its own"), static_cast<int>(Mode::Records));
    mode_->addItem(tr("one card image to every card presented"), static_cast<int>(Mode::SameImage));
    mode_->setAccessibleName(tr("What the job writes"));
    auto* modeLabel = new QLabel(tr("&Writes:"), box);
    modeLabel->setBuddy(mode_);
    grid->addWidget(modeLabel, row, 0);
    grid->addWidget(mode_, row, 1, 1, 6);
    ++row;
    connect(mode_, &QComboBox::currentIndexChanged, this, &IssuanceView::ModeChanged);
    addPath(imagePath_, tr("Card imag&e:"), tr("Card image written to every card"), tr("The card image"),
            CardFileFilter());
    addPath(listPath_, tr("Li&st:"), tr("List of records (CSV)"), tr("The list of records"),
            tr("Lists (*.csv);;All files (*)"));
    addPath(layoutPath_, tr("La&yout:"), tr("Layout of the card (none: the list holds the data columns)"),
            tr("The card's layout"), tr("Layouts (*.json);;All files (*)"));
    layoutPath_->setPlaceholderText(tr("none: the list has data columns of hexadecimal bytes"));

    job_ = new QLineEdit(box);
    job_->setAccessibleName(tr("Job name"));
    job_->setPlaceholderText(tr("the list's file name, as cardrw-cli issue names it"));
    auto* jobLabel = new QLabel(tr("&Job name:"), box);
    jobLabel->setBuddy(job_);
    operator_ = new QLineEdit(box);
    operator_->setAccessibleName(tr("Operator's name"));
    operator_->setMaxLength(100);
    auto* operatorLabel = new QLabel(tr("Oper&ator:"), box);
    operatorLabel->setBuddy(operator_);
    grid->addWidget(jobLabel, row, 0);
    grid->addWidget(job_, row, 1, 1, 2);
    grid->addWidget(operatorLabel, row, 3);
    grid->addWidget(operator_, row, 4, 1, 3);
    ++row;

    sector_ = new QSpinBox(box);
    sector_->setRange(1, 15);
    sector_->setValue(1);
    sector_->setAccessibleName(tr("Sector written (a layout names its own)"));
    // The spin box's own text field is what takes the focus and what a screen reader names.
    if (auto* text = sector_->findChild<QLineEdit*>())
        text->setAccessibleName(sector_->accessibleName());
    auto* sectorLabel = new QLabel(tr("Sec&tor:"), box);
    sectorLabel->setBuddy(sector_);
    keyType_ = new QComboBox(box);
    keyType_->addItem(tr("key A"), static_cast<int>(cardrw::KeyType::A));
    keyType_->addItem(tr("key B"), static_cast<int>(cardrw::KeyType::B));
    keyType_->setAccessibleName(tr("Key type that opens the sectors"));
    auto* keyTypeLabel = new QLabel(tr("Key type:"), box);
    keyTypeLabel->setBuddy(keyType_);
    key_ = new QLineEdit(QStringLiteral("FFFFFFFFFFFF"), box);
    key_->setAccessibleName(tr("Key that opens the sectors, 12 hexadecimal digits"));
    key_->setMaxLength(17);
    auto* keyLabel = new QLabel(tr("&Key:"), box);
    keyLabel->setBuddy(key_);
    sectorsNote_ = new QLabel(box);
    auto* sectorRow = new QHBoxLayout;
    sectorRow->addWidget(sector_);
    sectorRow->addWidget(sectorsNote_, 1);
    recordsOnly_ = {sectorLabel, sector_, sectorsNote_, keyTypeLabel, keyType_, keyLabel, key_};
    grid->addWidget(sectorLabel, row, 0);
    grid->addLayout(sectorRow, row, 1);
    grid->addWidget(keyTypeLabel, row, 2);
    grid->addWidget(keyType_, row, 3);
    grid->addWidget(keyLabel, row, 4);
    grid->addWidget(key_, row, 5, 1, 2);
    ++row;
    addPath(journalPath_, tr("Jour&nal:"), tr("Journal file"), tr("The journal"),
            tr("Journals (*.sqlite);;All files (*)"));
    journalPath_->setText(Text(Journal::DefaultPath()));

    auto* buttons = new QHBoxLayout;
    check_ = new QPushButton(tr("C&heck the list"), box);
    check_->setAccessibleName(tr("Check every row of the list against the layout"));
    start_ = new QPushButton(tr("Start"), box);
    start_->setAccessibleName(tr("Start issuing"));
    start_->setShortcut(QKeySequence(Qt::Key_F5));
    pause_ = new QPushButton(tr("Pa&use"), box);
    pause_->setAccessibleName(tr("Pause after the card in hand"));
    stop_ = new QPushButton(tr("Stop"), box);
    stop_->setAccessibleName(tr("Stop the job after the card in hand"));
    stop_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    connect(check_, &QPushButton::clicked, this, [this] { Guarded([this] { CheckList(); }); });
    connect(start_, &QPushButton::clicked, this, [this] { Guarded([this] { Start(); }); });
    connect(pause_, &QPushButton::clicked, this, [this] { Guarded([this] { Pause(); }); });
    connect(stop_, &QPushButton::clicked, this, [this] { Guarded([this] { Stop(); }); });
    buttons->addWidget(check_);
    buttons->addWidget(start_);
    buttons->addWidget(pause_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    grid->addLayout(buttons, row, 0, 1, 7);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);
    connect(layoutPath_, &QLineEdit::textChanged, this, &IssuanceView::UpdateControls);
    return box;
}

QWidget* IssuanceView::BuildOutcomePanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    next_ = LargeLabel(panel, 2.0);
    next_->setAccessibleDescription(tr("The record the next card takes"));
    outcome_ = LargeLabel(panel, 1.6);
    outcome_->setAccessibleDescription(tr("The last card's outcome"));
    outcome_->setMinimumHeight(outcome_->fontMetrics().lineSpacing() * 2);
    outcomeDetail_ = new QLabel(panel);
    outcomeDetail_->setAccessibleDescription(tr("Why, for the last card"));
    outcomeDetail_->setWordWrap(true);
    outcomeDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    counts_ = new QLabel(panel);
    counts_->setAccessibleDescription(tr("Counts of the job"));
    counts_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(next_);
    layout->addWidget(outcome_);
    layout->addWidget(outcomeDetail_);
    layout->addWidget(counts_);
    for (QLabel* label : {next_, outcome_, outcomeDetail_, counts_})
        ShowText(label, QString());

    problemsTitle_ = new QLabel(panel);
    problemView_ = TableOf(problems_, panel);
    problemView_->setAccessibleName(tr("Problems of the list, by line"));
    problemsTitle_->setBuddy(problemView_);
    layout->addWidget(problemsTitle_);
    layout->addWidget(problemView_, 1);
    problemsTitle_->hide();
    problemView_->hide();
    return panel;
}

QWidget* IssuanceView::BuildTablePanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* filterRow = new QHBoxLayout;
    show_ = new QComboBox(panel);
    show_->addItem(tr("all records"), static_cast<int>(RecordFilter::Show::All));
    show_->addItem(tr("waiting"), static_cast<int>(RecordFilter::Show::Waiting));
    show_->addItem(tr("issued"), static_cast<int>(RecordFilter::Show::Issued));
    show_->addItem(tr("problems (in doubt, failed, released, re-issued)"),
                   static_cast<int>(RecordFilter::Show::Problems));
    show_->setAccessibleName(tr("Which records the table shows"));
    auto* showLabel = new QLabel(tr("Show:"), panel);
    showLabel->setBuddy(show_);
    search_ = new QLineEdit(panel);
    search_->setPlaceholderText(tr("record or card"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(tr("Search the records by record or card"));
    auto* searchLabel = new QLabel(tr("Search:"), panel);
    searchLabel->setBuddy(search_);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, search_, [this] { search_->setFocus(Qt::ShortcutFocusReason); });
    connect(show_, &QComboBox::currentIndexChanged, this,
            [this] { filter_->SetShow(static_cast<RecordFilter::Show>(show_->currentData().toInt())); });
    connect(search_, &QLineEdit::textChanged, filter_, &RecordFilter::SetSearch);
    filterRow->addWidget(showLabel);
    filterRow->addWidget(show_);
    filterRow->addWidget(searchLabel);
    filterRow->addWidget(search_, 1);
    layout->addLayout(filterRow);

    recordView_ = TableOf(filter_, panel);
    recordView_->setSortingEnabled(true);
    recordView_->sortByColumn(RecordTableModel::kLine, Qt::AscendingOrder);
    recordView_->setAccessibleName(tr("Records of the job and where each stands"));
    // Widths from the font, not from the cells: measuring a long list's cells would take seconds.
    const QFontMetrics metrics = recordView_->fontMetrics();
    const int widths[RecordTableModel::kColumns] = {7, 16, 10, 20, 24, 20, 9};
    for (int column = 0; column < RecordTableModel::kColumns; ++column)
        recordView_->setColumnWidth(column, metrics.horizontalAdvance(QString(widths[column], QLatin1Char('0'))) + 16);
    connect(recordView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &IssuanceView::UpdateControls);
    layout->addWidget(recordView_, 1);

    auto* actions = new QHBoxLayout;
    reissue_ = new QPushButton(tr("Re-issue…"), panel);
    reissue_->setAccessibleName(tr("Re-issue the chosen record to a new card"));
    release_ = new QPushButton(tr("Release…"), panel);
    release_->setAccessibleName(tr("Release the chosen record in doubt for other cards"));
    export_ = new QPushButton(tr("E&xport…"), panel);
    export_->setAccessibleName(tr("Export the issuer's list of cards"));
    audit_ = new QPushButton(tr("Au&dit export…"), panel);
    audit_->setAccessibleName(tr("Export every attempt, release and re-issue"));
    connect(reissue_, &QPushButton::clicked, this, [this] { Guarded([this] { AskAndAmend(Amendment::Reissue); }); });
    connect(release_, &QPushButton::clicked, this, [this] { Guarded([this] { AskAndAmend(Amendment::Release); }); });
    connect(export_, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            const QString path = Choose(tr("Export the issuer's list"), tr("CSV files (*.csv)"), true);
            if (!path.isEmpty())
                ExportIssuer(path);
        });
    });
    connect(audit_, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            const QString path = Choose(tr("Export the audit trail"), tr("CSV files (*.csv)"), true);
            if (!path.isEmpty())
                ExportAudit(path);
        });
    });
    actions->addWidget(reissue_);
    actions->addWidget(release_);
    actions->addStretch(1);
    actions->addWidget(export_);
    actions->addWidget(audit_);
    layout->addLayout(actions);
    return panel;
}

QString IssuanceView::Choose(const QString& title, const QString& filter, bool save) {
    if (choosePath)
        return choosePath(title, filter, save);
    return save ? ChooseFileToSave(this, title, QString(), filter, false)
                : ChooseFileToOpen(this, title, QString(), filter);
}

void IssuanceView::ChooseInto(QLineEdit* field, const QString& title, const QString& filter) {
    const QString path = Choose(title, filter, field == journalPath_);
    if (!path.isEmpty())
        field->setText(path);
}

void IssuanceView::Guarded(const std::function<void()>& action) {
    station::Guarded(action, [this](const QString& error) { SetStatus(error, true); });
}

void IssuanceView::ReaderChanged() {
    UpdateControls();
}

void IssuanceView::SetJournalWatchInterval(int ms) {
    journalWatch_->setInterval(ms);
}

void IssuanceView::UpdateControls() {
    const bool idle = state_ == State::Idle;
    const bool chosen = idle || state_ == State::Paused;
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
    std::vector<QWidget*> imageOnly = rowOf_[imagePath_];
    std::vector<QWidget*> listOnly = recordsOnly_;
    for (QLineEdit* field : {listPath_, layoutPath_})
        listOnly.insert(listOnly.end(), rowOf_[field].begin(), rowOf_[field].end());
    for (QWidget* w : imageOnly)
        w->setVisible(!records);
    for (QWidget* w : listOnly)
        w->setVisible(records);
    start_->setEnabled(chosen && session_.IsOpen() && !session_.Busy());
    start_->setText(state_ == State::Paused ? tr("Resume") : tr("Start"));
    start_->setShortcut(QKeySequence(Qt::Key_F5)); // a button's new text takes its shortcut away
    start_->setAccessibleName(state_ == State::Paused ? tr("Resume issuing") : tr("Start issuing"));
    pause_->setEnabled(state_ == State::Running);
    stop_->setEnabled(state_ == State::Running || state_ == State::Paused);
    const QModelIndexList rows = recordView_->selectionModel()->selectedRows();
    const std::optional<RecordState> chosenState =
        rows.isEmpty() ? std::nullopt : std::optional(records_->StateOf(filter_->mapToSource(rows.first()).row()));
    // A card of a same-image job in doubt is written whole again when it comes back: nothing to
    // send elsewhere or free.
    reissue_->setEnabled(records && chosenState == RecordState::Issued);
    release_->setEnabled(records && chosenState == RecordState::InDoubt);
    export_->setEnabled(records_->rowCount() > 0);
    audit_->setEnabled(records_->rowCount() > 0);
}

void IssuanceView::NameJobAfter(const QString& file) {
    // A name the operator typed stays; one the page filled in follows the file.
    if (!job_->text().trimmed().isEmpty() && job_->text() != jobFromFile_)
        return;
    jobFromFile_ = QFileInfo(file).fileName();
    job_->setText(jobFromFile_);
}

void IssuanceView::ModeChanged() {
    // What was checked for the other kind of job no longer stands.
    file_.reset();
    image_.reset();
    records_->Clear();
    tableJournal_.reset();
    ShowProblems({});
    for (QLabel* label : {next_, outcome_, outcomeDetail_, counts_})
        ShowText(label, QString());
    if (job_->text() == jobFromFile_)
        job_->clear();
    const bool records = CurrentMode() == Mode::Records;
    check_->setText(records ? tr("C&heck the list") : tr("C&heck the image"));
    check_->setAccessibleName(records ? tr("Check every row of the list against the layout")
                                      : tr("Check that the card image can be written to a card"));
    job_->setPlaceholderText(records ? tr("the list's file name, as cardrw-cli issue names it")
                                     : tr("the image's file name, as cardrw-cli issue names it"));
    SetStatus(records ? tr("Choose a list of records and a job name, check the list, then start.")
                      : tr("Choose the card image and a job name, check the image, then start."));
    UpdateControls();
}

void IssuanceView::SetMode(Mode mode) {
    mode_->setCurrentIndex(mode_->findData(static_cast<int>(mode)));
}

IssuanceView::Mode IssuanceView::CurrentMode() const {
    return static_cast<Mode>(mode_->currentData().toInt());
}

void IssuanceView::SetState(State state) {
    state_ = state;
    UpdateControls();
    emit stateChanged(state);
}

void IssuanceView::SetStatus(const QString& text, bool error) {
    // The word says it is an error; the colour only repeats it.
    statusText_ = text;
    status_->setText(error ? tr("Error: %1").arg(text) : text);
    status_->setStyleSheet(error ? QStringLiteral("color: #a00000;") : QString());
}

QString IssuanceView::Status() const {
    return status_->text();
}

QString IssuanceView::NextText() const {
    return next_->text();
}

QString IssuanceView::OutcomeText() const {
    return outcomeDetail_->text().isEmpty() ? outcome_->text()
                                            : outcome_->text() + QLatin1Char('\n') + outcomeDetail_->text();
}

QString IssuanceView::CountsText() const {
    return counts_->text();
}

std::string IssuanceView::JournalFile() const {
    return journalPath_->text().trimmed().toStdString();
}

void IssuanceView::ShowProblems(const std::vector<FileProblem>& problems) {
    problems_->removeRows(0, problems_->rowCount());
    for (const FileProblem& problem : problems) {
        QList<QStandardItem*> row{new QStandardItem(problem.line > 0 ? QString::number(problem.line) : QString()),
                                  new QStandardItem(problem.column > 0 ? QString::number(problem.column) : QString()),
                                  new QStandardItem(Text(problem.message))};
        for (QStandardItem* item : row)
            item->setEditable(false);
        problems_->appendRow(row);
    }
    problemsTitle_->setText(tr("Problems in the list: %n (nothing is written until there are none)", nullptr,
                               static_cast<int>(problems.size())));
    problemsTitle_->setVisible(!problems.empty());
    problemView_->setVisible(!problems.empty());
}

bool IssuanceView::CheckList() {
    // What was checked before, its outcome and its counts, no longer stand.
    ForgetOutcome();
    const bool accepted = CurrentMode() == Mode::SameImage ? CheckImage() : CheckRecords();
    UpdateCounts();
    if (accepted && EveryRecordIssued())
        SayDone();
    return accepted;
}

bool IssuanceView::CheckRecords() {
    image_.reset();
    const QString list = listPath_->text().trimmed();
    if (list.isEmpty()) {
        SetStatus(tr("Choose the list of records first."), true);
        return false;
    }
    // The same list issues into the same job from the window and from cardrw-cli.
    NameJobAfter(list);
    std::optional<Layout> layout;
    if (const QString path = layoutPath_->text().trimmed(); !path.isEmpty()) {
        LayoutFile file = LoadLayout(path.toStdString());
        if (!file.layout) {
            ShowProblems(file.problems);
            problemsTitle_->setText(tr("Problems in the layout %1: %n", nullptr, static_cast<int>(file.problems.size()))
                                        .arg(QFileInfo(path).fileName()));
            SetStatus(tr("The layout %1 cannot be used; nothing is written.").arg(path), true);
            file_.reset();
            return false;
        }
        layout = std::move(file.layout);
    }
    auto file = std::make_shared<IssuanceFile>(LoadIssuanceFile(list.toStdString(), layout ? &*layout : nullptr));
    ShowProblems(file->problems);
    if (!file->Accepted()) {
        file_.reset();
        SetStatus(tr("The list %1 has %n problem(s); nothing is written until every row can be issued.", nullptr,
                     static_cast<int>(file->problems.size()))
                      .arg(list),
                  true);
        return false;
    }
    if (layout) {
        const std::vector<int> sectors = layout->Sectors();
        sector_->setValue(sectors.front());
        sectorsNote_->setText(tr("the layout writes sector(s) %1", nullptr, static_cast<int>(sectors.size()))
                                  .arg(SectorsText({sectors.begin(), sectors.end()})));
    } else {
        sectorsNote_->clear();
    }
    file_ = file;
    const bool shown = OpenTable();
    const QString accepted =
        tr("The list holds %n record(s), every one can be issued.", nullptr, static_cast<int>(file->rows.size()));
    if (!journalProblem_.isEmpty())
        SetStatus(accepted + QStringLiteral(" ") + tr("The journal cannot be used: %1").arg(journalProblem_), true);
    else
        SetStatus(accepted + (shown ? QString() : QStringLiteral(" ") + tr("The journal has no attempts yet.")));
    return true;
}

bool IssuanceView::CheckImage() {
    file_.reset();
    const QString path = imagePath_->text().trimmed();
    if (path.isEmpty()) {
        SetStatus(tr("Choose the card image first."), true);
        return false;
    }
    NameJobAfter(path);
    const auto image = card::LoadImageFile(path.toStdString());
    if (!image) {
        ShowProblems({FileProblem{0, image.error()}});
        image_.reset();
        SetStatus(tr("The card image %1 cannot be used; nothing is written.").arg(path), true);
        return false;
    }
    const SameCardImage checked = CheckSameCardImage(*image);
    std::vector<FileProblem> problems;
    for (const QString& problem : checked.problems)
        problems.push_back(FileProblem{0, problem.toStdString()});
    ShowProblems(problems);
    if (!problems.empty()) {
        image_.reset();
        SetStatus(tr("The card image %1 can be written to no card; nothing is written.").arg(path), true);
        return false;
    }
    image_ = std::make_shared<const card::CardImage>(*image);
    OpenTable();
    const QString writes =
        tr("Every card presented gets the image's sectors %1, each read back.").arg(SectorsText(checked.sectors));
    if (!journalProblem_.isEmpty())
        SetStatus(writes + QStringLiteral(" ") + tr("The journal cannot be used: %1").arg(journalProblem_), true);
    else
        SetStatus(writes);
    return true;
}

QStringList IssuanceView::TableRecords() {
    QStringList records;
    if (file_) {
        for (const std::string& record : file_->Records())
            records << Text(record);
    } else if (tableJournal_) {
        // Every card the job tried, in the order it first came.
        try {
            QSet<QString> seen;
            for (const AttemptRow& attempt : tableJournal_->Attempts(job_->text().toStdString()))
                if (const QString record = Text(attempt.record); !seen.contains(record)) {
                    seen.insert(record);
                    records << record;
                }
        } catch (const JournalError& e) {
            SetStatus(tr("The journal's table cannot be shown: %1").arg(QString::fromUtf8(e.what())), true);
        }
    }
    return records;
}

bool IssuanceView::OpenTable() {
    records_->Clear();
    tableJournal_.reset();
    tableVersion_.reset();
    journalProblem_.clear();
    if (!file_ && !image_)
        return false;
    try {
        // A name refused before any journal is there (a journal lost from under a run) is said now.
        Journal::CheckName(JournalFile());
        if (!QFileInfo::exists(journalPath_->text().trimmed()))
            return false; // nothing journalled yet: every record waits
        tableJournal_ = std::make_unique<Journal>(JournalFile(), Journal::Access::Read);
    } catch (const JournalError& e) {
        journalProblem_ = QString::fromUtf8(e.what());
        SetStatus(journalProblem_, true);
        return false;
    }
    QString error;
    // Taken before the table is read: a commit in between is read at the next look.
    tableVersion_ = DataVersion();
    if (!records_->Show(tableJournal_->Connection(), job_->text(), TableRecords(), &error))
        SetStatus(tr("The journal's table cannot be shown: %1").arg(error), true);
    UpdateControls();
    return true;
}

void IssuanceView::RefreshTable() {
    const QString chosen = SelectedRecord();
    QString error;
    tableVersion_ = DataVersion();
    // A same-image job's table grows by each new card.
    const bool shown = image_ && tableJournal_
                           ? records_->Show(tableJournal_->Connection(), job_->text(), TableRecords(), &error)
                           : records_->Refresh(&error);
    if (!shown)
        SetStatus(tr("The journal's table cannot be shown: %1").arg(error), true);
    // Reading the table again unselects its rows: the operator's choice stays.
    for (int row = 0; !chosen.isEmpty() && row < records_->rowCount(); ++row)
        if (records_->RecordOf(row) == chosen)
            recordView_->selectRow(filter_->mapFromSource(records_->index(row, 0)).row());
    UpdateControls();
}

std::optional<qint64> IssuanceView::DataVersion() const {
    if (!tableJournal_)
        return std::nullopt;
    QSqlQuery query(tableJournal_->Connection());
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

void IssuanceView::WatchJournal() {
    if (!file_ && !image_)
        return;
    if (!tableJournal_) {
        // A journal made since the list was checked (another desk's first card) is shown once it reads.
        if (!QFileInfo::exists(journalPath_->text().trimmed()))
            return;
        try {
            Journal(JournalFile(), Journal::Access::Read);
        } catch (const JournalError&) {
            return; // not yet a journal: the next look tries again, and says nothing meanwhile
        }
        OpenTable();
    } else if (const auto version = DataVersion(); !version || version == tableVersion_) {
        return;
    }
    const bool wasDone = EveryRecordIssued();
    RefreshTable();
    UpdateCounts();
    if (wasDone || !EveryRecordIssued() || (state_ != State::Idle && state_ != State::Paused))
        return;
    // Another issuer took the last records: the paused job has nothing left to resume.
    SetState(State::Idle);
    settings_.reset();
    SayDone();
}

std::optional<IssuanceSettings> IssuanceView::SettingsFromFields() {
    IssuanceSettings settings;
    settings.job = job_->text().toStdString();
    if (job_->text().trimmed().isEmpty()) {
        SetStatus(tr("Give the job a name: the journal keeps every card under it."), true);
        return std::nullopt;
    }
    if (const auto problem = PrintableLineProblem(settings.job)) {
        SetStatus(tr("The job name \"%1\" %2.").arg(Text(Printable(settings.job)), Text(*problem)), true);
        return std::nullopt;
    }
    // A same-image job finds each card's keys itself.
    if (CurrentMode() == Mode::Records) {
        const auto key = ParseHexBytes(key_->text().toStdString(), 6);
        if (!key) {
            SetStatus(tr("The key \"%1\" is not 12 hexadecimal digits.").arg(key_->text()), true);
            return std::nullopt;
        }
        std::copy(key->begin(), key->end(), settings.key.begin());
    }
    settings.keyType = static_cast<cardrw::KeyType>(keyType_->currentData().toInt());
    settings.sector = sector_->value();
    if (JournalFile().empty()) {
        SetStatus(tr("Choose the journal file."), true);
        return std::nullopt;
    }
    if (operator_->text().trimmed().isEmpty()) {
        // Asked once per job: the name stays in its field for the next run.
        const auto name = Ask(tr("Operator"), tr("Your name, journalled with every card of this job:"));
        if (!name || name->trimmed().isEmpty()) {
            SetStatus(tr("Nothing started: the job needs the operator's name."), true);
            return std::nullopt;
        }
        operator_->setText(name->trimmed());
    }
    settings.operatorName = operator_->text().trimmed().toStdString();
    if (const auto problem = PrintableLineProblem(settings.operatorName)) {
        SetStatus(tr("The operator's name \"%1\" %2.").arg(Text(Printable(settings.operatorName)), Text(*problem)),
                  true);
        return std::nullopt;
    }
    settings.port = portName_.toStdString();
    return settings;
}

bool IssuanceView::Start() {
    if (state_ == State::Paused) {
        RunJob();
        return state_ == State::Running;
    }
    if (state_ != State::Idle)
        return false;
    if (!session_.IsOpen()) {
        SetStatus(tr("Open the reader's port first."), true);
        return false;
    }
    if (!CheckList())
        return false;
    auto settings = SettingsFromFields();
    if (!settings)
        return false;
    settings->sector = sector_->value();
    settings_ = settings;
    ForgetOutcome();
    RunJob();
    return state_ == State::Running;
}

void IssuanceView::RunJob() {
    // Events come on the reader's thread; the view takes them on its own.
    const IssueRunEvents events{
        [this](size_t rowsLeft, const std::optional<std::string>& next) {
            QMetaObject::invokeMethod(
                this,
                [this, rowsLeft, next] {
                    Guarded([&] {
                        // Opened again now that the run's journal is made and up to date: an older
                        // journal was read from a copy until it was migrated.
                        OpenTable();
                        ShowNext(rowsLeft, next);
                        UpdateCounts();
                    });
                },
                Qt::QueuedConnection);
        },
        [this](const CardReport& report, size_t rowsLeft, const std::optional<std::string>& next) {
            QMetaObject::invokeMethod(
                this, [this, report, rowsLeft, next] { Guarded([&] { CardReported(report, rowsLeft, next); }); },
                Qt::QueuedConnection);
        }};
    // The run waits on the reader's thread while the operator is asked here.
    const OverwriteOtherJobs overwrite = AskedOnThreadOf(
        this, [this](const Uid& card, const std::vector<AttemptRow>& held) { return AnswerOverwrite(card, held); },
        [session = &session_] { return session->JobCancelled(); });
    const std::string journal = JournalFile();
    const bool createFolder = journal == Journal::DefaultPath();
    const JournalPlace place{journal, createFolder ? Journal::Folder::Create : Journal::Folder::MustExist};
    ReaderSession::Job work;
    if (image_) {
        SameCardSettings settings;
        settings.job = settings_->job;
        settings.port = settings_->port;
        settings.operatorName = settings_->operatorName;
        settings.pollMs = pollMs_;
        settings.overwriteOtherJobs = overwrite;
        if (keysForSearch)
            settings.keys = keysForSearch();
        work = [place, image = image_, settings, events](Reader& reader, WorkObserver& observer) {
            RunSameImage(place, reader, observer, *image, settings, events);
        };
    } else {
        IssuanceSettings settings = *settings_;
        settings.overwriteOtherJobs = overwrite;
        work = [place, file = file_, settings, pollMs = pollMs_, events](Reader& reader, WorkObserver& observer) {
            RunIssue(place, reader, observer, {*file, settings, pollMs}, events);
        };
    }
    if (!session_.Run(work,
                      [this](Outcome code, const QString& message) { Guarded([&] { RunFinished(code, message); }); })) {
        SetStatus(tr("The reader is busy with other card work."), true);
        return;
    }
    running_.start();
    SetState(State::Running);
    SetStatus(image_ ? tr("Job \"%1\": present the cards one at a time; each gets the card image.").arg(job_->text())
                     : tr("Issuing job \"%1\": present the cards one at a time.").arg(job_->text()));
}

bool IssuanceView::AnswerOverwrite(const Uid& card, const std::vector<AttemptRow>& held) {
    // A run asked to pause or stop meanwhile writes nothing more the operator did not see asked.
    if (state_ != State::Running)
        return false;
    const QString question = OverwriteQuestion(card, held);
    const bool write = confirmOverwrite ? confirmOverwrite(question) : AskOverwrite(this, question);
    return write && state_ == State::Running;
}

void IssuanceView::CardReported(const CardReport& report, size_t rowsLeft, const std::optional<std::string>& next) {
    lastReport_ = report;
    lastCardMs_ = RunningMs();
    if (cardsThisJob_++ == 0)
        firstCardMs_ = lastCardMs_;
    // The field watch does not poll while a run has the reader: the run's cards are the field's.
    session_.ShowJobCard(Text(UidText(report.uid)));
    ShowOutcome(report);
    ShowNext(rowsLeft, next);
    RefreshTable();
    UpdateCounts();
    emit cardDone();
}

void IssuanceView::ShowNext(size_t rowsLeft, const std::optional<std::string>& next) {
    rowsLeft_ = rowsLeft;
    if (image_)
        ShowText(next_, tr("Place the next card"));
    else if (next)
        ShowText(next_, tr("Place the card for %1").arg(Text(*next)));
    else if (rowsLeft == 0)
        ShowText(next_, tr("Every record of the job is issued."));
    else
        ShowText(next_, tr("Records that wait for the cards that may hold them, or for a release: %n.", nullptr,
                           static_cast<int>(rowsLeft)));
}

void IssuanceView::ShowOutcome(const CardReport& report) {
    const QString card = Text(UidText(report.uid));
    const QString record = Text(report.record);
    QString headline;
    const bool failed = CardFailed(report);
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
    // The outcome stays on screen until the next card's replaces it; its sign and words say how it
    // went, the colour only repeats it.
    ShowText(outcome_, headline);
    ShowText(outcomeDetail_, Text(report.ShownDetail()));
    outcome_->setStyleSheet(failed ? QStringLiteral("color: #a00000;") : QStringLiteral("color: #006000;"));
}

void IssuanceView::UpdateCounts() {
    if (!file_ && !image_) {
        ShowText(counts_, QString());
        return;
    }
    // From the first card's outcome to the last's: a card in the field at Start is handled at once,
    // and the time before it says nothing of the desk's pace.
    const qint64 span = lastCardMs_ - firstCardMs_;
    const QString rate =
        cardsThisJob_ >= 2 && span > 0
            ? tr("%1 cards a minute").arg(static_cast<double>(cardsThisJob_ - 1) * 60000.0 / span, 0, 'f', 1)
        : cardsThisJob_ == 0 ? tr("no card yet")
                             : tr("cards a minute from the second card on");
    const int presented = static_cast<int>(cardsThisJob_);
    // Counted from the table, that is from the journal: nothing issued where the journal is not read.
    size_t issued = 0;
    for (int row = 0; row < records_->rowCount(); ++row)
        issued += records_->StateOf(row) == RecordState::Issued ? 1 : 0;
    if (image_) {
        ShowText(counts_, tr("%1 written and verified; %n card(s) presented since Start; %2", nullptr, presented)
                              .arg(issued)
                              .arg(rate));
        return;
    }
    const size_t total = file_->rows.size();
    ShowText(counts_, tr("%1 of %2 issued, %3 left; %n card(s) presented since Start; %4", nullptr, presented)
                          .arg(issued)
                          .arg(total)
                          .arg(total - issued)
                          .arg(rate));
}

qint64 IssuanceView::RunningMs() const {
    const bool running = state_ == State::Running || state_ == State::Pausing || state_ == State::Stopping;
    return runningMs_ + (running ? running_.elapsed() : 0);
}

void IssuanceView::ForgetOutcome() {
    lastReport_.reset();
    cardsThisJob_ = 0;
    runningMs_ = 0;
    firstCardMs_ = lastCardMs_ = 0;
    for (QLabel* label : {next_, outcome_, outcomeDetail_})
        ShowText(label, QString());
    outcome_->setStyleSheet(QString());
}

bool IssuanceView::EveryRecordIssued() const {
    if (!file_ || records_->rowCount() == 0 || static_cast<size_t>(records_->rowCount()) != file_->rows.size())
        return false;
    for (int row = 0; row < records_->rowCount(); ++row)
        if (records_->StateOf(row) != RecordState::Issued)
            return false;
    return true;
}

void IssuanceView::SayDone() {
    ShowText(next_, tr("Every record of the job is issued."));
    SetStatus(tr("Job \"%1\" is done: every record is issued.").arg(job_->text()));
}

void IssuanceView::Pause() {
    if (state_ != State::Running)
        return;
    session_.CancelJob();
    SetState(State::Pausing);
    SetStatus(tr("Pausing: the card in hand is finished first."));
}

void IssuanceView::Stop() {
    if (state_ == State::Paused) {
        SetState(State::Idle);
        settings_.reset();
        SetStatus(tr("Job \"%1\" stopped.").arg(job_->text()));
        return;
    }
    if (state_ != State::Running && state_ != State::Pausing)
        return;
    session_.CancelJob();
    SetState(State::Stopping);
    SetStatus(tr("Stopping: the card in hand is finished first."));
}

void IssuanceView::RunFinished(Outcome code, const QString& message) {
    runningMs_ += running_.elapsed();
    const State was = state_;
    RefreshTable();
    const bool done = code == Outcome::Ok && rowsLeft_ == 0 && file_;
    if (done) {
        SetState(State::Idle);
        settings_.reset();
        SayDone();
    } else if (code == Outcome::Ok || code == Outcome::Interrupted) {
        const bool pausing = was == State::Pausing && code == Outcome::Ok;
        SetState(pausing ? State::Paused : State::Idle);
        if (!pausing)
            settings_.reset();
        SetStatus(pausing               ? tr("Paused. Resume goes on with job \"%1\".").arg(job_->text())
                  : code == Outcome::Ok ? tr("Job \"%1\" stopped.").arg(job_->text())
                                        : tr("Job \"%1\" stopped: %2").arg(job_->text(), message));
    } else {
        SetState(State::Idle);
        settings_.reset();
        SetStatus(tr("Job \"%1\" stopped: %2").arg(job_->text(), message), true);
    }
    // The large line never asks for a card no run will take.
    if (state_ == State::Paused)
        ShowText(next_, tr("Paused: no card is taken until Resume (F5)."));
    else if (!done)
        ShowText(next_, tr("Stopped: no card is taken."));
    // Counted once the run no longer is: its time is in runningMs_ now.
    UpdateCounts();
    emit runEnded();
}

QString IssuanceView::SelectedRecord() const {
    const QModelIndexList rows = recordView_->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : records_->RecordOf(filter_->mapToSource(rows.first()).row());
}

std::optional<QString> IssuanceView::Ask(const QString& title, const QString& label) {
    if (ask)
        return ask(title, label);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
    return ok ? std::optional(text) : std::nullopt;
}

void IssuanceView::AskAndAmend(Amendment amendment) {
    const QString record = SelectedRecord();
    if (record.isEmpty())
        return;
    const bool reissue = amendment == Amendment::Reissue;
    const auto reason = Ask(reissue ? tr("Re-issue %1").arg(record) : tr("Release %1").arg(record),
                            reissue ? tr("Why does %1 go to a new card (lost, broken…)?").arg(record)
                                    : tr("Why is %1 freed for other cards?").arg(record));
    if (reason)
        Amend(amendment, record, *reason);
}

bool IssuanceView::Reissue(const QString& record, const QString& reason) {
    return Amend(Amendment::Reissue, record, reason);
}

bool IssuanceView::Release(const QString& record, const QString& reason) {
    return Amend(Amendment::Release, record, reason);
}

bool IssuanceView::Amend(Amendment amendment, const QString& record, const QString& reason) {
    const bool reissue = amendment == Amendment::Reissue;
    if (reason.trimmed().isEmpty()) {
        SetStatus(reissue ? tr("Nothing re-issued: give the reason the card is replaced.")
                          : tr("Nothing released: give the reason the record is freed."),
                  true);
        return false;
    }
    // As cardrw-cli journal checks --reason: what was wrong is named.
    const std::string text = reason.toStdString();
    QString problem;
    if (text.size() > kLongestReasonBytes)
        problem = tr("the reason is longer than %1 bytes").arg(kLongestReasonBytes);
    else if (const auto wrong = PrintableLineProblem(text))
        problem = tr("the reason \"%1\" %2").arg(Text(Printable(text)), Text(*wrong));
    if (!problem.isEmpty()) {
        SetStatus(reissue ? tr("Nothing re-issued: %1.").arg(problem) : tr("Nothing released: %1.").arg(problem), true);
        return false;
    }
    try {
        Journal journal(JournalFile(), Journal::Access::Amend);
        const std::string job = job_->text().toStdString();
        const std::string who = operator_->text().trimmed().toStdString();
        const auto done = reissue ? journal.Reissue(job, record.toStdString(), reason.toStdString(), who)
                                  : journal.Release(job, record.toStdString(), reason.toStdString(), who);
        if (!done) {
            SetStatus(reissue ? tr("Nothing re-issued: %1 is not issued in job \"%2\".").arg(record, job_->text())
                              : tr("Nothing released: %1 is not in doubt in job \"%2\".").arg(record, job_->text()),
                      true);
            return false;
        }
        SetStatus(reissue ? tr("%1 goes to the next card presented; card %2 is journalled as replaced.")
                                .arg(record, Text(done->holderUid))
                          : tr("%1 is released: the next card presented may take it. Card %2 may still hold its data.")
                                .arg(record, Text(done->holderUid)));
    } catch (const JournalError& e) {
        SetStatus(QString::fromUtf8(e.what()), true);
        return false;
    }
    RefreshTable();
    return true;
}

bool IssuanceView::ExportIssuer(const QString& path) {
    try {
        Journal journal(JournalFile(), Journal::Access::Read);
        WriteNewFile(path.toStdString(), ExportCsv(journal, job_->text().toStdString()));
    } catch (const JournalError& e) {
        SetStatus(QString::fromUtf8(e.what()), true);
        return false;
    }
    SetStatus(tr("The cards of job \"%1\" were exported to %2.").arg(job_->text(), path));
    return true;
}

bool IssuanceView::ExportAudit(const QString& path) {
    try {
        Journal journal(JournalFile(), Journal::Access::Read);
        const std::string job = job_->text().toStdString();
        WriteNewFile(path.toStdString(), AuditCsv(journal.Attempts(job), journal.Releases(job)));
    } catch (const JournalError& e) {
        SetStatus(QString::fromUtf8(e.what()), true);
        return false;
    }
    SetStatus(tr("The audit trail of job \"%1\" was exported to %2.").arg(job_->text(), path));
    return true;
}

} // namespace cardrw::station
