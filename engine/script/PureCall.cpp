// Pure calls: decoding a unit's pure form, and running a call of it (and the
// pure calls it makes) on frames of slots instead of virtual threads.
#include "engine/script/ByteCodeVerifier.h"
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineLimits.h"
#include "engine/script/ScriptGlobals.h"
#include "engine/value/ByteCode.h"

#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace qv2core {
namespace {

using bytecode::Op;

// Largest frame a pure form may have: a body that needs more stack is run as
// any other.
constexpr std::uint32_t MaxPureFrame = 1024;

// What the stack holds before an instruction, as every way to it must agree:
// its depth above the root scope's slot (which is depth 0), the depths of the
// open scopes' slots, and the depths of the open argument marks.
struct StackShape {
    std::int32_t depth = 0;
    std::vector<std::int32_t> scopes;
    std::vector<std::int32_t> marks;
    bool operator==(StackShape const&) const = default;
    std::int32_t floor() const { return scopes.empty() ? 0 : scopes.back(); }
    // Whether `n` operands lie above the innermost scope's slot.
    bool has(std::int32_t n) const { return depth - n >= floor(); }
};

// One instruction of the body as the pure form sees it.
struct Decoded {
    bool reached = false;
    StackShape shape;
    // The step it becomes, with its own count; a step that is none (a
    // scope, a mark, a POP) hands its count to the step after it.
    bool emits = false;
    PureStep step;
    std::uint16_t count = 1;
    // The jump target it goes to, if any (a position in the code).
    std::size_t jumpTo = 0;
    bool jumps = false;
    // Its index among the steps.
    std::uint32_t index = 0;
};

// Whether a step may go on elsewhere than to the step after it.
bool jumpsFrom(PureStep const& step)
{
    using Kind = PureStep::Kind;
    return step.kind == Kind::CompareJump || step.kind == Kind::JumpIf || step.kind == Kind::Jump ||
           step.kind == Kind::CompareJumpConstant || step.kind == Kind::CompareJumpCopyConstant;
}

// Replaces each pair of steps that `join` makes one of, where no jump lands
// on the second, by that one step, which counts the instructions of both.
template <typename Join>
void joinPairs(std::vector<PureStep>& steps, Join join)
{
    std::vector<bool> landed(steps.size(), false);
    for (PureStep const& step : steps)
        if (jumpsFrom(step))
            landed[step.target] = true;
    std::vector<PureStep> joined;
    std::vector<std::uint32_t> indexOf(steps.size(), 0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        indexOf[i] = static_cast<std::uint32_t>(joined.size());
        if (i + 1 < steps.size() && !landed[i + 1]) {
            if (std::optional<PureStep> one = join(steps[i], steps[i + 1])) {
                one->count = static_cast<std::uint16_t>(
                    std::min<std::uint32_t>(std::uint32_t{steps[i].count} + steps[i + 1].count, 0xFFFF));
                joined.push_back(*one);
                indexOf[i + 1] = indexOf[i];
                ++i;
                continue;
            }
        }
        joined.push_back(steps[i]);
    }
    for (PureStep& step : joined)
        if (jumpsFrom(step))
            step.target = indexOf[step.target];
    steps = std::move(joined);
}

// Joins a step with the steps that push its operands just before it, where no
// jump lands between them: a constant right operand, then a parameter's copy
// as the left one (a copy returned is returned from its parameter's slot).
// The joined step counts the instructions of all of them; the places the
// pushes filled are read by nothing after the step, which takes them off.
void joinOperands(std::vector<PureStep>& steps)
{
    using Kind = PureStep::Kind;
    joinPairs(steps, [](PureStep const& push, PureStep const& use) -> std::optional<PureStep> {
        if (push.kind != Kind::Constant || use.a != push.to || use.to + 1 != push.to)
            return std::nullopt;
        if (use.kind != Kind::Arith && use.kind != Kind::CompareJump)
            return std::nullopt;
        PureStep one = use;
        one.kind = use.kind == Kind::Arith ? Kind::ArithConstant : Kind::CompareJumpConstant;
        one.constant = push.constant;
        return one;
    });
    joinPairs(steps, [](PureStep const& copy, PureStep const& use) -> std::optional<PureStep> {
        if (copy.kind != Kind::Copy || use.to != copy.to)
            return std::nullopt;
        PureStep one = use;
        switch (use.kind) {
        case Kind::ArithConstant: one.kind = Kind::ArithCopyConstant; break;
        case Kind::CompareJumpConstant: one.kind = Kind::CompareJumpCopyConstant; break;
        case Kind::Return: one.to = copy.a; return one;
        default: return std::nullopt;
        }
        one.a = copy.a;
        return one;
    });
    // An operator whose value is returned at once (`return(a + b)`).
    joinPairs(steps, [](PureStep const& arith, PureStep const& use) -> std::optional<PureStep> {
        if (arith.kind != Kind::Arith || use.kind != Kind::Return || use.to != arith.to)
            return std::nullopt;
        PureStep one = arith;
        one.kind = Kind::ArithReturn;
        return one;
    });
}

// A Call of a function that a Global step fetched just before the steps that
// compute its arguments, where no jump lands or leaves in between, becomes
// one CallGlobal: the global is read when the call is made (nothing a pure
// form runs changes a global), and the call counts the Global's instructions.
void callGlobalsDirectly(std::vector<PureStep>& steps)
{
    using Kind = PureStep::Kind;
    auto const jumps = jumpsFrom;
    std::vector<bool> landed(steps.size(), false);
    for (PureStep const& step : steps)
        if (jumps(step))
            landed[step.target] = true;
    std::vector<bool> removed(steps.size(), false);
    for (std::size_t call = 0; call < steps.size(); ++call) {
        if (steps[call].kind != Kind::Call)
            continue;
        std::uint32_t const slot = steps[call].to;
        // Back over the argument steps, each writing above the callee's slot.
        std::size_t at = call;
        while (at > 0 && !landed[at] && !removed[at - 1] && steps[at - 1].to > slot && !jumps(steps[at - 1]) &&
               steps[at - 1].kind != Kind::Return && steps[at - 1].kind != Kind::ReturnNothing)
            --at;
        if (at == 0 || landed[at] || removed[at - 1])
            continue;
        PureStep const& fetch = steps[at - 1];
        if (fetch.kind != Kind::Global || fetch.to != slot)
            continue;
        PureStep& direct = steps[call];
        direct.kind = Kind::CallGlobal;
        direct.target = fetch.a;
        direct.count = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{direct.count} + fetch.count, 0xFFFF));
        removed[at - 1] = true;
    }
    std::vector<PureStep> kept;
    std::vector<std::uint32_t> indexOf(steps.size() + 1, 0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        indexOf[i] = static_cast<std::uint32_t>(kept.size());
        if (!removed[i])
            kept.push_back(steps[i]);
    }
    for (PureStep& step : kept)
        if (jumps(step))
            step.target = indexOf[step.target];
    steps = std::move(kept);
}

