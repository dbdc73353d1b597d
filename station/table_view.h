#pragma once

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace cardrw::station {

// A table of `model` that lists rows to read and choose, one whole row at a time: no cell is
// edited, and Tab leaves the table (the arrow keys move within it).
QTableView* ListTable(QAbstractItemModel* model, QWidget* parent);

} // namespace cardrw::station
