#include "engine/script/ByteCodeVerifier.h"

#include "engine/value/ByteCode.h"
#include "engine/value/Register.h"
#include "engine/value/VType.h"
#include "engine/value/ValueSerializer.h"

#include <array>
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

// Walks the body once; every instruction starts where the previous one ends.
// Each step gives where the next instruction begins, or Failed for an
// instruction that is not sound, noting why; the walk words the first fault
// once it stops.
class BodyWalk {
public:
    BodyWalk(std::string_view unit, UnitLayout& layout)
        : unit(unit), literalCount(layout.literals.size()), bodyStart(layout.bodyStart), marked(layout.marked)
    {
    }

    std::string run()
    {
        // The bytes, their size and the boundaries are locals: a store into
        // the boundaries may alias any member, which would be read again
        // after each one.
        auto const* const code = reinterpret_cast<std::uint8_t const*>(unit.data());
        std::size_t const size = unit.size();
        // One byte per code byte: set where an instruction begins.
        std::vector<std::uint8_t> boundaries(size, 0);
        std::uint8_t* const boundary = boundaries.data();
        // A guess that spares most units the growth of the marks.
        marked.reserve((size - bodyStart) / 16 + 16);
        std::size_t pos = bodyStart;
        while (pos < size) {
            boundary[pos] = 1;
            Step const step = Steps[code[pos]];
            // Most instructions push a constant or a name, or have no
            // operand.
            if (step == Step::Push) {
                pos = constant(code, size, pos + 1, PushPayloads, *this);
                if (pos == Failed)
                    return faultText();
                continue;
            }
            if (step == Step::Plain) {
                ++pos;
                continue;
            }
            if (step == Step::Pool)
                return "UNIT inside the body at " + std::to_string(pos);
            pos = markedStep(code, size, boundary, pos + 1, step, *this);
            if (pos == Failed)
                return faultText();
        }
        // END has no operand: the last instruction is END when one begins
        // at the last byte.
        if (!boundary[size - 1] || code[size - 1] != bytecode::byteOf(Op::END))
            return "unit does not end with END";
        for (auto [from, target] : jumps) {
            if (target < static_cast<std::int64_t>(bodyStart) || target >= static_cast<std::int64_t>(size) ||
                !boundary[static_cast<std::size_t>(target)])
                return "jump at " + std::to_string(from) + " leaves the instruction stream";
        }
        return {};
    }

private:
    // No instruction begins before the body, which follows the unit's
    // first three bytes.
    static constexpr std::size_t Failed = 0;

    enum class Fault : std::uint8_t {
        TruncatedConstant,
        TruncatedLiteral,
        LiteralOutOfRange,
        MalformedValue,
        TruncatedJump,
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
        }
        return {};
    }

    // An instruction the decoding reads (see UnitLayout::marked), the one at
    // pos - 1: kept, and its operands checked.
    static std::size_t markedStep(std::uint8_t const* code, std::size_t size, std::uint8_t const* boundary,
                             std::size_t pos, Step step, BodyWalk& walk)
    {
        std::size_t const at = pos - 1;
        // A PUSH of a name just before a VAR: an instruction of four bytes
        // that begins four bytes back.
        if (step == Step::Var && at >= walk.bodyStart + 4 && boundary[at - 4] &&
            code[at - 4] == bytecode::byteOf(Op::PUSH) && code[at - 3] == V_STRING)
            walk.marked.push_back(at - 4);
        walk.marked.push_back(at);
        switch (step) {
        case Step::Literal:
            return literal(code, size, pos, walk);
        case Step::Jump:
            return rel32(code, size, pos, walk);
        case Step::Case:
            pos = constant(code, size, pos, CasePayloads, walk);
            return pos == Failed ? Failed : rel32(code, size, pos, walk);
        case Step::Loop:
            pos = rel32(code, size, pos, walk);
            return pos == Failed ? Failed : rel32(code, size, pos, walk);
        default:
            return pos;
        }
    }

    // Inlined into the walk, as constant() is: a constant or a name follows
    // most instructions.
    [[gnu::always_inline]] static std::size_t literal(std::uint8_t const* code, std::size_t size, std::size_t pos,
                                                      BodyWalk& walk)
    {
        if (!has(size, pos, 2))
            return walk.fails(Fault::TruncatedLiteral);
        if (static_cast<std::size_t>(code[pos] | code[pos + 1] << 8) >= walk.literalCount)
            return walk.fails(Fault::LiteralOutOfRange, pos);
        return pos + 2;
    }

    [[gnu::always_inline]] static std::size_t constant(std::uint8_t const* code, std::size_t size, std::size_t pos,
                                                       std::array<std::int8_t, 256> const& payloads, BodyWalk& walk)
    {
        if (!has(size, pos, 1))
            return walk.fails(Fault::TruncatedConstant);
        std::int8_t const payload = payloads[code[pos]];
        if (payload >= 0) {
            if (!has(size, pos + 1, static_cast<std::size_t>(payload)))
                return walk.fails(Fault::TruncatedConstant);
            return pos + 1 + static_cast<std::size_t>(payload);
        }
        if (payload == TextPayload)
            return literal(code, size, pos + 1, walk);
        return walk.valueLiteral(pos);
    }

    std::size_t valueLiteral(std::size_t pos)
    {
        Register scratch;
        std::size_t used = ByteCodeVerifier::readValueLiteral(unit.substr(pos), scratch);
        CleanReg(scratch);
        if (used == 0)
            return fails(Fault::MalformedValue, pos);
        return pos + used;
    }

    static std::size_t rel32(std::uint8_t const* code, std::size_t size, std::size_t pos, BodyWalk& walk)
    {
        if (!has(size, pos, 4))
            return walk.fails(Fault::TruncatedJump);
        walk.jumps.emplace_back(pos, static_cast<std::int64_t>(pos) + readI32(code + pos));
        return pos + 4;
    }

    std::string_view unit;
    std::size_t literalCount;
    std::size_t bodyStart;
    std::vector<std::size_t>& marked;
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
    if (!fault.empty())
        layout.marked = {};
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
