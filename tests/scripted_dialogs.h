#pragma once

#include "window/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every box the window would show and answers confirmations as told.
struct ScriptedDialogs : cardrw::Dialogs {
    struct Shown {
        bool confirmation;
        Icon icon;
        QString title;
        QString text;
    };
    QList<Shown> shown;
    bool answerOk = true;
    QString saveAnswer;       // the file "chosen" in a save dialog; empty: cancelled
    QStringList saveRequests; // the suggested names the save dialogs offered

    void ShowMessage(Icon icon, const QString& title, const QString& text) override {
        shown.append({false, icon, title, text});
    }
    bool ConfirmOkCancel(Icon icon, const QString& title, const QString& text) override {
        shown.append({true, icon, title, text});
        return answerOk;
    }
    QString ChooseSaveFile(const QString&, const QString& suggested, const QString&) override {
        saveRequests.append(suggested);
        return saveAnswer;
    }
};
