// The stretch of code from a message a turn of the script machine is in, as
// the installed watch of marked code is told of it, and the note of a
// guarded object a script reached.
#pragma once

#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MarkedCodeWatch.h"

#include <atomic>

namespace qv2core::machine {

// The stretch of code from a message a turn is in: the installed watch is
// told where the turn enters and leaves marked runs, and the turn's end
// ends the stretch it is in.
class MarkedStretch {
public:
    MarkedStretch() = default;
    MarkedStretch(MarkedStretch const&) = delete;
    MarkedStretch& operator=(MarkedStretch const&) = delete;
    ~MarkedStretch()
    {
        if (on)
            leave();
    }
    // After the turn entered `x`.
    QV_INLINE void follow(IExec const& x)
    {
        if (x.fromMessage() != on) [[unlikely]]
            change(x);
    }

private:
    __attribute__((noinline)) void change(IExec const& x)
    {
        on = x.fromMessage();
        MarkedCodeWatch* watch = MarkedCodeWatch::installed.load(std::memory_order_acquire);
        if (!watch)
            return;
        if (on)
            watch->markedCodeBegins(x.reachedGuarded());
        else
            watch->markedCodeEnds();
    }
    static void leave()
    {
        if (MarkedCodeWatch* watch = MarkedCodeWatch::installed.load(std::memory_order_acquire))
            watch->markedCodeEnds();
    }

    bool on = false;
};

// After a script looked into a shared object: a guarded one it reached is
// noted in the run.
QV_INLINE inline void noteGuardedReach(IExec& x)
{
    if (MarkedCodeWatch::guardedReached) [[unlikely]] {
        MarkedCodeWatch::guardedReached = false;
        x.noteReachedGuarded();
    }
}

} // namespace qv2core::machine
