#include "engine/script/ByteCodeVerifier.h"

#include "engine/value/ByteCode.h"
#include "engine/value/Register.h"
#include "engine/value/VType.h"
#include "engine/value/ValueSerializer.h"

#include <cstring>
#include <limits>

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

std::int32_t readI32(std::string_view unit, std::size_t at)
{
    std::int32_t value;
    std::memcpy(&value, unit.data() + at, sizeof value);
    return value;
}

// Walks the body once; every instruction starts where the previous one ends.
// Each step tells whether the instruction is sound; the first that is not
// leaves its fault in `fault`.
class BodyWalk {
public:
    BodyWalk(std::string_view unit, UnitLayout& layout) : unit(unit), layout(layout), boundary(unit.size(), 0) {}

    std::string run()
    {
        std::size_t pos = layout.bodyStart;
        std::size_t last = pos;
        // The starts are kept for units whose offsets fit them; an
        // instruction takes two or three bytes on average.
        bool const keepStarts = unit.size() <= std::numeric_limits<std::uint32_t>::max();
        if (keepStarts)
            layout.starts.reserve((unit.size() - pos) / 2 + 1);
        while (pos < unit.size()) {
            boundary[pos] = 1;
            if (keepStarts)
                layout.starts.push_back(static_cast<std::uint32_t>(pos));
            last = pos;
            if (!step(pos))
                return std::move(fault);
        }
        if (static_cast<std::uint8_t>(unit[last]) != bytecode::byteOf(Op::END))
            return "unit does not end with END";
        for (auto [from, target] : jumps) {
            if (target < static_cast<std::int64_t>(layout.bodyStart) ||
                target >= static_cast<std::int64_t>(unit.size()) || !boundary[static_cast<std::size_t>(target)])
                return "jump at " + std::to_string(from) + " leaves the instruction stream";
        }
        return {};
    }

private:
    bool has(std::size_t pos, std::size_t bytes) const { return bytes <= unit.size() - pos; }

    bool fails(std::string text)
    {
        fault = std::move(text);
        return false;
    }

    [[gnu::always_inline]] bool literal(std::size_t& pos)
    {
        if (!has(pos, 2))
            return fails("truncated literal index");
        if (readU16(unit, pos) >= layout.literals.size())
            return fails("literal index out of range at " + std::to_string(pos));
        pos += 2;
        return true;
    }

    // Inlined into the walk, as literal() is: a constant or a name follows
    // most instructions.
    [[gnu::always_inline]] bool typed(std::size_t& pos, bool inCase)
    {
        if (!has(pos, 1))
            return fails("truncated constant");
        auto type = static_cast<std::uint8_t>(unit[pos]);
        int payload = ByteCodeVerifier::fixedPayload(type, inCase);
        if (payload < 0) {
            Register scratch;
            std::size_t used = ByteCodeVerifier::readValueLiteral(unit.substr(pos), scratch);
            CleanReg(scratch);
            if (used == 0)
                return fails("malformed value literal at " + std::to_string(pos));
            pos += used;
            return true;
        }
        ++pos;
        if (type == V_STRING)
            return literal(pos);
        if (!has(pos, static_cast<std::size_t>(payload)))
            return fails("truncated constant");
        pos += static_cast<std::size_t>(payload);
        return true;
    }

    bool rel32(std::size_t& pos)
    {
        if (!has(pos, 4))
            return fails("truncated jump");
        jumps.emplace_back(pos, static_cast<std::int64_t>(pos) + readI32(unit, pos));
        pos += 4;
        return true;
    }

    bool step(std::size_t& pos)
    {
        auto op = static_cast<std::uint8_t>(unit[pos++]);
        switch (bytecode::opInfo(op).operands) {
        case Operands::None:
            return true;
        case Operands::Pool:
            return fails("UNIT inside the body at " + std::to_string(pos - 1));
        case Operands::Typed:
            return typed(pos, false);
        case Operands::Lit16:
            return literal(pos);
        case Operands::Rel32:
            return rel32(pos);
        case Operands::TypedRel32:
            return typed(pos, true) && rel32(pos);
        case Operands::TwoRel32:
            return rel32(pos) && rel32(pos);
        }
        return true;
    }

    std::string_view unit;
    UnitLayout& layout;
    // One byte per code byte: set where an instruction begins.
    std::vector<std::uint8_t> boundary;
    std::vector<std::pair<std::size_t, std::int64_t>> jumps;
    std::string fault;
};

} // namespace

int ByteCodeVerifier::fixedPayload(std::uint8_t type, bool inCase)
{
    static constexpr int ScalarWidths[] = {1, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8};
    if (type <= V_DOUBLE)
        return ScalarWidths[type];
    if (type == V_STRING)
        return 2;
    if (type < V_MAP || type == V_NONE || inCase)
        return 0;
    return -1;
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
        layout.starts = {};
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
