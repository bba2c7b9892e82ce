// The script machine's fused operations: a chain of joined operations run in
// place, each on the operands it found once per pass, and a lone operation
// whose names were missing from the name cache. The steps the instruction
// loop inlines are in MachineFused.h; MachineDecode.cpp decodes the operations.
#include "engine/script/Machine.h"
#include "engine/script/MachineFused.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineShared.h"
#include "engine/script/NativeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace qv2core {
namespace {

using namespace machine;

// The window a chain of fused operations renews itself in an uninterrupted
// run: the chain pushes nothing, so only a kill waits for its check. What it
// hands back to the instruction loop is cut to CheckWindow again.
constexpr int ChainWindow = 1024;

} // namespace

// Whether the member chain of a library call that a pass found still ends at
// the function it found: the function called may change the library.
QV_INLINE inline bool Machine::numberCallHolds(IExec const* x, IExec::FusedOperands const& found,
                                               std::uint8_t const* site)
{
    IExec::MemberChainEntry const& kept = *found.chain;
    if (!memberChainKept(x, kept, follow(*found.chainStart), reinterpret_cast<char const*>(site)) || !kept.element)
        return false;
    Register const& callee = follow(*kept.element);
    return callee.kind() == K_EXEC && callee.data.exec == kept.numberCallee;
}

// Appends an operation's text literal to a text (FusedOperation::appended),
// unless the text would outgrow the bound: the instructions then fault.
QV_INLINE inline bool appendInPlace(FusedOperation const& f, Register& text)
{
    std::string& held = *text.data.text;
    if (held.size() + f.appendedLength > limits::MaxTextSize)
        return false;
    held.append(f.appended, f.appendedLength);
    return true;
}

// Whether an integer test's jump is taken (see FusedForm).
template <FusedForm Test>
QV_INLINE inline bool integerJump(std::int64_t left, std::int64_t right)
{
    if constexpr (Test == FusedForm::LessInteger)
        return left < right;
    else if constexpr (Test == FusedForm::LessEqualInteger)
        return left <= right;
    else if constexpr (Test == FusedForm::GreaterInteger)
        return left > right;
    else if constexpr (Test == FusedForm::GreaterEqualInteger)
        return left >= right;
    else
        return left != right;
}

// The rounds of a loop (see FusedOperation::loopWay) whose one or two
// assignments add integers and whose test compares integers, while the
// window has room for a whole round: the window left, `out` set when the
// test left the loop. The operands: of the first assignment, of the second
// (null when there is none), of the test.
struct IntegerLoop {
    Register* firstTarget;
    Register const* firstAdded;
    Register* secondTarget;
    Register const* secondAdded;
    Register const* compared;
    Register const* bound;
};

template <FusedForm Test>
QV_INLINE inline int addIntegerRounds(FusedOperation const* test, IntegerLoop const& loop, int tick, bool& out)
{
    Register* const firstTarget = loop.firstTarget;
    Register const* const firstAdded = loop.firstAdded;
    Register* const secondTarget = loop.secondTarget;
    Register const* const secondAdded = loop.secondAdded;
    Register const* const compared = loop.compared;
    Register const* const bound = loop.bound;
    int const steps = test->loopSteps;
    int const needs = steps + test->count;
    bool const back = test->loopWay == 1;
    while (tick >= needs) {
        tick -= steps;
        firstTarget->data.u += firstAdded->data.u;
        if (secondTarget)
            secondTarget->data.u += secondAdded->data.u;
        if (integerJump<Test>(compared->data.i, bound->data.i) != back) {
            out = true;
            break;
        }
    }
    return tick;
}

