// The script machine's time slices, budgets and kills: a slice of passes over
// the thread list, which threads are ready, the time bounds of critical
// blocks and of blocking waits, and the release of parked storage once the
// references into it are detached.
#include "engine/script/Machine.h"
#include "engine/script/MachineShared.h"

#include "engine/value/DeferredRelease.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

namespace qv2core {

namespace machine {

using namespace std::chrono_literals;

thread_local constinit bool slicing __attribute__((tls_model("initial-exec"))) = false;
thread_local constinit std::size_t const* parkedItems __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local constinit int directNesting __attribute__((tls_model("initial-exec"))) = 0;
thread_local std::vector<IExec* const*> directRuns;
thread_local constinit IExec::Clock::duration blockingLeft __attribute__((tls_model("initial-exec"))){};
thread_local constinit CriticalBound criticalBound __attribute__((tls_model("initial-exec")));

void sleepUntil(IExec::Clock::time_point deadline, std::atomic<bool> const& kill)
{
    if (criticalBound.on) {
        deadline = std::min(deadline, criticalBound.end);
        criticalBound.countdown = 1; // the clock is read at the next check
    }
    auto const begin = IExec::Clock::now();
    deadline = std::min(deadline, begin + blockingLeft);
    for (;;) {
        auto now = IExec::Clock::now();
        if (now >= deadline || kill.load(std::memory_order_relaxed))
            break;
        std::this_thread::sleep_for(std::min<IExec::Clock::duration>(deadline - now, 10ms));
    }
    blockingLeft -= std::min(blockingLeft, IExec::Clock::now() - begin);
}

} // namespace machine

namespace {

using namespace std::chrono_literals;
using namespace machine;

// Window checks of an uninterrupted run between two readings of the clock
// while a critical block holds the engine thread.
constexpr int CriticalClockEvery = 64;

std::atomic<bool> sliceRunning{false};

void const* iteratedContainer(Register const& it)
{
    switch (it.kind()) {
    case K_MAPIT: return it.data.mapIt->map;
    case K_CMAPIT: return it.data.cmapIt->map;
    case K_ARRAYIT: return it.data.arrayIt->array;
    default: return it.data.listIt->list;
    }
}

// While parked storage is about to be freed: a reference (anywhere along its
// chain) or iterator that `holder` keeps into it becomes a detached copy.
void detachHeld(Register& holder)
{
    std::uint8_t kind = holder.kind();
    if (kind == K_REF) {
        bool gone = false;
        Register* target = &holder;
        while (target->kind() == K_REF) {
            target = target->data.ref;
            gone = gone || isGone(*target);
        }
        if (gone)
            holder = detachedCopy(*target);
        return;
    }
    if (isIterator(kind)) {
        if (detachGoneIterator(holder) || iteratorTarget(holder) ||
            !DeferredRelease::isParkedContainer(iteratedContainer(holder)))
            return;
        CleanReg(holder); // at the end of a container that goes
    }
}

// The same for every element of an array or list that holds references.
void detachHeldElements(Register& holder)
{
    if (holder.kind() == K_ARRAY) {
        for (auto& element : *holder.data.array)
            detachHeld(element);
    } else if (holder.kind() == K_LIST) {
        for (auto& element : *holder.data.list)
            detachHeld(element);
    }
}

} // namespace

bool Machine::ready(IExec* thread)
{
    bool killed = thread->kill_.load();
    bool waiting = !thread->awaited_.empty();
    bool pending = waiting && notificationPending(thread->awaited_);
    auto& deadline = thread->deadline_;
    bool isReady;
    if (!deadline || killed)
        isReady = killed || !waiting || pending;
    else if (IExec::Clock::now() < *deadline)
        isReady = waiting && pending; // woken early by a notification
    else
        isReady = true;
    if (isReady)
        deadline.reset();
    return isReady;
}

void Machine::startCriticalBound(IExec const* x)
{
    renewFreely = false;
    CriticalBound& bound = criticalBound;
    if (bound.on)
        return;
    auto const& limit = x->fromMessage_ ? IExec::messageCriticalLimit : IExec::criticalLimit;
    bound.limit = limit.load(std::memory_order_relaxed);
    bound.end = IExec::Clock::now() + bound.limit;
    bound.countdown = CriticalClockEvery;
    bound.over = false;
    bound.on = true;
    ownsCriticalBound = true;
}

void Machine::criticalOverdue(IExec* x)
{
    CriticalBound& bound = criticalBound;
    if (!bound.on)
        return;
    if (!bound.over) {
        if (--bound.countdown > 0)
            return;
        bound.countdown = CriticalClockEvery;
        if (IExec::Clock::now() < bound.end)
            return;
        bound.over = true;
        std::cerr << "A critical block held the engine thread for more than " << bound.limit.count()
                  << " ms: its run ends\n";
    }
    if (!x->fault_)
        x->fault_ = FaultCritical;
}

void Machine::detachReferences(IExec* thread)
{
    for (std::int32_t i = 0; i <= thread->top_; ++i) {
        Register& slot = thread->stack_[static_cast<std::size_t>(i)];
        if (slot.kind() == K_CMAP) {
            for (auto& entry : *slot.data.cmap)
                detachHeld(entry.second);
        } else {
            detachHeld(slot);
        }
    }
    if (thread->rootSlot_ >= 0) {
        for (std::size_t i = 0; i < thread->rootUsedCount_; ++i)
            detachHeld(thread->rootVars_[thread->rootUsed_[i]].value);
        // A global the run has not used yet but whose register goes (it was
        // removed) is bound now, as a detached copy.
        std::size_t const names = thread->unit_->slotNames.size();
        for (std::size_t slot = 0; slot < names; ++slot) {
            IExec::RootVariable& variable = thread->rootVars_[slot];
            if (!variable.late || !isGone(*variable.late))
                continue;
            if (!variable.bound)
                thread->rootVariable(static_cast<std::uint32_t>(slot)) = detachedCopy(*variable.late);
            variable.late = nullptr;
        }
    }
    detachHeld(thread->me_);
    detachHeldElements(resolveRegister(thread->params_, false));
    if (thread->restByReference_ && !thread->scopes_.empty()) {
        // The parameter is in the outermost scope: the root scope's
        // variable of its name, or an entry of the scope's map.
        int const slot = thread->scopes_.front() == thread->rootSlot_ ? thread->unit_->slotOf(thread->restByReference_) : -1;
        if (slot >= 0) {
            IExec::RootVariable& variable = thread->rootVars_[static_cast<std::size_t>(slot)];
            if (variable.bound)
                detachHeldElements(variable.value);
        } else if (Register& outer = thread->stack_[static_cast<std::size_t>(thread->scopes_.front())];
                   outer.kind() == K_CMAP) {
            auto found = outer.data.cmap->find(std::string_view(thread->restByReference_));
            if (found != outer.data.cmap->end())
                detachHeldElements(found->second);
        }
    }
}

void Machine::releaseParked()
{
    DeferredRelease::flush([] {
        std::lock_guard lock(IExec::execAccess);
        // A thread in a turn on another engine thread is not ours to touch.
        for (IExec* listed : IExec::virtThreads)
            if (slicing || !listed->inTurn_)
                for (IExec* thread = listed; thread; thread = thread->caller_)
                    detachReferences(thread);
        for (IExec* const* running : directRuns)
            for (IExec* thread = *running; thread; thread = thread->caller_)
                detachReferences(thread);
    });
}

namespace {

// A turn of code from a message used up the slice: the pass stops there, and
// the next slice first gives the engine's own runs their turns, so that a
// peer's runs, however long each turn of theirs (a critical block up to its
// bound), leave the engine's own work served between them.
thread_local bool localTurnsFirst = false;

} // namespace

bool Machine::pass(bool& listed, IExec::Clock::time_point sliceEnd, bool localOnly)
{
    listed = true;
    std::unique_lock lock(IExec::execAccess, std::defer_lock);
    if (!lock.try_lock_for(10ms))
        return false;
    DeferredRelease::Scope deferred;
    bool turns = false;
    bool sliceUsed = false;
    for (auto it = IExec::virtThreads.begin(); it != IExec::virtThreads.end();) {
        IExec* thread = *it;
        if (thread->inTurn_ || (localOnly && thread->fromMessage_) || !ready(thread)) {
            ++it;
            continue;
        }
        turns = true;
        thread->inTurn_ = true;
        lock.unlock();
        Machine machine(false);
        Outcome outcome = machine.turn(thread, &*it);
        lock.lock();
        thread->inTurn_ = false;
        bool const marked = thread->fromMessage_;
        if (outcome == Outcome::Ended) {
            IExec::liveHandles.reset(thread->handle_);
            it = IExec::virtThreads.erase(it);
            IExec::noteListChanged();
            retire(thread);
        } else {
            ++it;
        }
        if (marked && !localOnly && IExec::Clock::now() >= sliceEnd) {
            localTurnsFirst = true;
            // When the turn that ended was the first, the threads it did not
            // reach are first already (a list cannot be moved into itself).
            if (it != IExec::virtThreads.begin())
                IExec::virtThreads.splice(IExec::virtThreads.begin(), IExec::virtThreads, it,
                                          IExec::virtThreads.end());
            sliceUsed = true;
            break;
        }
    }
    if (parkedCount() > 0 && DeferredRelease::outermost())
        releaseParked();
    listed = !IExec::virtThreads.empty();
    // With no thread left a further pass would find nothing to do.
    return turns && listed && !sliceUsed;
}

bool Machine::runSlice()
{
    bool idle = false;
    if (!sliceRunning.compare_exchange_strong(idle, true))
        return IExec::threadsListed();
    struct Done {
        ~Done() { sliceRunning.store(false); }
    } done;
    bool wasSlicing = std::exchange(slicing, true);
    if (!wasSlicing && directNesting == 0)
        blockingLeft = IExec::maxBlockingWait;
    auto const end = IExec::Clock::now() + IExec::sliceLength;
    bool listed = true;
    if (std::exchange(localTurnsFirst, false))
        pass(listed, end, true);
    while (pass(listed, end, false) && IExec::Clock::now() < end) {
    }
    slicing = wasSlicing;
    return listed;
}

} // namespace qv2core
