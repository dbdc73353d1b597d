// The traffic log as operators keep it: selecting several lines, copying them, saving the whole
// log to a file and clearing it, through its context menu and keys, on the real window.
#include "line_helpers.h"
#include "qt_test_main.h"
#include "scripted_dialogs.h"
#include "window/main_form.h"
#include "window/traffic_log.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace cardrw;

namespace {
// The third and fourth entries are one 64-byte request as the log breaks it: 33 bytes after the
// prefix, then 31 more behind 13 blanks. Every entry ends in a blank, so the comparisons below
// also notice a trimmed line.
const QStringList kLines = {
    QStringLiteral("串口发送数据：01 F0 F0 "),
    QStringLiteral("串口接收数据：05 00 12 34 56 78 08 "),
    QStringLiteral("串口发送数据：3E 69 17 00 00 00 00 01 01 FF FF FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 "
                   "00 00 00 00 00 00 "),
    QString(13, u' ') + QStringLiteral("00 ").repeated(31),
    QStringLiteral("串口接收数据：01 00 00 "),
};
} // namespace

class WindowLogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    // Owned by the form and fetched again in init(), so it dangles once cleanup() has reset the
    // form.
    TrafficLog* log = nullptr;
    QStringList offered; // the menu's items as last shown

    // Aims at the middle of a row, taking rows as one pixel taller than the font and the log as
    // not scrolled. With a font height of 15, row 2 gives y = 2 * 16 + 8 = 40. It must change
    // along with the log's row height.
    QPoint RowPoint(int row) const {
        const int height = log->fontMetrics().height() + 1;
        return {20, row * height + height / 2};
    }
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(log->viewport(), button, modifiers, RowPoint(row));
    }
    // Right-clicks the row, as an operator does, and picks `item` from the menu that opens.
    void ChooseFromMenu(int row, const QString& item) {
        offered.clear();
        bool found = false;
        // Queued before the menu opens, because sending the context menu event does not return
        // until the menu has closed. The timer fires in the menu's own event loop, while the
        // locals captured by reference are still alive.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                offered.append(action->text());
                // A disabled item is still listed in `offered` but is not picked, so the check at
                // the end fails for it.
                if (action->text() == item && action->isEnabled()) {
                    found = true;
                    menu->setActiveAction(action);
                }
            }
            // Acting after the loop leaves `offered` complete. Without a match the menu has to be
            // closed here, or its event loop would keep the test waiting.
            if (found)
                QTest::keyClick(menu, Qt::Key_Return);
            else
                menu->close();
        });
        ClickRow(row, {}, Qt::RightButton);
        QContextMenuEvent event(QContextMenuEvent::Mouse, RowPoint(row), log->viewport()->mapToGlobal(RowPoint(row)));
        QApplication::sendEvent(log->viewport(), &event);
        QVERIFY2(found, qPrintable(offered.join(u'|')));
    }
    QString FileText(const QString& path) {
        // QVERIFY cannot be used in a function that returns a value, so a failed open comes back
        // as a text that no comparison expects.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("(unreadable)");
        return QString::fromUtf8(file.readAll());
    }

