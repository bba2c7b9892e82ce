#include "engine/script/ByteCodeVerifier.h"

#include "engine/value/ByteCode.h"
#include "engine/value/Register.h"
#include "engine/value/VType.h"
#include "engine/value/ValueSerializer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace qv2core {
namespace {

using bytecode::Op;
using bytecode::Operands;

constexpr std::string_view BuiltinNames[] = {"me", "self", "super"};

std::uint16_t readU16(std::string_view unit, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(unit[at]) |
                                      static_cast<std::uint8_t>(unit[at + 1]) << 8);
}

// A literal index, with one load.
std::size_t littleU16(std::uint8_t const* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = static_cast<std::uint16_t>(value >> 8 | value << 8);
    return value;
}

std::int32_t readI32(std::uint8_t const* at)
{
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

constexpr int payloadOf(std::uint8_t type, bool inCase)
{
    constexpr int ScalarWidths[] = {1, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8};
    if (type <= V_DOUBLE)
        return ScalarWidths[type];
    if (type == V_STRING)
        return 2;
    if (type < V_MAP || type == V_NONE || inCase)
        return 0;
    return -1;
}

// How the walk checks an instruction, by its opcode byte: its operands as
// the opcode table describes them, and whether the decoding reads it (see
// UnitLayout::marked).
enum class Step : std::uint8_t { Plain, Var, Push, Literal, Jump, Case, Loop, Pool };

constexpr std::array<Step, 256> stepTable()
{
    std::array<Step, 256> steps{};
    for (std::size_t byte = 0; byte < steps.size(); ++byte) {
        switch (bytecode::opInfo(static_cast<std::uint8_t>(byte)).operands) {
        case Operands::None: steps[byte] = byte == bytecode::byteOf(Op::VAR) ? Step::Var : Step::Plain; break;
        case Operands::Pool: steps[byte] = Step::Pool; break;
        case Operands::Typed: steps[byte] = Step::Push; break;
        case Operands::Lit16: steps[byte] = Step::Literal; break;
        case Operands::Rel32: steps[byte] = Step::Jump; break;
        case Operands::TypedRel32: steps[byte] = Step::Case; break;
        case Operands::TwoRel32: steps[byte] = Step::Loop; break;
        }
    }
    return steps;
}

constexpr std::array<Step, 256> Steps = stepTable();
// The walk tells PUSH by its byte, before it reads the table.
static_assert(std::count(Steps.begin(), Steps.end(), Step::Push) == 1 &&
              Steps[bytecode::byteOf(Op::PUSH)] == Step::Push);

// The bytes after a constant's type byte, by that byte, as fixedPayload
// gives them (-1 for a value in the binary value form), except a text's
// literal index, which has its own mark.
constexpr std::int8_t TextPayload = -2;

constexpr std::array<std::int8_t, 256> payloadTable(bool inCase)
{
    std::array<std::int8_t, 256> payloads{};
    for (std::size_t type = 0; type < payloads.size(); ++type) {
        int const payload = payloadOf(static_cast<std::uint8_t>(type), inCase);
        payloads[type] = type == V_STRING ? TextPayload : static_cast<std::int8_t>(payload);
    }
    return payloads;
}

constexpr std::array<std::int8_t, 256> PushPayloads = payloadTable(false);
constexpr std::array<std::int8_t, 256> CasePayloads = payloadTable(true);

// The two tables the walk's loop reads, side by side: the loop reaches both
// from one address, which it keeps in a register.
struct LoopTables {
    std::array<Step, 256> steps;
    std::array<std::int8_t, 256> pushPayloads;
};
constexpr LoopTables Loop{Steps, PushPayloads};

// Walks the body once; every instruction starts where the previous one ends.
// Each step gives where the next instruction begins, or Failed for an
// instruction that is not sound, noting why; the walk words the first fault
// once it stops.
class BodyWalk {
public:
    BodyWalk(std::string_view unit, UnitLayout& layout)
        : unit(unit), literalCount(layout.literals.size()), bodyStart(layout.bodyStart), marked(layout.marked),
          steps(layout.steps)
    {
    }

    std::string run()
    {
        // The bytes, their size and the table of steps are locals: a store
        // into the table may alias any member, which would be read again
        // after each one.
        auto const* const code = reinterpret_cast<std::uint8_t const*>(unit.data());
        std::size_t const size = unit.size();
        // The walk marks in it where each instruction begins; the jumps'
        // targets and the END are checked against it.
        steps.assign(size, UnitLayout::NoInstruction);
        std::int32_t* const boundary = steps.data();
        // A guess that spares most units the growth of the marks.
        marked.reserve((size - bodyStart) / 16 + 16);
        // The fixed operands of an instruction that begins WholeRoom bytes
        // or more before the end lie whole: only the last instructions have
        // their room checked.
        std::size_t const roomy = size > WholeRoom ? size - WholeRoom : 0;
        std::size_t pos = walk<true>(code, size, boundary, bodyStart, roomy, *this);
        if (pos != Failed)
            pos = walk<false>(code, size, boundary, pos, size, *this);
        if (pos == Failed)
            return faultText();
        // END has no operand: the last instruction is END when one begins
        // at the last byte.
        if (boundary[size - 1] != UnitLayout::InstructionStart || code[size - 1] != bytecode::byteOf(Op::END))
            return "unit does not end with END";
        for (auto [from, target] : jumps) {
            if (target < static_cast<std::int64_t>(bodyStart) || target >= static_cast<std::int64_t>(size) ||
                boundary[static_cast<std::size_t>(target)] != UnitLayout::InstructionStart)
                return "jump at " + std::to_string(from) + " leaves the instruction stream";
        }
        return {};
    }

private:
    // No instruction begins before the body, which follows the unit's
    // first three bytes.
    static constexpr std::size_t Failed = 0;
    // More than the longest instruction with fixed operands: CASE with an
    // eight-byte constant and its jump, 14 bytes.
    static constexpr std::size_t WholeRoom = 16;

    enum class Fault : std::uint8_t {
        TruncatedConstant,
        TruncatedLiteral,
        LiteralOutOfRange,
        MalformedValue,
        TruncatedJump,
        UnitInBody,
    };

    static bool has(std::size_t size, std::size_t pos, std::size_t bytes) { return bytes <= size - pos; }

    std::size_t fails(Fault why, std::size_t at = 0)
    {
        fault = why;
        faultAt = at;
        return Failed;
    }

    [[gnu::cold]] std::string faultText() const
    {
        switch (fault) {
        case Fault::TruncatedConstant: return "truncated constant";
        case Fault::TruncatedLiteral: return "truncated literal index";
        case Fault::LiteralOutOfRange: return "literal index out of range at " + std::to_string(faultAt);
        case Fault::MalformedValue: return "malformed value literal at " + std::to_string(faultAt);
        case Fault::TruncatedJump: return "truncated jump";
        case Fault::UnitInBody: return "UNIT inside the body at " + std::to_string(faultAt);
        }
        return {};
    }

    // The instructions from `pos` on that begin before `end`; gives where
    // the next one begins, or Failed. With `Whole`, every fixed operand of
    // them lies inside the unit (they begin WholeRoom bytes or more before
    // its end), so only their values are checked. Out of line, so that
    // the loop keeps its values in registers.
    template <bool Whole>
    [[gnu::noinline]] static std::size_t walk(std::uint8_t const* code, std::size_t size, std::int32_t* boundary,
                                              std::size_t pos, std::size_t end, BodyWalk& walk)
    {
        std::size_t const literalCount = walk.literalCount;
        while (pos < end) {
            boundary[pos] = UnitLayout::InstructionStart;
            std::uint8_t const op = code[pos];
            // Most instructions push a constant or a name, or have no
            // operand.
            if (op == bytecode::byteOf(Op::PUSH)) {
                if constexpr (Whole) {
                    // A number, or a name, in place.
                    std::int8_t const payload = Loop.pushPayloads[code[pos + 1]];
                    if (payload >= 0) {
                        pos += 2 + static_cast<std::size_t>(payload);
                        continue;
                    }
                    if (payload == TextPayload) {
                        if (littleU16(code + pos + 2) >= literalCount)
                            return walk.pushedLiteralOutOfRange(pos);
                        // The VAR the name is for, mostly, which begins
                        // right after it.
                        if (code[pos + 4] == bytecode::byteOf(Op::VAR)) {
                            walk.marked.push_back(pos);
                            pos += 4;
                            // The empty asm hides that this is the PUSH's
                            // place plus four: GCC would otherwise work out
                            // the store's address ahead of the opcode's test,
                            // an instruction on every way through the loop.
                            asm("" : "+r"(pos));
                            boundary[pos] = UnitLayout::InstructionStart;
                            walk.marked.push_back(pos);
                            ++pos;
                            continue;
                        }
                        pos += 4;
                        continue;
                    }
                    pos = walk.pushedValue(pos);
                    if (pos == Failed)
                        return Failed;
                    continue;
                }
                pos = constant<Whole>(code, size, pos + 1, PushPayloads, literalCount, walk);
                if (pos == Failed)
                    return Failed;
                continue;
            }
            Step const step = Loop.steps[op];
            if (step == Step::Plain) {
                ++pos;
                continue;
            }
            if (step == Step::Var) {
                walk.markVar(code, boundary, pos);
                ++pos;
                continue;
            }
            if (step == Step::Pool)
                return walk.fails(Fault::UnitInBody, pos);
            pos = markedStep<Whole>(code, size, pos + 1, step, literalCount, walk);
            if (pos == Failed)
                return Failed;
        }
        return pos;
    }

    // The VAR at `at`, kept with the PUSH of a name just before it: an
    // instruction of four bytes that begins four bytes back. Out of line:
    // most VARs follow their name's PUSH, which the walk steps over with
    // them, and inlined, its look back costs the loop an instruction on
    // every way through it.
    [[gnu::noinline]] void markVar(std::uint8_t const* code, std::int32_t const* boundary, std::size_t at)
    {
        if (at >= bodyStart + 4 && boundary[at - 4] == UnitLayout::InstructionStart &&
            code[at - 4] == bytecode::byteOf(Op::PUSH) &&
            code[at - 3] == V_STRING)
            marked.push_back(at - 4);
        marked.push_back(at);
    }

    // Any other instruction the decoding reads (see UnitLayout::marked), the
    // one at pos - 1: kept, and its operands checked. Out of line, so that
    // the walk's loop keeps its registers.
    template <bool Whole>
    [[gnu::noinline]] static std::size_t markedStep(std::uint8_t const* code, std::size_t size, std::size_t pos,
                                                    Step step, std::size_t literalCount, BodyWalk& walk)
    {
        walk.marked.push_back(pos - 1);
        switch (step) {
        case Step::Literal:
            return literal<Whole>(code, size, pos, literalCount, walk);
        case Step::Jump:
            return rel32<Whole>(code, size, pos, walk);
        case Step::Case:
            pos = constant<Whole>(code, size, pos, CasePayloads, literalCount, walk);
            return pos == Failed ? Failed : rel32<Whole>(code, size, pos, walk);
        case Step::Loop:
            pos = rel32<Whole>(code, size, pos, walk);
            return pos == Failed ? Failed : rel32<Whole>(code, size, pos, walk);
        default:
            return pos;
        }
    }

    // Inlined into the walk, as constant() is: a constant or a name follows
    // most instructions.
    template <bool Whole>
    [[gnu::always_inline]] static std::size_t literal(std::uint8_t const* code, std::size_t size, std::size_t pos,
                                                      std::size_t literalCount, BodyWalk& walk)
    {
        if (!Whole && !has(size, pos, 2))
            return walk.fails(Fault::TruncatedLiteral);
        if (static_cast<std::size_t>(code[pos] | code[pos + 1] << 8) >= literalCount)
            return walk.fails(Fault::LiteralOutOfRange, pos);
        return pos + 2;
    }

    template <bool Whole>
    [[gnu::always_inline]] static std::size_t constant(std::uint8_t const* code, std::size_t size, std::size_t pos,
                                                       std::array<std::int8_t, 256> const& payloads,
                                                       std::size_t literalCount, BodyWalk& walk)
    {
        if (!Whole && !has(size, pos, 1))
            return walk.fails(Fault::TruncatedConstant);
        std::int8_t const payload = payloads[code[pos]];
        if (payload >= 0) {
            if (!Whole && !has(size, pos + 1, static_cast<std::size_t>(payload)))
                return walk.fails(Fault::TruncatedConstant);
            return pos + 1 + static_cast<std::size_t>(payload);
        }
        if (payload == TextPayload)
            return literal<Whole>(code, size, pos + 1, literalCount, walk);
        return walk.valueLiteral(pos);
    }

    // The rarer ends of a PUSH in the first loop, given the PUSH's place:
    // the loop works out no operand's place ahead of its tests for them.
    [[gnu::noinline, gnu::cold]] std::size_t pushedLiteralOutOfRange(std::size_t push)
    {
        return fails(Fault::LiteralOutOfRange, push + 2);
    }
    [[gnu::noinline]] std::size_t pushedValue(std::size_t push) { return valueLiteral(push + 1); }

    [[gnu::noinline]] std::size_t valueLiteral(std::size_t pos)
    {
        Register scratch;
        std::size_t used = ByteCodeVerifier::readValueLiteral(unit.substr(pos), scratch);
        CleanReg(scratch);
        if (used == 0)
            return fails(Fault::MalformedValue, pos);
        return pos + used;
    }

    template <bool Whole>
    static std::size_t rel32(std::uint8_t const* code, std::size_t size, std::size_t pos, BodyWalk& walk)
    {
        if (!Whole && !has(size, pos, 4))
            return walk.fails(Fault::TruncatedJump);
        walk.jumps.emplace_back(pos, static_cast<std::int64_t>(pos) + readI32(code + pos));
        return pos + 4;
    }

    std::string_view unit;
    std::size_t literalCount;
    std::size_t bodyStart;
    std::vector<std::size_t>& marked;
    std::vector<std::int32_t>& steps;
    std::vector<std::pair<std::size_t, std::int64_t>> jumps;
    Fault fault = Fault::TruncatedConstant;
    std::size_t faultAt = 0;
};

} // namespace

