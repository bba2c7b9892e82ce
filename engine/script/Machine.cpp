// The script machine's instruction loop: one turn of a virtual thread. Calls
// and returns end in MachineCalls.cpp; slices, budgets and kills are in MachineSlices.cpp; the
// decoding of a unit before its first run in MachineDecode.cpp; the variables
// a name designates and the element a member chain ends at in
// MachineVariables.cpp; a member chain that ends in a native call, and its
// constant arguments, in MachineChains.cpp; fused operations run in
// MachineFused.cpp (the steps inlined here in MachineFused.h); the rules of
// the values in MachineRules.h; what a thread keeps between calls in
// MachineKept.h.
#include "engine/script/Machine.h"
#include "engine/script/MachineFused.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineKept.h"
#include "engine/script/MachineRules.h"
#include "engine/script/MachineShared.h"
#include "engine/script/MarkedStretch.h"
#include "engine/script/NamedEntries.h"

#include "engine/script/Function2.h"
#include "engine/script/MachineLimits.h"
#include "engine/script/Macro2.h"
#include "engine/script/MarkedCodeWatch.h"
#include "engine/script/NativeLibrary.h"
#include "engine/script/RegisterOps.h"
#include "engine/script/ScriptGlobals.h"
#include "engine/value/ByteCode.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/RegisterArith.h"
#include "engine/value/ValueText.h"

#include <utility>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <thread>
#include <typeinfo>

