#pragma once

// The form the machine runs a pure function in: a compiled function whose
// body only computes on its plain parameters, numeric constants and the
// globals it reads, and calls functions by the globals that hold them. Such a
// call changes nothing outside itself, so the machine may run it (and the
// pure calls it makes) without a virtual thread per call, on frames of slots
// whose places were fixed when the unit was decoded; whenever that form
// meets anything it does not run (an operand that is not a number, a callee
// that is not pure, the call depth bound, the end of the turn's budget), the
// machine drops what it computed and makes the call as any other.

#include "engine/value/Register.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv2core {

struct PureStep {
    enum class Kind : std::uint8_t {
        Copy,        // slot `to` = slot `a` (a parameter's value)
        Global,      // slot `to` = the global `a` (the unit's list of globals)
        Constant,    // slot `to` = `constant`
        Arith,       // slot `to` = slot `to` <op> slot `a`
        Compare,     // slot `to` = slot `to` <op> slot `a`, a boolean
        CompareJump, // to step `target` when slot `to` <op> slot `a` is `whenTrue`
        JumpIf,      // to step `target` when the truth of slot `to` is `whenTrue`
        Jump,        // to step `target`
        Call,        // slot `to` = the function in slot `to` called with `a` arguments after it
        Return,      // the value of slot `to`
        ReturnNothing,
        // Steps joined with the operands pushed before them:
        ArithConstant,           // slot `to` = slot `to` <op> `constant`
        ArithCopyConstant,       // slot `to` = slot `a` <op> `constant`
        CompareJumpConstant,     // to step `target` when slot `to` <op> `constant` is `whenTrue`
        CompareJumpCopyConstant, // to step `target` when slot `a` <op> `constant` is `whenTrue`
        // A Call of the global `target` (the unit's list), which a Global
        // step into slot `to` would have fetched before the arguments.
        CallGlobal,
        ArithReturn, // the value of slot `to` <op> slot `a`
        // A CallGlobal of one argument that an ArithCopyConstant into the
        // slot after `to` computed just before it: slot `to` = the global
        // `target` called with slot `a` <op> `constant` (`f(n - 1)`).
        CallGlobalArith,
    };
    Kind kind = Kind::Jump;
    std::uint8_t op = 0; // the operator, as its opcode
    bool whenTrue = false;
    // For a comparison joined with its jump, on two integers: bit 0, 1 or 2
    // set when the jump is taken with the left operand below, equal to or
    // above the right one.
    std::uint8_t jumpOrders = 0;
    // The instructions of the unit it stands for, as the turn's budget
    // counts them.
    std::uint16_t count = 0;
    std::uint32_t to = 0;
    std::uint32_t a = 0;
    std::uint32_t target = 0;
    Register constant; // holds no storage
};

struct PureFunction {
    std::vector<PureStep> steps;
    // Per plain parameter, in the order the arguments bind: its slot. A name
    // given twice has one slot, which the later argument takes.
    std::vector<std::uint32_t> parameterSlots;
    // The slot of the one parameter of a function of one, or NoParameter.
    static constexpr std::uint32_t NoParameter = 0xFFFFFFFF;
    std::uint32_t onlyParameter = NoParameter;
    // The globals the body reads, by name: bound once per pure run.
    std::vector<std::string> globals;
    // Slots of a frame: the parameters', then one per place of the stack.
    std::uint32_t frameSize = 0;
    // The instructions that enter a call (the unit's start and its
    // parameters), as the turn's budget counts them.
    std::uint16_t entryCount = 0;
};

} // namespace qv2core
