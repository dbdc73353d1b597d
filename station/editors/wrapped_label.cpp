#include "station/editors/wrapped_label.h"

#include <QLabel>

namespace cardrw::station {

QLabel* WrappedLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace cardrw::station
