#pragma once

#include "reader/failure.h"
#include "reader/outcome.h"

#include <QString>

#include <cstddef>

namespace cardrw {

// What card work tells whoever runs it, as it goes: a terminal, a window, a test. Every report is
// made on the thread that runs the work; an observer overrides only what it shows.
class WorkObserver {
public:
    virtual ~WorkObserver() = default;

    // Step `step` (from 0) of `steps` is under way, `requests` requests so far.
    virtual void Progress(size_t /*step*/, size_t /*steps*/, size_t /*requests*/) {}
    // The work that reported progress has ended.
    virtual void ProgressEnded() {}
    // Polls have gone `polls` times in a row without a reply that could be taken: a dead reader must
    // not look like an empty field. Then, once, when the reader answers again.
    virtual void ReaderSilent(int /*polls*/) {}
    virtual void ReaderAnswersAgain() {}
    // A remark on one part of the work for the operator ("sector 3: written, not verified: ...").
    virtual void Notice(const QString& /*text*/) {}
    // One card of a batch is done, or failed.
    virtual void CardDone(const ReplyOutcome& /*outcome*/) {}
    virtual void CardFailed(const Uid& /*card*/, const Failure& /*failure*/) {}
};

} // namespace cardrw
