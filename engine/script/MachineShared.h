#pragma once

// What the script machine's files share: Machine.cpp (the instruction loop),
// MachineCalls.cpp (calls, returns, and the start and end of runs),
// MachineSlices.cpp (time slices, budgets and kills), MachineDecode.cpp
// (what the loop runs, decoded from a unit once), MachineVariables.cpp (the
// variables names designate) and MachineFused.cpp (fused operations, with
// the steps the loop inlines in MachineFused.h). What the instruction loop
// inlines from them is defined here: the ends of a call and of a run, a hit
// of the name cache and the test of a check window. Not part of the engine's
// interface.

#include "engine/script/Function2.h"
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineLimits.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace qv2core::machine {

// The texts of the faults that end a run. A run's fault is one of these, and
// it is told by its address (FaultCritical ends every run of a call chain).
inline constexpr char FaultInvalid[] = "Invalid byte code";
inline constexpr char FaultStack[] = "Stack overflow";
inline constexpr char FaultCalls[] = "Call depth exceeded";
inline constexpr char FaultSize[] = "Value too large";
inline constexpr char FaultCritical[] = "Critical block took too long";

// Instructions between two full checks of a running thread.
inline constexpr int CheckWindow = 32;
// Parked items after which a turn frees them at its next check instead of
// waiting for the end of the pass or of the direct run.
inline constexpr std::size_t FlushAfter = 4096;

// The direct runs nested on this engine thread.
extern thread_local constinit int directNesting __attribute__((tls_model("initial-exec")));
// Whether this engine thread runs the time slice (then the threads in a turn
// are its own), and the threads of the direct runs going on here.
extern thread_local constinit bool slicing __attribute__((tls_model("initial-exec")));
extern thread_local std::vector<IExec* const*> directRuns;
// What the blocking waits of the outermost run or slice on this engine
// thread may still take of the blocking bound: the bound holds for the whole
// call, so that a row of waits cannot hold the pump for a multiple of it.
extern thread_local constinit IExec::Clock::duration blockingLeft __attribute__((tls_model("initial-exec")));

// The critical block that holds this engine thread (see
// Machine::startCriticalBound): when it must end, and whether it has passed
// that. Direct runs that the block starts through native calls are held by
// it too.
struct CriticalBound {
    bool on = false;
    bool over = false;
    int countdown = 0;
    IExec::Clock::time_point end;
    std::chrono::milliseconds limit{};
};
extern thread_local constinit CriticalBound criticalBound __attribute__((tls_model("initial-exec")));

// The number of items parked on this engine thread (DeferredRelease::
// pending()), asked for once per thread: every turn and pass reads it.
extern thread_local constinit std::size_t const* parkedItems __attribute__((tls_model("initial-exec")));
inline std::size_t const& parkedCount()
{
    if (!parkedItems)
        parkedItems = &DeferredRelease::pending();
    return *parkedItems;
}

// Blocks the engine thread until the deadline, at most for what is left of
// the blocking bound and of a critical block's time; a kill cuts it short.
void sleepUntil(IExec::Clock::time_point deadline, std::atomic<bool> const& kill);

// Holds execAccess from take() to release() or the end of its scope. The
// machine takes it twice in every call of a compiled function, so it goes
// to the lock directly, without the checks of a general lock guard.
class ExecAccessHold {
public:
    ExecAccessHold() = default;
    ExecAccessHold(ExecAccessHold const&) = delete;
    ExecAccessHold& operator=(ExecAccessHold const&) = delete;
    ~ExecAccessHold()
    {
        if (held_)
            IExec::execAccess.unlock();
    }
    // Waits for the lock when `wait` (an uninterrupted run, which has no
    // other thread to go on with), otherwise tries for a while.
    bool take(bool wait)
    {
        if (wait) {
            IExec::execAccess.lock();
            held_ = true;
        } else {
            held_ = IExec::execAccess.try_lock_for(std::chrono::milliseconds(10));
        }
        return held_;
    }
    void release()
    {
        held_ = false;
        IExec::execAccess.unlock();
    }
    bool held() const { return held_; }

private:
    bool held_ = false;
};

// The helpers below are the machine's own in each of its files (internal
// linkage): the compiler then knows what a call of one leaves untouched, and
// the instruction loop keeps its state in registers across it.

// Slots are emptied completely, tag included, so no flag bit of an old value
// reaches the next one. Forced inline only where a call of a compiled function
// passes on every call: inlined everywhere, it makes the instruction loop too
// large.
[[maybe_unused]] __attribute__((always_inline)) static inline void releaseInline(Register& r)
{
    if (holdsStorage(r))
        CleanReg(r);
    r.tag = 0;
}

[[maybe_unused]] static inline void release(Register& r)
{
    releaseInline(r);
}

[[maybe_unused]] static Register errorRegister(char const* text)
{
    Register r;
    r.data.exec = Error::Create(2, text);
    r.tag = K_EXEC;
    return r;
}

[[maybe_unused]] static bool isIterator(std::uint8_t kind) { return kind >= K_MAPIT && kind <= K_LISTIT; }

[[maybe_unused]] static Register reference(Register* target)
{
    while (target->kind() == K_REF)
        target = target->data.ref;
    Register r;
    r.data.ref = target;
    r.tag = K_REF;
    return r;
}

[[maybe_unused]] static Register boolean(bool value)
{
    Register r;
    r.data.u = value ? 1 : 0;
    r.tag = K_BOOL;
    return r;
}

static_assert(K_UINT == 1 && K_INT == 2 && K_DOUBLE == 3);
[[maybe_unused]] static inline bool isNumber(std::uint8_t kind) { return static_cast<unsigned>(kind) - 1u < 3u; }

// A number's value as a double, as a function of one number reads its
// argument.
[[maybe_unused]] static inline double numberValue(Register const& number)
{
    return number.kind() == K_DOUBLE ? number.data.d
           : number.kind() == K_INT  ? static_cast<double>(number.data.i)
                                     : static_cast<double>(number.data.u);
}

// The number form of a function, or null. Only Function2 itself has a number
// form; its subclasses are not searched for one.
[[maybe_unused]] static inline __attribute__((always_inline)) Function2::NumberFunction
numberFormOf(Value2 const* callee)
{
    return typeid(*callee) == typeid(Function2) ? static_cast<Function2 const*>(callee)->numberForm() : nullptr;
}

// The size of a deep copy of `r` as counted against the copy bound; stops
// counting once the bound is passed. A reference inside a container counts
// with what it designates, which a copy takes in its place (`nestedRefs`).
[[maybe_unused]] static std::size_t copySize(Register const& r, std::size_t budget, bool& nestedRefs, int depth = 0)
{
    if (depth > limits::MaxNesting)
        return budget + 1;
    std::size_t size = 1;
    auto add = [&](Register const& element) {
        Register const* counted = &element;
        if (element.kind() == K_REF) {
            nestedRefs = true;
            counted = &follow(element);
        }
        size += copySize(*counted, budget - std::min(size, budget), nestedRefs, depth + 1);
        return size <= budget;
    };
    switch (r.kind()) {
    case K_TEXT:
        return 1 + r.data.text->size() / 16;
    case K_MAP:
        for (auto const& entry : *r.data.map)
            if (!add(entry.second))
                break;
        return size;
    case K_CMAP:
        for (auto const& entry : *r.data.cmap)
            if (!add(entry.second))
                break;
        return size;
    case K_ARRAY:
        for (auto const& element : *r.data.array)
            if (!add(element))
                break;
        return size;
    case K_LIST:
        for (auto const& element : *r.data.list)
            if (!add(element))
                break;
        return size;
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT: {
        Register const* element = iteratorTarget(r);
        return element ? copySize(*element, budget, nestedRefs, depth) : 1;
    }
    default:
        return 1;
    }
}

[[maybe_unused]] static bool scalarKind(std::uint8_t kind)
{
    return kind <= K_DOUBLE || kind == K_BOOL || kind == K_REF || kind == K_BORROWED;
}

// Replaces every reference inside the containers of a copy by a copy of what
// it designates: a value that leaves the machine (assigned, returned,
// notified) never refers to the variables of a run.
[[maybe_unused]] static void copyOutReferences(Register& r, int depth = 0)
{
    auto visit = [depth](Register& element) {
        if (element.kind() == K_REF) {
            Register value;
            RegisterCopy(value, follow(element));
            element = value;
        }
        if (depth < limits::MaxNesting)
            copyOutReferences(element, depth + 1);
    };
    switch (r.kind()) {
    case K_MAP:
        for (auto& entry : *r.data.map)
            visit(entry.second);
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            visit(element);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            visit(element);
        break;
    default:
        break;
    }
}

// Deep copy under the copy bound; false (and `dst` untouched) when too large.
[[maybe_unused]] static inline bool boundedCopy(Register& dst, Register& src)
{
    if (scalarKind(src.kind()) && !holdsStorage(dst)) {
        // A value that owns nothing (a number, a reference, a borrowed text)
        // into a register that owns nothing, as RegisterCopy makes it.
        dst.data = src.data;
        dst.tag = static_cast<std::uint8_t>((src.tag & ~TagGoneBits) | (dst.tag & TagGoneBits));
        return true;
    }
    bool nestedRefs = false;
    if (!scalarKind(src.kind()) && copySize(src, limits::MaxCopySize, nestedRefs) > limits::MaxCopySize)
        return false;
    RegisterCopy(dst, src);
    if (nestedRefs)
        copyOutReferences(dst);
    return true;
}

// The copy that takes the place of a reference or iterator into storage that
// is gone: the value designated, or an error value when it is too large.
[[maybe_unused]] static Register detachedCopy(Register& value)
{
    Register copy;
    if (!boundedCopy(copy, value))
        return errorRegister(FaultSize);
    return copy;
}

// An iterator that stands on an element whose storage is gone ends its loop:
// it becomes a copy of that element. True when it did.
[[maybe_unused]] static bool detachGoneIterator(Register& it)
{
    Register* element = iteratorTarget(it);
    if (!element || !isGone(*element))
        return false;
    Register copy = detachedCopy(follow(*element));
    CleanReg(it);
    it = copy;
    return true;
}

[[maybe_unused]] static bool notificationPending(std::string const& name)
{
    std::lock_guard lock(IExec::notifyAccess);
    return IExec::notifyMap.count(name) != 0;
}

// The operator a compound assignment applies: "+=" adds, and so on.
[[maybe_unused]] static std::uint8_t compoundOperator(std::uint8_t op)
{
    using bytecode::Op;
    switch (static_cast<Op>(op)) {
    case Op::SUBSET: return bytecode::byteOf(Op::SUB);
    case Op::MULSET: return bytecode::byteOf(Op::MUL);
    case Op::DIVSET: return bytecode::byteOf(Op::DIV);
    default: return bytecode::byteOf(Op::ADD);
    }
}

} // namespace qv2core::machine