namespace qv2core {
namespace {

using bytecode::Op;
using namespace std::chrono_literals;
using namespace machine;

constexpr int TurnBudget = 100;
constexpr std::int32_t StackStep = 40;

// Steps a call in pure form may take inside a critical block: a longer one
// is made again as a thread, whose window checks see the block's time bound.
constexpr std::int64_t CriticalPureAllowance = std::int64_t(1) << 22;

// Key of the end iterator that EACH keeps beside the loop variable.
constexpr std::string_view EndKey{""};

} // namespace

namespace machine {
thread_local SpareArguments spareArguments __attribute__((tls_model("initial-exec")));
thread_local constinit SpareArguments* spareArgumentsReached __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local constinit NamedEntries namedEntries __attribute__((tls_model("initial-exec")));
} // namespace machine

bool Machine::isSelfRegister(Register const& r)
{
    if (r.kind() != K_EXEC)
        return false;
    auto const* program = IExec::programOf(r.data.exec);
    return program && &program->self_ == &r;
}

// The instruction loop keeps the running thread, the program counter, the
// code and the register array in locals that nothing takes the address of:
// every store of a register's tag byte may alias any memory, so state reached
// through memory would be read again after each one.
Machine::Outcome Machine::turn(IExec*& current, IExec** entry)
{
    IExec* x = current;
    std::uint8_t const* code = nullptr;
    std::uint64_t pc = 0;
    std::string_view const* literals = nullptr;
    std::uint32_t const* literalSlots = nullptr;
    std::int32_t const* stepAt = nullptr;
    FusedOperation const* fused = nullptr;
    MemberCall const* memberCalls = nullptr;
    Register* R = nullptr;
    // Instructions left in this turn; of them, `granted` may run after a full
    // check (of the budget, the room on the stack, a fault or a kill) before
    // the next one, and `tick` of those are still left. Each instruction
    // pushes at most one slot, so a check that leaves room for the granted
    // instructions keeps every push inside the stack.
    int budget = TurnBudget;
    std::size_t const& parkedCount = machine::parkedCount();
    int granted = 0;
    int tick = 0;
    // Calls of pure functions may run in pure form in this turn (until one
    // runs out of the turn's budget).
    bool pureTurn = IExec::pureCalls.load(std::memory_order_relaxed);
    // See Helped.
    Helped helped;
    // The next instruction waits for a full check: the thread changed, a
    // fault was found, or something outside may have stopped the thread.
    // Whatever ran may have changed an object helped before.
    auto recheck = [&]() QV_INLINE {
        budget -= granted - tick;
        granted = tick = 0;
        helped = {};
    };

    // Enters thread `x` where it stands; a thread that has not started yet
    // has its unit verified first.
    IExec::Unit const* enteredUnit = nullptr;
    std::string const* enteredCode = nullptr;
    MarkedStretch stretch;
    auto enter = [&]() QV_INLINE {
        recheck();
        current = x;
        stretch.follow(*x);
        if (x->pc_ == 0) {
            // A sibling is reached by no value, so no other engine thread
            // builds its unit: once it has one, it needs no lock. Nor does a
            // run queued with its unit in place (unitReady_).
            IExec::Unit const* unit =
                x->unitReady_ || (x->sibling_ && x->unit_) ? x->unit_.get() : x->unitForRun();
            if (!unit->fault.empty()) {
                x->fault_ = FaultInvalid;
                debugLine("refusing byte code: " + unit->fault);
            }
            if (directNesting > limits::MaxDirectNesting || x->depth_ > limits::MaxCallDepth)
                x->fault_ = FaultCalls;
        }
        // A call of the same code (recursion above all), and the return
        // from it, keep what the last thread entered pointed at: both
        // threads hold that code and unit while the turn goes on.
        if (x->unit_.get() != enteredUnit || x->code_.get() != enteredCode || !enteredUnit) {
            enteredUnit = x->unit_.get();
            enteredCode = x->code_.get();
            code = x->code_ ? reinterpret_cast<std::uint8_t const*>(x->code_->data()) : nullptr;
            literals = x->unit_ ? x->unit_->layout.literals.data() : nullptr;
            literalSlots = x->unit_ ? x->unit_->literalSlots.data() : nullptr;
            stepAt = x->unit_ ? x->unit_->stepAt.data() : nullptr;
            fused = x->unit_ ? x->unit_->fused.data() : nullptr;
            memberCalls = x->unit_ ? x->unit_->memberCalls.data() : nullptr;
        }
        pc = x->pc_;
        R = x->stack_.data();
    };
    // Enters thread `x` where it stands when it runs the unit and code
    // entered last, which were verified and whose pointers are loaded.
    auto enterLoaded = [&]() QV_INLINE {
        recheck();
        current = x;
        stretch.follow(*x);
        pc = x->pc_;
        R = x->stack_.data();
    };
    // Whether `n` operands lie above the innermost scope.
    auto has = [&](int n) QV_INLINE { return x->top_ - n >= x->floor_; };
    auto dropTop = [&]() QV_INLINE { release(R[x->top_--]); };
    // An assignment made as a statement is followed by the POP of its value:
    // the two run as one, counted as two instructions.
    auto popAfter = [&]() QV_INLINE {
        if (tick > 0 && code[pc] == bytecode::byteOf(Op::POP)) {
            --tick;
            ++pc;
            if (has(1))
                dropTop();
        }
    };
    // The variable a pool name designates, iterators stepped through to the
    // element they stand on.
    auto scopeVariable = [&](char const* name) QV_INLINE { return cachedVariable(x, name); };
    // An iterator variable stands for the element it is on; `slot` is the
    // stack slot the look-up fills.
    auto iteratedVariable = [&](Register* element, char const* name, std::int32_t slot) QV_INLINE {
        if (element && (element->kind() == K_ARRAYIT || element->kind() == K_LISTIT)) {
            element = iteratorTarget(*element);
            x->loopElementSlot_ = slot;
            x->loopElementName_ = name;
        } else if (x->loopElementSlot_ == slot) {
            x->loopElementSlot_ = -1;
        }
        return element;
    };
    auto lookup = [&](char const* name, std::int32_t slot) QV_INLINE {
        return iteratedVariable(scopeVariable(name), name, slot);
    };
    // The look-up of a name given by its literal. While the root scope is
    // the only one open, nothing can hide its variable of the name: it is
    // taken from the array by the literal's index, without the name cache
    // (a handler's run uses most of its names once).
    auto lookupLiteral = [&](std::uint16_t literal, std::int32_t slot) QV_INLINE {
        char const* const name = literals[literal].data();
        Register* element = x->floor_ == x->rootSlot_ ? &rootOnlyVariable(x, literalSlots[literal])
                                                       : scopeVariable(name);
        return iteratedVariable(element, name, slot);
    };
    auto fault = [&](char const* why) QV_INLINE {
        if (!x->fault_)
            x->fault_ = why;
        recheck();
    };

    enter();
    for (;;) {
        if (tick == 0) {
            budget -= granted;
            granted = 0;
            // Nearly always nothing stands in the way of a full window: the
            // budget allows one (or the run renews freely), the stack has
            // room for it, nothing waits to be freed, and no fault or kill
            // ends the run.
            if ((budget >= CheckWindow || renewFreely) && windowRenewable(x, parkedCount)) {
                granted = tick = CheckWindow;
            } else {
                helped = {};
                if (budget <= 0 && !uninterrupted) {
                    x->pc_ = pc;
                    return Outcome::Yield;
                }
                int window = CheckWindow;
                auto const size = static_cast<std::int32_t>(x->stack_.size());
                if (x->top_ + window >= size) {
                    if (x->stack_.size() + StackStep <= static_cast<std::size_t>(limits::MaxStackSlots)) {
                        x->stack_.resize(x->stack_.size() + StackStep);
                        R = x->stack_.data();
                    } else {
                        // Near the bound every push is checked on its own.
                        window = 1;
                        if (x->top_ + 1 >= size)
                            fault(FaultStack);
                    }
                }
                if (parkedCount >= FlushAfter && DeferredRelease::outermost())
                    releaseParked();
                // A critical block's window checks come here.
                if (uninterrupted && !renewFreely)
                    criticalOverdue(x);
                if (x->fault_ || x->kill_.load(std::memory_order_relaxed)) {
                    x->pc_ = pc;
                    Ending ending = endRun(x, entry, Register(), false, pc);
                    if (ending.next == Next::Caller) {
                        x = ending.thread;
                        enter();
                        continue;
                    }
                    return ending.next == Next::Ended ? Outcome::Ended : Outcome::Yield;
                }
                granted = uninterrupted ? window : std::min(window, budget);
                tick = granted;
            }
        }
        --tick;

        std::uint8_t op = code[pc++];
        switch (static_cast<Op>(op)) {
        case Op::UNIT: {
            auto const& layout = x->unit_->layout;
            std::int32_t root = ++x->top_;
            std::size_t needed = static_cast<std::size_t>(root) + StackStep;
            if (x->stack_.size() < needed)
                x->stack_.resize(needed);
            R = x->stack_.data();
            // The slots above the top are empty (tag 0), as a push of nothing
            // and TAKE expect: every instruction that lowers the top empties
            // the slots it leaves, and the end of a run those below.
            x->self_.data.exec = x;
            x->loopElementSlot_ = -1;
            x->self_.tag = K_EXEC;
            // As a block's scope, the root scope gets its map only when a
            // name without a variable of its own enters it (see scopeMap).
            R[root].tag = 0;
            if (x->caller_)
                x->argIndex_ = 1;
            // The root scope's own names and the globals are found now and
            // bound to the root scope's variables when first used; a
            // variable the run made wins.
            x->rootSlot_ = root;
            IExec::Unit const& unit = *x->unit_;
            if (x->rootVarsUnit_ != unit.serial)
                x->layOutRootVariables(unit);
            IExec::RootVariable* const variables = x->rootVars_.data();
            variables[bytecode::LiteralMe].late = &follow(x->me_);
            variables[bytecode::LiteralSelf].late = &x->self_;
            variables[bytecode::LiteralSuper].late = &follow(x->super_);
            Register const* globals = &ScriptGlobals::globalVals;
            if (globals->kind() != K_MAP)
                globals = &resolveRegister(ScriptGlobals::globalVals, true);
            if (globals->kind() == K_MAP) {
                StrMap& map = *globals->data.map;
                for (IExec::Unit::GlobalSearch const& search : unit.globalSlots)
                    variables[search.slot].late = findGlobal(map, search.name);
            } else {
                for (IExec::Unit::GlobalSearch const& search : unit.globalSlots)
                    variables[search.slot].late = nullptr;
            }
            pc = layout.bodyStart;
            x->scopes_.push_back(root);
            x->floor_ = root;
            ++x->scopeEpoch_;
            // A call binds the plain parameters of the prologue here, as its
            // PUSH and PARAM instructions would, counted as those when the
            // window has room for them all.
            if (IExec* const caller = x->caller_) {
                std::size_t const plain = unit.plainParameters.size();
                if (plain > 0 && static_cast<std::size_t>(tick) >= 2 * plain) {
                    Register* const arguments = caller->stack_.data();
                    std::int64_t argument = static_cast<std::int64_t>(caller->argMarks_.back()) + x->argIndex_;
                    bool fits = true;
                    std::size_t bound = 0;
                    while (bound < plain && fits) {
                        IExec::Unit::PlainParameter const& p = unit.plainParameters[bound++];
                        // An unbound variable is empty; a name given twice
                        // takes the later argument.
                        IExec::RootVariable& variable = variables[p.slot];
                        Register& parameter = variable.value;
                        if (!variable.bound) {
                            variable.bound = true;
                            x->rootUsed_[x->rootUsedCount_++] = p.slot;
                        } else {
                            releaseInline(parameter);
                        }
                        x->nameCache_[p.cacheIndex] = {p.name, &parameter, x->scopeEpoch_};
                        if (argument <= caller->top_)
                            fits = copyArgument(parameter, follow(arguments[argument]));
                        ++argument;
                        ++x->argIndex_;
                    }
                    tick -= static_cast<int>(2 * bound);
                    pc = layout.bodyStart + IExec::Unit::PrologueStep * bound;
                    if (!fits)
                        fault(FaultSize);
                }
            }
            break;
        }
        case Op::SCOPE: {
            // Its map is made when the first name is entered into it (see
            // scopeMap): a block that makes no variable of its own, such as
            // most function bodies, opens and closes no map.
            std::int32_t slot = ++x->top_;
            R[slot].tag = 0;
            x->scopes_.push_back(slot);
            x->floor_ = slot;
            break;
        }
        case Op::ENDSCOPE: {
            if (x->scopes_.empty())
                break;
            std::int32_t slot = x->scopes_.back();
            popScope(x);
            // Only the run's own stack above the scope could refer to what
            // the scope holds, and that goes with it.
            DeferredRelease::Pause now;
            while (x->top_ > slot)
                dropTop();
            if (x->top_ == slot && R[slot].kind() == K_CMAP) {
                x->closeScope(R[slot]);
                --x->top_;
            } else if (x->top_ == slot) {
                dropTop();
            }
            while (!x->argMarks_.empty() && x->argMarks_.back() >= slot)
                x->argMarks_.pop_back();
            break;
        }
        case Op::POP:
            if (has(1))
                dropTop();
            break;
        case Op::CRIT:
            uninterrupted = true;
            critDepth = static_cast<int>(x->loopBases_.size());
            startCriticalBound(x);
            break;
        case Op::ENDCRIT:
            uninterrupted = direct;
            critDepth = -1;
            endCriticalBound();
            if (!direct) {
                x->pc_ = pc;
                return Outcome::Yield;
            }
            break;
        case Op::END:
        case Op::RET:
        returnTop: {
            Register value;
            bool returned = static_cast<Op>(op) == Op::RET;
            if (returned && has(1)) {
                Register& source = follow(R[x->top_]);
                if (!copyArgument(value, source)) {
                    fault(FaultSize);
                    --pc;
                    break;
                }
                if (value.kind() == K_BORROWED)
                    CharToStr(value);
            }
            Ending ending;
            if (x->caller_ && !x->fault_) {
                critDepth = -1;
                ending = endCall(x, entry, value, x->kill_.load(), pc - 1);
            } else {
                ending = endRun(x, entry, value, returned, pc - 1);
            }
            if (ending.next == Next::Caller) {
                // The caller started when it made the call: nothing to verify.
                x = ending.thread;
                if (x->unit_.get() == enteredUnit && x->code_.get() == enteredCode)
                    enterLoaded();
                else
                    enter();
                break;
            }
            return ending.next == Next::Ended ? Outcome::Ended : Outcome::Yield;
        }
        case Op::PUSH: {
            std::uint8_t type = code[pc];
            // A name that begins a fused operation: nothing is pushed when it
            // runs.
            if (std::int32_t const at = type == V_STRING ? stepAt[pc + 3] : -1; at >= 0 && x->floor_ >= 0) {
                FusedOperation const& f = fused[at];
                if (tick < f.count) {
                    if (granted - tick > 1) {
                        // The rest of the window is too short for it: the
                        // check comes now, and the operation runs fused at
                        // the start of the next window.
                        --pc;
                        ++tick;
                        recheck();
                        break;
                    }
                } else if (FusedRun const done =
                               f.lone ? runLone(x, f, tick, pc + 3)
                                      : runFused(x, code, fused, at, tick, pc + 3, renewFreely, parkedCount);
                           done.ran()) {
                    tick = done.tick;
                    granted += done.added;
                    pc = done.pc;
                    break;
                }
            }
            Register& slot = R[++x->top_];
            std::uint8_t const* payload = code + pc + 1;
            switch (type) {
            case V_BOOLEAN: slot.data.u = payload[0] & 1; slot.tag = K_BOOL; pc += 2; break;
            // The commonest number of the code, a small integer, without the
            // call that reads the other kinds.
            case V_INT8: slot.data.i = static_cast<std::int8_t>(payload[0]); slot.tag = K_INT; pc += 2; break;
            case V_STRING:
                pc += 3;
                slot.data.borrowed = literals[codeU16(payload)].data();
                slot.tag = K_BORROWED;
                // A name pushed for VAR (every variable access) is looked up
                // at once, the two instructions counted as two.
                if (tick > 0 && code[pc] == bytecode::byteOf(Op::VAR) && x->floor_ >= 0) {
                    std::int32_t const site = IExec::Unit::memberCallOf(stepAt[pc]);
                    if (site >= 0 && tick < memberCalls[site].steps) {
                        if (renewFreely && windowRenewable(x, parkedCount)) {
                            // A run that renews freely renews its window
                            // here, as a chain of fused operations does.
                            granted += CheckWindow - tick;
                            tick = CheckWindow;
                        } else if (granted - tick > 1) {
                            // As for a fused operation: the check comes now,
                            // and the call runs as one step at the start of
                            // the next window.
                            slot.tag = 0;
                            --x->top_;
                            pc -= 4;
                            ++tick;
                            recheck();
                            break;
                        }
                    }
                    --tick;
                    ++pc;
                    Register* element = lookupLiteral(codeU16(payload), x->top_);
                    slot.tag = 0;
                    if (element)
                        slot = reference(element);
                    if (element && site >= 0 && tick >= memberCalls[site].argsSteps) {
                        MemberCall const& call = memberCalls[site];
                        Register& first = follow(*element);
                        if (first.kind() != K_CMAP || !first.isClosed()) {
                            // A chain that leaves the library at once
                            // (drv.strip.setLeds): its MEMBERs run here, and
                            // a native function at its end called with
                            // constants gets them without the stack.
                            std::int32_t const mark = x->top_;
                            if (x->loopElementSlot_ == mark)
                                x->loopElementSlot_ = -1;
                            int const ran =
                                keptMembers(x, enteredUnit->serial, code, pc - 1, call, literals, slot, helped);
                            tick -= 2 * ran;
                            if (ran < call.links) {
                                pc += 5 * static_cast<std::uint64_t>(ran);
                                break;
                            }
                            --tick; // the ARGS
                            Register& callee = follow(slot);
                            std::uint64_t after = 0;
                            Register result;
                            int const count =
                                callee.kind() == K_EXEC && callee.data.exec->getvtype() == V_FUNCTION
                                    ? callWithConstants(x, callee.data.exec, code, call.args, tick, after, result)
                                    : -1;
                            if (count < 0) {
                                x->argMarks_.push_back(mark);
                                pc = call.args;
                                break;
                            }
                            tick -= count + 1;
                            pc = after;
                            // The call may have stopped this thread.
                            recheck();
                            R = x->stack_.data();
                            release(R[mark]);
                            R[mark] = result;
                            break;
                        }
                        auto const* const siteKey = reinterpret_cast<char const*>(code + pc - 1);
                        IExec::MemberChainEntry& kept =
                            x->memberChains_[static_cast<std::size_t>(site) % x->memberChains_.size()];
                        Register* const end = memberChainKept(x, kept, first, siteKey)
                                                  ? kept.element
                                                  : memberChainEnd(x, first, call, siteKey, kept);
                        // A shared object as the member is handed its helper
                        // by MEMBER itself.
                        if (!end || follow(*end).kind() != K_EXEC)
                            break;
                        // The chain's members and the ARGS, as one step.
                        std::int32_t const mark = x->top_;
                        if (x->loopElementSlot_ == mark)
                            x->loopElementSlot_ = -1;
                        slot = reference(end);
                        tick -= call.argsSteps;
                        pc = call.args;
                        if (call.argument < 0 || tick < call.callSteps) {
                            x->argMarks_.push_back(mark);
                            break;
                        }
                        // One variable as the argument: a function of one
                        // number called with a number needs no argument list.
                        tick -= call.callSteps;
                        Register* const argument = lookup(literals[call.argument].data(), mark + 1);
                        // The library does not change while the kept chain
                        // holds: its function's number form is read once.
                        if (Value2 const* const callee = follow(*end).data.exec; kept.numberCallee != callee) {
                            kept.numberCallee = callee;
                            kept.numberForm = numberFormOf(callee);
                        }
                        if (Register result; argument && callNumberForm(kept.numberForm, follow(*argument), result)) {
                            pc = call.call;
                            // A compound assignment of the result to a
                            // number variable, made in place.
                            if (std::uint8_t const next = code[pc];
                                next >= bytecode::byteOf(Op::ADDSET) && next <= bytecode::byteOf(Op::DIVSET) &&
                                tick > 0 && has(2)) {
                                Register& target = follow(R[mark - 1]);
                                if (!(target.tag & TagVacatedBit) && fastArith(compoundOperator(next), target, result)) {
                                    slot.tag = 0;
                                    --x->top_;
                                    --tick;
                                    ++pc;
                                    popAfter();
                                    break;
                                }
                            }
                            slot = result;
                            break;
                        }
                        // Anything else is called by CALL, from the state the
                        // instructions before it leave.
                        x->argMarks_.push_back(mark);
                        Register& pushed = R[++x->top_];
                        if (argument)
                            pushed = reference(argument);
                        pc = call.call - 1;
                        ++tick;
                    }
                }
                break;
            case V_OK:
            case V_ERROR:
                slot.data.exec = Error::Create(type == V_OK ? 0 : 1, "");
                slot.tag = K_EXEC;
                pc += 1;
                break;
            default:
                if (int width = numericConstant(type, payload, slot); width >= 0) {
                    pc += 1 + static_cast<std::uint64_t>(width);
                    break;
                }
                if (ByteCodeVerifier::fixedPayload(type, false) >= 0) {
                    pc += 1; // no payload: the slot stays empty
                    break;
                }
                std::string_view rest(reinterpret_cast<char const*>(code) + pc, x->code_->size() - pc);
                std::size_t used = ByteCodeVerifier::readValueLiteral(rest, slot);
                if (used == 0) {
                    slot.tag = 0;
                    --x->top_;
                    fault(FaultInvalid);
                    break;
                }
                if (!copyAllowed(slot)) {
                    dropTop();
                    fault(FaultSize);
                    break;
                }
                pc += used;
                break;
            }
            break;
        }
        case Op::VAR: {
            if (!has(1))
                break;
            Register& name = R[x->top_];
            bool borrowed = name.kind() == K_BORROWED;
            if (x->scopes_.empty() || (!borrowed && name.kind() != K_TEXT)) {
                release(name);
                break;
            }
            if (!borrowed && x->loopElementSlot_ == x->top_)
                x->loopElementSlot_ = -1;
            Register* element = borrowed ? lookup(name.data.borrowed, x->top_) : variable(x, *name.data.text, nullptr);
            release(name);
            if (element)
                name = reference(element);
            break;
        }
        case Op::MEMBER: {
            if (!has(2))
                break;
            Register& container = R[x->top_ - 1];
            Register& key = R[x->top_];
            if (x->loopElementSlot_ == x->top_ - 1)
                x->loopElementSlot_ = -1;
            if (container.kind() != K_REF) {
                // A member of a computed value (a call's result): the member
                // is copied out and the rest of the value goes.
                Register walked = reference(&container);
                Register member;
                bool copied = RegisterFind(walked, key) && boundedCopy(member, follow(walked));
                CharToStr(member);
                release(container);
                container = copied ? member : errorRegister("cannot add to const map");
                dropTop();
                break;
            }
            // A member of the library (a closed map no script changes) is
            // looked up once per instruction and run.
            Register& searched = follow(container);
            // An object is brought up to date before it is looked into, as
            // before it is read: a driver hides the secrets just written to
            // it even from a script that holds it in a variable.
            if (searched.kind() == K_SHARED && *searched.data.shared) {
                if (helped.x != x || helped.at != pc - 1 || helped.share != searched.data.shared)
                    (*searched.data.shared)->getHelper();
                noteGuardedReach(*x);
            }
            helped = {};
            // A member that is an object is brought up to date as it is
            // found; a MEMBER into it right after finds it so.
            auto helpMember = [&](Register& member) QV_INLINE {
                if (member.kind() != K_SHARED || !*member.data.shared)
                    return;
                (*member.data.shared)->getHelper();
                noteGuardedReach(*x);
                if (pc + 4 < x->code_->size() && code[pc] == bytecode::byteOf(Op::PUSH) && code[pc + 1] == V_STRING &&
                    code[pc + 4] == bytecode::byteOf(Op::MEMBER))
                    helped = {x, pc + 4, member.data.shared};
            };
            IExec::MemberCacheEntry* kept = nullptr;
            if (searched.kind() == K_CMAP && searched.isClosed() && key.kind() == K_BORROWED) {
                kept = &x->memberCache_[(pc - 1) % x->memberCache_.size()];
                if (kept->map == searched.data.cmap && kept->key == key.data.borrowed && kept->run == x->run_ &&
                    kept->releases == closedMapReleases.load(std::memory_order_relaxed)) {
                    if (kept->element && !isIterator(kept->element->kind())) {
                        container = reference(kept->element);
                        helpMember(follow(container));
                        dropTop();
                        break;
                    }
                    kept = nullptr; // outside the library: searched as always
                }
            }
            ConstMap const* searchedMap = kept ? searched.data.cmap : nullptr;
            bool const inLib = kept && isLibraryMap(searched);
            std::uint64_t const releases = closedMapReleases.load(std::memory_order_relaxed);
            // `searched`, and the object's value where it is one.
            // `searched` is followed already: a share is entered at once.
            Register& target = searched.kind() == K_SHARED ? enterShare(searched) : searched;
            bool found;
            if (target.kind() == K_MAP && key.kind() == K_BORROWED) {
                // A name of the code in a map (a message, a global): the
                // step of RegisterFind without its general walk.
                Register* const element = namedEntries.mapEntry(target, key.data.borrowed);
                found = element != nullptr;
                if (found)
                    container = reference(element);
            } else if (target.kind() == K_CMAP && key.kind() == K_BORROWED) {
                // The same in a map of the other kind (an object's own map).
                Register* const element = namedEntries.constMapEntry(target, key.data.borrowed);
                found = element != nullptr;
                if (found)
                    container = reference(element);
            } else {
                found = !isSelfRegister(target) && RegisterFind(container, key);
            }
            if (kept) {
                Register* element = found && inLib ? container.data.ref : nullptr;
                *kept = {searchedMap, key.data.borrowed, element, x->run_, releases};
            }
            if (!found) {
                release(container);
                container = errorRegister("cannot add to const map");
            } else {
                helpMember(follow(container));
            }
            dropTop();
            break;
        }
        case Op::PARAM:
        case Op::PARAMREF:
        case Op::PARAMS:
        case Op::PARAMSREF: {
            if (!has(1))
                break;
            bool const fits = bindParameter(x, static_cast<Op>(op));
            dropTop();
            if (!fits)
                fault(FaultSize);
            break;
        }
        case Op::CALL: {
            if (x->argMarks_.empty())
                break;
            std::int32_t mark = x->argMarks_.back();
            if (mark > x->top_ || mark <= x->floor_) {
                x->argMarks_.pop_back();
                break;
            }
            Register& calleeSlot = R[mark];
            Register* target = &follow(calleeSlot);
            // The shared object called, and the owner the run is for: the
            // object itself, or for a macro the driver that owns it.
            SharedPtr object;
            SharedPtr owner;
            if (target->kind() == K_SHARED && *target->data.shared) {
                object = *target->data.shared;
                target = object.get();
                owner = object;
                if (auto* macro = dynamic_cast<Macro2*>(object.get())) {
                    if (macro->Type() != V_BINEXEC)
                        macro->reload();
                    owner = macro->me.lock();
                }
            }
            // IExec is the one element class of that type. A call of the
            // program this thread runs (recursion) is known without asking.
            auto* program = target->kind() == K_EXEC && (target->data.exec == x->runsProgram_ ||
                                                         target->data.exec->getvtype() == V_BINEXEC)
                                ? static_cast<IExec*>(target->data.exec)
                                : nullptr;
            if (program) {
                if (x->depth_ >= limits::MaxCallDepth) {
                    fault(FaultCalls);
                    break;
                }
                // A pure function runs in its pure form when it can: on
                // frames of slots, without a thread per call.
                bool refusedPure = false;
                if (pureTurn && !object && !x->pureCallsOff_ && directNesting <= limits::MaxDirectNesting) {
                    std::int64_t const allowance =
                        renewFreely     ? std::numeric_limits<std::int64_t>::max()
                        : uninterrupted ? CriticalPureAllowance
                                        : budget - (granted - tick);
                    std::int64_t used = 0;
                    Register value;
                    PureOutcome const outcome =
                        allowance > 0 ? callPure(x, program, R + mark + 1, static_cast<std::uint32_t>(x->top_ - mark),
                                                 allowance, used, value)
                                      : PureOutcome::OutOfBudget;
                    if (outcome == PureOutcome::Done) {
                        recheck();
                        if (!uninterrupted)
                            budget -= static_cast<int>(used);
                        for (std::int32_t i = mark, top = x->top_; i <= top; ++i)
                            releaseInline(R[i]);
                        x->top_ = mark;
                        R[mark] = value;
                        x->argMarks_.pop_back();
                        break;
                    }
                    // A kill was meant for this thread, which is the one
                    // listed: the check ends its run before the call is made
                    // again (a callee would not see the kill).
                    if (outcome == PureOutcome::Killed) {
                        --pc;
                        recheck();
                        break;
                    }
                    // Out of budget, the rest of the turn calls as threads.
                    if (outcome == PureOutcome::OutOfBudget)
                        pureTurn = false;
                    refusedPure = outcome == PureOutcome::Refused;
                }
                // A program that is this thread or one of its callers stays
                // active while this thread runs, so its call takes a sibling.
                // In a direct run the sibling this thread kept from its last
                // call is reached by nothing outside this engine thread: it
                // is taken without the lock.
                bool const running = program == x || program == x->runsProgram_;
                IExec* callee =
                    running && !entry && target != &calleeSlot ? x->takeSpareCallee(program, false) : nullptr;
                ExecAccessHold lock;
                if (!callee) {
                    if (!lock.take(direct || uninterrupted)) {
                        x->pc_ = pc - 1;
                        return Outcome::Yield;
                    }
                    if (program->claim()) {
                        callee = program;
                    } else if (!(callee = x->takeSpareCallee(program, !running))) {
                        // What this thread kept is of other code: it goes, so
                        // that this call's sibling can be kept instead.
                        if (x->spareCallee_)
                            x->releaseSpareChain();
                        callee = program->createSibling(!running);
                    }
                }
                callee->active_ = true;
                callee->pureCallsOff_ = x->pureCallsOff_ || refusedPure;
                if (target == &calleeSlot) {
                    // The slot owned the program: it now lives until its run ends.
                    calleeSlot.tag = 0;
                    program->keep_ = false;
                }
                callee->caller_ = x;
                callee->fromMessage_ = x->fromMessage_ | program->messageCode_;
                callee->reachedGuarded_ = x->reachedGuarded_;
                callee->handle_ = x->handle_;
                callee->depth_ = x->depth_ + 1;
                callee->runsProgram_ = callee == program || running ? program : nullptr;
                releaseInline(callee->me_);
                if (owner)
                    callee->holdMe(owner);
                else if (x->me_.kind() == K_SHARED)
                    callee->holdMe(*x->me_.data.shared);
                else if (x->me_.kind() != K_EMPTY)
                    RegisterCopy(callee->me_, x->me_);
                releaseInline(calleeSlot);
                if (entry) {
                    *entry = callee;
                    callee->inTurn_ = true;
                    x->inTurn_ = false;
                }
                if (lock.held())
                    lock.release();
                x->pc_ = pc;
                x = callee;
                if (x->unit_.get() == enteredUnit && x->code_.get() == enteredCode && enteredUnit) {
                    // A call of the running code (recursion above all): its
                    // unit was verified when the caller started, the depth
                    // was tested above, and the code's pointers are loaded.
                    if (directNesting > limits::MaxDirectNesting)
                        x->fault_ = FaultCalls;
                    enterLoaded();
                    break;
                }
                enter();
                break;
            }
            // Anything else is run as a value with the collected arguments.
            bool const native = !object && target->kind() == K_EXEC && target->data.exec->getvtype() == V_FUNCTION;
            if (native && mark + 1 == x->top_) {
                // A function of one number called with a number: no list,
                // the number read as the list's one element would be.
                if (Register result;
                    callNumberForm(numberFormOf(target->data.exec), follow(R[x->top_]), result)) {
                    dropTop();
                    release(R[mark]);
                    R[mark] = result;
                    x->argMarks_.pop_back();
                    break;
                }
            }
            PNewValue arguments;
            SpareArguments& spare = threadSpareArguments();
            takeArgumentList(spare, arguments, native);
            RegList& list = *arguments.data.list;
            Register* const pushed = R + mark + 1;
            bool const fits = fillArguments(spare, list, native, x->top_ - mark, [&](std::int32_t i, Register& copy) QV_INLINE {
                Register& argument = pushed[i];
                if (argument.kind() == K_BORROWED) {
                    copy = argument;
                    CharToStr(copy);
                } else if (scalarKind(argument.kind())) {
                    // A number or a reference, as boundedCopy copies it.
                    copy.data = argument.data;
                    copy.tag = static_cast<std::uint8_t>(argument.tag & ~TagGoneBits);
                } else if (!boundedCopy(copy, argument)) {
                    return false;
                }
                return true;
            });
            if (!fits) {
                fault(FaultSize);
                break;
            }
            x->pc_ = pc;
            bool const outerCaller = std::exchange(IExec::callerFromMessage, x->fromMessage_);
            // The result is made where it is taken (no value assigned over
            // an empty one); a native function gets no caller's `me`.
            Register result = [&]() -> PNewValue {
                if (native) // What running the value would do for a native function.
                    return target->data.exec->execute(arguments);
                PNewValue me(&x->me_);
                if (object)
                    return object->execute(false, me, arguments);
                // Any other value runs as a thread of its own, which may
                // outlive this run and its scopes: it gets the arguments'
                // values, not references into them.
                for (Register& argument : list) {
                    if (argument.kind() == K_REF) {
                        Register const value = detachedCopy(follow(argument));
                        argument = value;
                    }
                }
                PNewValue callee(target);
                return callee.execute(false, me, arguments);
            }().invalidate();
            IExec::callerFromMessage = outerCaller;
            // The argument list goes now (nothing else refers into it), so
            // a result that refers into it is taken as a value.
            if (result.kind() == K_REF && ownsRegister(arguments, &follow(result)))
                result = detachedCopy(follow(result));
            if (native)
                keepArgumentList(spare, arguments);
            // The call may have stopped this thread.
            recheck();
            {
                DeferredRelease::Pause now;
                CleanReg(arguments);
            }
            R = x->stack_.data();
            while (x->top_ > mark)
                dropTop();
            release(R[mark]);
            R[mark] = result;
            x->argMarks_.pop_back();
            break;
        }
        case Op::EACH:
        case Op::NEXT:
        case Op::MORE: {
            std::string_view name = literals[codeU16(code + pc)];
            pc += 2;
            if (x->scopes_.empty()) {
                if (static_cast<Op>(op) == Op::MORE)
                    R[++x->top_] = boolean(false);
                break;
            }
            ConstMap& scope = scopeMap(x, x->scopes_.back());
            // In the root scope the loop variable is the name's variable.
            int const rootSlot = x->scopes_.back() == x->rootSlot_ ? x->unit_->slotOf(name.data()) : -1;
            if (static_cast<Op>(op) == Op::EACH) {
                if (!has(1))
                    break;
                ++x->scopeEpoch_;
                Register* container = &resolveRegister(R[x->top_], true);
                Register& end = scope[std::string(EndKey)];
                Register& variable =
                    rootSlot >= 0 ? x->rootVariable(static_cast<std::uint32_t>(rootSlot)) : scope[std::string(name)];
                if (R[x->top_].kind() != K_REF && isIterable(container->kind())) {
                    // A computed container (a call's result) moves into the
                    // loop's scope beside its iterators, so that releasing the
                    // stack slot cannot free it. It is kept in a list under
                    // the name with its terminating zero (no script name has
                    // one) until the scope ends: iterators may still point
                    // into an earlier one.
                    Register& held = scope[std::string(name.data(), name.size() + 1)];
                    if (held.kind() != K_LIST) {
                        release(held);
                        held.data.list = new RegList;
                        held.tag = K_LIST;
                    }
                    if (held.data.list->size() >= limits::MaxHeldContainers) {
                        fault(FaultSize);
                        break;
                    }
                    held.data.list->push_back(R[x->top_]);
                    R[x->top_] = reference(&held.data.list->back());
                    container = &resolveRegister(held.data.list->back(), true);
                }
                // The two entries are overwritten; one that holds the
                // container hands it to the top slot, which the loop keeps.
                for (Register* entry : {&end, &variable}) {
                    if (entry == container || ownsRegister(*entry, container)) {
                        release(R[x->top_]);
                        R[x->top_] = *entry;
                        entry->tag = 0;
                        if (entry == container)
                            container = &R[x->top_];
                    }
                }
                release(end);
                if (isIterable(container->kind())) {
                    PNewValue view(container);
                    end = view.end().invalidate();
                    release(variable);
                    variable = view.begin().invalidate();
                }
            } else {
                Register* variable = nullptr;
                if (rootSlot >= 0) {
                    IExec::RootVariable& held = x->rootVars_[static_cast<std::size_t>(rootSlot)];
                    variable = held.bound ? &held.value : nullptr;
                } else if (auto found = scope.find(name); found != scope.end()) {
                    variable = &found->second;
                }
                bool const iterating =
                    variable && isIterator(variable->kind()) && !detachGoneIterator(*variable);
                if (static_cast<Op>(op) == Op::NEXT) {
                    if (iterating) {
                        Register one;
                        one.data.i = 1;
                        one.tag = K_INT;
                        RegisterAdd(*variable, one);
                    }
                    break;
                }
                bool more = iterating;
                auto end = scope.find(EndKey);
                if (more && end != scope.end()) {
                    Register scratch = *variable;
                    RegisterEqual(scratch, end->second);
                    more = !scratch.data.b;
                }
                R[++x->top_] = boolean(more);
            }
            break;
        }
        case Op::ARGS:
            x->argMarks_.push_back(x->top_);
            break;
        case Op::NOPARAMS:
            release(x->params_);
            break;
        case Op::JMP:
            pc += static_cast<std::int64_t>(codeI32(code + pc));
            break;
        case Op::JT:
        case Op::JF: {
            bool jump = false;
            if (has(1)) {
                jump = truth(R[x->top_]) == (static_cast<Op>(op) == Op::JT);
                dropTop();
            }
            pc += jump ? static_cast<std::int64_t>(codeI32(code + pc)) : 4;
            break;
        }
        case Op::CASE: {
            std::uint8_t type = code[pc];
            Register constant;
            std::uint8_t const* payload = code + pc + 1;
            int width = ByteCodeVerifier::fixedPayload(type, true);
            switch (type) {
            case V_BOOLEAN: constant = boolean(payload[0] & 1); break;
            case V_STRING: constant.data.borrowed = literals[codeU16(payload)].data(); constant.tag = K_BORROWED; break;
            case V_OK: constant.data.exec = Error::Create(0, ""); constant.tag = K_EXEC; break;
            default: numericConstant(type, payload, constant); break;
            }
            pc += 1 + static_cast<std::uint64_t>(width);
            bool equal = false;
            if (has(1)) {
                Register scratch = constant;
                RegisterEqual(scratch, R[x->top_]);
                equal = scratch.data.b;
            }
            release(constant);
            if (equal) {
                pc += static_cast<std::int64_t>(codeI32(code + pc));
                dropTop();
            } else {
                pc += 4;
            }
            break;
        }
        case Op::SET: {
            if (!has(2))
                break;
            Register& left = R[x->top_ - 1];
            Register& right = R[x->top_];
            if (x->loopElementSlot_ == x->top_ - 1 && left.kind() == K_REF) {
                // The element a foreach variable over an array or a list
                // stands on: the assignment replaces the variable, so the
                // loop ends after this pass and the container is unchanged.
                x->loopElementSlot_ = -1;
                Register* variable = scopeVariable(x->loopElementName_);
                Register* element = variable && (variable->kind() == K_ARRAYIT || variable->kind() == K_LISTIT)
                                        ? iteratorTarget(*variable)
                                        : nullptr;
                if (element && &follow(*element) == &follow(left))
                    left.data.ref = variable;
            }
            Register& target = follow(left);
            // Only maps and programs make up the library, and only a program
            // is a thread's "self".
            bool const mapOrProgram = target.kind() == K_CMAP || target.kind() == K_EXEC;
            if (mapOrProgram && inLibrary(target)) {
                left = errorRegister("lib is read-only");
                dropTop();
                popAfter();
                break;
            }
            // A place an array element left (the array grew or shrank) is
            // outside every container: what is written there is dropped.
            if ((mapOrProgram && isSelfRegister(target)) || (target.tag & TagVacatedBit)) {
                dropTop();
                break;
            }
            if (left.kind() == K_REF && target.kind() == K_SHARED && *target.data.shared) {
                // A framework property writes through to the host, which
                // serves no code from a message.
                bool const outerCaller = std::exchange(IExec::callerFromMessage, x->fromMessage_);
                bool const written = (*target.data.shared)->setHelper(PNewValue(&right));
                IExec::callerFromMessage = outerCaller;
                if (written) {
                    dropTop();
                    break;
                }
                CleanReg(target);
            }
            // A number or a truth value, as a constant or from a variable, is
            // written in place (RegisterAssign's copy of it), read before the
            // target lets go of what it holds: it may live inside it.
            if (Register const& value = right.kind() == K_REF ? follow(right) : right;
                isNumber(value.kind()) || value.kind() == K_BOOL) {
                Register::allu const data = value.data;
                std::uint8_t const kind = value.kind();
                if (holdsStorage(target))
                    CleanReg(target);
                target.data = data;
                target.setKind(kind);
                right.tag = 0;
                --x->top_;
                popAfter();
                break;
            }
            if (right.kind() == K_REF) {
                // Copied aside first: the value may live inside the target.
                Register value;
                if (!boundedCopy(value, follow(right))) {
                    fault(FaultSize);
                    break;
                }
                release(right);
                right = value;
            }
            RegisterAssign(left, right);
            dropTop();
            popAfter();
            break;
        }
        case Op::ADDSET:
        case Op::SUBSET:
        case Op::MULSET:
        case Op::DIVSET: {
            if (!has(2))
                break;
            Register* target = &follow(R[x->top_ - 1]);
            if (isIterator(target->kind()))
                target = iteratorTarget(*target);
            if (target && inLibrary(*target)) {
                R[x->top_ - 1] = errorRegister("lib is read-only");
                target = nullptr;
            }
            if (target && !(target->tag & TagVacatedBit)) {
                std::uint8_t arith = compoundOperator(op);
                Register& right = R[x->top_];
                // A text literal is borrowed from the unit's pool: the
                // variable gets a text of its own, which outlives the unit.
                if (right.kind() == K_BORROWED)
                    CharToStr(right);
                Register const& value = follow(right);
                if (!fastArith(arith, *target, value)) {
                    bool nestedRefs = false;
                    if ((arith == bytecode::byteOf(Op::ADD) || arith == bytecode::byteOf(Op::MUL)) &&
                        !growthAllowed(*target, right, nestedRefs)) {
                        fault(FaultSize);
                        break;
                    }
                    applyArith(arith, *target, right);
                    if (nestedRefs)
                        copyOutReferences(*target);
                }
            }
            dropTop();
            popAfter();
            break;
        }
        case Op::NEG:
            if (!has(1))
                break;
            {
                Register minusOne;
                minusOne.data.i = -1;
                minusOne.tag = K_INT;
                R[++x->top_] = minusOne;
            }
            op = bytecode::byteOf(Op::MUL);
            [[fallthrough]];
        case Op::ADD:
        case Op::SUB:
        case Op::MUL:
        case Op::DIV:
        case Op::MOD:
        case Op::AND: {
            if (!has(2))
                break;
            Register& left = R[x->top_ - 1];
            Register& right = R[x->top_];
            // Two integers of one kind that are values of their own (such as
            // the results of two calls), added or subtracted where they
            // stand: what the general rules below come to for them.
            if (std::uint8_t const tag = left.tag; tag == right.tag && (tag == K_INT || tag == K_UINT) &&
                                                   (op == bytecode::byteOf(Op::ADD) || op == bytecode::byteOf(Op::SUB))) {
                left.data.u = op == bytecode::byteOf(Op::ADD) ? left.data.u + right.data.u : left.data.u - right.data.u;
                right.tag = 0;
                --x->top_;
                // `return(a + b)`: the RET runs in the same step.
                if (tick > 0 && code[pc] == bytecode::byteOf(Op::RET)) {
                    --tick;
                    op = code[pc++];
                    goto returnTop;
                }
                break;
            }
            // A text literal is borrowed from the pool; the operations
            // compute on owned texts, as on a text held by a variable.
            if (left.kind() == K_BORROWED)
                CharToStr(left);
            if (right.kind() == K_BORROWED)
                CharToStr(right);
            Register const& value = follow(right);
            Register const& source = follow(left);
            if (source.kind() == value.kind() && (source.kind() <= K_DOUBLE && source.kind() != K_EMPTY)) {
                Register computed = source;
                if (fastArith(op, computed, value)) {
                    left = computed;
                    dropTop();
                    break;
                }
            }
            if (left.kind() == K_REF) {
                Register copy;
                if (!boundedCopy(copy, follow(left))) {
                    fault(FaultSize);
                    break;
                }
                left = copy;
            }
            if (left.kind() == K_SHARED && *left.data.shared) {
                Register copy;
                if (!boundedCopy(copy, resolveRegister(left, true))) {
                    fault(FaultSize);
                    break;
                }
                release(left);
                left = copy;
            }
            bool nestedRefs = false;
            if ((op == bytecode::byteOf(Op::ADD) || op == bytecode::byteOf(Op::MUL)) && !growthAllowed(left, right, nestedRefs)) {
                fault(FaultSize);
                break;
            }
            applyArith(op, left, right);
            if (nestedRefs)
                copyOutReferences(left);
            dropTop();
            break;
        }
        case Op::EQ:
        case Op::NE:
        case Op::GT:
        case Op::LT:
        case Op::GE:
        case Op::LE: {
            if (!has(2))
                break;
            Register& left = R[x->top_ - 1];
            Register& right = R[x->top_];
            bool outcome = false;
            if (!fastCompare(op, follow(left), follow(right), outcome))
                outcome = compare(op, left, right);
            dropTop();
            release(left);
            // A test and the conditional jump after it (every loop and if)
            // run as one, counted as two instructions: the boolean is used
            // where it stands instead of being pushed and popped.
            if (std::uint8_t next = code[pc]; tick > 0 && (next == bytecode::byteOf(Op::JT) || next == bytecode::byteOf(Op::JF))) {
                --tick;
                ++pc;
                --x->top_;
                pc += outcome == (next == bytecode::byteOf(Op::JT)) ? static_cast<std::int64_t>(codeI32(code + pc)) : 4;
                break;
            }
            left = boolean(outcome);
            break;
        }
        case Op::OR:
        case Op::XOR:
            // No effect, but the right operand goes so the stack stays even.
            if (has(2))
                dropTop();
            break;
        case Op::BRK:
        case Op::CONT: {
            if (x->loopBases_.empty())
                break;
            std::int32_t base = x->loopBases_.back();
            pc = static_cast<Op>(op) == Op::BRK ? x->breakTargets_.back() : x->continueTargets_.back();
            // The loop's own scope, opened right at its base, stays for the
            // ENDSCOPE at the target; everything the body left above goes,
            // also a scope of the body that happens to begin at the base.
            bool ownScope = x->loopOwnScope_.back() &&
                            std::find(x->scopes_.begin(), x->scopes_.end(), base) != x->scopes_.end();
            std::int32_t newTop = ownScope ? base : base - 1;
            {
                DeferredRelease::Pause now; // as at the end of a scope
                while (x->top_ > newTop)
                    dropTop();
            }
            x->top_ = std::max(x->top_, newTop);
            while (!x->scopes_.empty() && x->scopes_.back() > newTop)
                popScope(x);
            while (!x->argMarks_.empty() && x->argMarks_.back() > newTop)
                x->argMarks_.pop_back();
            if (critDepth >= 0 && static_cast<int>(x->loopBases_.size()) <= critDepth) {
                uninterrupted = direct;
                critDepth = -1;
                endCriticalBound();
                recheck();
            }
            break;
        }
        case Op::LOOP:
            x->continueTargets_.push_back(pc + static_cast<std::int64_t>(codeI32(code + pc)));
            x->breakTargets_.push_back(pc + 4 + static_cast<std::int64_t>(codeI32(code + pc + 4)));
            x->loopBases_.push_back(x->top_ + 1);
            // A loop with a scope of its own opens it as its first instruction.
            x->loopOwnScope_.push_back(code[pc + 8] == bytecode::byteOf(Op::SCOPE));
            pc += 8;
            break;
        case Op::ENDLOOP:
            if (!x->loopBases_.empty()) {
                x->continueTargets_.pop_back();
                x->breakTargets_.pop_back();
                x->loopBases_.pop_back();
                x->loopOwnScope_.pop_back();
            }
            break;
        case Op::DELAY: {
            if (!has(1))
                break;
            auto deadline = IExec::Clock::now() + std::chrono::milliseconds(millisOf(R[x->top_]));
            dropTop();
            if (uninterrupted) {
                sleepUntil(deadline, x->kill_);
                recheck();
                break;
            }
            x->deadline_ = deadline;
            x->pc_ = pc;
            return Outcome::Yield;
        }
        case Op::WAIT: {
            if (!has(2))
                break;
            long long timeout = millisOf(R[x->top_]);
            dropTop();
            x->awaited_ = static_cast<std::string>(PNewValue(&R[x->top_]));
            dropTop();
            if (notificationPending(x->awaited_))
                break;
            if (timeout >= 0) {
                auto deadline = IExec::Clock::now() + std::chrono::milliseconds(timeout);
                if (uninterrupted) {
                    sleepUntil(deadline, x->kill_);
                    recheck();
                    break;
                }
                x->deadline_ = deadline;
            }
            if (uninterrupted)
                break;
            x->pc_ = pc;
            return Outcome::Yield;
        }
        case Op::TAKE: {
            Register& slot = R[++x->top_];
            std::lock_guard lock(IExec::notifyAccess);
            auto found = IExec::notifyMap.find(x->awaited_);
            if (found != IExec::notifyMap.end()) {
                slot = found->second;
                IExec::notifyMap.erase(found);
            }
            x->awaited_.clear();
            break;
        }
        case Op::NOTIFY: {
            if (!has(2))
                break;
            Register& top = R[x->top_];
            Register value;
            if (top.kind() == K_REF) {
                if (!boundedCopy(value, follow(top))) {
                    fault(FaultSize);
                    break;
                }
                CharToStr(value);
            } else {
                value = top;
                CharToStr(value);
            }
            top.tag = 0; // a reference left above the top would be read by the next push of nothing
            --x->top_;
            std::string name = static_cast<std::string>(PNewValue(&R[x->top_]));
            dropTop();
            {
                std::lock_guard lock(IExec::notifyAccess);
                std::swap(IExec::notifyMap[name], value);
            }
            release(value); // a replaced notification, released without the lock
            break;
        }
        default:
            // NOT and the bytes that are no instruction have no effect.
            break;
        }
    }
}

} // namespace qv2core
