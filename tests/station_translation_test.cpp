// The station in Chinese: the translation embedded in cardrw_station loads as main.cpp loads it,
// and the window's menus, buttons and labels are Chinese; under an English locale they stay English
// and the plural forms read well. Every entry of the committed Chinese translation is finished and
// keeps its source's placeholders, mnemonic and shortcut.
#include "card/program_start.h"
#include "issuance/issuance_file.h"
#include "operations/restore_plan.h"
#include "qt_test_main.h"
#include "station/file_dialogs.h"
#include "station/issuance_view.h"
#include "station/reader_bar.h"
#include "station/record_table_model.h"
#include "station/station_window.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>

using cardrw::station::StationWindow;

namespace {
// The titles keep their '&' and follow the menu bar's order, so comparing the whole list checks
// wording, mnemonics and order at once.
QStringList MenuTitles(StationWindow& window) {
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// findChildren searches the whole tree below root, hidden widgets included. Buttons come first,
// then labels, so callers look for a text with contains() and not by position.
QStringList Texts(const QWidget& root) {
    QStringList texts;
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Sorting and removing duplicates leaves a set: "%1 of %2" and "%2 / %1" both give {%1, %2}, so a
// translation may reorder or repeat its placeholders but not lose or add one.
QStringList Placeholders(const QString& text) {
    // The optional second digit is matched greedily, so "%12" is one placeholder and not "%1"
    // followed by a 2.
    static const QRegularExpression placeholder(QStringLiteral("%(n|[1-9][0-9]?)"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    found.sort();
    found.removeDuplicates();
    return found;
}

// The letter after a single '&', or a null QChar.
QChar Mnemonic(const QString& text) {
    // Stopping one short of the end keeps text[i + 1] in range; a lone '&' as the last character
    // counts as no mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // "&&" is a literal ampersand. Both characters are skipped, so in "A && &B" the second '&'
        // is not taken as a marker and the result is B.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Upper case makes "&o" and "(&O)" compare equal.
        return text[i + 1].toUpper();
    }
    return {};
}

// One message element of the .ts file. A plain message has one translation, a plural message one
// per numerusform.
struct Message {
    QString context;
    QString source;
    QStringList translations;
    bool finished = true;
};

// An unreadable or malformed file gives an empty list, not an error, so the caller has to check
// the size.
std::vector<Message> ReadTs(const QString& path) {
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            // The context name stays in force for the messages that follow, until the next name
            // element replaces it.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            // The entry is added as soon as its element opens; the source and translation elements
            // inside it then fill in messages.back().
            messages.push_back({context, {}, {}, true});
        } else if (xml.name() == u"source" && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.empty()) {
            Message& message = messages.back();
            // A finished translation has no type attribute. Any value, such as "unfinished" or
            // "vanished", marks the entry as not finished.
            message.finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            // Either the text itself or one numerusform element per plural form.
            QString text;
            // Runs to the closing translation tag; the atEnd() test ends the loop when broken XML
            // never supplies one. readElementText() consumes a plural form's own end tag, so its
            // words do not land in text.
            while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == u"translation")) {
                if (xml.isStartElement() && xml.name() == u"numerusform")
                    message.translations << xml.readElementText();
                else if (xml.isCharacters())
                    text += xml.text();
            }
            // With plural forms, text holds only the whitespace between them and is dropped. An
            // empty translation element still adds one empty string, which the completeness test
            // then rejects.
            if (message.translations.isEmpty())
                message.translations << text;
        }
    }
    // Entries read before a parse error are thrown away, so half a file cannot pass for a whole
    // one.
    if (xml.hasError())
        messages.clear();
    return messages;
}
} // namespace

class StationTranslationTest : public QObject {
    Q_OBJECT

private:
    // installTranslator() does not take ownership, so the object is held here for as long as the
    // application uses it.
    std::unique_ptr<QTranslator> translator;

