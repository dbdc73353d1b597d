// Every control of the window that takes the focus or a click has a name a screen reader can say,
// no two alike, and the port button's name follows its caption.
#include "qt_test_main.h"
#include "window/main_form.h"
#include "window/up_down.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QSet>

using namespace cardrw;

namespace {
// The window's own controls an operator can reach: what takes the focus, what takes a click, and
// the up-down arrows; not the parts of a control (scroll bars, viewports) nor drop-down popups.
QList<QWidget*> OperatorControls(TForm1& form) {
    QList<QWidget*> controls;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (widget->window() != &form || !widget->isVisibleTo(&form))
            continue;
        const bool reachable = widget->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(widget) ||
                               qobject_cast<TUpDown*>(widget);
        const bool partOfAnother = widget->parentWidget() != &form && !qobject_cast<TUpDown*>(widget->parentWidget());
        if (reachable && !partOfAnother)
            controls.append(widget);
    }
    return controls;
}

QString Describe(const QWidget* widget) {
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
}
} // namespace

class WindowNamesTest : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void everyControlHasItsOwnName() {
        const QList<QWidget*> controls = OperatorControls(*form);
        // 8 buttons, 6 drop-downs, 3 text boxes, 6 edits, the log, 2 up-downs and their 4 arrows.
        QCOMPARE(controls.size(), 30);
        QSet<QString> seen;
        for (const QWidget* control : controls) {
            const QString name = control->accessibleName();
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(Describe(control) + QStringLiteral(" has no name")));
            if (control->parentWidget() == form.get()) // the arrows of both up-downs share theirs
                QVERIFY2(!seen.contains(name), qPrintable(Describe(control) + QStringLiteral(" repeats ") + name));
            seen.insert(name);
        }
    }

    // A drop-down's name is its value where the platform reads it so; each is also linked to its
    // label or described by what it chooses.
    void everyDropDownSaysWhatItChooses() {
        const QList<QComboBox*> boxes = form->findChildren<QComboBox*>();
        QCOMPARE(boxes.size(), 6);
        for (QComboBox* box : boxes) {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
            QVERIFY(reader != nullptr);
            const bool labelled = !reader->relations(QAccessible::Label).isEmpty();
            const bool described = !reader->text(QAccessible::Description).isEmpty();
            QVERIFY2(labelled || described,
                     qPrintable(Describe(box) + QStringLiteral(" is neither labelled nor described")));
        }
    }

    void namesLeaveTheVisibleTextsAsTheyAre() {
        QCOMPARE(form->BitBtn5->text(), QStringLiteral("驱动设备发声 >>"));
        QCOMPARE(form->BitBtn5->accessibleName(), QStringLiteral("驱动设备发声"));
        QCOMPARE(form->ComboBox1->currentText(), QString::fromStdString(pty->SlavePath()));
        QCOMPARE(form->ComboBox1->accessibleName(), QStringLiteral("串口"));
    }

    void thePortButtonIsNamedByWhatItWouldDo() {
        QCOMPARE(form->BitBtn1->accessibleName(), QStringLiteral("打开串口"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("关闭串口"));
        QCOMPARE(form->BitBtn1->accessibleName(), QStringLiteral("关闭串口"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(form->BitBtn1->accessibleName(), QStringLiteral("打开串口"));
    }
};

CARDRW_WIDGET_TEST_MAIN(WindowNamesTest)
#include "window_names_test.moc"
