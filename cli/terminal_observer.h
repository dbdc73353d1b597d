#pragma once

#include "cli/output.h"
#include "operations/card_walk.h"
#include "operations/work_observer.h"

#include <QJsonObject>

namespace cardrw::cli {

// Shows card work on the terminal: "sector n of 16, k keys tried" on stderr when it is a terminal,
// the reader's silence and its return and remarks on single sectors on stderr, and each card of a batch as `output`
// prints it.
class TerminalObserver : public WorkObserver {
public:
    explicit TerminalObserver(const Output& output) : output_(output) {}

    void Progress(size_t step, size_t steps, size_t requests) override;
    void ProgressEnded() override;
    void ReaderSilent(int polls) override;
    void ReaderAnswersAgain() override;
    void Notice(const QString& text) override;
    void CardDone(const ReplyOutcome& outcome) override { output_.Reply(outcome); }
    void CardFailed(const Uid& card, const Failure& failure) override { output_.CardError(card, failure); }

private:
    const Output& output_;
    bool progressShown_ = false;
};

// What every whole-card summary in JSON says: exit status, card, why it stopped, and the line's counts.
QJsonObject SearchSummaryJson(const CardSearch& search, const CardLink& link);

} // namespace cardrw::cli
