#pragma once

// Reading compiled units in tests: a readable listing of the instructions
// and a check of the stack discipline of straight-line code.
#include "engine/script/ByteCode.h"
#include "engine/system/IOCon.h"
#include "engine/value/PNewValue.h"
#include "engine/value/VType.h"

#include <cstdint>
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

// The body of a unit as blank-separated tokens: a PUSH shows only its
// constant, every other instruction its mnemonic. Listing stops at END.
inline std::string listing(std::string const& unit)
{
    using qv2core::bytecode::Op;
    UnitImage image = readUnitHeader(unit);
    if (!image.valid)
        return "<no unit>";
    std::string out;
    std::size_t at = image.bodyStart;
    while (at < unit.size()) {
        unsigned char byte = static_cast<unsigned char>(unit[at]);
        if (byte == qv2core::bytecode::byteOf(Op::END))
            break;
        if (!out.empty())
            out += ' ';
        if (byte == qv2core::bytecode::byteOf(Op::PUSH)) {
            if (at + 1 >= unit.size())
                return out + "<cut>";
            long long size = typedPayloadSize(unit, at + 1);
            if (size < 0)
                return out + "<unreadable constant>";
            if (at + 2 + static_cast<std::size_t>(size) > unit.size())
                return out + "<cut>";
            out += typedConstant(unit, at + 1, image);
            at += 2 + static_cast<std::size_t>(size);
            continue;
        }
        auto info = qv2core::bytecode::opInfo(byte);
        out += info.mnemonic.empty() ? "?" + std::to_string(byte) : std::string(info.mnemonic);
        at += 1;
    }
    return out;
}

// Checks the stack discipline of straight-line code (no jumps): every
// instruction finds the operands it takes, and the body ends with the stack
// as deep as `expectedDepth` above where it began. Returns "" when it holds,
// else what went wrong.
inline std::string stackProblem(std::string const& unit, int expectedDepth)
{
    using qv2core::bytecode::byteOf;
    using qv2core::bytecode::Op;
    UnitImage image = readUnitHeader(unit);
    if (!image.valid)
        return "no unit";
    int depth = 0;
    std::vector<int> argMarks;
    std::vector<int> scopeMarks;
    std::size_t at = image.bodyStart;
    auto need = [&](int count, char const* what) -> std::string {
        if (depth < count)
            return std::string(what) + " at " + std::to_string(at) + " finds " + std::to_string(depth) + " values";
        return {};
    };
    while (at < unit.size()) {
        auto op = static_cast<Op>(static_cast<unsigned char>(unit[at]));
        std::string problem;
        switch (op) {
        case Op::END:
            if (!scopeMarks.empty() || !argMarks.empty())
                return "open scope or call at END";
            if (depth != expectedDepth)
                return "END with " + std::to_string(depth) + " values, expected " + std::to_string(expectedDepth);
            if (at + 1 != unit.size())
                return "bytes after END";
            return {};
        case Op::PUSH: {
            long long size = at + 1 < unit.size() ? typedPayloadSize(unit, at + 1) : 0;
            if (size < 0)
                return "unreadable constant at " + std::to_string(at);
            ++depth;
            at += 2 + static_cast<std::size_t>(size);
            continue;
        }
        case Op::VAR:
        case Op::NEG:
            problem = need(1, "VAR/NEG");
            break;
        case Op::MEMBER:
        case Op::SET: case Op::ADDSET: case Op::SUBSET: case Op::MULSET: case Op::DIVSET:
        case Op::AND: case Op::EQ: case Op::NE: case Op::GT: case Op::LT: case Op::GE: case Op::LE:
        case Op::ADD: case Op::SUB: case Op::MOD: case Op::DIV: case Op::MUL:
            problem = need(2, "two-operand instruction");
            --depth;
            break;
        case Op::POP:
            problem = need(1, "POP");
            --depth;
            break;
        case Op::ARGS:
            problem = need(1, "ARGS");
            argMarks.push_back(depth);
            break;
        case Op::CALL:
            if (argMarks.empty() || depth < argMarks.back())
                return "CALL without its callee at " + std::to_string(at);
            depth = argMarks.back();
            argMarks.pop_back();
            break;
        case Op::SCOPE:
            ++depth;
            scopeMarks.push_back(depth);
            break;
        case Op::ENDSCOPE:
            if (scopeMarks.empty())
                return "ENDSCOPE without SCOPE at " + std::to_string(at);
            // Statements inside a block leave nothing behind.
            if (depth != scopeMarks.back())
                return "ENDSCOPE with " + std::to_string(depth - scopeMarks.back()) + " extra values at " +
                       std::to_string(at);
            depth = scopeMarks.back() - 1;
            scopeMarks.pop_back();
            break;
        default:
            return "unexpected instruction " + std::to_string(static_cast<int>(op)) + " at " + std::to_string(at);
        }
        if (!problem.empty())
            return problem;
        ++at;
    }
    return "no END";
}

} // namespace qvtest
