#pragma once

// The steps of the fused operations that the instruction loop inlines: a lone
// operation run in place, and the tests and pushes that a chain shares with
// it (MachineFused.cpp runs the chains). Not part of the engine's interface.

#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineShared.h"

#include <cstdint>

namespace qv2core {

QV_INLINE inline bool Machine::numericOperands(IExec* x, FusedOperation const& f, Register* first,
                                               Register const* second, Register*& left, Register const*& right)
{
    left = &follow(*first);
    std::uint8_t const kind = left->kind();
    if (!machine::isNumber(kind) || (f.compound && (left->tag & TagVacatedBit)))
        return false;
    right = &follow(*second);
    if (right->kind() != kind)
        return false;
    // As the look-ups of the slots the operands would have taken (the first,
    // and the second when it is a name).
    std::int32_t const held = x->loopElementSlot_;
    if (held >= 0 && (held == x->top_ + 1 || (f.second && held == x->top_ + 2)))
        x->loopElementSlot_ = -1;
    return true;
}

QV_INLINE inline bool Machine::pushFused(IExec* x, FusedOperation const& f, Register* first, Register& left,
                                         Register const& right)
{
    Register value;
    if (f.compound) {
        if (!fastArith(f.op, left, right))
            return false;
        value = machine::reference(first);
    } else if (f.test) {
        bool outcome = false;
        fastCompare(f.op, left, right, outcome);
        value = machine::boolean(outcome);
    } else {
        value = left;
        if (!fastArith(f.op, value, right))
            return false;
    }
    x->stack_[static_cast<std::size_t>(++x->top_)] = value;
    return true;
}

// The first run of a lone operation in a run finds its names in the name
// cache nearly always (a parameter, a name used before): the instruction loop
// runs it in place, and a miss is looked up out of line.
QV_INLINE inline Machine::FusedRun Machine::runLone(IExec* x, FusedOperation const& f, int tick, std::uint64_t pc)
{
    IExec::FusedOperands& found = x->fusedOperands_[static_cast<std::size_t>(f.index)];
    std::uint64_t const epoch = x->scopeEpoch_;
    if (found.epoch != epoch) {
        IExec::NameCacheEntry const& first = x->cacheSlot(f.first);
        if (first.name != f.first || first.epoch != epoch || !first.element)
            return runLoneLookingUp(x, f, tick, pc);
        Register const* second = &f.constant;
        if (f.second) {
            IExec::NameCacheEntry const& named = x->cacheSlot(f.second);
            if (named.name != f.second || named.epoch != epoch || !named.element)
                return runLoneLookingUp(x, f, tick, pc);
            second = named.element;
        }
        found.epoch = epoch;
        found.first = first.element;
        found.second = second;
    }
    return loneWith(x, f, found.first, found.second, tick, pc);
}

QV_INLINE inline Machine::FusedRun Machine::loneWith(IExec* x, FusedOperation const& f, Register* first,
                                                    Register const* second, int tick, std::uint64_t pc)
{
    Register* left;
    Register const* right;
    if (!numericOperands(x, f, first, second, left, right))
        return {pc, -1, 0};
    std::uint64_t next = f.end;
    if (!f.joined) {
        if (!pushFused(x, f, first, *left, *right))
            return {pc, -1, 0};
    } else if (f.test) {
        bool outcome = false;
        fastCompare(f.op, *left, *right, outcome);
        if (outcome == f.jumpWhenTrue)
            next = f.target;
    } else {
        fastArith(f.op, *left, *right); // succeeds on numbers of one kind
    }
    // The instruction loop checks the room on the stack for machine::CheckWindow
    // instructions at most.
    int const rest = tick - f.count;
    if (rest > machine::CheckWindow)
        return {next, machine::CheckWindow, machine::CheckWindow - rest};
    return {next, rest, 0};
}

} // namespace qv2core
