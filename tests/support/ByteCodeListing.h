#pragma once

// Reading compiled units in tests: a readable listing of the instructions
// and a check of the stack discipline of straight-line code.
#include "engine/value/ByteCode.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"
#include "engine/value/VType.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

struct UnitImage {
    bool valid = false;
    std::vector<std::string> literals; // the literal table: me, self, super, then the pool
    std::size_t bodyStart = 0;
};

inline UnitImage readUnitHeader(std::string const& unit)
{
    UnitImage image;
    if (unit.size() < 3 || static_cast<unsigned char>(unit[0]) != qv2core::bytecode::byteOf(qv2core::bytecode::Op::UNIT))
        return image;
    std::size_t count = static_cast<unsigned char>(unit[1]) | (static_cast<unsigned char>(unit[2]) << 8);
    image.literals = {"me", "self", "super"};
    std::size_t at = 3;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = unit.find('\0', at);
        if (end == std::string::npos)
            return image;
        image.literals.push_back(unit.substr(at, end - at));
        at = end + 1;
    }
    image.bodyStart = at;
    image.valid = true;
    return image;
}

// A constant in the binary value form (containers, elements) read back,
// with the number of bytes it takes after its type byte; -1 when it cannot
// be read.
inline long long readValueConstant(std::string const& unit, std::size_t typeAt, qv2core::PNewValue* value = nullptr)
{
    std::stringstream stream(unit.substr(typeAt));
    qv2core::PNewValue read;
    {
        qv2core::IOCon connection(stream);
        read.fromIOCon(connection, true);
        if (connection.readAborted)
            return -1;
    }
    auto end = stream.tellg();
    if (end < 0)
        return static_cast<long long>(unit.size() - typeAt - 1);
    if (value)
        *value = std::move(read);
    return static_cast<long long>(end) - 1;
}

// Payload size of the typed constant whose type byte is at `typeAt`; -1
// when it cannot be told.
inline long long typedPayloadSize(std::string const& unit, std::size_t typeAt)
{
    unsigned char type = static_cast<unsigned char>(unit[typeAt]);
    switch (type) {
    case qv2core::V_BOOLEAN: case qv2core::V_UINT8: case qv2core::V_INT8: return 1;
    case qv2core::V_UINT16: case qv2core::V_INT16: case qv2core::V_STRING: return 2;
    case qv2core::V_UINT32: case qv2core::V_INT32: case qv2core::V_FLOAT: return 4;
    case qv2core::V_UINT64: case qv2core::V_INT64: case qv2core::V_DOUBLE: return 8;
    default: return type >= 25 && type != qv2core::V_NONE ? readValueConstant(unit, typeAt) : 0;
    }
}

// A typed constant in readable form: 'name' for a string literal, NIL, OK,
// ERROR, type:value for numbers (i8:5, u16:300, f32:1.5, f64:0.1), and
// value: with the text form of containers and elements.
inline std::string typedConstant(std::string const& unit, std::size_t at, UnitImage const& image)
{
    unsigned char type = static_cast<unsigned char>(unit[at]);
    auto le = [&](int width) {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(unit[at + 1 + i]);
        return value;
    };
    auto signedOf = [&](int width) {
        std::uint64_t raw = le(width);
        int shift = 64 - 8 * width;
        return static_cast<std::int64_t>(raw << shift) >> shift;
    };
    switch (type) {
    case qv2core::V_BOOLEAN: return (le(1) & 1) ? "true" : "false";
    case qv2core::V_UINT8: return "u8:" + std::to_string(le(1));
    case qv2core::V_UINT16: return "u16:" + std::to_string(le(2));
    case qv2core::V_UINT32: return "u32:" + std::to_string(le(4));
    case qv2core::V_UINT64: return "u64:" + std::to_string(le(8));
    case qv2core::V_INT8: return "i8:" + std::to_string(signedOf(1));
    case qv2core::V_INT16: return "i16:" + std::to_string(signedOf(2));
    case qv2core::V_INT32: return "i32:" + std::to_string(signedOf(4));
    case qv2core::V_INT64: return "i64:" + std::to_string(signedOf(8));
    case qv2core::V_FLOAT: {
        auto bits = static_cast<std::uint32_t>(le(4));
        float value;
        std::memcpy(&value, &bits, 4);
        return "f32:" + std::to_string(value);
    }
    case qv2core::V_DOUBLE: {
        std::uint64_t bits = le(8);
        double value;
        std::memcpy(&value, &bits, 8);
        return "f64:" + std::to_string(value);
    }
    case qv2core::V_STRING: {
        std::size_t index = le(2);
        return "'" + (index < image.literals.size() ? image.literals[index] : "?" + std::to_string(index)) + "'";
    }
    case qv2core::V_NONE: return "NIL";
    case qv2core::V_OK: return "OK";
    case qv2core::V_ERROR: return "ERROR";
    default: {
        qv2core::PNewValue value;
        if (type < 25 || readValueConstant(unit, at, &value) < 0)
            return "?" + std::to_string(type);
        std::ostringstream out;
        value.ostrOpHelper(out, 0);
        return "value:" + out.str();
    }
    }
}

