#pragma once

// Small rules of the script machine that its instruction loop and the pure
// call tier share, kept inline for both.

#include "engine/value/ByteCode.h"
#include "engine/value/Register.h"
#include "engine/value/ValueText.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#define QV_INLINE __attribute__((always_inline))

namespace qv2core {

// Operands of the byte code are little-endian.
inline std::uint16_t codeU16(std::uint8_t const* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline std::int32_t codeI32(std::uint8_t const* p)
{
    std::int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A numeric typed constant (the operand of PUSH) into `r`; its payload width,
// or -1 for any other type.
inline int numericConstant(std::uint8_t type, std::uint8_t const* payload, Register& r)
{
    switch (type) {
    case V_UINT8: r.data.u = payload[0]; r.tag = K_UINT; return 1;
    case V_UINT16: r.data.u = codeU16(payload); r.tag = K_UINT; return 2;
    case V_UINT32: r.data.u = static_cast<std::uint32_t>(codeI32(payload)); r.tag = K_UINT; return 4;
    case V_UINT64: std::memcpy(&r.data.u, payload, 8); r.tag = K_UINT; return 8;
    case V_INT8: r.data.i = static_cast<std::int8_t>(payload[0]); r.tag = K_INT; return 1;
    case V_INT16: r.data.i = static_cast<std::int16_t>(codeU16(payload)); r.tag = K_INT; return 2;
    case V_INT32: r.data.i = codeI32(payload); r.tag = K_INT; return 4;
    case V_INT64: std::memcpy(&r.data.i, payload, 8); r.tag = K_INT; return 8;
    case V_FLOAT: {
        float v;
        std::memcpy(&v, payload, 4);
        r.data.d = v;
        r.tag = K_DOUBLE;
        return 4;
    }
    case V_DOUBLE: std::memcpy(&r.data.d, payload, 8); r.tag = K_DOUBLE; return 8;
    default: return -1;
    }
}

// The end of a chain of references (resolveRegister without entering
// shared objects, kept inline for the instruction loop).
inline Register& follow(Register& r)
{
    Register* current = &r;
    while (current->kind() == K_REF)
        current = current->data.ref;
    return *current;
}

inline Register const& follow(Register const& r)
{
    return follow(const_cast<Register&>(r));
}

// Integer and double arithmetic on two registers of one kind, as the
// register operations do it; false for every other pair.
inline __attribute__((always_inline)) bool fastArith(std::uint8_t op, Register& left, Register const& right)
{
    std::uint8_t kind = left.kind();
    if (kind != right.kind())
        return false;
    if (kind == K_INT || kind == K_UINT) {
        std::uint64_t& l = left.data.u;
        std::uint64_t r = right.data.u;
        switch (static_cast<bytecode::Op>(op)) {
        case bytecode::Op::ADD: l += r; return true;
        case bytecode::Op::SUB: l -= r; return true;
        case bytecode::Op::MUL: l *= r; return true;
        case bytecode::Op::AND: l &= r; return true;
        case bytecode::Op::DIV:
            if (r == 0)
                return true;
            if (kind == K_UINT)
                l /= r;
            else if (right.data.i == -1)
                l = 0 - l;
            else
                left.data.i /= right.data.i;
            return true;
        case bytecode::Op::MOD:
            return false;
        default:
            return false;
        }
    }
    if (kind == K_DOUBLE) {
        double& l = left.data.d;
        switch (static_cast<bytecode::Op>(op)) {
        case bytecode::Op::ADD: l += right.data.d; return true;
        case bytecode::Op::SUB: l -= right.data.d; return true;
        case bytecode::Op::MUL: l *= right.data.d; return true;
        case bytecode::Op::DIV: l /= right.data.d; return true;
        default: return false;
        }
    }
    return false;
}

// Comparison of two numbers of one kind; false for every other pair.
inline __attribute__((always_inline)) bool fastCompare(std::uint8_t op, Register const& left, Register const& right,
                                                       bool& outcome)
{
    std::uint8_t kind = left.kind();
    if (kind != right.kind())
        return false;
    auto decide = [&](auto l, auto r) QV_INLINE {
        switch (static_cast<bytecode::Op>(op)) {
        case bytecode::Op::EQ: outcome = l == r; break;
        case bytecode::Op::NE: outcome = !(l == r); break;
        case bytecode::Op::GT: outcome = l > r; break;
        case bytecode::Op::LT: outcome = l < r; break;
        case bytecode::Op::GE: outcome = !(l < r); break;
        case bytecode::Op::LE: outcome = !(l > r); break;
        default: break;
        }
    };
    if (kind == K_INT)
        decide(left.data.i, right.data.i);
    else if (kind == K_UINT)
        decide(left.data.u, right.data.u);
    else if (kind == K_DOUBLE)
        decide(left.data.d, right.data.d);
    else
        return false;
    return true;
}

// The global of that name, followed to the end of its references, or null.
QV_INLINE inline Register* findGlobal(StrMap& map, std::string_view name)
{
    auto found = map.lower_bound(name);
    return found != map.end() && sameKeyText(found->first, name) ? &follow(found->second) : nullptr;
}

} // namespace qv2core
