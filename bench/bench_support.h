#pragma once

// Shared by the benchmark programs: the window on a pseudo-terminal, offscreen unless told
// otherwise, and simple statistics (bench_statistics.h).

#include "bench_statistics.h"
#include "line_helpers.h"
#include "sim/pseudo_terminal.h"
#include "window/dialogs.h"
#include "window/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

struct SilentDialogs : cardrw::Dialogs {
    int shown = 0;
    void ShowMessage(Icon, const QString&, const QString&) override { ++shown; }
    bool ConfirmOkCancel(Icon, const QString&, const QString&) override { return true; }
};

inline void UseOffscreenUnlessTold() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The window with its port open on a fresh pseudo-terminal at the given time-out.
struct OpenWindow {
    // The order of the fields matters: form's initializer uses dialogs and pty, and on destruction
    // the form goes first.
    cardrw::sim::PseudoTerminal pty;
    SilentDialogs dialogs;
    cardrw::TForm1 form{dialogs, {QString::fromStdString(pty.SlavePath())}};

    explicit OpenWindow(int timeoutMs = 30) {
        form.show();
        if (!QTest::qWaitFor([this] { return form.HasPortList(); }, 10000))
            std::fprintf(stderr, "the port list did not come\n");
        form.RichEdit13->setPlainText(QString::number(timeoutMs));
        form.BitBtn1Click();
        if (!form.Comm1.IsOpen()) {
            std::fprintf(stderr, "could not open %s\n", pty.SlavePath().c_str());
            std::exit(1);
        }
    }
};
