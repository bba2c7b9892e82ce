// The script machine's view of a verified unit, decoded once before its first
// run: the fused operations and library member calls the instruction loop
// runs as one step.
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineShared.h"

#include "engine/script/ByteCodeVerifier.h"
#include "engine/value/ByteCode.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qv2core {
namespace {

using bytecode::Op;
using namespace machine;

// The operator that the instructions from the VAR at `at` (after the PUSH of
// `firstName`) make with it, as the machine runs it fused; false when they
// make none.
bool decodeFused(std::uint8_t const* code, std::uint64_t at, char const* firstName, std::string_view const* literals,
                 FusedOperation& f)
{
    std::uint64_t p = at + 1;
    if (code[p] != bytecode::byteOf(Op::PUSH))
        return false;
    f.first = firstName;
    f.count = 3; // the VAR, the second PUSH and the operator
    std::uint8_t type = code[p + 1];
    if (type == V_STRING && code[p + 4] == bytecode::byteOf(Op::ADDSET) &&
        code[p + 5] == bytecode::byteOf(Op::POP)) {
        // A text literal appended, as a statement.
        // Pushed, the literal is borrowed up to its first zero byte, as the
        // text the addition appends.
        f.appended = literals[codeU16(code + p + 2)].data();
        f.appendedLength = static_cast<std::uint32_t>(std::strlen(f.appended));
        f.op = bytecode::byteOf(Op::ADD);
        f.compound = true;
        f.joined = true;
        f.count = 4; // the VAR, the PUSH, the ADDSET and the POP
        f.end = p + 6;
        return true;
    }
    if (type == V_STRING) {
        if (code[p + 4] != bytecode::byteOf(Op::VAR))
            return false;
        f.second = literals[codeU16(code + p + 2)].data();
        ++f.count;
        p += 5;
    } else {
        int width = numericConstant(type, code + p + 2, f.constant);
        if (width < 0)
            return false;
        p += 2 + static_cast<std::uint64_t>(width);
    }
    auto const op = static_cast<Op>(code[p]);
    f.compound = op == Op::ADDSET || op == Op::SUBSET || op == Op::MULSET || op == Op::DIVSET;
    f.test = op >= Op::EQ && op <= Op::LE;
    if (!f.compound && !f.test && op != Op::ADD && op != Op::SUB && op != Op::MUL && op != Op::DIV && op != Op::AND)
        return false;
    f.op = f.compound ? compoundOperator(code[p]) : code[p];
    auto const next = static_cast<Op>(code[p + 1]);
    f.joined = f.compound ? next == Op::POP : (f.test && (next == Op::JT || next == Op::JF));
    f.end = p + 1;
    if (f.joined) {
        ++f.count;
        ++f.end;
        if (f.test) {
            f.jumpWhenTrue = next == Op::JT;
            f.target = f.end + static_cast<std::int64_t>(codeI32(code + f.end));
            f.end += 4;
        }
    }
    return true;
}

// A compound assignment of a library call with one variable as its argument
// to the variable pushed before the VAR at `at`, as a statement: the VAR, the
// call's instructions from the PUSH of its first name (see MemberCall), the
// assignment and its POP. False for anything else.
template <class MemberCallOf>
bool decodeNumberCall(std::uint8_t const* code, std::size_t size, std::uint64_t at, char const* firstName,
                      IExec::Unit const& unit, MemberCallOf&& memberCallOf, FusedOperation& f)
{
    std::uint64_t const p = at + 1;
    if (p + 4 >= size || code[p] != bytecode::byteOf(Op::PUSH) || code[p + 1] != V_STRING ||
        code[p + 4] != bytecode::byteOf(Op::VAR))
        return false;
    std::int32_t const site = memberCallOf(p + 4);
    if (site < 0)
        return false;
    MemberCall const& call = unit.memberCalls[static_cast<std::size_t>(site)];
    if (call.argument < 0 || call.call + 1 >= size)
        return false;
    auto const assignment = static_cast<Op>(code[call.call]);
    if ((assignment != Op::ADDSET && assignment != Op::SUBSET && assignment != Op::MULSET && assignment != Op::DIVSET) ||
        code[call.call + 1] != bytecode::byteOf(Op::POP))
        return false;
    f.first = firstName;
    f.second = unit.layout.literals[static_cast<std::size_t>(call.argument)].data();
    f.chainStart = unit.layout.literals[codeU16(code + p + 2)].data();
    f.chainSite = p + 4;
    f.memberCall = site;
    f.op = compoundOperator(code[call.call]);
    f.compound = true;
    f.joined = true;
    // The VAR, the PUSH of the chain's first name, the call, the assignment
    // and the POP.
    f.count = 2 + call.steps + 2;
    f.end = call.call + 2;
    return true;
}

FusedForm fusedFormOf(FusedOperation const& f, std::uint8_t kind)
{
    if (f.memberCall >= 0)
        return f.op == bytecode::byteOf(Op::ADD) ? FusedForm::AddNumberCall : FusedForm::NumberCall;
    if (f.appended)
        return FusedForm::AppendText;
    if (!f.joined)
        return FusedForm::Single;
    if (f.compound) {
        if (kind == K_DOUBLE)
            return f.op == bytecode::byteOf(Op::ADD) ? FusedForm::AddDouble : FusedForm::Arith;
        if (f.op == bytecode::byteOf(Op::ADD))
            return FusedForm::AddInteger;
        return f.op == bytecode::byteOf(Op::SUB) ? FusedForm::SubInteger : FusedForm::Arith;
    }
    if (kind != K_INT)
        return FusedForm::Compare;
    // An integer form tells whether the jump is taken: the relation itself
    // before JT, its opposite before JF.
    bool const when = f.jumpWhenTrue;
    switch (static_cast<Op>(f.op)) {
    case Op::LT: return when ? FusedForm::LessInteger : FusedForm::GreaterEqualInteger;
    case Op::LE: return when ? FusedForm::LessEqualInteger : FusedForm::GreaterInteger;
    case Op::GT: return when ? FusedForm::GreaterInteger : FusedForm::LessEqualInteger;
    case Op::GE: return when ? FusedForm::GreaterEqualInteger : FusedForm::LessInteger;
    case Op::EQ: return when ? FusedForm::EqualInteger : FusedForm::NotEqualInteger;
    case Op::NE: return when ? FusedForm::NotEqualInteger : FusedForm::EqualInteger;
    default: return FusedForm::Compare;
    }
}

// Per literal of a verified unit: whether a run may look it up as the name
// of a variable (see Machine::decode), gathered from the instructions the
// verifier marked.
class NamedLiterals {
public:
    NamedLiterals(std::string_view text, std::size_t count)
        : code_(reinterpret_cast<std::uint8_t const*>(text.data())), size_(text.size()), named_(count, false)
    {
    }