// A CallGlobal of one argument made by an ArithCopyConstant just before it
// (`f(n - 1)`) becomes one CallGlobalArith, which computes the argument
// straight into the callee's parameter.
void joinArgumentsOfCalls(std::vector<PureStep>& steps)
{
    using Kind = PureStep::Kind;
    joinPairs(steps, [](PureStep const& arith, PureStep const& call) -> std::optional<PureStep> {
        if (arith.kind != Kind::ArithCopyConstant || call.kind != Kind::CallGlobal || call.a != 1 ||
            arith.to != call.to + 1)
            return std::nullopt;
        PureStep one = arith;
        one.kind = Kind::CallGlobalArith;
        one.to = call.to;
        one.target = call.target;
        return one;
    });
}

// PureStep::jumpOrders of a step.
std::uint8_t jumpOrders(PureStep const& step)
{
    using Kind = PureStep::Kind;
    if (step.kind != Kind::CompareJump && step.kind != Kind::CompareJumpConstant &&
        step.kind != Kind::CompareJumpCopyConstant)
        return 0;
    constexpr std::uint8_t Below = 1, Equal = 2, Above = 4;
    std::uint8_t orders = 0;
    switch (static_cast<bytecode::Op>(step.op)) {
    case bytecode::Op::LT: orders = Below; break;
    case bytecode::Op::LE: orders = Below | Equal; break;
    case bytecode::Op::GT: orders = Above; break;
    case bytecode::Op::GE: orders = Above | Equal; break;
    case bytecode::Op::EQ: orders = Equal; break;
    case bytecode::Op::NE: orders = Below | Above; break;
    default: return 0;
    }
    return step.whenTrue ? orders : static_cast<std::uint8_t>(orders ^ (Below | Equal | Above));
}

// Builds the pure form of a verified unit, or nothing.
class PureDecoder {
public:
    // What the decoder reads of a verified unit: where the instructions
    // after its prologue of plain parameters begin, its literals, the
    // root-scope variables of the plain parameters in their order, and the
    // variables' names.
    struct Source {
        std::string_view code;
        std::size_t start;
        std::vector<std::string_view> const& literals;
        std::vector<std::uint32_t> parameterSlots;
        std::vector<std::string_view> const& slotNames;
        // The variable of a pool literal, -1 for none.
        std::function<int(char const*)> slotOf;
    };

    explicit PureDecoder(Source const& source)
        : code_(reinterpret_cast<std::uint8_t const*>(source.code.data())), size_(source.code.size()), unit_(source)
    {
    }