int ByteCodeVerifier::fixedPayload(std::uint8_t type, bool inCase)
{
    return payloadOf(type, inCase);
}

std::string ByteCodeVerifier::verify(std::string_view unit, UnitLayout& layout)
{
    layout = UnitLayout();
    if (unit.size() < 4 || static_cast<std::uint8_t>(unit[0]) != bytecode::byteOf(Op::UNIT))
        return "not a unit";
    std::size_t count = readU16(unit, 1);
    layout.literals.assign(std::begin(BuiltinNames), std::end(BuiltinNames));
    layout.literals.reserve(count + bytecode::FirstPoolLiteral);
    std::size_t pos = 3;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = unit.find('\0', pos);
        if (end == std::string_view::npos)
            return "literal pool runs past the unit";
        layout.literals.push_back(unit.substr(pos, end - pos));
        pos = end + 1;
    }
    if (pos >= unit.size())
        return "unit has no body";
    layout.bodyStart = pos;
    std::string fault = BodyWalk(unit, layout).run();
    if (!fault.empty()) {
        layout.marked = {};
        layout.steps = {};
    }
    return fault;
}

std::size_t ByteCodeVerifier::readValueLiteral(std::string_view bytes, Register& out)
{
    CleanReg(out);
    RegisterSer reader(out, true);
    unsigned long used = 0;
    bool wantsMore = reader.fromBuffer(bytes.data(), bytes.size(), used);
    if (wantsMore || reader.hasFailed() || used == 0) {
        CleanReg(out);
        return 0;
    }
    return used;
}

} // namespace qv2core
