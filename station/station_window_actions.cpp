// The station window's actions: one table of what each menu item says, its keys, what it does
// and where it goes (menu, tool bar), made in one loop; what the items that choose a file first do;
// and the recent files.
#include "station/station_window.h"

#include "station/file_dialogs.h"
#include "station/key_profiles.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QToolBar>

#include <algorithm>
#include <ranges>
#include <utility>

namespace cardrw::station {

namespace {
constexpr int kRecentFiles = 8;

enum class Menu { File, Card, View };

// An action's keys: one, or a standard action's several.
struct Keys {
    Keys(const QKeySequence& one) : all(one.isEmpty() ? QList<QKeySequence>{} : QList<QKeySequence>{one}) {}
    Keys(QList<QKeySequence> several) : all(std::move(several)) {}
    QList<QKeySequence> all;
};

// The keys of a standard action: the ones the README's table names, on every system, then the
// platform's own where it has others (Windows binds nothing to Save As, GNOME and KDE Ctrl+Shift+S).
Keys KeysOf(const char* documented, QKeySequence::StandardKey standard) {
    QList<QKeySequence> keys{QKeySequence(QString::fromLatin1(documented), QKeySequence::PortableText)};
    for (const QKeySequence& own : QKeySequence::keyBindings(standard))
        if (!keys.contains(own))
            keys.append(own);
    return keys;
}

// One action of the window, in the order of its menu.
struct ActionRow {
    QString text;
    Keys keys;
    std::function<void()> run; // nothing for an action its widget made (`given`)
    Menu menu;
    bool separatorBefore = false;
    int toolBarPlace = 0;     // from 1, left to right; 0: not on the tool bar
    QAction** kept = nullptr; // where the window keeps it, to enable it as the work allows
    QAction* given = nullptr;
};
} // namespace

void StationWindow::BuildActions() {
    const ActionRow rows[] = {
        {tr("&Open…"), KeysOf("Ctrl+O", QKeySequence::Open), [this] { ChooseAndOpen(); }, Menu::File, false, 1,
         &openAction_},
        {tr("&Save"), KeysOf("Ctrl+S", QKeySequence::Save), [this] { Save(); }, Menu::File, false, 2, &saveAction_},
        {tr("Save &As…"), KeysOf("Ctrl+Shift+S", QKeySequence::SaveAs), [this] { ChooseAndSaveAs(); }, Menu::File,
         false, 0, &saveAsAction_},
        {tr("&Compare with file…"), QKeySequence(tr("Ctrl+D")), [this] { ChooseAndCompare(); }, Menu::File, true, 5,
         &compareAction_},
        {tr("Compare &two files…"), QKeySequence(), [this] { ChooseAndCompareFiles(); }, Menu::File, false, 0,
         &compareFilesAction_},
        {tr("Compare the card in the &field with a file…"), QKeySequence(tr("Ctrl+Shift+D")),
         [this] { ChooseAndCompareCard(); }, Menu::File, false, 0, &compareCardAction_},
        {tr("&Quit"), QKeySequence::keyBindings(QKeySequence::Quit), [this] { close(); }, Menu::File, true},
        {tr("&Read card"), QKeySequence(tr("Ctrl+R")), [this] { ReadCard(); }, Menu::Card, false, 3, &readAction_},
        {tr("&Write to card…"), QKeySequence(tr("Ctrl+W")), [this] { WriteCard(); }, Menu::Card, false, 4,
         &writeAction_},
        {tr("Cance&l card work"), QKeySequence(Qt::Key_Escape), [this] { CancelWork(); }, Menu::Card, false, 0,
         &cancelAction_},
        {tr("&Edit block…"), QKeySequence(tr("Ctrl+E")), [this] { EditSelectedBlock(); }, Menu::Card, true, 0,
         &editAction_},
        {tr("Save found keys as a &profile…"), QKeySequence(), [this] { AskAndSaveProfile(); }, Menu::Card, true, 0,
         &profileAction_},
        {tr("Add a &key file…"), QKeySequence(), [this] { ChooseAndAddKeyFile(); }, Menu::Card},
        {tr("&Forget the key files"), QKeySequence(), [this] { ForgetKeyFiles(); }, Menu::Card},
        {tr("Card &map"), QKeySequence(tr("Ctrl+1")), [this] { ShowCardMap(); }, Menu::View},
        {tr("&Issuance"), QKeySequence(tr("Ctrl+2")), [this] { ShowIssuance(); }, Menu::View},
        // The dock's own action, which shows and hides it.
        {tr("Traffic &log"), QKeySequence(tr("Ctrl+L")), nullptr, Menu::View, true, 0, nullptr,
         logDock_->toggleViewAction()},
    };
    QMenu* menus[] = {menuBar()->addMenu(tr("&File")), menuBar()->addMenu(tr("&Card")),
                      menuBar()->addMenu(tr("&View"))};
    std::vector<std::pair<int, QAction*>> tools;
    for (const ActionRow& row : rows) {
        QAction* action = row.given ? row.given : new QAction(this);
        action->setText(row.text);
        if (!row.keys.all.isEmpty())
            action->setShortcuts(row.keys.all);
        if (row.run)
            connect(action, &QAction::triggered, this, [this, run = row.run] { Guarded(run); });
        QMenu* menu = menus[static_cast<int>(row.menu)];
        if (row.separatorBefore)
            menu->addSeparator();
        menu->addAction(action);
        if (row.kept)
            *row.kept = action;
        if (row.toolBarPlace > 0)
            tools.emplace_back(row.toolBarPlace, action);
    }
    QMenu* file = menus[static_cast<int>(Menu::File)];
    recentMenu_ = new QMenu(tr("Open &recent"), file);
    file->insertMenu(saveAction_, recentMenu_);
    std::sort(tools.begin(), tools.end());
    const auto onToolBar = tools | std::views::values;
    BuildToolBar({onToolBar.begin(), onToolBar.end()});
}

void StationWindow::BuildToolBar(const std::vector<QAction*>& actions) {
    QToolBar* tools = addToolBar(tr("Main actions"));
    tools->setObjectName(QStringLiteral("mainActions"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A tool button shows the action's text without its '&', but keeps the parentheses of a mnemonic
    // written as Chinese texts write it ("读卡(&R)"): they are left out.
    static const QRegularExpression mnemonicInParentheses(QStringLiteral("\\(&[^&]\\)"));
    for (QAction* a : actions) {
        if (a->text().contains(mnemonicInParentheses))
            a->setIconText(a->text().remove(mnemonicInParentheses));
        tools->addAction(a);
    }
    // The button that shows the actions a narrow window has no room for.
    for (QWidget* more : tools->findChildren<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More actions"));
}

void StationWindow::ChooseAndOpen() {
    if (!DiscardChanges())
        return;
    const QString path = ChooseFileToOpen(this, tr("Open a card file"), QString(), CardFileFilter());
    if (!path.isEmpty())
        OpenFile(path);
}

void StationWindow::Save() {
    if (filePath_.isEmpty())
        ChooseAndSaveAs();
    else
        SaveFile(filePath_);
}

void StationWindow::ChooseAndSaveAs() {
    const QString path = ChooseFileToSave(this, tr("Save the card"), filePath_, CardFileFilter());
    if (!path.isEmpty())
        SaveFile(path);
}

void StationWindow::ChooseAndCompare() {
    const QString path = ChooseFileToOpen(this, tr("Compare the card map with a file"), QString(), CardFileFilter());
    if (!path.isEmpty())
        CompareWithFile(path);
}

void StationWindow::ChooseAndCompareCard() {
    const QString path =
        ChooseFileToOpen(this, tr("Compare the card in the field with a file"), QString(), CardFileFilter());
    if (!path.isEmpty())
        CompareCardWithFile(path);
}

void StationWindow::ChooseAndCompareFiles() {
    const QString first = ChooseFileToOpen(this, tr("The first card file"), QString(), CardFileFilter());
    if (first.isEmpty())
        return;
    const QString second = ChooseFileToOpen(this, tr("The second card file"), QString(), CardFileFilter());
    if (!second.isEmpty())
        CompareFiles(first, second);
}

void StationWindow::ChooseAndAddKeyFile() {
    const QString path = ChooseFileToOpen(this, tr("A key file: one key of 12 hexadecimal digits a line"), QString(),
                                          tr("Key files (*.keys *.dic *.txt);;All files (*)"));
    if (!path.isEmpty())
        AddKeyFile(path);
}

void StationWindow::AskAndSaveProfile() {
    const QString name =
        QInputDialog::getText(this, tr("Save found keys as a profile"), tr("Name of the profile (the kind of card):"));
    if (name.isEmpty())
        return;
    if (profiles_.Names().contains(name) &&
        QMessageBox::question(
            this, tr("Replace the profile?"),
            tr("The profile \"%1\" exists. Replace its keys with the keys found on this card?").arg(name)) !=
            QMessageBox::Yes)
        return;
    SaveFoundKeysAsProfile(name);
}

void StationWindow::AddRecent(const QString& path) {
    QSettings settings;
    QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentFiles)
        recent.removeLast();
    settings.setValue(QStringLiteral("recentFiles"), recent);
    FillRecent();
}

void StationWindow::FillRecent() {
    recentMenu_->clear();
    const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        connect(a, &QAction::triggered, this, [this, path] {
            if (DiscardChanges())
                Guarded([this, path] { OpenFile(path); });
        });
    }
    recentMenu_->setEnabled(!recent.isEmpty());
}

} // namespace cardrw::station
