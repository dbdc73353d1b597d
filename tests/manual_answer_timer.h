#pragma once

// The exchange's clock for window tests: a wait passes when the test says so, never by itself, so
// a test neither sits through a real answer window nor depends on how fast the machine is.

#include "link/exchange.h"

struct ManualAnswerTimer : cardrw::AnswerTimer {
    bool running = false;
    void Start(int32_t) override { running = true; }
    void Stop() override { running = false; }
};
