#include "station/guarded.h"

#include "reader/failure.h"

#include <exception>

namespace cardrw::station {

void Guarded(const std::function<void()>& action, const std::function<void(const QString& error)>& show) {
    try {
        action();
    } catch (const Failure& failure) {
        show(failure.message);
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    }
}

} // namespace cardrw::station