// An assignment of a loop that runs in a chain's pass (see runFused), its
// operands found in the pass: false when it did not run.
QV_INLINE inline bool Machine::assignInLoop(IExec const* x, std::uint8_t const* code, FusedOperation const* f,
                                            IExec::FusedOperands* found)
{
    switch (static_cast<FusedForm>(found->form)) {
    case FusedForm::AddInteger: found->left->data.u += found->right->data.u; return true;
    case FusedForm::SubInteger: found->left->data.u -= found->right->data.u; return true;
    case FusedForm::AddDouble: found->left->data.d += found->right->data.d; return true;
    case FusedForm::Arith: fastArith(f->op, *found->left, *found->right); return true;
    case FusedForm::AddNumberCall:
        if (!numberCallHolds(x, *found, code + f->chainSite))
            return false;
        found->left->data.d += found->number(numberValue(*found->right));
        return true;
    case FusedForm::NumberCall: {
        if (!numberCallHolds(x, *found, code + f->chainSite))
            return false;
        Register result;
        result.data.d = found->number(numberValue(*found->right));
        result.tag = K_DOUBLE;
        fastArith(f->op, *found->left, result);
        return true;
    }
    case FusedForm::AppendText: return appendInPlace(*f, *found->left);
    default: return false;
    }
}

// The same for the loop's test: whether its jump is taken.
QV_INLINE inline bool Machine::takenInLoop(FusedOperation const* f, IExec::FusedOperands const* found)
{
    std::int64_t const left = found->left->data.i;
    std::int64_t const right = found->right->data.i;
    switch (static_cast<FusedForm>(found->form)) {
    case FusedForm::LessInteger: return left < right;
    case FusedForm::LessEqualInteger: return left <= right;
    case FusedForm::GreaterInteger: return left > right;
    case FusedForm::GreaterEqualInteger: return left >= right;
    case FusedForm::EqualInteger: return left == right;
    case FusedForm::NotEqualInteger: return left != right;
    default: {
        bool outcome = false;
        fastCompare(f->op, *found->left, *found->right, outcome);
        return outcome == f->jumpWhenTrue;
    }
    }
}

QV_INLINE inline bool Machine::lookUpOperands(IExec* x, FusedOperation const& f, IExec::FusedOperands& found,
                                              std::uint64_t epoch)
{
    Register* const first = cachedVariable(x, f.first);
    Register const* const second = f.second ? cachedVariable(x, f.second) : &f.constant;
    if (!first || !second)
        return false;
    found.epoch = epoch;
    found.first = first;
    found.second = second;
    return true;
}

QV_INLINE inline bool Machine::fusedOperands(IExec* x, FusedOperation const& f, IExec::FusedOperands& found,
                                             std::uint64_t epoch, Register*& left, Register const*& right)
{
    if (found.epoch != epoch && !lookUpOperands(x, f, found, epoch))
        return false;
    return numericOperands(x, f, found.first, found.second, left, right);
}

QV_INLINE inline bool Machine::resolveFused(IExec* x, FusedOperation const& f, IExec::FusedOperands& found,
                                            std::uint64_t epoch, std::uint64_t pass)
{
    if (f.memberCall >= 0) [[unlikely]]
        return resolveNumberCall(x, f, found, epoch, pass);
    if (f.appended) [[unlikely]]
        return resolveAppendedText(x, f, found, epoch, pass);
    Register* left;
    Register const* right;
    // Nothing in the chain looks up again.
    if (!fusedOperands(x, f, found, epoch, left, right))
        return false;
    found.pass = pass;
    found.left = left;
    found.right = right;
    found.form = f.forms[left->kind() - K_UINT];
    return true;
}

