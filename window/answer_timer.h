#pragma once

#include "link/exchange.h"

#include <QTimer>

#include <functional>

namespace cardrw {

// The exchange's waits on a single-shot QTimer; `passed` runs when one passes.
class QtAnswerTimer : public AnswerTimer {
public:
    explicit QtAnswerTimer(std::function<void()> passed) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [passed = std::move(passed)] { passed(); });
    }
    void Start(int32_t ms) override { timer_.start(ms); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace cardrw