    std::unique_ptr<PureFunction const> decode()
    {
        // The prologue binds every parameter by value: the plain parameters
        // are all of them.
        std::size_t const start = unit_.start;
        if (start + 4 < size_ && code_[start] == bytecode::byteOf(Op::PUSH) && code_[start + 1] == V_STRING) {
            auto const param = static_cast<Op>(code_[start + 4]);
            if (param == Op::PARAM || param == Op::PARAMREF || param == Op::PARAMS || param == Op::PARAMSREF)
                return nullptr;
        }
        auto function = std::make_unique<PureFunction>();
        for (std::uint32_t slot : unit_.parameterSlots)
            function->parameterSlots.push_back(localOf(slot));
        locals_ = static_cast<std::uint32_t>(localSlots_.size());
        function->entryCount = static_cast<std::uint16_t>(1 + 2 * unit_.parameterSlots.size());

        std::vector<std::size_t> work;
        StackShape entry;
        entry.scopes.push_back(0); // the root scope
        if (!reach(start, entry, work))
            return nullptr;
        while (!work.empty()) {
            std::size_t const pc = work.back();
            work.pop_back();
            if (!decodeAt(pc, work))
                return nullptr;
        }
        // Steps in the order of the code, each with the counts of the
        // instructions before it that emit none.
        std::uint32_t pendingCount = 0;
        std::uint32_t index = 0;
        for (auto& [pc, d] : decoded_) {
            if (!d.emits) {
                pendingCount += d.count;
                continue;
            }
            d.index = index++;
            d.step.count = static_cast<std::uint16_t>(std::min<std::uint32_t>(pendingCount + d.count, 0xFFFF));
            pendingCount = 0;
        }
        // Every jump goes to the step that its target begins or, for a
        // target that emits none, the next one (where that one goes on).
        for (auto& [pc, d] : decoded_) {
            if (!d.emits)
                continue;
            if (d.jumps) {
                auto target = decoded_.lower_bound(d.jumpTo);
                while (target != decoded_.end() && !target->second.emits)
                    ++target;
                if (target == decoded_.end())
                    return nullptr;
                d.step.target = target->second.index;
            }
            function->steps.push_back(d.step);
        }
        if (function->steps.empty())
            return nullptr;
        joinOperands(function->steps);
        callGlobalsDirectly(function->steps);
        joinArgumentsOfCalls(function->steps);
        for (PureStep& step : function->steps)
            step.jumpOrders = jumpOrders(step);
        function->globals = std::move(globalNames_);
        function->frameSize = locals_ + static_cast<std::uint32_t>(maxDepth_) + 1;
        if (function->parameterSlots.size() == 1)
            function->onlyParameter = function->parameterSlots.front();
        if (function->frameSize > MaxPureFrame)
            return nullptr;
        return function;
    }

private:
    std::uint32_t localOf(std::uint32_t rootSlot)
    {
        auto [entry, added] = localSlots_.try_emplace(rootSlot, static_cast<std::uint32_t>(localSlots_.size()));
        return entry->second;
    }
    bool isParameter(std::uint32_t rootSlot) const { return localSlots_.count(rootSlot) > 0; }
    std::uint32_t globalOf(std::uint32_t rootSlot)
    {
        auto [entry, added] = globalSlots_.try_emplace(rootSlot, static_cast<std::uint32_t>(globalNames_.size()));
        if (added)
            globalNames_.emplace_back(unit_.slotNames[rootSlot]);
        return entry->second;
    }
    // The frame slot of the stack place at `depth`.
    std::uint32_t place(std::int32_t depth) const { return locals_ + static_cast<std::uint32_t>(depth); }

    // Marks `pc` reached with `shape`: false when it was reached before with
    // another shape, or lies inside an instruction taken with the one
    // before it.
    bool reach(std::size_t pc, StackShape const& shape, std::vector<std::size_t>& work)
    {
        if (pc >= size_ || inside_.count(pc))
            return false;
        Decoded& d = decoded_[pc];
        if (d.reached)
            return d.shape == shape;
        d.reached = true;
        d.shape = shape;
        maxDepth_ = std::max(maxDepth_, shape.depth);
        work.push_back(pc);
        return true;
    }

