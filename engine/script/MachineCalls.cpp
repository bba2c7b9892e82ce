// The script machine's calls and returns, and the start and end of runs: a
// thread's run ends into its caller or into its result, a direct run goes to
// its end on the calling thread, and a finished run is retired.
#include "engine/script/Machine.h"
#include "engine/script/MachineShared.h"

#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"

#include <mutex>
#include <utility>

namespace qv2core {
namespace {

using namespace std::chrono_literals;
using namespace machine;

} // namespace

void Machine::retire(IExec* thread)
{
    // While the thread still counts as active, a macro that drops its program
    // on finish() only marks the program for deletion here.
    thread->finish();
    thread->active_ = false;
    // A kill that came after the run had ended, while it was still listed,
    // was for this run: the next one starts without it.
    thread->kill_.store(false, std::memory_order_relaxed);
    thread->discardResult_ = false;
    thread->noteEnd_ = false;
    if (!thread->keep_)
        thread->disposeOnceEnded();
}

// endRun of a thread without a caller: its result goes to the run's result
// handle, or to the direct run. Out of line, so that the end of a call
// stays small.
__attribute__((noinline)) Machine::Ending Machine::endRoot(IExec* x, Register value, bool returned, bool killed,
                                                           std::uint64_t start)
{
    if (!direct)
        uninterrupted = false;
    endCriticalBound();
    // The run's result, owned: the returned value, or empty for END.
    Register outcome;
    if (killed) {
        release(value);
        debugLine("code killed by force");
        outcome = errorValue("killed by force").invalidate();
    } else if (returned) {
        outcome = value;
    }
    if (direct) {
        result = outcome;
        debugLine("return from direct");
    } else {
        std::unique_lock lock(IExec::resultAccess, std::defer_lock);
        if (!lock.try_lock_for(killed ? 2010ms : 10ms)) {
            release(outcome);
            x->pc_ = start;
            return {Next::Yield, x};
        }
        if (x->noteEnd_ && !x->discardResult_)
            IExec::endsNoted.set(x->handle_);
        else if (!x->discardResult_)
            std::swap(static_cast<Register&>(IExec::results[x->handle_]), outcome);
        lock.unlock(); // a replaced result is released after it
        release(outcome);
    }
    endScopes(x);
    return {Next::Ended, x};
}

// Ends the run of `x` with `value` (owned; the returned value, or empty
// for END). `start` is the position of the ending instruction, where it
// is tried again when a lock is not free (Yield). With a caller the
// machine goes on there (Caller); a thread without one has Ended.
Machine::Ending Machine::endRun(IExec* x, IExec** entry, Register value, bool returned, std::uint64_t start)
{
    bool killed = x->kill_.load();
    if (x->fault_ && !killed) {
        // A critical block out of time ends every run of the call chain.
        if (x->fault_ == FaultCritical && x->caller_)
            x->caller_->fault_ = FaultCritical;
        release(value);
        value = errorRegister(x->fault_);
        returned = true;
    }
    critDepth = -1;
    if (!x->caller_)
        return endRoot(x, value, returned, killed, start);
    return endCall(x, entry, value, killed, start);
}

PNewValue Machine::runDirect(IExec* claimed)
{
    ++directNesting;
    struct Nesting {
        ~Nesting() { --directNesting; }
    } nesting;
    claimed->deadline_.reset();
    if (directNesting == 1 && !slicing)
        blockingLeft = IExec::maxBlockingWait;
    Machine machine(true);
    IExec* thread = claimed;
    {
        DeferredRelease::Scope deferred;
        directRuns.push_back(&thread);
        while (machine.turn(thread, nullptr) != Outcome::Ended) {
        }
        directRuns.pop_back();
        {
            std::lock_guard lock(IExec::execAccess);
            retire(thread);
        }
        if (parkedCount() > 0 && DeferredRelease::outermost())
            releaseParked();
    }
    return PNewValue(machine.result);
}

} // namespace qv2core