    // A VAR: `literal` is the name of the PUSH just before it, or -1 when
    // another instruction comes before it.
    void var(std::int32_t literal)
    {
        if (literal >= 0)
            named_[static_cast<std::size_t>(literal)] = true;
        else
            computed_ = true;
    }

    // Any other marked instruction at `pc`.
    void visit(std::size_t pc, std::uint8_t op)
    {
        std::size_t const at = pc + 1;
        switch (bytecode::opInfo(op).operands) {
        case bytecode::Operands::Rel32:
            jump(at);
            break;
        case bytecode::Operands::TypedRel32:
            // In CASE every constant has a fixed width.
            jump(at + 1 + static_cast<std::size_t>(ByteCodeVerifier::fixedPayload(code_[at], true)));
            break;
        case bytecode::Operands::TwoRel32:
            jump(at);
            jump(at + 4);
            break;
        default:
            break;
        }
        switch (static_cast<Op>(op)) {
        case Op::EACH:
        case Op::NEXT:
        case Op::MORE:
            named_[codeU16(code_ + at)] = true;
            break;
        default:
            break;
        }
    }

    // The flags, once every marked instruction was visited.
    std::vector<bool> result()
    {
        if (computed_)
            named_.assign(named_.size(), true);
        return std::move(named_);
    }

private:
    // A jump may bring another value to a VAR it leads to: a VAR after
    // another instruction makes every literal a name anyway, and one after a
    // PUSH of a name then may take a name made at run time.
    void jump(std::size_t operand)
    {
        std::int64_t const target = static_cast<std::int64_t>(operand) + codeI32(code_ + operand);
        if (target >= 0 && static_cast<std::size_t>(target) < size_ &&
            code_[static_cast<std::size_t>(target)] == bytecode::byteOf(Op::VAR))
            computed_ = true;
    }

