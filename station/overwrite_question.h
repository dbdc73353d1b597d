#pragma once

#include "issuance/other_jobs.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace cardrw::station {

// What the operator is asked of a card that holds records of other jobs (`held`).
QString OverwriteQuestion(const Uid& card, const std::vector<issuance::AttemptRow>& held);

// Asks it in a box: Write, or Don't write (the default, also Escape). True for Write.
bool AskOverwrite(QWidget* parent, const QString& question);

// The run's question, asked on `receiver`'s thread by `ask` while the run waits on its own thread.
// The answer is "don't write" when `ask` never runs (the receiver is gone) or the run is
// cancelled meanwhile (`cancelled`, looked at while it waits).
issuance::OverwriteOtherJobs
AskedOnThreadOf(QObject* receiver,
                std::function<bool(const Uid& card, const std::vector<issuance::AttemptRow>& held)> ask,
                std::function<bool()> cancelled);

} // namespace cardrw::station
