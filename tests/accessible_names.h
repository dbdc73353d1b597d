#pragma once

// What a screen reader can reach under a widget without a name to say: the visible widgets that
// take the keyboard's focus and have no accessible name, by class and object name.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

struct ReachableControls {
    int count = 0;       // visible widgets that take the focus
    QStringList unnamed; // of those, the ones a screen reader has no name for
};

inline ReachableControls ControlsUnder(const QWidget& root, const QWidget& window) {
    ReachableControls found;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&window))
            continue;
        ++found.count;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            found.unnamed << QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
    }
    return found;
}
