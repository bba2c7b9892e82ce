#pragma once

#include <atomic>

namespace qv2core {

// Told by the script machine where code that arrived in a message runs on
// the calling thread, so that state such code must not change can be kept
// as the engine's own code left it. A stretch of such code begins when a
// turn enters a marked run (also a marked callee of local code) and ends
// when the turn leaves it or ends; stretches may nest (a native function
// that runs code directly). The system installs one watch before scripts
// run; without one nothing is told.
class MarkedCodeWatch {
public:
    virtual ~MarkedCodeWatch() = default;

    // `reachedGuarded`: the run reached a guarded object before (it may
    // hold references into it from then).
    virtual void markedCodeBegins(bool reachedGuarded) = 0;
    virtual void markedCodeEnds() = 0;

    static inline std::atomic<MarkedCodeWatch*> installed{nullptr};
    // Set by a guarded object when a script reaches it; the machine takes
    // it into the run that reached it.
    static inline thread_local constinit bool guardedReached __attribute__((tls_model("initial-exec"))) = false;
};

} // namespace qv2core
