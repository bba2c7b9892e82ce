#include "engine/script/RegisterOps.h"

#include "engine/value/NumberText.h"
#include "engine/value/RegisterArith.h"
#include "engine/value/ValueText.h"

#include <cstdlib>
#include <limits>

namespace qv2core {
namespace {

Register NoRegister;

// The right operand of "%" and "&": references followed, a shared object
// entered, an iterator stepped through to its element.
Register const& operand(Register& r)
{
    Register* resolved = &resolveRegister(r, true);
    std::uint8_t kind = resolved->kind();
    if (kind >= K_MAPIT && kind <= K_LISTIT) {
        Register* element = iteratorTarget(*resolved);
        resolved = element ? &resolveRegister(*element, true) : &NoRegister;
    }
    return *resolved;
}

void setSigned(Register& r, std::int64_t value)
{
    r.data.i = value;
    r.setKind(K_INT);
}

void setBool(Register& r, bool value)
{
    r.data.u = value ? 1 : 0;
    r.setKind(K_BOOL);
}

std::uint64_t unsignedRemainder(std::uint64_t left, std::uint64_t right)
{
    return right == 0 ? left : left % right;
}

std::int64_t signedRemainder(std::int64_t left, std::int64_t right)
{
    if (right == 0)
        return left;
    if (right == -1)
        return 0; // also for the most negative value, whose quotient overflows
    return left % right;
}

// strtoull with automatic base; integer reading does not depend on the locale.
std::uint64_t unsignedFromText(std::string const& text)
{
    return std::strtoull(text.c_str(), nullptr, 0);
}

} // namespace

void RegisterAssign(Register& targetIn, Register& source)
{
    Register& target = resolveRegister(targetIn, false);
    if (source.kind() == K_REF) {
        Register& value = resolveRegister(source, false);
        RegisterCopy(target, value);
        CharToStr(target);
        return;
    }
    if (&target == &source)
        return;
    if (holdsStorage(target))
        CleanReg(target);
    if (source.kind() == K_BORROWED) {
        target.data.text = new std::string(source.data.borrowed);
        target.setKind(K_TEXT);
        return;
    }
    target.data = source.data;
    target.setKind(source.kind());
    source.setKind(K_EMPTY);
}

void RegisterMod(Register& left, Register& rightIn)
{
    Register const& right = operand(rightIn);
    std::uint8_t r = right.kind();
    switch (left.kind()) {
    case K_EMPTY:
        setSigned(left, 0);
        return;
    case K_UINT:
        if (r == K_UINT || r == K_INT)
            left.data.u = unsignedRemainder(left.data.u, right.data.u);
        else if (r == K_DOUBLE)
            left.data.u = unsignedRemainder(left.data.u, numtext::doubleToUnsigned(right.data.d));
        else if (r == K_TEXT)
            left.data.u = unsignedRemainder(left.data.u, unsignedFromText(*right.data.text));
        return;
    case K_INT:
        break;
    case K_DOUBLE:
        setSigned(left, numtext::doubleToSigned(left.data.d));
        break;
    case K_TEXT: {
        std::int64_t value = numtext::doubleToSigned(numtext::toDouble(left.data.text->c_str()));
        CleanReg(left);
        setSigned(left, value);
        break;
    }
    default:
        return;
    }
    if (r == K_UINT)
        left.data.u = unsignedRemainder(left.data.u, right.data.u);
    else if (r == K_INT)
        left.data.i = signedRemainder(left.data.i, right.data.i);
    else if (r == K_DOUBLE)
        left.data.i = signedRemainder(left.data.i, numtext::doubleToSigned(right.data.d));
    else if (r == K_TEXT)
        left.data.i = signedRemainder(left.data.i, numtext::toLongLong(right.data.text->c_str(), 0));
}

void RegisterAnd(Register& left, Register& rightIn)
{
    Register const& right = operand(rightIn);
    std::uint8_t r = right.kind();
    switch (left.kind()) {
    case K_EMPTY:
        setSigned(left, 0);
        break;
    case K_UINT:
    case K_INT:
        if (r == K_UINT || r == K_INT)
            left.data.u &= right.data.u;
        else if (r == K_DOUBLE)
            left.data.u &= static_cast<std::uint64_t>(numtext::doubleToSigned(right.data.d));
        else if (r == K_BOOL)
            setBool(left, left.data.u != 0 && right.data.b);
        break;
    case K_BOOL:
        if (!left.data.b)
            break;
        if (r == K_UINT || r == K_INT)
            setBool(left, right.data.u != 0);
        else if (r == K_DOUBLE)
            setBool(left, numtext::doubleToSigned(right.data.d) != 0);
        else if (r == K_BOOL)
            setBool(left, right.data.b);
        break;
    default:
        break;
    }
}

bool RegLess(Register const& a, Register const& b)
{
    Register scratch = resolveRegister(a, true);
    RegisterLess(scratch, const_cast<Register&>(resolveRegister(b, true)));
    bool less = scratch.data.b;
    scratch.setKind(K_EMPTY);
    return less;
}

bool MapLess(std::pair<std::string_view const, Register> const& a,
             std::pair<std::string_view const, Register> const& b)
{
    return RegLess(a.second, b.second);
}

bool MapLessString(std::pair<std::string const, Register> const& a,
                   std::pair<std::string const, Register> const& b)
{
    return RegLess(a.second, b.second);
}

} // namespace qv2core