// The names are looked up in the order of the instructions the operation
// stands for: the target, the chain's first name, the argument.
__attribute__((noinline)) bool Machine::resolveNumberCall(IExec* x, FusedOperation const& f,
                                                          IExec::FusedOperands& found, std::uint64_t epoch,
                                                          std::uint64_t pass)
{
    if (found.epoch != epoch) {
        Register* const target = cachedVariable(x, f.first);
        Register* const chainStart = target ? cachedVariable(x, f.chainStart) : nullptr;
        Register* const argument = chainStart ? cachedVariable(x, f.second) : nullptr;
        if (!argument)
            return false;
        found.epoch = epoch;
        found.first = target;
        found.chainStart = chainStart;
        found.second = argument;
    }
    Register* const left = &follow(*found.first);
    if (left->kind() != K_DOUBLE || (left->tag & TagVacatedBit))
        return false;
    Register const* const right = &follow(*found.second);
    if (!isNumber(right->kind()))
        return false;
    Register& first = follow(*found.chainStart);
    MemberCall const& call = x->unit_->memberCalls[static_cast<std::size_t>(f.memberCall)];
    auto const* const siteKey = x->code_->data() + f.chainSite;
    IExec::MemberChainEntry& kept =
        x->memberChains_[static_cast<std::size_t>(f.memberCall) % x->memberChains_.size()];
    Register* const end =
        memberChainKept(x, kept, first, siteKey) ? kept.element : memberChainEnd(x, first, call, siteKey, kept);
    if (!end || follow(*end).kind() != K_EXEC)
        return false;
    if (Value2 const* const callee = follow(*end).data.exec; kept.numberCallee != callee) {
        kept.numberCallee = callee;
        kept.numberForm = numberFormOf(callee);
    }
    if (!kept.numberForm)
        return false;
    // As the look-ups of the slots the target, the chain's first name and
    // the argument would have taken.
    if (std::int32_t const held = x->loopElementSlot_; held > x->top_ && held <= x->top_ + 3)
        x->loopElementSlot_ = -1;
    found.pass = pass;
    found.left = left;
    found.right = right;
    found.chain = &kept;
    found.number = kept.numberForm;
    found.form = f.forms[K_DOUBLE - K_UINT];
    return true;
}

__attribute__((noinline)) bool Machine::resolveAppendedText(IExec* x, FusedOperation const& f,
                                                            IExec::FusedOperands& found, std::uint64_t epoch,
                                                            std::uint64_t pass)
{
    if (found.epoch != epoch) {
        Register* const target = cachedVariable(x, f.first);
        if (!target)
            return false;
        found.epoch = epoch;
        found.first = target;
        found.second = nullptr;
    }
    // A text of the variable's own that the library does not hold (the
    // library is read-only).
    Register* const left = &follow(*found.first);
    if (left->kind() != K_TEXT || (left->tag & TagVacatedBit) || inLibrary(*left))
        return false;
    if (std::int32_t const held = x->loopElementSlot_; held == x->top_ + 1)
        x->loopElementSlot_ = -1;
    found.pass = pass;
    found.left = left;
    found.right = nullptr;
    found.form = static_cast<std::uint8_t>(FusedForm::AppendText);
    return true;
}

__attribute__((noinline)) Machine::FusedRun Machine::runLoneLookingUp(IExec* x, FusedOperation const& f, int tick,
                                                                      std::uint64_t pc)
{
    IExec::FusedOperands& found = x->fusedOperands_[static_cast<std::size_t>(f.index)];
    if (!lookUpOperands(x, f, found, x->scopeEpoch_))
        return {pc, -1, 0};
    return loneWith(x, f, found.first, found.second, tick, pc);
}

