/*
 * Builds plain-text entry boxes, centres them on request and hands their contents back as text
 * split at line breaks.
 */
#include "window/text_boxes.h"

#include <QTextEdit>

namespace cardrw {

QTextEdit* MakeRichEdit(QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setAcceptRichText(false);
    box->setTabChangesFocus(true);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
    return box;
}

void CentreText(QTextEdit* box) {
    // Changing a copy of the current option keeps the wrap mode already stored in it.
    QTextOption option = box->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    box->document()->setDefaultTextOption(option);
}

// split() keeps empty parts: an empty box yields one empty line, and "a" followed by Enter yields
// "a" and "".
std::vector<std::u16string> Lines(const QTextEdit* box) {
    std::vector<std::u16string> lines;
    for (const QString& line : box->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(line.toStdU16String());
    return lines;
}

QString FirstLine(const QTextEdit* box) {
    return box->toPlainText().section(QLatin1Char('\n'), 0, 0);
}

} // namespace cardrw