    bool decodeAt(std::size_t pc, std::vector<std::size_t>& work)
    {
        Decoded& d = decoded_[pc];
        StackShape shape = d.shape;
        auto const op = static_cast<Op>(code_[pc]);
        std::uint8_t const byte = code_[pc];
        auto emit = [&](PureStep::Kind kind, std::uint32_t to, std::uint32_t a = 0) {
            d.emits = true;
            d.step.kind = kind;
            d.step.op = byte;
            d.step.to = to;
            d.step.a = a;
        };
        auto jumpTarget = [&](std::size_t operand) {
            return static_cast<std::size_t>(static_cast<std::int64_t>(operand) + codeI32(code_ + operand));
        };
        // Goes on at `next` with `shape`, the positions from `pc` to it
        // taken as this one instruction.
        auto goOn = [&](std::size_t next) {
            for (std::size_t inner = pc + 1; inner < next; ++inner)
                if (decoded_.count(inner))
                    return false;
            for (std::size_t inner = pc + 1; inner < next; ++inner)
                inside_.insert(inner);
            return reach(next, shape, work);
        };
        switch (op) {
        case Op::PUSH: {
            std::uint8_t const type = code_[pc + 1];
            std::uint8_t const* payload = code_ + pc + 2;
            if (type == V_STRING) {
                // Only the look-up of a name: a parameter or a global.
                std::size_t const var = pc + 4;
                if (var >= size_ || code_[var] != bytecode::byteOf(Op::VAR))
                    return false;
                std::string_view const name = unit_.literals[codeU16(payload)];
                int const slot = unit_.slotOf(name.data());
                if (slot < static_cast<int>(bytecode::FirstPoolLiteral))
                    return false;
                auto const rootSlot = static_cast<std::uint32_t>(slot);
                ++shape.depth;
                if (isParameter(rootSlot))
                    emit(PureStep::Kind::Copy, place(shape.depth), localOf(rootSlot));
                else
                    emit(PureStep::Kind::Global, place(shape.depth), globalOf(rootSlot));
                d.count = 2;
                return goOn(var + 1);
            }
            Register constant;
            int width = 0;
            if (type == V_BOOLEAN) {
                constant.data.u = payload[0] & 1;
                constant.tag = K_BOOL;
                width = 1;
            } else if ((width = numericConstant(type, payload, constant)) < 0) {
                // A type without payload pushes nothing (an empty slot);
                // every other constant makes a value the form does not hold.
                if (type == V_OK || type == V_ERROR || ByteCodeVerifier::fixedPayload(type, false) != 0)
                    return false;
                width = 0;
            }
            ++shape.depth;
            emit(PureStep::Kind::Constant, place(shape.depth));
            d.step.constant = constant;
            return goOn(pc + 2 + static_cast<std::size_t>(width));
        }
        case Op::ARGS:
            shape.marks.push_back(shape.depth);
            return goOn(pc + 1);
        case Op::CALL: {
            if (shape.marks.empty())
                return false;
            std::int32_t const mark = shape.marks.back();
            if (mark > shape.depth || mark <= shape.floor())
                return false;
            emit(PureStep::Kind::Call, place(mark), static_cast<std::uint32_t>(shape.depth - mark));
            shape.marks.pop_back();
            shape.depth = mark;
            return goOn(pc + 1);
        }
        case Op::ADD:
        case Op::SUB:
        case Op::MUL:
        case Op::DIV:
        case Op::AND:
            if (!shape.has(2))
                return false;
            emit(PureStep::Kind::Arith, place(shape.depth - 1), place(shape.depth));
            --shape.depth;
            return goOn(pc + 1);
        case Op::OR:
        case Op::XOR:
            // No effect but dropping the right operand.
            if (shape.has(2))
                --shape.depth;
            return goOn(pc + 1);
        case Op::EQ:
        case Op::NE:
        case Op::GT:
        case Op::LT:
        case Op::GE:
        case Op::LE: {
            if (!shape.has(2))
                return false;
            std::size_t const next = pc + 1;
            auto const after = next < size_ ? static_cast<Op>(code_[next]) : Op::END;
            if ((after == Op::JT || after == Op::JF) && decoded_.count(next) == 0 && jumpsTo_.count(next) == 0) {
                // The test and its jump as one step.
                emit(PureStep::Kind::CompareJump, place(shape.depth - 1), place(shape.depth));
                d.step.whenTrue = after == Op::JT;
                d.count = 2;
                d.jumps = true;
                d.jumpTo = jumpTarget(next + 1);
                shape.depth -= 2;
                jumpsTo_.insert(d.jumpTo);
                if (!reach(d.jumpTo, shape, work))
                    return false;
                return goOn(next + 5);
            }
            emit(PureStep::Kind::Compare, place(shape.depth - 1), place(shape.depth));
            --shape.depth;
            return goOn(pc + 1);
        }
        case Op::JT:
        case Op::JF:
            if (!shape.has(1))
                return false;
            emit(PureStep::Kind::JumpIf, place(shape.depth));
            d.step.whenTrue = op == Op::JT;
            d.jumps = true;
            d.jumpTo = jumpTarget(pc + 1);
            --shape.depth;
            jumpsTo_.insert(d.jumpTo);
            if (!reach(d.jumpTo, shape, work))
                return false;
            return goOn(pc + 5);
        case Op::JMP:
            emit(PureStep::Kind::Jump, 0);
            d.jumps = true;
            d.jumpTo = jumpTarget(pc + 1);
            jumpsTo_.insert(d.jumpTo);
            for (std::size_t inner = pc + 1; inner < pc + 5; ++inner)
                inside_.insert(inner);
            return reach(d.jumpTo, shape, work);
        case Op::POP:
            if (shape.has(1))
                --shape.depth;
            return goOn(pc + 1);
        case Op::SCOPE:
            ++shape.depth;
            shape.scopes.push_back(shape.depth);
            return goOn(pc + 1);
        case Op::ENDSCOPE: {
            // The root scope stays open to the end of the call.
            if (shape.scopes.size() < 2)
                return false;
            std::int32_t const slot = shape.scopes.back();
            shape.scopes.pop_back();
            if (shape.depth >= slot)
                shape.depth = slot - 1;
            while (!shape.marks.empty() && shape.marks.back() >= slot)
                shape.marks.pop_back();
            return goOn(pc + 1);
        }
        case Op::NOT:
            return goOn(pc + 1);
        case Op::RET:
            if (shape.has(1))
                emit(PureStep::Kind::Return, place(shape.depth));
            else
                emit(PureStep::Kind::ReturnNothing, 0);
            return true;
        case Op::END:
            emit(PureStep::Kind::ReturnNothing, 0);
            return true;
        default:
            // Bytes that are no instruction have no effect; every other
            // instruction is one the pure form does not run.
            if (bytecode::opInfo(byte).mnemonic.empty())
                return goOn(pc + 1);
            return false;
        }
    }

