#pragma once

#include "window/main_form.h"

#include <QTest>

// The window's port probe ends on a worker thread after the window is built; a test that reads or
// opens the port box waits for the list first.
inline bool WaitForPortList(const cardrw::TForm1& form, int deadlineMs = 10000) {
    return QTest::qWaitFor([&] { return form.HasPortList(); }, deadlineMs);
}