    std::uint8_t const* code_;
    std::size_t size_;
    std::vector<bool> named_;
    bool computed_ = false;
};

// The member calls decoded so far, and the places the unit's list has for
// them.
struct DecodedCalls {
    std::size_t count = 0;
    std::size_t room = 0;
};

// The library call through a member chain (see MemberCall) that the VAR at
// `var`, after the PUSH of a name, begins, added to the unit's calls; none
// for anything else. The unit is verified: every instruction lies whole, a
// name's literal index lies inside the table, and the body ends with END,
// so the instruction after any other begins inside the unit and none of the
// reads below needs a bound. At most `callsAhead` calls, this one among
// them, are still to come: the list is made that long at once, and cut to
// the calls decoded at the end.
[[gnu::always_inline]] inline void decodeMemberCall(std::uint8_t const* code, std::size_t var, std::size_t callsAhead,
                                                  DecodedCalls& decoded, IExec::Unit& unit)
{
    // A PUSH of a name: four bytes, its literal index at at + 2.
    auto pushesName = [code](std::size_t at) {
        return code[at] == bytecode::byteOf(Op::PUSH) && code[at + 1] == V_STRING;
    };
    std::size_t at = var + 1;
    if (!pushesName(at) || code[at + 4] != bytecode::byteOf(Op::MEMBER))
        return;
    if (decoded.count == decoded.room) {
        decoded.room = decoded.count + callsAhead;
        unit.memberCalls.resize(decoded.room);
    }
    MemberCall& call = unit.memberCalls[decoded.count];
    int links = 0;
    do {
        call.keys[links++] = codeU16(code + at + 2);
        at += 5;
    } while (links < MemberCall::MaxLinks && pushesName(at) && code[at + 4] == bytecode::byteOf(Op::MEMBER));
    if (code[at] != bytecode::byteOf(Op::ARGS)) {
        // A chain read without a call (rare): its place stays free.
        call = MemberCall{};
        return;
    }
    unit.stepAt[var] = IExec::Unit::memberCallEntry(static_cast<std::int32_t>(decoded.count++));
    call.links = links;
    call.argsSteps = 2 * links + 1;
    call.args = at + 1;
    call.steps = 1 + call.argsSteps;
    if (pushesName(at + 1) && code[at + 5] == bytecode::byteOf(Op::VAR) &&
        code[at + 6] == bytecode::byteOf(Op::CALL)) {
        call.argument = codeU16(code + at + 3);
        call.callSteps = 3;
        call.call = at + 7;
        call.steps += call.callSteps;
    }
}

} // namespace