// Bytes of an instruction's operands after its opcode at `at`; -1 when they
// cannot be told (an unreadable constant) or run past the unit.
inline long long operandSize(std::string const& unit, std::size_t at)
{
    using qv2core::bytecode::Operands;
    auto info = qv2core::bytecode::opInfo(static_cast<unsigned char>(unit[at]));
    long long size = 0;
    switch (info.operands) {
    case Operands::None: size = 0; break;
    case Operands::Pool: return -1;
    case Operands::Typed:
    case Operands::TypedRel32: {
        if (at + 1 >= unit.size())
            return -1;
        auto type = static_cast<unsigned char>(unit[at + 1]);
        long long payload = info.operands == Operands::TypedRel32 && type >= 25 && type != qv2core::V_NONE
                                ? 0
                                : typedPayloadSize(unit, at + 1);
        if (payload < 0)
            return -1;
        size = 1 + payload + (info.operands == Operands::TypedRel32 ? 4 : 0);
        break;
    }
    case Operands::Lit16: size = 2; break;
    case Operands::Rel32: size = 4; break;
    case Operands::TwoRel32: size = 8; break;
    }
    return at + 1 + static_cast<std::size_t>(size) <= unit.size() ? size : -1;
}

inline std::int32_t rel32At(std::string const& unit, std::size_t at)
{
    std::int32_t value;
    std::memcpy(&value, unit.data() + at, 4);
    return value;
}

// The body of a unit as blank-separated tokens: a PUSH shows only its
// constant, every other instruction its mnemonic; a jump shows its target as
// @offset from the start of the body, a literal operand as 'name'. Listing
// stops at END.
inline std::string listing(std::string const& unit)
{
    using qv2core::bytecode::Op;
    using qv2core::bytecode::Operands;
    UnitImage image = readUnitHeader(unit);
    if (!image.valid)
        return "<no unit>";
    std::string out;
    std::size_t at = image.bodyStart;
    auto target = [&](std::size_t field) {
        return "@" + std::to_string(static_cast<long long>(field) + rel32At(unit, field) -
                                    static_cast<long long>(image.bodyStart));
    };
    while (at < unit.size()) {
        unsigned char byte = static_cast<unsigned char>(unit[at]);
        if (byte == qv2core::bytecode::byteOf(Op::END))
            break;
        if (!out.empty())
            out += ' ';
        long long size = operandSize(unit, at);
        if (size < 0)
            return out + "<cut>";
        auto info = qv2core::bytecode::opInfo(byte);
        std::string name = info.mnemonic.empty() ? "?" + std::to_string(byte) : std::string(info.mnemonic);
        switch (info.operands) {
        case Operands::Typed:
            out += byte == qv2core::bytecode::byteOf(Op::PUSH) ? typedConstant(unit, at + 1, image)
                                                              : name + " " + typedConstant(unit, at + 1, image);
            break;
        case Operands::TypedRel32:
            out += name + " " + typedConstant(unit, at + 1, image) + target(at + 1 + static_cast<std::size_t>(size) - 4);
            break;
        case Operands::Lit16: {
            std::size_t index = static_cast<unsigned char>(unit[at + 1]) | static_cast<unsigned char>(unit[at + 2]) << 8;
            out += name + " '" + (index < image.literals.size() ? image.literals[index] : "?") + "'";
            break;
        }
        case Operands::Rel32:
            out += name + target(at + 1);
            break;
        case Operands::TwoRel32:
            out += name + target(at + 1) + target(at + 5);
            break;
        default:
            out += name;
            break;
        }
        at += 1 + static_cast<std::size_t>(size);
    }
    return out;
}

