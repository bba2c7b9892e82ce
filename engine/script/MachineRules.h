// The rules of the values the script machine's instructions apply: the value
// a slot designates, truth, arithmetic and comparison of two slots, the size
// bounds of copies and growth, and waits in milliseconds. Only the
// instruction loop (Machine.cpp) uses them; they are inlined there.
#pragma once

#include "engine/script/Function2.h"
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineLimits.h"
#include "engine/script/RegisterOps.h"
#include "engine/value/ByteCode.h"
#include "engine/value/RegisterArith.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv2core::machine {

// Longest delay or time-out honoured; longer ones are cut to it so the
// deadline stays representable.
inline constexpr long long MaxWaitMillis = 100LL * 365 * 24 * 3600 * 1000;

// What an iterator past its last element designates.
inline Register NoValue;

inline bool isIterable(std::uint8_t kind) { return kind == K_MAP || kind == K_CMAP || kind == K_ARRAY || kind == K_LIST; }

// The value a slot designates for reading: references followed, a shared
// object entered, an iterator stepped through to its element.
inline Register& designated(Register& slot)
{
    Register* r = &resolveRegister(slot, true);
    if (isIterator(r->kind())) {
        Register* element = iteratorTarget(*r);
        r = element ? &follow(*element) : &NoValue;
    }
    return *r;
}

inline bool copyAllowed(Register const& r)
{
    bool nestedRefs = false;
    return scalarKind(r.kind()) || copySize(r, limits::MaxCopySize, nestedRefs) <= limits::MaxCopySize;
}

inline std::size_t textLength(Register const& r)
{
    return r.kind() == K_TEXT ? r.data.text->size() : std::strlen(r.data.borrowed);
}

// Whether "+" or "*" of `left` with `right` stays inside the size bounds:
// texts grow by the right text, maps, arrays and lists by a copy of it.
inline bool growthAllowed(Register const& left, Register& rightIn, bool& nestedRefs)
{
    std::uint8_t l = left.kind();
    if (l != K_TEXT && l != K_BORROWED && l != K_MAP && l != K_ARRAY && l != K_LIST)
        return true;
    Register& right = designated(rightIn);
    if (l == K_TEXT || l == K_BORROWED) {
        std::size_t extra = (right.kind() == K_TEXT || right.kind() == K_BORROWED) ? textLength(right) : 32;
        return textLength(left) + extra <= limits::MaxTextSize;
    }
    std::size_t have = l == K_ARRAY ? left.data.array->size() : (l == K_LIST ? left.data.list->size() : left.data.map->size());
    if (have >= limits::MaxCopySize)
        return false;
    return copySize(right, limits::MaxCopySize - have, nestedRefs) <= limits::MaxCopySize - have;
}

inline bool truth(Register& slot)
{
    Register const& v = follow(slot);
    switch (v.kind()) {
    case K_BOOL:
        return v.data.b;
    case K_UINT:
    case K_INT:
        return v.data.u != 0;
    case K_DOUBLE:
        return v.data.d != 0.0;
    default: {
        Register scratch = v;
        Register yes = boolean(true);
        RegisterEqual(scratch, yes);
        return scratch.data.b;
    }
    }
}

inline long long millisOf(Register& slot)
{
    long long ms = static_cast<long long>(PNewValue(&slot));
    return std::clamp(ms, -MaxWaitMillis, MaxWaitMillis);
}

// A function of one number called with a number: the result of its number
// form, read as the list's one element would be, without a list.
inline __attribute__((always_inline)) bool callNumberForm(Function2::NumberFunction form, Register const& argument,
                                                          Register& result)
{
    if (!form || !isNumber(argument.kind()))
        return false;
    result.data.d = form(numberValue(argument));
    result.tag = K_DOUBLE;
    return true;
}

inline void applyArith(std::uint8_t op, Register& left, Register& right)
{
    switch (static_cast<bytecode::Op>(op)) {
    case bytecode::Op::ADD: RegisterAdd(left, right); break;
    case bytecode::Op::SUB: RegisterSub(left, right); break;
    case bytecode::Op::MUL: RegisterMul(left, right); break;
    case bytecode::Op::DIV: RegisterDiv(left, right); break;
    case bytecode::Op::MOD: RegisterMod(left, right); break;
    case bytecode::Op::AND: RegisterAnd(left, right); break;
    default: break;
    }
}

inline bool compare(std::uint8_t op, Register& leftSlot, Register& right)
{
    Register scratch = designated(leftSlot);
    switch (static_cast<bytecode::Op>(op)) {
    case bytecode::Op::EQ:
    case bytecode::Op::NE:
        RegisterEqual(scratch, right);
        return scratch.data.b == (static_cast<bytecode::Op>(op) == bytecode::Op::EQ);
    case bytecode::Op::GT:
    case bytecode::Op::LE:
        RegisterGreater(scratch, right);
        return scratch.data.b == (static_cast<bytecode::Op>(op) == bytecode::Op::GT);
    default:
        RegisterLess(scratch, right);
        return scratch.data.b == (static_cast<bytecode::Op>(op) == bytecode::Op::LT);
    }
}

// boundedCopy with the case of every call (a number into an empty register)
// made in place.
QV_INLINE inline bool copyArgument(Register& dst, Register& src)
{
    if (isNumber(src.kind()) && !holdsStorage(dst)) {
        dst.data = src.data;
        dst.tag = static_cast<std::uint8_t>((src.tag & ~TagGoneBits) | (dst.tag & TagGoneBits));
        return true;
    }
    return boundedCopy(dst, src);
}

} // namespace qv2core::machine