    // As main.cpp: the translator for QLocale(), from the embedded :/i18n.
    bool Install(const QString& locale) {
        // The default locale has to be set first, because the QLocale() passed to load() below is
        // a copy of that default.
        QLocale::setDefault(QLocale(locale));
        translator = std::make_unique<QTranslator>();
        if (!translator->load(QLocale(), QStringLiteral("cardrw-station"), QStringLiteral("_"),
                              QStringLiteral(":/i18n")))
            return false;
        return QCoreApplication::installTranslator(translator.get());
    }

private slots:
    // Test mode points QStandardPaths at separate test locations, away from the user's own
    // settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs after each test function and each data row, also when a check has failed, so no
    // language leaks into the next one. The pointer is null when the test never called Install().
    void cleanup() {
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
        translator.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Qt's own texts in the station's dialogs are Chinese too, as main.cpp loads them: a message
    // box's buttons, and the station's file dialog's buttons and labels.
    void qtsOwnTextsAreChinese() {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
            QSKIP(qPrintable(
                QStringLiteral("no qtbase_zh_CN.qm in %1 (Debian package qt6-translations-l10n)").arg(folder)));
        QVERIFY(Install(QStringLiteral("zh_CN")));
        QTranslator qt;
        QVERIFY(cardrw::card::InstallQtTranslation(qt));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

        QFileDialog dialog(nullptr, QStringLiteral("t"), QDir::tempPath());
        cardrw::station::ListFilesByName(dialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(!lookIn->text().contains(QStringLiteral("Look in")), qPrintable(lookIn->text()));
        QCoreApplication::removeTranslator(&qt);
    }

    void chineseWindow() {
        QVERIFY(QFile::exists(QStringLiteral(":/i18n/cardrw-station_zh_CN.qm")));
        QVERIFY(Install(QStringLiteral("zh_CN")));
        QCOMPARE(translator->language(), QStringLiteral("zh_CN"));
        StationWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("cardrw 读写卡工作台"));
        QCOMPARE(MenuTitles(window),
                 (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("卡片(&C)"), QStringLiteral("视图(&V)")}));
        const QStringList texts = Texts(window);
        QVERIFY2(texts.contains(QStringLiteral("打开串口(&O)")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("取消(&C)")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("串口(&P)：")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("波特率(&B)：")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("复制记录(&P)")), qPrintable(texts.join(u'|')));
        // The tool buttons without the mnemonic's parentheses.
        QVERIFY2(texts.contains(QStringLiteral("读卡")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("打开…")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(QStringLiteral("读卡(R)")), qPrintable(texts.join(u'|')));
        QVERIFY(window.Status().contains(QStringLiteral("请先打开读卡器串口再读卡")));
        // Shortcuts stay as they are.
        QStringList shortcuts;
        for (const QAction* menu : window.menuBar()->actions())
            for (const QAction* action : menu->menu()->actions())
                if (!action->shortcut().isEmpty())
                    shortcuts << action->shortcut().toString(QKeySequence::PortableText);
        QVERIFY2(shortcuts.contains(QStringLiteral("Ctrl+R")), qPrintable(shortcuts.join(u'|')));
        QVERIFY2(shortcuts.contains(QStringLiteral("Ctrl+W")), qPrintable(shortcuts.join(u'|')));
        QCOMPARE(QCoreApplication::translate("cardrw::station::WritePlanDialog", "%n sector(s) to write", nullptr, 3),
                 QStringLiteral("待写 3 个扇区"));
        // The issuance page, its table's headers and its states.
        QVERIFY2(texts.contains(QStringLiteral("开始")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("检查清单(&H)")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("补发…")), qPrintable(texts.join(u'|')));
        QCOMPARE(window.Issuance()
                     .Records()
                     .headerData(cardrw::station::RecordTableModel::kState, Qt::Horizontal, Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("状态"));
        QCOMPARE(cardrw::station::RecordTableModel::StateText(cardrw::issuance::RecordState::InDoubt),
                 QStringLiteral("待定"));
    }

    void englishWindow() {
        // English needs a loaded translation too: without one, the source text would show as "2
        // sector(s) to write".
        QVERIFY(Install(QStringLiteral("en_US")));
        StationWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("cardrw station"));
        QCOMPARE(MenuTitles(window),
                 (QStringList{QStringLiteral("&File"), QStringLiteral("&Card"), QStringLiteral("&View")}));
        const QStringList texts = Texts(window);
        QVERIFY2(texts.contains(QStringLiteral("&Open port")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("&Cancel")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("&Port:")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("Read card")), qPrintable(texts.join(u'|')));
        // The English plural forms.
        QCOMPARE(QCoreApplication::translate("cardrw::station::WritePlanDialog", "%n sector(s) to write", nullptr, 1),
                 QStringLiteral("1 sector to write"));
        QCOMPARE(QCoreApplication::translate("cardrw::station::WritePlanDialog", "%n sector(s) to write", nullptr, 2),
                 QStringLiteral("2 sectors to write"));
    }

    // What card work says (a file's fault, a write plan's problem, a list's problem) reaches the window
    // in its language.
    void cardWorkSpeaksTheWindowsLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("fileFault");
        QTest::addColumn<QString>("planProblem");
        QTest::addColumn<QString>("listProblem");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN") << QStringLiteral("扇区 20 超出了 1K 卡的范围（扇区 0-15）")
                                 << QStringLiteral("扇区 1：不在文件中（生成文件时未能读出）")
                                 << QStringLiteral("缺少列 'data'（或列 'block0'、'block1'、'block2'）；由命名列组成的"
                                                   "清单须通过其布局发卡");
        QTest::newRow("English") << QStringLiteral("en_US")
                                 << QStringLiteral("sector 20 is beyond a 1K card (sectors 0-15)")
                                 << QStringLiteral("sector 1: not in the file (it could not be read when the file was "
                                                   "made)")
                                 << QStringLiteral("missing column 'data' (or columns 'block0', 'block1', 'block2'); a "
                                                   "list of named columns is issued through its layout");
    }
    void cardWorkSpeaksTheWindowsLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, fileFault);
        QFETCH(QString, planProblem);
        QFETCH(QString, listProblem);
        QVERIFY(Install(locale));
        StationWindow window;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("broken.mct")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("+Sector: 20\n") > 0);
        file.close();
        QVERIFY(!window.OpenFile(file.fileName()));
        QVERIFY2(window.Status().contains(fileFault), qPrintable(window.Status()));

        cardrw::card::CardImage image; // nothing read
        const cardrw::RestorePlan plan = cardrw::PlanRestore(image, image, cardrw::card::KeyTable{}, {1}, false);
        QCOMPARE(plan.sectors.at(0).problems, QStringList{planProblem});

        // A list of records without the data columns, as the issuance page checks it.
        const cardrw::issuance::IssuanceFile list = cardrw::issuance::ParseIssuanceFile("record\nA-1\n", nullptr);
        QCOMPARE(list.problems.size(), size_t{1});
        QCOMPARE(list.problems.front().message, listProblem);
        QCOMPARE(list.problems.front().line, 1);
    }

    void chineseTranslationComplete() {
        const std::vector<Message> messages = ReadTs(QStringLiteral(CARDRW_STATION_TS_DIR "/cardrw-station_zh_CN.ts"));
        // Guards the loop below, which would pass without checking anything if ReadTs() returned
        // an empty list.
        QVERIFY(messages.size() > 200);
        // Matches a source that is nothing but one modifier and a key, such as "Ctrl+R"; a
        // sentence that mentions a shortcut does not match.
        static const QRegularExpression shortcut(QStringLiteral("^(Ctrl|Alt|Shift)\\+\\w+$"));
        for (const Message& m : messages) {
            const QString where = m.context + QStringLiteral(": ") + m.source;
            QVERIFY2(m.finished, qPrintable(where));
            QVERIFY2(!m.translations.isEmpty(), qPrintable(where));
            for (const QString& text : m.translations) {
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
                const QString what = where + QStringLiteral(" -> ") + text;
                // Applies to each plural form separately, so every form of a "%n" message has to
                // contain %n.
                QVERIFY2(Placeholders(text) == Placeholders(m.source), qPrintable(what));
                // "&Open port" and "打开串口(&O)" both give O. A source without a mnemonic requires a
                // translation without one.
                QVERIFY2(Mnemonic(text) == Mnemonic(m.source), qPrintable(what));
                // Reads as an implication: if the source is a shortcut, the translation must be
                // identical to it.
                QVERIFY2(!shortcut.match(m.source).hasMatch() || text == m.source, qPrintable(what));
            }
        }
    }
};

CARDRW_WIDGET_TEST_MAIN(StationTranslationTest)
#include "station_translation_test.moc"