    std::uint8_t const* code_;
    std::size_t size_;
    Source const& unit_;
    // The instructions reached, by position.
    std::map<std::size_t, Decoded> decoded_;
    std::unordered_map<std::uint32_t, std::uint32_t> localSlots_;
    std::unordered_map<std::uint32_t, std::uint32_t> globalSlots_;
    std::vector<std::string> globalNames_;
    std::uint32_t locals_ = 0;
    std::int32_t maxDepth_ = 0;
    // Positions inside an instruction (or inside two taken as one step),
    // and positions some jump goes to.
    std::unordered_set<std::size_t> inside_;
    std::unordered_set<std::size_t> jumpsTo_;
};

// A program that a pure run calls: its pure form and the globals it reads,
// bound when the run first called it.
struct PureCallee {
    IExec const* program = nullptr;
    // The unit, held while the run goes on; empty when the calling thread
    // runs that program's code and holds it.
    std::shared_ptr<void const> held;
    PureFunction const* function = nullptr;
    std::vector<Register*> globals;
    // What a call and a return read of the function, kept here so that each
    // is one load from the callee.
    PureStep const* steps = nullptr;
    std::uint32_t frameSize = 0;
    std::uint32_t onlyParameter = PureFunction::NoParameter;
    std::uint16_t entryCount = 0;
};

// A caller's frame while its callee runs.
struct PureFrame {
    PureCallee const* callee;
    PureStep const* resume;
    std::uint32_t base;
    std::uint32_t result;
};

// What a pure run uses on an engine thread, kept from one run to the next.
struct PureRun {
    static constexpr std::size_t MaxCallees = 8;
    std::vector<Register> slots;
    std::vector<PureFrame> frames;
    std::array<PureCallee, MaxCallees> callees;
    std::size_t calleeCount = 0;
    StrMap* globals = nullptr;
    bool globalsFound = false;
};
thread_local PureRun pureRun __attribute__((tls_model("initial-exec")));

// Values a pure run takes as arguments and gives back: numbers, booleans and
// nothing, which own no storage.
inline bool pureValue(Register const& r)
{
    std::uint8_t const kind = r.kind();
    return kind <= K_DOUBLE || kind == K_BOOL;
}

// Binds a frame's parameters to `count` arguments, as a call's prologue
// does: a missing argument leaves its parameter empty, a name given twice
// takes the later one. False when an argument is no pure value.
inline bool bindParameters(Register* frame, PureFunction const& function, Register const* arguments,
                           std::uint32_t count)
{
    std::uint32_t i = 0;
    for (std::uint32_t slot : function.parameterSlots) {
        Register& parameter = frame[slot];
        if (i < count) {
            Register const& argument = follow(arguments[i]);
            if (!pureValue(argument))
                return false;
            parameter.data = argument.data;
            parameter.tag = static_cast<std::uint8_t>(argument.tag & ~TagGoneBits);
        } else {
            parameter = Register();
        }
        ++i;
    }
    return true;
}

// fastArith with the commonest case, integers added or subtracted, first.
QV_INLINE inline bool pureArith(std::uint8_t op, Register& left, Register const& right)
{
    if (left.kind() == K_INT && right.kind() == K_INT) {
        if (op == bytecode::byteOf(Op::ADD)) {
            left.data.u += right.data.u;
            return true;
        }
        if (op == bytecode::byteOf(Op::SUB)) {
            left.data.u -= right.data.u;
            return true;
        }
    }
    return fastArith(op, left, right);
}

