#pragma once

#include <QString>
#include <string>
#include <vector>

class QTextEdit;
class QWidget;

namespace cardrw {

// A box of several lines: Enter starts a line, Tab moves the focus on, the text wraps at the
// box's width, and there are no scroll bars.
QTextEdit* MakeRichEdit(QWidget* parent);
void CentreText(QTextEdit* box);

// The box's lines as typed (wrapping on screen does not split them).
std::vector<std::u16string> Lines(const QTextEdit* box);
QString FirstLine(const QTextEdit* box);

} // namespace cardrw