private slots:
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        // No port is offered, since the log can be filled without one.
        form = std::make_unique<TForm1>(*dialogs, QStringList{});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        log = form->ListBox1;
        for (const QString& line : kLines)
            log->AddLine(line);
        // A text left by an earlier test could otherwise pass for a fresh copy.
        QApplication::clipboard()->clear();
    }
    void cleanup() {
        // The form was built on a reference to the dialogs, so it goes first. A test that expects
        // a box must clear `shown` itself before it ends.
        form.reset();
        QVERIFY(dialogs->shown.isEmpty());
    }

    void theMenuOffersItsFourItems() {
        ChooseFromMenu(0, QStringLiteral("复制"));
        QCOMPARE(offered, (QStringList{QStringLiteral("复制"), QStringLiteral("全部复制"),
                                       QStringLiteral("保存为文本文件…"), QStringLiteral("清除")}));
    }

    void shiftAndCtrlClicksSelectSeveralLinesAndCopyCopiesThem() {
        ClickRow(1);
        ClickRow(3, Qt::ShiftModifier);
        QCOMPARE(log->SelectedRows(), (QList<int>{1, 2, 3}));
        ChooseFromMenu(2, QStringLiteral("复制")); // a right click inside the selection keeps it
        QCOMPARE(QApplication::clipboard()->text(), kLines.mid(1, 3).join(u'\n'));

        // A plain click drops the earlier range, so the Ctrl click adds row 4 to row 0 alone.
        ClickRow(0);
        ClickRow(4, Qt::ControlModifier);
        QCOMPARE(log->SelectedRows(), (QList<int>{0, 4}));
        log->setFocus();
        QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), kLines[0] + u'\n' + kLines[4]);

        QTest::keyClick(log, Qt::Key_Up, Qt::ShiftModifier); // from the anchor, line 4
        // Row 0 drops out because a Shift move replaces the selection with the range from the
        // anchor to the new row.
        QCOMPARE(log->SelectedRows(), (QList<int>{3, 4}));

        log->AddLine(QStringLiteral("串口发送数据：01 F0 F0 "));
        QCOMPARE(log->SelectedRows(), QList<int>{5}); // a new line is selected alone
        QCOMPARE(log->CurrentRow(), 5);
    }

    void copyAllCopiesEveryLine() {
        ChooseFromMenu(1, QStringLiteral("全部复制"));
        QCOMPARE(QApplication::clipboard()->text(), kLines.join(u'\n'));
    }

    void savingWritesEveryLineAsShown() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        // An older file stands at the path, so the comparison below also proves that it is
        // replaced and not appended to.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older log\n");
        old.close();

        dialogs->saveAnswer = path;
        ChooseFromMenu(0, QStringLiteral("保存为文本文件…"));
        QCOMPARE(dialogs->saveRequests.size(), 1);
        // The file ends in a line break, unlike the text that copying everything puts on the
        // clipboard.
        QCOMPARE(FileText(path), kLines.join(u'\n') + u'\n');
        QCOMPARE(log->Count(), kLines.size()); // nothing leaves the screen
        // Nothing else may stay in the directory, such as a temporary file used for the writing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("log.txt")});

        dialogs->saveAnswer.clear(); // cancelled: nothing written
        // The file saved above has to go first, or it would hide whether the cancelled save wrote
        // anything.
        QFile::remove(path);
        ChooseFromMenu(0, QStringLiteral("保存为文本文件…"));
        QVERIFY(!QFile::exists(path));
    }

    void aFileThatCannotBeWrittenSaysWhyAndKeepsTheLog() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/log.txt"));
        dialogs->saveAnswer = path;
        ChooseFromMenu(0, QStringLiteral("保存为文本文件…"));
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Error);
        QCOMPARE(dialogs->shown[0].title, QStringLiteral("警告"));
        const QString text = dialogs->shown[0].text;
        // The path as the person's system spells it: backslashes on Windows.
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(!text.endsWith(QStringLiteral("：")), qPrintable(text)); // a reason follows
        QCOMPARE(log->Count(), kLines.size());
        dialogs->shown.clear();
    }

    void clearEmptiesTheLogAsTheClearButtonDoes() {
        ChooseFromMenu(0, QStringLiteral("清除"));
        QCOMPARE(log->Count(), 0);
        QVERIFY(log->SelectedRows().isEmpty());
        log->AddLine(kLines[0]);
        // Rows count from 0 again after clearing; a leftover current row would show here.
        QCOMPARE(log->CurrentRow(), 0);
    }
};

CARDRW_WIDGET_TEST_MAIN(WindowLogTest)
#include "window_log_test.moc"