// Whether a comparison step's jump is taken (`jump`); false when its operands
// are not numbers of one kind. Two integers are told apart by their order
// alone (PureStep::jumpOrders).
QV_INLINE inline bool compareJump(PureStep const& step, Register const& left, Register const& right, bool& jump)
{
    if (left.kind() == K_INT && right.kind() == K_INT) {
        std::int64_t const l = left.data.i;
        std::int64_t const r = right.data.i;
        int const order = (l > r) - (l < r) + 1;
        jump = (step.jumpOrders >> order) & 1;
        return true;
    }
    bool outcome = false;
    if (!fastCompare(step.op, left, right, outcome))
        return false;
    jump = outcome == step.whenTrue;
    return true;
}

} // namespace

void Machine::decodePure(std::string_view code, IExec::Unit& unit)
{
    PureDecoder::Source source{code, unit.layout.bodyStart + IExec::Unit::PrologueStep * unit.plainParameters.size(),
                               unit.layout.literals, {}, unit.slotNames,
                               [&unit](char const* pooled) { return unit.slotOf(pooled); }};
    for (IExec::Unit::PlainParameter const& p : unit.plainParameters)
        source.parameterSlots.push_back(p.slot);
    unit.pure = PureDecoder(source).decode();
}

Machine::PureOutcome Machine::callPure(IExec* x, IExec* program, Register const* arguments, std::uint32_t count,
                                       std::int64_t allowance, std::int64_t& used, Register& result)
{
    PureRun& run = pureRun;
    run.calleeCount = 0;
    run.globalsFound = false;
    // The callers' frames while their callees run: the first frameCount of
    // run.frames.
    std::size_t frameCount = 0;
    struct Clear {
        PureRun& run;
        ~Clear()
        {
            for (std::size_t i = 0; i < run.calleeCount; ++i)
                run.callees[i].held.reset();
            run.calleeCount = 0;
        }
    } clear{run};

    // The callee of this run for `program`, bound now; null when it has no
    // pure form (or the run has bound as many as it keeps).
    auto bindPureCallee = [&run, x](IExec* program) -> PureCallee* {
        if (run.calleeCount == PureRun::MaxCallees)
            return nullptr;
        // A program linked to a macro tells its macro when its last run ends:
        // its calls run as threads, which count as runs.
        if (!program->macro_.expired())
            return nullptr;
        PureCallee& callee = run.callees[run.calleeCount];
        IExec::Unit const* unit = nullptr;
        if (program == x || program == x->runsProgram_) {
            unit = x->unit_.get();
        } else {
            std::shared_ptr<IExec::Unit const> built = program->unit();
            unit = built.get();
            callee.held = std::move(built);
        }
        if (!unit || !unit->fault.empty() || !unit->pure) {
            callee.held.reset();
            return nullptr;
        }
        callee.program = program;
        callee.function = unit->pure.get();
        callee.steps = callee.function->steps.data();
        callee.frameSize = callee.function->frameSize;
        callee.onlyParameter = callee.function->onlyParameter;
        callee.entryCount = callee.function->entryCount;
        callee.globals.clear();
        if (!callee.function->globals.empty() && !run.globalsFound) {
            run.globalsFound = true;
            Register const* globals = &ScriptGlobals::globalVals;
            if (globals->kind() != K_MAP)
                globals = &resolveRegister(ScriptGlobals::globalVals, true);
            run.globals = globals->kind() == K_MAP ? globals->data.map : nullptr;
        }
        for (std::string const& name : callee.function->globals)
            callee.globals.push_back(run.globals ? findGlobal(*run.globals, name) : nullptr);
        ++run.calleeCount;
        return &callee;
    };

    PureCallee const* callee = bindPureCallee(program);
    if (!callee)
        return PureOutcome::NotPure;
    PureFunction const* function = callee->function;
    if (run.slots.size() < function->frameSize)
        run.slots.resize(std::max<std::size_t>(function->frameSize, 256));
    std::uint32_t base = 0;
    Register* slots = run.slots.data();
    Register* F = slots;
    std::size_t slotCount = run.slots.size();
    if (!bindParameters(F, *function, arguments, count))
        return PureOutcome::NotPure;
    PureStep const* steps = function->steps.data();
    PureStep const* s = steps;
    std::int64_t spent = function->entryCount;
    // Frames this run may open: a call from the k-th (the first one is
    // this call's callee) is made at depth x's plus k.
    // (The k-th frame is open while frameCount is k - 1.)
    std::size_t const deepest = static_cast<std::size_t>(std::max<std::int64_t>(
        static_cast<std::int64_t>(limits::MaxCallDepth) - x->depth_ - 1, 0));
    // Room for every frame the depth bound lets the run open, made once, so
    // that a call needs no test of its room.
    if (run.frames.size() < deepest)
        run.frames.resize(deepest);
    PureFrame* const frames = run.frames.data();
    auto stopped = [&]() { return spent > allowance || x->kill_.load(std::memory_order_relaxed); };
    auto stopping = [&]() { return spent > allowance ? PureOutcome::OutOfBudget : PureOutcome::Killed; };

    // Each step goes to the next one's code with an indirect jump of its
    // own, in the order of PureStep::Kind.
    static void* const stepCode[] = {&&copy,
                                     &&global,
                                     &&constant,
                                     &&arith,
                                     &&compare,
                                     &&compareJump,
                                     &&jumpIf,
                                     &&jumpAlways,
                                     &&call,
                                     &&returnValue,
                                     &&returnNothing,
                                     &&arithConstant,
                                     &&arithCopyConstant,
                                     &&compareJumpConstant,
                                     &&compareJumpCopyConstant,
                                     &&callGlobal,
                                     &&arithReturn,
                                     &&callGlobalArith};
    static_assert(std::size(stepCode) == static_cast<std::size_t>(PureStep::Kind::CallGlobalArith) + 1);
    Register const* called = nullptr; // the function a call calls
    // The call being entered: its callee, the base of its frame and the
    // frame, set by QV_ENTER_PURE_CALL.
    PureCallee const* next = nullptr;
    std::uint32_t nextBase = 0;
    Register* frame = nullptr;
    // Finds the callee of a call of the function in `slot` and makes room
    // for its frame, or ends the run: a function that is no pure callee and
    // the depth bound refuse the call; the end of the budget and a kill stop
    // the run.
#define QV_ENTER_PURE_CALL(slot)                                                                                       \
    do {                                                                                                               \
        Register const& function = (slot);                                                                             \
        if (function.kind() != K_EXEC)                                                                                 \
            return PureOutcome::Refused;                                                                               \
        if (function.data.exec == callee->program) {                                                                   \
            next = callee;                                                                                             \
        } else {                                                                                                       \
            next = nullptr;                                                                                            \
            for (std::size_t i = 0; i < run.calleeCount && !next; ++i)                                                 \
                if (run.callees[i].program == function.data.exec)                                                      \
                    next = &run.callees[i];                                                                            \
            if (!next && function.data.exec->getvtype() == V_BINEXEC)                                                  \
                next = bindPureCallee(static_cast<IExec*>(function.data.exec));                                        \
            if (!next)                                                                                                 \
                return PureOutcome::Refused;                                                                           \
        }                                                                                                              \
        if (frameCount >= deepest)                                                                                     \
            return PureOutcome::Refused;                                                                               \
        if (stopped())                                                                                                 \
            return stopping();                                                                                         \
        nextBase = base + callee->frameSize;                                                                           \
        std::size_t const needed = static_cast<std::size_t>(nextBase) + next->frameSize;                               \
        if (slotCount < needed) {                                                                                      \
            run.slots.resize(needed * 2);                                                                              \
            slotCount = run.slots.size();                                                                              \
            slots = run.slots.data();                                                                                  \
            F = slots + base;                                                                                          \
        }                                                                                                              \
        frame = slots + nextBase;                                                                                      \
    } while (false)
    PureStep const* step = s;
    bool jump = false;
    Register value;
#define QV_NEXT_PURE_STEP()                                                                                            \
    do {                                                                                                               \
        step = s;                                                                                                      \
        spent += step->count;                                                                                          \
        goto* stepCode[static_cast<std::size_t>(step->kind)];                                                          \
    } while (false)

    QV_NEXT_PURE_STEP();
copy:
    F[step->to] = F[step->a];
    ++s;
    QV_NEXT_PURE_STEP();
global: {
    Register const* found = callee->globals[step->a];
    if (!found)
        return PureOutcome::Refused;
    F[step->to] = follow(*found);
    ++s;
    QV_NEXT_PURE_STEP();
}
constant:
    F[step->to] = step->constant;
    ++s;
    QV_NEXT_PURE_STEP();
arith:
    if (!pureArith(step->op, F[step->to], F[step->a]))
        return PureOutcome::Refused;
    ++s;
    QV_NEXT_PURE_STEP();
arithConstant:
    if (!pureArith(step->op, F[step->to], step->constant))
        return PureOutcome::Refused;
    ++s;
    QV_NEXT_PURE_STEP();
arithCopyConstant: {
    Register const& from = F[step->a];
    Register& into = F[step->to];
    if (from.kind() == K_INT && step->constant.kind() == K_INT && step->op == bytecode::byteOf(Op::SUB)) {
        // A parameter less a constant (`n - 1`), made into its slot at once.
        into.data.u = from.data.u - step->constant.data.u;
        into.tag = from.tag;
        ++s;
        QV_NEXT_PURE_STEP();
    }
    into = from;
    if (!pureArith(step->op, into, step->constant))
        return PureOutcome::Refused;
    ++s;
    QV_NEXT_PURE_STEP();
}
compare: {
    bool outcome = false;
    if (!fastCompare(step->op, F[step->to], F[step->a], outcome))
        return PureOutcome::Refused;
    F[step->to].data.u = outcome ? 1 : 0;
    F[step->to].tag = K_BOOL;
    ++s;
    QV_NEXT_PURE_STEP();
}
compareJump:
    if (!compareJump(*step, F[step->to], F[step->a], jump))
        return PureOutcome::Refused;
    goto jumpOrNot;
compareJumpConstant:
    if (!compareJump(*step, F[step->to], step->constant, jump))
        return PureOutcome::Refused;
    goto jumpOrNot;
compareJumpCopyConstant:
    if (!compareJump(*step, F[step->a], step->constant, jump))
        return PureOutcome::Refused;
    goto jumpOrNot;
jumpIf: {
    Register const& tested = F[step->to];
    bool truth = false;
    switch (tested.kind()) {
    case K_BOOL: truth = tested.data.b; break;
    case K_UINT:
    case K_INT: truth = tested.data.u != 0; break;
    case K_DOUBLE: truth = tested.data.d != 0.0; break;
    default: return PureOutcome::Refused;
    }
    jump = truth == step->whenTrue;
    goto jumpOrNot;
}
jumpAlways:
    jump = true;
jumpOrNot: {
    if (!jump) {
        ++s;
        QV_NEXT_PURE_STEP();
    }
    PureStep const* const target = steps + step->target;
    // A loop checks the budget and a kill on every round.
    if (target <= s && stopped())
        return stopping();
    s = target;
    QV_NEXT_PURE_STEP();
}
callGlobal: {
    Register const* const found = callee->globals[step->target];
    if (!found)
        return PureOutcome::Refused;
    called = &follow(*found);
    goto callIt;
}
call:
    called = &F[step->to];
callIt:
    QV_ENTER_PURE_CALL(*called);
    if (next->onlyParameter != PureFunction::NoParameter && step->a == 1) {
        // One parameter and one argument, as in most calls.
        Register const& argument = follow(F[step->to + 1]);
        if (!pureValue(argument))
            return PureOutcome::Refused;
        Register& parameter = frame[next->onlyParameter];
        parameter.data = argument.data;
        parameter.tag = static_cast<std::uint8_t>(argument.tag & ~TagGoneBits);
    } else if (!bindParameters(frame, *next->function, F + step->to + 1, step->a)) {
        return PureOutcome::Refused;
    }
    goto enter;
callGlobalArith: {
    Register const* const found = callee->globals[step->target];
    if (!found)
        return PureOutcome::Refused;
    QV_ENTER_PURE_CALL(follow(*found));
    Register const& from = F[step->a];
    if (next->onlyParameter != PureFunction::NoParameter) {
        // The argument made in the parameter's slot at once; the frame's
        // parameters hold numbers of their own (bound without the gone bits).
        Register& parameter = frame[next->onlyParameter];
        if (from.kind() == K_INT && step->constant.kind() == K_INT && step->op == bytecode::byteOf(Op::SUB)) {
            parameter.data.u = from.data.u - step->constant.data.u;
            parameter.tag = from.tag;
        } else {
            parameter = from;
            if (!pureArith(step->op, parameter, step->constant))
                return PureOutcome::Refused;
        }
    } else {
        Register& argument = F[step->to + 1];
        argument = from;
        if (!pureArith(step->op, argument, step->constant) || !bindParameters(frame, *next->function, &argument, 1))
            return PureOutcome::Refused;
    }
    goto enter;
}
enter:
    frames[frameCount++] = {callee, s + 1, base, step->to};
    callee = next;
    steps = next->steps;
    s = steps;
    base = nextBase;
    F = frame;
    spent += next->entryCount;
    QV_NEXT_PURE_STEP();
arithReturn:
    if (!pureArith(step->op, F[step->to], F[step->a]))
        return PureOutcome::Refused;
    // On to the return of the value.
returnValue: {
    Register const& returned = F[step->to];
    if (!pureValue(returned))
        return PureOutcome::Refused;
    value.data = returned.data;
    value.tag = static_cast<std::uint8_t>(returned.tag & ~TagGoneBits);
    goto returned;
}
returnNothing:
    value = Register();
returned: {
    if (frameCount == 0) {
        if (stopped())
            return stopping();
        used = spent;
        result = value;
        return PureOutcome::Done;
    }
    PureFrame const& caller = frames[--frameCount];
    callee = caller.callee;
    steps = callee->steps;
    s = caller.resume;
    base = caller.base;
    F = slots + base;
    F[caller.result] = value;
    QV_NEXT_PURE_STEP();
}
#undef QV_ENTER_PURE_CALL
#undef QV_NEXT_PURE_STEP
}

} // namespace qv2core