// Checks the stack discipline of a body over every path through it: every
// instruction finds the operands it takes above the innermost scope, paths
// that meet agree on the stack, loops neither grow nor shrink it, and every
// END is reached with the stack `expectedDepth` deep and no scope, call or
// loop left open. Break and continue unwind to their loop's base as the
// machine does: into the loop's own scope when it has one. A container that
// EACH walks belongs to the loop's scope from then on. Returns "" when the
// discipline holds, else what went wrong.
inline std::string stackProblem(std::string const& unit, int expectedDepth)
{
    using qv2core::bytecode::byteOf;
    using qv2core::bytecode::Op;
    UnitImage image = readUnitHeader(unit);
    if (!image.valid)
        return "no unit";

    struct Scope {
        int slot;  // depth before the scope's own slot
        int floor; // depth at which the scope holds nothing of its own
        bool operator==(Scope const&) const = default;
    };
    struct Loop {
        int base;
        bool ownScope; // opened by the loop's first instruction
        std::size_t continueAt;
        std::size_t breakAt;
        bool operator==(Loop const&) const = default;
    };
    struct State {
        int depth = 0;
        std::vector<Scope> scopes;
        std::vector<int> argMarks;
        std::vector<Loop> loops;
        bool operator==(State const&) const = default;
    };
    std::vector<std::vector<State>> seen(unit.size());
    std::vector<std::pair<std::size_t, State>> work{{image.bodyStart, State()}};
    constexpr std::size_t MaxStatesPerPlace = 4;

    while (!work.empty()) {
        // Plain variables, not a structured binding: the lambdas below use
        // them, which clang before 16 does not allow for a binding.
        std::size_t const at = work.back().first;
        State state = std::move(work.back().second);
        work.pop_back();
        std::string const where = " at " + std::to_string(at - image.bodyStart);
        if (at >= unit.size())
            return "path runs past the unit" + where;
        auto& states = seen[at];
        if (std::find(states.begin(), states.end(), state) != states.end())
            continue;
        if (states.size() == MaxStatesPerPlace)
            return "stack changes on every round of a loop" + where;
        states.push_back(state);

        auto op = static_cast<Op>(static_cast<unsigned char>(unit[at]));
        long long size = operandSize(unit, at);
        if (size < 0)
            return "unreadable instruction" + where;
        std::size_t next = at + 1 + static_cast<std::size_t>(size);
        int const floor = state.scopes.empty() ? 0 : state.scopes.back().floor;
        auto need = [&](int count) { return state.depth - count >= floor; };
        auto jumpTarget = [&](std::size_t field) {
            return static_cast<std::size_t>(static_cast<long long>(field) + rel32At(unit, field));
        };
        auto go = [&](std::size_t to, State s) { work.emplace_back(to, std::move(s)); };
        auto unwind = [&](std::size_t to) {
            Loop loop = state.loops.back();
            bool ownScope = false;
            for (auto const& scope : state.scopes)
                ownScope = ownScope || (loop.ownScope && scope.slot == loop.base);
            while (!state.scopes.empty() && state.scopes.back().slot > (ownScope ? loop.base : loop.base - 1))
                state.scopes.pop_back();
            state.depth = ownScope ? state.scopes.back().floor : loop.base;
            while (!state.argMarks.empty() && state.argMarks.back() > state.depth)
                state.argMarks.pop_back();
            go(to, state);
        };
        std::string const takes = "instruction finds too few values" + where;

        switch (op) {
        case Op::END:
            if (!state.scopes.empty() || !state.argMarks.empty() || !state.loops.empty())
                return "open scope, call or loop at END" + where;
            if (state.depth != expectedDepth)
                return "END with " + std::to_string(state.depth) + " values, expected " +
                       std::to_string(expectedDepth) + where;
            if (next != unit.size())
                return "bytes after END" + where;
            continue;
        case Op::RET:
            if (!need(1))
                return takes;
            continue;
        case Op::PUSH:
        case Op::MORE:
        case Op::TAKE:
            ++state.depth;
            break;
        case Op::VAR:
        case Op::NEG:
            if (!need(1))
                return takes;
            break;
        case Op::POP:
        case Op::DELAY:
        case Op::PARAM: case Op::PARAMREF: case Op::PARAMS: case Op::PARAMSREF:
            if (!need(1))
                return takes;
            --state.depth;
            break;
        case Op::MEMBER:
        case Op::SET: case Op::ADDSET: case Op::SUBSET: case Op::MULSET: case Op::DIVSET:
        case Op::AND: case Op::EQ: case Op::NE: case Op::GT: case Op::LT: case Op::GE: case Op::LE:
        case Op::ADD: case Op::SUB: case Op::MOD: case Op::DIV: case Op::MUL:
            if (!need(2))
                return takes;
            --state.depth;
            break;
        case Op::WAIT:
        case Op::NOTIFY:
            if (!need(2))
                return takes;
            state.depth -= 2;
            break;
        case Op::ARGS:
            if (!need(1))
                return takes;
            state.argMarks.push_back(state.depth);
            break;
        case Op::CALL:
            if (state.argMarks.empty() || state.depth < state.argMarks.back())
                return "CALL without its callee" + where;
            state.depth = state.argMarks.back();
            state.argMarks.pop_back();
            break;
        case Op::SCOPE:
            state.scopes.push_back({state.depth, state.depth + 1});
            ++state.depth;
            break;
        case Op::ENDSCOPE:
            if (state.scopes.empty())
                return "ENDSCOPE without SCOPE" + where;
            // Statements inside a block leave nothing behind.
            if (state.depth != state.scopes.back().floor)
                return "ENDSCOPE with " + std::to_string(state.depth - state.scopes.back().floor) +
                       " extra values" + where;
            state.depth = state.scopes.back().slot;
            state.scopes.pop_back();
            break;
        case Op::EACH:
            if (!need(1) || state.scopes.empty())
                return takes;
            state.scopes.back().floor = state.depth;
            break;
        case Op::NEXT:
        case Op::CRIT:
        case Op::ENDCRIT:
        case Op::NOPARAMS:
            break;
        case Op::JMP:
            go(jumpTarget(at + 1), state);
            continue;
        case Op::JT:
        case Op::JF:
            if (!need(1))
                return takes;
            --state.depth;
            go(jumpTarget(at + 1), state);
            break;
        case Op::CASE:
            if (!need(1))
                return takes;
            {
                State matched = state;
                --matched.depth;
                go(jumpTarget(next - 4), matched);
            }
            break;
        case Op::LOOP:
            state.loops.push_back({state.depth, next < unit.size() && static_cast<unsigned char>(unit[next]) == byteOf(Op::SCOPE),
                                   jumpTarget(at + 1), jumpTarget(at + 5)});
            break;
        case Op::ENDLOOP:
            if (!state.loops.empty())
                state.loops.pop_back();
            break;
        case Op::BRK:
        case Op::CONT:
            // Outside any loop they do nothing.
            if (!state.loops.empty()) {
                unwind(op == Op::BRK ? state.loops.back().breakAt : state.loops.back().continueAt);
                continue;
            }
            break;
        default:
            return "unexpected instruction " + std::to_string(static_cast<int>(op)) + where;
        }
        go(next, std::move(state));
    }
    return {};
}

} // namespace qvtest