std::vector<bool> Machine::decode(std::string_view text, IExec::Unit& unit)
{
    auto const* code = reinterpret_cast<std::uint8_t const*>(text.data());
    std::string_view const* literals = unit.layout.literals.data();
    // The verifier's table of where instructions begin: -1 at each, as the
    // machine reads an instruction that begins nothing.
    unit.stepAt = std::move(unit.layout.steps);
    unit.layout.steps = {};
    NamedLiterals named(text, unit.layout.literals.size());
    // The library call that the VAR at `var`, an instruction after the PUSH
    // of a name, begins, or -1; each VAR decoded once, in the order of the
    // code, whether asked for by the fused operation before it or as the
    // walk comes to it.
    std::size_t decodedVar = text.size();
    // The marked instructions of the verified body: an operator and a
    // library call run as one step only from the PUSH of a name that an
    // instruction begins, before a VAR, and the machine consults the tables
    // only there.
    std::vector<std::size_t> const marked = std::move(unit.layout.marked);
    unit.layout.marked = {};
    std::size_t const markCount = marked.size();
    std::size_t i = 0;
    DecodedCalls calls;
    auto memberCallOf = [&](std::size_t var) __attribute__((always_inline)) -> std::int32_t {
        if (var != decodedVar) {
            decodedVar = var;
            // Each call's VAR is marked, after its name's PUSH: the calls
            // still to come are at most half the marks from here on.
            decodeMemberCall(code, var, (markCount - i) / 2 + 1, calls, unit);
        }
        return IExec::Unit::memberCallOf(unit.stepAt[var]);
    };
    for (; i < markCount; ++i) {
        std::size_t pc = marked[i];
        std::uint8_t const op = code[pc];
        // The walk marks a PUSH only for a name just before a VAR, and marks
        // that VAR next: the pair is decoded at the VAR, which reads the
        // name (four bytes back, its literal index at `at`).
        bool const afterName = static_cast<Op>(op) == Op::PUSH;
        if (afterName) {
            ++i;
            pc += 4;
        } else if (static_cast<Op>(op) != Op::VAR) {
            named.visit(pc, op);
            continue;
        }
        std::size_t const at = pc - 2;
        named.var(afterName ? codeU16(code + at) : -1);
        // A VAR that begins a library call begins no fused operation.
        if (!afterName || memberCallOf(pc) >= 0)
            continue;
        FusedOperation f;
        char const* const name = literals[codeU16(code + at)].data();
        bool decoded = decodeFused(code, pc, name, literals, f);
        if (!decoded) {
            f = FusedOperation{};
            decoded = decodeNumberCall(code, text.size(), pc, name, unit, memberCallOf, f);
        }
        if (decoded) {
            f.index = static_cast<std::int32_t>(unit.fused.size());
            f.start = pc - 4;
            unit.stepAt[pc] = f.index;
            unit.fused.push_back(f);
        }
    }
    // The calls' list was made as long as the marks allowed; a unit keeps
    // only the room it uses when that was far more.
    unit.memberCalls.resize(calls.count);
    if (unit.memberCalls.capacity() > 2 * unit.memberCalls.size() + 16)
        unit.memberCalls.shrink_to_fit();
    // The fused operation that a PUSH of a name at `at` begins, or -1.
    auto fusedFrom = [&](std::uint64_t at) -> std::int32_t {
        // The PUSH is four bytes: opcode, type, literal index.
        if (at + 4 >= text.size() || code[at] != bytecode::byteOf(Op::PUSH) || code[at + 1] != V_STRING)
            return -1;
        std::int32_t const entry = unit.stepAt[at + 4];
        return entry >= 0 ? entry : -1;
    };
    for (FusedOperation& f : unit.fused) {
        if (!f.joined)
            continue;
        std::uint64_t const places[2] = {f.end, f.target};
        for (int way = 0; way < (f.test ? 2 : 1); ++way) {
            std::uint64_t at = places[way];
            if (at < text.size() && code[at] == bytecode::byteOf(Op::JMP)) {
                // Verified: the target lies on an instruction of the body.
                at = at + 1 + static_cast<std::int64_t>(codeI32(code + at + 1));
                f.afterJump[way] = true;
            }
            f.after[way] = fusedFrom(at);
        }
    }
    for (FusedOperation& f : unit.fused) {
        for (int way = 0; way < 2; ++way) {
            if (f.after[way] < 0)
                continue;
            f.afterOp[way] = &unit.fused[static_cast<std::size_t>(f.after[way])];
            f.afterSteps[way] = f.afterJump[way] ? 2 : 1;
            f.afterNeeds[way] = f.afterSteps[way] + unit.fused[static_cast<std::size_t>(f.after[way])].count;
        }
        for (std::uint8_t kind : {K_UINT, K_INT, K_DOUBLE})
            f.forms[kind - K_UINT] = static_cast<std::uint8_t>(fusedFormOf(f, kind));
        for (int way = 0; way < 2; ++way) {
            f.chainSteps[way] = f.count + f.afterSteps[way];
            f.chainNeeds[way] = f.afterOp[way] ? f.count + f.afterNeeds[way] : std::numeric_limits<int>::max();
        }
        // A library call and an appended text run only in a chain's pass
        // (see runFused).
        f.lone = !f.afterOp[0] && !f.afterOp[1] && f.memberCall < 0 && !f.appended;
    }
    // The loops a test closes: from the test back to the test through one
    // or two joined assignments.
    auto assignment = [](FusedOperation const* f) { return f && f->joined && !f->test; };
    for (FusedOperation& f : unit.fused) {
        if (!f.test || !f.joined)
            continue;
        for (int way = 0; way < 2 && f.loopWay < 0; ++way) {
            FusedOperation const* const first = f.afterOp[way];
            if (!assignment(first))
                continue;
            FusedOperation const* const second = first->afterOp[0];
            if (second == &f) {
                f.loopLength = 1;
            } else if (assignment(second) && second->afterOp[0] == &f) {
                f.loopLength = 2;
                f.loop[1] = second;
            } else {
                continue;
            }
            f.loopWay = static_cast<std::int8_t>(way);
            f.loop[0] = first;
            f.loopSteps = f.chainSteps[way] + first->chainSteps[0] + (f.loopLength == 2 ? second->chainSteps[0] : 0);
        }
    }
    return named.result();
}

} // namespace qv2core