// An operator decoded as one (see FusedOperation) is made in place when both
// operands are numbers of one kind; every instruction it stands for still
// counts as one. A joined one goes on with the joined operation that begins
// where it ends, while the window has room. False when the first did not run
// (nothing done but creating the variables its look-ups create anyway).
//
// Within one call nothing but the chain runs, and its operations only write
// numbers into numbers: no scope opens or closes, no tag changes, nothing is
// released. So the operands each one found, and the ends of their references,
// hold for the whole call (its pass).
Machine::FusedRun Machine::runFused(IExec* x, std::uint8_t const* code, FusedOperation const* fused, std::int32_t at,
                                    int tick, std::uint64_t pc, bool renew, std::size_t const& parkedCount)
{
    FusedOperation const* op = &fused[at];
    if (tick < op->count)
        return {pc, -1, 0};
    int added = 0;
    std::uint64_t const epoch = x->scopeEpoch_;
    std::uint64_t const pass = ++x->fusedPass_;
    IExec::FusedOperands* const operands = x->fusedOperands_.data();
    // The operation at `op` was reached from the one before, its PUSH
    // counted; the window has room for it.
    bool chained = false;
    // The instruction loop checks the room on the stack for CheckWindow
    // instructions at most.
    auto handBack = [&](std::uint64_t at, int left) QV_INLINE {
        if (left > CheckWindow) {
            added -= left - CheckWindow;
            left = CheckWindow;
        }
        return FusedRun{at, left, added};
    };
    // Each form's code, by FusedForm: an operation whose operands were found
    // in this pass goes to it with one indirect jump.
    static void* const formCode[] = {&&single,           &&addInteger,     &&subInteger,
                                     &&addDouble,        &&arith,          &&lessInteger,
                                     &&lessEqualInteger, &&greaterInteger, &&greaterEqualInteger,
                                     &&equalInteger,     &&notEqualInteger, &&compare,
                                     &&addNumberCall,    &&numberCall,      &&appendText};
    static_assert(std::size(formCode) == static_cast<std::size_t>(FusedForm::AppendText) + 1);
    IExec::FusedOperands* found;
    // Goes on to the operation after `op` (`way` 1: past its jump), renewing
    // the window of a run that renews freely when it is too short for that
    // one; false when the chain ends here. Such a run renews it because the
    // chain pushes and parks nothing: the full check comes down to a kill, a
    // fault, the room on the stack and storage waiting to be freed (and a
    // critical block's time bound, which keeps its run from renewing freely).
    // `way` is a constant where this is called: the next operation is read
    // from the branch taken, never from the value a comparison computed, so
    // the processor can run ahead into it.
    auto advance = [&](int way) QV_INLINE {
        if (tick < op->chainNeeds[way]) {
            tick -= op->count;
            if (!op->afterOp[way] || !renew || !windowRenewable(x, parkedCount))
                return false;
            added += ChainWindow - tick;
            tick = ChainWindow + op->count;
        }
        // On at the next one's PUSH, past a JMP before it.
        tick -= op->chainSteps[way];
        op = op->afterOp[way];
        chained = true;
        return true;
    };
run:
    found = &operands[op->index];
    if (found->pass != pass) {
        if (!resolveFused(x, *op, *found, epoch, pass))
            goto notRun;
        found->code = formCode[found->form];
    }
    goto* found->code;
addInteger:
    found->left->data.u += found->right->data.u;
    goto ahead;
subInteger:
    found->left->data.u -= found->right->data.u;
    goto ahead;
addDouble:
    found->left->data.d += found->right->data.d;
    goto ahead;
arith:
    fastArith(op->op, *found->left, *found->right); // succeeds on numbers of one kind
    goto ahead;
lessInteger:
    if (found->left->data.i < found->right->data.i)
        goto jumped;
    goto ahead;
lessEqualInteger:
    if (found->left->data.i <= found->right->data.i)
        goto jumped;
    goto ahead;
greaterInteger:
    if (found->left->data.i > found->right->data.i)
        goto jumped;
    goto ahead;
greaterEqualInteger:
    if (found->left->data.i >= found->right->data.i)
        goto jumped;
    goto ahead;
equalInteger:
    if (found->left->data.i == found->right->data.i)
        goto jumped;
    goto ahead;
notEqualInteger:
    if (found->left->data.i != found->right->data.i)
        goto jumped;
    goto ahead;
compare: {
    bool outcome = false;
    fastCompare(op->op, *found->left, *found->right, outcome);
    if (outcome == op->jumpWhenTrue)
        goto jumped;
    goto ahead;
}
addNumberCall:
    // A library changed since the pass found the function (by a function
    // called before) ends the chain: the call is made from its instructions.
    if (!numberCallHolds(x, *found, code + op->chainSite)) [[unlikely]]
        goto notRun;
    found->left->data.d += found->number(numberValue(*found->right));
    goto ahead;
numberCall: {
    if (!numberCallHolds(x, *found, code + op->chainSite)) [[unlikely]]
        goto notRun;
    Register result;
    result.data.d = found->number(numberValue(*found->right));
    result.tag = K_DOUBLE;
    fastArith(op->op, *found->left, result); // succeeds on two doubles
    goto ahead;
}
appendText:
    if (!appendInPlace(*op, *found->left)) [[unlikely]]
        goto notRun;
    goto ahead;
single:
    if (!pushFused(x, *op, found->first, *found->left, *found->right))
        goto notRun;
    return handBack(op->end, tick - op->count);
ahead:
    if (op->loopWay == 0)
        goto loop;
aheadOn:
    if (!advance(0))
        return handBack(op->end, tick);
    goto run;
jumped:
    if (op->loopWay == 1)
        goto loop;
jumpedOn:
    if (!advance(1))
        return handBack(op->target, tick);
    goto run;
loop: {
    // `op` is a test that closes a loop (FusedOperation::loopWay) and went
    // back into it. Once the pass has found the loop's assignments too, its
    // rounds run here while the window has room for a whole one: each
    // operation's operands at hand, the window counted as the links would.
    FusedOperation const* const test = op;
    IExec::FusedOperands* const tested = found;
    bool const back = test->loopWay == 1;
    FusedOperation const* const first = test->loop[0];
    FusedOperation const* const second = test->loop[1];
    IExec::FusedOperands* const firstFound = &operands[first->index];
    IExec::FusedOperands* const secondFound = second ? &operands[second->index] : nullptr;
    if (firstFound->pass == pass && (!second || secondFound->pass == pass)) {
        // Integers added and compared, the commonest loop, run without
        // asking each operation's form every round.
        if (static_cast<FusedForm>(firstFound->form) == FusedForm::AddInteger &&
            (!second || static_cast<FusedForm>(secondFound->form) == FusedForm::AddInteger)) {
            IntegerLoop const loop{firstFound->left,
                                   firstFound->right,
                                   second ? secondFound->left : nullptr,
                                   second ? secondFound->right : nullptr,
                                   tested->left,
                                   tested->right};
            bool out = false;
            switch (static_cast<FusedForm>(tested->form)) {
            case FusedForm::LessInteger: tick = addIntegerRounds<FusedForm::LessInteger>(test, loop, tick, out); break;
            case FusedForm::LessEqualInteger:
                tick = addIntegerRounds<FusedForm::LessEqualInteger>(test, loop, tick, out);
                break;
            case FusedForm::GreaterInteger:
                tick = addIntegerRounds<FusedForm::GreaterInteger>(test, loop, tick, out);
                break;
            case FusedForm::GreaterEqualInteger:
                tick = addIntegerRounds<FusedForm::GreaterEqualInteger>(test, loop, tick, out);
                break;
            case FusedForm::NotEqualInteger:
                tick = addIntegerRounds<FusedForm::NotEqualInteger>(test, loop, tick, out);
                break;
            default:
                goto anyForm;
            }
            if (out) {
                if (back)
                    goto aheadOn;
                goto jumpedOn;
            }
            if (back)
                goto jumpedOn;
            goto aheadOn;
        }
    anyForm:
        int const toFirst = test->chainSteps[test->loopWay];
        int const toSecond = first->chainSteps[0];
        int const toTest = second ? second->chainSteps[0] : 0;
        int const needs = test->loopSteps + test->count;
        while (tick >= needs) {
            tick -= toFirst;
            if (!assignInLoop(x, code, first, firstFound)) [[unlikely]] {
                op = first;
                goto notRun;
            }
            tick -= toSecond;
            if (second) {
                if (!assignInLoop(x, code, second, secondFound)) [[unlikely]] {
                    op = second;
                    goto notRun;
                }
                tick -= toTest;
            }
            if (takenInLoop(test, tested) != back) {
                // Out of the loop, the way the links go.
                if (back)
                    goto aheadOn;
                goto jumpedOn;
            }
        }
    }
    if (back)
        goto jumpedOn;
    goto aheadOn;
}
notRun:
    // An operation reached from the one before that did not run: its PUSH
    // runs from the instruction loop, where it stands.
    if (chained)
        return handBack(op->start, tick + 1);
    return {pc, -1, 0};
}

} // namespace qv2core
