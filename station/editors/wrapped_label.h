#pragma once

class QLabel;
class QWidget;

namespace cardrw::station {

// A label for an editor's notes and summaries: its lines wrap and its text can be selected.
QLabel* WrappedLabel(QWidget* parent);

} // namespace cardrw::station
