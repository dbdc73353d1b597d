#pragma once

// The main window on a pseudo-terminal whose far end the test plays, with a stand-in for its
// dialogs: what every window test class builds in init() and drops in cleanup(). A test class
// derives from QObject first and from this, and calls SetUpWindow and TearDownWindow from its own
// init and cleanup slots.

#include "line_helpers.h"
#include "port_list.h"
#include "scripted_dialogs.h"
#include "sim/pseudo_terminal.h"
#include "window/main_form.h"

#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

class WindowFixture {
protected:
    // How long a check that the window sent nothing watches the line. A bound, not a wait for an
    // event: on a slow machine a wrong request could come later and slip past (a false pass), but a
    // right window can never fail the check.
    static constexpr int kNothingSentWithinMs = 150;

    std::unique_ptr<cardrw::sim::PseudoTerminal> pty;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<cardrw::TForm1> form;
    QString offeredPort; // the path the port box offers: the terminal's own, or a link a test makes

    // A fresh terminal, a fresh stand-in for the dialogs, and the window on them.
    void SetUpWindow() {
        pty = std::make_unique<cardrw::sim::PseudoTerminal>();
        offeredPort = QString::fromStdString(pty->SlavePath());
        dialogs = std::make_unique<ScriptedDialogs>();
        ShowWindow();
    }
    void TearDownWindow() {
        form.reset();
        pty.reset();
    }
    // The window (again, when there is one), offering `offeredPort` in its port box, shown and its
    // port list probed; its waits measured by `timer` when one is given.
    void ShowWindow(cardrw::AnswerTimer* timer = nullptr) {
        form.reset();
        form = std::make_unique<cardrw::TForm1>(*dialogs, QStringList{offeredPort}, nullptr, timer);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(WaitForPortList(*form));
    }

    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Opens the port the box shows, as the operator does: no box comes up, the button says "close".
    void OpenPort() {
        Click(form->BitBtn1);
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("关闭串口"));
    }

    // What the window sent, read at the far end: `count` bytes, or fewer at the deadline.
    std::vector<uint8_t> Sent(size_t count, int timeoutMs = 3000) { return ReadFar(pty->MasterFd(), count, timeoutMs); }
    void Reply(const std::vector<uint8_t>& bytes) { WriteFar(pty->MasterFd(), bytes); }
    bool NothingSent() { return ReadFar(pty->MasterFd(), 1, kNothingSentWithinMs).empty(); }
};