namespace qv2core {

// A machine is made for every turn of a pass, and every turn and run ends
// its critical bound: both inline.
QV_INLINE inline Machine::Machine(bool direct)
    : direct(direct), uninterrupted(direct), renewFreely(direct && !machine::criticalBound.on)
{
}

QV_INLINE inline void Machine::endCriticalBound()
{
    if (ownsCriticalBound) {
        machine::criticalBound.on = false;
        ownsCriticalBound = false;
    }
    renewFreely = uninterrupted && !machine::criticalBound.on;
}

// endRun of a thread with a caller (its fault turned into its value
// already); inlined where a call returns.
QV_INLINE inline Machine::Ending Machine::endCall(IExec* x, IExec** entry, Register value, bool killed,
                                                  std::uint64_t start)
{
    IExec* caller = x->caller_;
    // A sibling goes back to its caller, which keeps it for its next call.
    // One that a run of its own program called in a direct run is reached by
    // nothing outside this engine thread, and its end is not the last run of
    // its program (that run goes on): it needs no lock.
    bool const keptByCaller = x->sibling_ && !caller->spareCallee_ && x->spareChain_ < IExec::MaxSpareChain;
    bool const alone = keptByCaller && !entry && !killed && x->runsProgram_;
    machine::ExecAccessHold lock;
    if (!alone && !lock.take(direct || uninterrupted)) {
        machine::release(value);
        x->pc_ = start;
        return {Next::Yield, x};
    }
    // A kill that came before the lock was taken is this run's too.
    if (!alone && x->kill_.load())
        killed = true;
    if (killed) {
        caller->kill_.store(true);
        caller->discardResult_ = caller->discardResult_ || x->discardResult_;
        machine::release(value);
    }
    x->discardResult_ = false;
    if (entry) {
        *entry = caller;
        caller->inTurn_ = true;
        x->inTurn_ = false;
    }
    std::int32_t mark = caller->argMarks_.back();
    caller->argMarks_.pop_back();
    Register* const slots = caller->stack_.data();
    for (std::int32_t i = mark, top = caller->top_; i <= top; ++i)
        machine::releaseInline(slots[i]);
    caller->top_ = mark;
    slots[mark] = value;
    // A sibling that a run of its program called was not counted (see
    // runsProgram_); its end is read before the reset clears it.
    bool const counted = !x->sibling_ || !x->runsProgram_;
    endScopes(x);
    if (counted)
        x->finish();
    x->active_ = false;
    if (keptByCaller) {
        caller->spareCallee_ = x;
        caller->spareChain_ = static_cast<std::uint16_t>(x->spareChain_ + 1);
    } else if (!x->keep_) {
        x->dispose();
    }
    return {Next::Caller, caller};
}

// Inlined where a call or a run ends.
QV_INLINE inline void IExec::resetRun()
{
    // The slots and the top in locals: every store of a tag byte may alias
    // any member, which would be read again after each one.
    Register* const slots = stack_.data();
    std::int32_t const top = top_;
    for (std::int32_t scope : scopes_)
        if (scope <= top && slots[scope].kind() == K_CMAP)
            closeScope(slots[scope]);
    // Called with releases paused.
    if (rootUsedCount_ > 0)
        unbindRootVariables();
    for (Register *slot = slots, *end = slots + top + 1; slot < end; ++slot) {
        if (holdsStorage(*slot))
            CleanReg(*slot);
        slot->tag = 0;
    }
    top_ = -1;
    pc_ = 0;
    scopes_.clear();
    floor_ = -1;
    ++scopeEpoch_;
    ++run_;
    rootSlot_ = -1;
    // A loop's four entries come and go together.
    if (!loopBases_.empty()) {
        breakTargets_.clear();
        continueTargets_.clear();
        loopBases_.clear();
        loopOwnScope_.clear();
    }
    argMarks_.clear();
    argIndex_ = 0;
    restByReference_ = nullptr;
    letGoOfMe();
    self_.tag = 0; // names the program itself: nothing to release
    if (holdsStorage(params_))
        CleanReg(params_);
    else
        params_.setKind(K_EMPTY);
    deadline_.reset();
    awaited_.clear();
    if (caller_) // read by killCode under execAccess; a root thread has none to clear
        caller_ = nullptr;
    runsProgram_ = nullptr;
    pureCallsOff_ = false;
    unitReady_ = false;
    depth_ = 0;
    fault_ = nullptr;
    // discardResult_ is written under execAccess (see retire and endCall).
    // A plain store: a locked exchange at the end of every call would wait
    // for all the stores before it, and the flag's readers need no order
    // with any other variable.
    kill_.store(false, std::memory_order_release);
}

QV_INLINE inline void Machine::endScopes(IExec* thread)
{
    // What a run's scopes hold is reachable only through its own stack and
    // the threads it called, which have ended.
    DeferredRelease::Pause now;
    thread->resetRun();
}

QV_INLINE inline Register* Machine::cachedVariable(IExec* x, char const* name)
{
    IExec::NameCacheEntry const& cached = x->cacheSlot(name);
    return cached.name == name && cached.epoch == x->scopeEpoch_ ? cached.element : namedVariable(x, name);
}

QV_INLINE inline Register& Machine::rootOnlyVariable(IExec* x, std::uint32_t slot)
{
    IExec::RootVariable& variable = x->rootVars_[slot];
    if (!variable.bound) {
        Register& element = x->rootVariable(slot);
        if (variable.late) {
            element.data.ref = variable.late;
            element.tag = K_REF;
        }
    }
    return variable.value;
}

QV_INLINE inline bool Machine::windowRenewable(IExec const* x, std::size_t parkedCount)
{
    return !x->fault_ && !x->kill_.load(std::memory_order_relaxed) &&
           x->top_ + machine::CheckWindow < static_cast<std::int32_t>(x->stack_.size()) &&
           parkedCount < machine::FlushAfter;
}

} // namespace qv2core
