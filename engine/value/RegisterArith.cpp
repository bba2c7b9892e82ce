// Arithmetic and ordering of registers. The rules go by the pair of storage
// kinds; the left operand decides the kind of the result.
#include "engine/value/RegisterArith.h"

#include "engine/value/NumberText.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"
#include "engine/value/ValueText.h"

#include <cstring>
#include <limits>

namespace qv2core {
namespace {

bool isText(std::uint8_t kind) { return kind == K_TEXT || kind == K_BORROWED; }
bool isInteger(std::uint8_t kind) { return kind == K_UINT || kind == K_INT; }
bool isNumber(std::uint8_t kind) { return isInteger(kind) || kind == K_DOUBLE; }
bool isIterator(std::uint8_t kind) { return kind >= K_MAPIT && kind <= K_LISTIT; }
bool isContainerOrIterator(std::uint8_t kind)
{
    return kind == K_MAP || kind == K_CMAP || kind == K_ARRAY || kind == K_LIST || isIterator(kind);
}

Register EmptyRegister;

// The right operand as the tables see it: references followed, a shared
// object entered; the arithmetic tables also step into an iterator.
Register& resolveRight(Register& right, bool intoIterators)
{
    Register* r = &resolveRegister(right, true);
    if (intoIterators && isIterator(r->kind())) {
        Register* target = iteratorTarget(*r);
        r = target ? &resolveRegister(*target, false) : &EmptyRegister;
    }
    return *r;
}

char const* textOf(Register const& r)
{
    return r.kind() == K_TEXT ? r.data.text->c_str() : r.data.borrowed;
}

std::size_t textLength(Register const& r)
{
    return r.kind() == K_TEXT ? r.data.text->size() : std::strlen(r.data.borrowed);
}

// A number, a boolean or a text read as a double.
double asDouble(Register const& r)
{
    switch (r.kind()) {
    case K_UINT: return static_cast<double>(r.data.u);
    case K_INT: return static_cast<double>(r.data.i);
    case K_DOUBLE: return r.data.d;
    case K_BOOL: return r.data.b ? 1.0 : 0.0;
    case K_TEXT:
    case K_BORROWED: return numtext::toDouble(textOf(r));
    default: return 0.0;
    }
}

// The text form a number takes when appended to or compared with a text.
std::string numberText(Register const& r)
{
    switch (r.kind()) {
    case K_UINT: return std::to_string(r.data.u);
    case K_INT: return std::to_string(r.data.i);
    case K_DOUBLE: return numtext::fixed6(r.data.d);
    default: return {};
    }
}

// Writes a double result back into an integer left operand of its own kind.
void storeDouble(Register& left, double value)
{
    if (left.kind() == K_UINT)
        left.data.u = numtext::doubleToUnsigned(value);
    else if (left.kind() == K_INT)
        left.data.i = numtext::doubleToSigned(value);
    else
        left.data.d = value;
}

void mergeMaps(Register& left, Register& right)
{
    StrMap& into = *left.data.map;
    for (auto& [key, element] : *right.data.map)
        RegisterCopy(into[key], element);
}

void appendCopy(Register& left, Register& right)
{
    Register copy;
    RegisterCopy(copy, right);
    if (left.kind() == K_ARRAY)
        left.data.array->push_back(copy);
    else
        left.data.list->push_back(copy);
}

// Moves an iterator by `steps`, stopping at either end of its container.
void moveIterator(Register& it, long long steps)
{
    auto clampedAdvance = [steps](auto begin, auto end, auto& pos) {
        for (long long i = 0; i < steps && pos != end; ++i)
            ++pos;
        for (long long i = 0; i > steps && pos != begin; --i)
            --pos;
    };
    switch (it.kind()) {
    case K_MAPIT:
        clampedAdvance(it.data.mapIt->map->begin(), it.data.mapIt->map->end(), it.data.mapIt->pos);
        break;
    case K_CMAPIT:
        clampedAdvance(it.data.cmapIt->map->begin(), it.data.cmapIt->map->end(), it.data.cmapIt->pos);
        break;
    case K_LISTIT:
        clampedAdvance(it.data.listIt->list->begin(), it.data.listIt->list->end(), it.data.listIt->pos);
        break;
    case K_ARRAYIT: {
        long long size = static_cast<long long>(it.data.arrayIt->array->size());
        long long pos = static_cast<long long>(it.data.arrayIt->pos);
        long long moved = steps > size - pos ? size : (steps < -pos ? 0 : pos + steps);
        it.data.arrayIt->pos = static_cast<std::size_t>(moved);
        break;
    }
    default:
        break;
    }
}

long long iteratorSteps(Register const& r)
{
    switch (r.kind()) {
    case K_UINT:
    case K_INT: return r.data.i;
    case K_DOUBLE: return numtext::doubleToSigned(r.data.d);
    case K_TEXT:
    case K_BORROWED: return numtext::toLongLong(textOf(r));
    default: return 0;
    }
}

void setBool(Register& left, bool value)
{
    left.setKind(K_BOOL);
    left.data.u = value ? 1 : 0;
}

int compareTexts(char const* a, std::size_t aLength, char const* b, std::size_t bLength)
{
    int order = std::memcmp(a, b, std::min(aLength, bLength));
    if (order != 0)
        return order;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

enum class Order { Less, Equal, Greater, Unordered };

template <class T>
Order orderOf(T a, T b)
{
    if (a < b)
        return Order::Less;
    if (b < a)
        return Order::Greater;
    if (a == b)
        return Order::Equal;
    return Order::Unordered; // NaN
}

Order orderFromInt(int c)
{
    return c < 0 ? Order::Less : (c > 0 ? Order::Greater : Order::Equal);
}

// Two integers: mixed signedness compares the bit patterns unsigned.
Order integerOrder(Register const& a, Register const& b)
{
    if (a.kind() == K_INT && b.kind() == K_INT)
        return orderOf(a.data.i, b.data.i);
    return orderOf(a.data.u, b.data.u);
}

struct Comparison {
    bool less;
    bool greater;
};

Comparison fromOrder(Order order)
{
    return {order == Order::Less, order == Order::Greater};
}

// The ordering table: `left` already resolved by the caller, a boolean left
// operand already turned into the integer 0 or 1.
Comparison compare(Register const& left, Register const& right)
{
    std::uint8_t l = left.kind();
    std::uint8_t r = right.kind();
    if (l == K_EMPTY)
        return r == K_EMPTY ? Comparison{true, false} : Comparison{false, true};

    if (isNumber(l)) {
        if (r == K_EMPTY)
            return {true, false};
        Register rightNumber = right;
        if (r == K_BOOL) {
            rightNumber.data.i = right.data.b ? 1 : 0;
            rightNumber.setKind(K_INT);
            r = K_INT;
        }
        if (isInteger(l) && isInteger(r))
            return fromOrder(integerOrder(left, rightNumber));
        if (isNumber(r) || isText(r))
            return fromOrder(orderOf(asDouble(left), asDouble(rightNumber)));
        return {false, false};
    }

    if (isText(l)) {
        char const* text = textOf(left);
        std::size_t length = textLength(left);
        if (isNumber(r)) {
            std::string form = numberText(right);
            return fromOrder(orderFromInt(compareTexts(text, length, form.data(), form.size())));
        }
        if (isText(r))
            return fromOrder(orderFromInt(compareTexts(text, length, textOf(right), textLength(right))));
        if (r == K_BOOL) {
            std::string_view word = right.data.b ? "true" : "false";
            return fromOrder(orderFromInt(compareTexts(text, length, word.data(), word.size())));
        }
        return {false, false};
    }

    if (l == K_EXEC) {
        if (r == K_EXEC)
            return {*left.data.exec < *right.data.exec, *right.data.exec < *left.data.exec};
        return r == K_EMPTY ? Comparison{true, false} : Comparison{false, true};
    }

    if (isContainerOrIterator(l))
        return r == K_EMPTY ? Comparison{true, false} : Comparison{false, false};
    return {false, false};
}

bool sameIteratorPosition(Register const& a, Register const& b)
{
    switch (a.kind()) {
    case K_MAPIT: return a.data.mapIt->map == b.data.mapIt->map && a.data.mapIt->pos == b.data.mapIt->pos;
    case K_CMAPIT: return a.data.cmapIt->map == b.data.cmapIt->map && a.data.cmapIt->pos == b.data.cmapIt->pos;
    case K_ARRAYIT: return a.data.arrayIt->array == b.data.arrayIt->array && a.data.arrayIt->pos == b.data.arrayIt->pos;
    case K_LISTIT: return a.data.listIt->list == b.data.listIt->list && a.data.listIt->pos == b.data.listIt->pos;
    default: return false;
    }
}

bool equal(Register const& left, Register const& right)
{
    std::uint8_t l = left.kind();
    std::uint8_t r = right.kind();
    if (l == K_EMPTY)
        return r == K_EMPTY;
    if (r == K_EMPTY)
        return false;

    if (l == K_UINT) {
        if (isInteger(r))
            return left.data.u == right.data.u;
        if (r == K_DOUBLE || isText(r))
            return static_cast<double>(left.data.u) == asDouble(right);
        if (r == K_BOOL)
            return left.data.u == (right.data.b ? 1u : 0u);
        return false;
    }
    if (l == K_INT || l == K_BOOL) {
        std::uint64_t bits = l == K_BOOL ? (left.data.b ? 1 : 0) : left.data.u;
        if (isInteger(r))
            return bits == right.data.u;
        if (r == K_DOUBLE || isText(r))
            return asDouble(left) == asDouble(right);
        if (r == K_BOOL)
            return (bits != 0) == right.data.b;
        return false;
    }
    if (l == K_DOUBLE) {
        if (isNumber(r) || isText(r) || r == K_BOOL)
            return left.data.d == asDouble(right);
        return false;
    }
    if (isText(l)) {
        std::string_view text(textOf(left), textLength(left));
        if (isNumber(r))
            return text == numberText(right);
        if (isText(r))
            return text == std::string_view(textOf(right), textLength(right));
        if (r == K_BOOL)
            return text == (right.data.b ? "true" : "false");
        return false;
    }
    if (l == K_EXEC)
        return r == K_EXEC && !(*left.data.exec < *right.data.exec) && !(*right.data.exec < *left.data.exec);
    if (isIterator(l))
        return r == l && sameIteratorPosition(left, right);
    return false;
}

} // namespace

void RegisterAdd(Register& left, Register& rightIn)
{
    Register& right = resolveRight(rightIn, true);
    CharToStr(left);
    std::uint8_t r = right.kind();
    switch (left.kind()) {
    case K_EMPTY:
        RegisterCopy(left, right);
        break;
    case K_UINT:
    case K_INT:
        if (isInteger(r))
            left.data.u += right.data.u;
        else if (r == K_DOUBLE || isText(r))
            storeDouble(left, asDouble(left) + asDouble(right));
        break;
    case K_DOUBLE:
        if (isNumber(r) || isText(r))
            left.data.d += asDouble(right);
        break;
    case K_TEXT:
        if (isNumber(r))
            *left.data.text += numberText(right);
        else if (isText(r))
            left.data.text->append(textOf(right), textLength(right));
        else if (r == K_EXEC)
            *left.data.text += right.data.exec->printed();
        break;
    case K_MAP:
        if (r == K_MAP)
            mergeMaps(left, right);
        break;
    case K_ARRAY:
    case K_LIST:
        appendCopy(left, right);
        break;
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT:
        moveIterator(left, iteratorSteps(right));
        break;
    default:
        break;
    }
}

void RegisterSub(Register& left, Register& rightIn)
{
    Register& right = resolveRight(rightIn, true);
    std::uint8_t r = right.kind();
    if (!isNumber(r) && !isText(r))
        return;
    switch (left.kind()) {
    case K_UINT:
    case K_INT:
        if (isInteger(r))
            left.data.u -= right.data.u;
        else
            storeDouble(left, asDouble(left) - asDouble(right));
        break;
    case K_DOUBLE:
        left.data.d -= asDouble(right);
        break;
    default:
        break;
    }
}

void RegisterMul(Register& left, Register& rightIn)
{
    Register& right = resolveRight(rightIn, true);
    std::uint8_t r = right.kind();
    if (left.kind() == K_EMPTY) {
        left.data.i = 0;
        left.setKind(K_INT);
        return;
    }
    if (left.kind() == K_TEXT) {
        double value = numtext::toDouble(left.data.text->c_str());
        CleanReg(left);
        left.data.d = value;
        left.setKind(K_DOUBLE);
    }
    switch (left.kind()) {
    case K_UINT:
    case K_INT:
        if (isInteger(r))
            left.data.u *= right.data.u;
        else if (r == K_DOUBLE || isText(r))
            storeDouble(left, asDouble(left) * asDouble(right));
        break;
    case K_DOUBLE:
        if (isNumber(r) || isText(r))
            left.data.d *= asDouble(right);
        break;
    case K_MAP:
        if (r == K_MAP)
            mergeMaps(left, right);
        break;
    default:
        break;
    }
}

void RegisterDiv(Register& left, Register& rightIn)
{
    Register& right = resolveRight(rightIn, true);
    std::uint8_t r = right.kind();
    if (left.kind() == K_EMPTY) {
        left.data.i = 0;
        left.setKind(K_INT);
        return;
    }
    switch (left.kind()) {
    case K_UINT:
    case K_INT:
        if (isInteger(r)) {
            // Integer division by zero has no result: the left operand stays.
            if (right.data.u == 0)
                break;
            if (left.kind() == K_INT && r == K_INT) {
                // The most negative value divided by -1 wraps to itself.
                if (right.data.i == -1)
                    left.data.u = 0 - left.data.u;
                else
                    left.data.i /= right.data.i;
            } else {
                left.data.u /= right.data.u;
            }
        } else if (r == K_DOUBLE || isText(r)) {
            storeDouble(left, asDouble(left) / asDouble(right));
        }
        break;
    case K_DOUBLE:
        if (isNumber(r) || isText(r))
            left.data.d /= asDouble(right);
        break;
    default:
        break;
    }
}

namespace {

Comparison compareRegisters(Register& left, Register& rightIn)
{
    Register& right = resolveRight(rightIn, false);
    Register l = left;
    if (l.kind() == K_BOOL) {
        l.data.i = left.data.b ? 1 : 0;
        l.setKind(K_INT);
    }
    return compare(l, right);
}

} // namespace

void RegisterLess(Register& left, Register& right)
{
    setBool(left, compareRegisters(left, right).less);
}

void RegisterGreater(Register& left, Register& right)
{
    setBool(left, compareRegisters(left, right).greater);
}

void RegisterEqual(Register& left, Register& rightIn)
{
    Register& right = resolveRight(rightIn, false);
    setBool(left, equal(left, right));
}

// ------------------------------------------------------ operators of values

namespace {

Register& ownRegister(PNewValue const& value)
{
    return const_cast<PNewValue&>(value);
}

PNewValue resolvedCopy(PNewValue const& value)
{
    PNewValue copy;
    RegisterCopy(copy, const_cast<Register&>(value.Indirect(true)));
    return copy;
}

} // namespace

PNewValue& PNewValue::operator+=(PNewValue const& other)
{
    RegisterAdd(Indirect(true), ownRegister(other));
    return *this;
}

PNewValue& PNewValue::operator-=(PNewValue const& other)
{
    RegisterSub(Indirect(true), ownRegister(other));
    return *this;
}

PNewValue& PNewValue::operator*=(PNewValue const& other)
{
    RegisterMul(Indirect(true), ownRegister(other));
    return *this;
}

PNewValue& PNewValue::operator/=(PNewValue const& other)
{
    RegisterDiv(Indirect(true), ownRegister(other));
    return *this;
}

PNewValue PNewValue::operator+(PNewValue const& other) const
{
    PNewValue result = resolvedCopy(*this);
    RegisterAdd(result, ownRegister(other));
    return result;
}

PNewValue PNewValue::operator-(PNewValue const& other) const
{
    PNewValue result = resolvedCopy(*this);
    RegisterSub(result, ownRegister(other));
    return result;
}

PNewValue PNewValue::operator*(PNewValue const& other) const
{
    PNewValue result = resolvedCopy(*this);
    RegisterMul(result, ownRegister(other));
    return result;
}

PNewValue PNewValue::operator/(PNewValue const& other) const
{
    PNewValue result = resolvedCopy(*this);
    RegisterDiv(result, ownRegister(other));
    return result;
}

PNewValue& PNewValue::operator++()
{
    PNewValue one(1ull);
    RegisterAdd(*this, one);
    return *this;
}

PNewValue& PNewValue::operator--()
{
    PNewValue minusOne(-1ll);
    RegisterAdd(*this, minusOne);
    return *this;
}

PNewValue& PNewValue::operator++(int)
{
    return *this += PNewValue(1ll);
}

PNewValue PNewValue::operator-() const
{
    PNewValue result = resolvedCopy(*this);
    PNewValue minusOne(-1ll);
    RegisterMul(result, minusOne);
    return result;
}

bool PNewValue::operator<(PNewValue const& other) const
{
    Register scratch = Indirect(true);
    RegisterLess(scratch, ownRegister(other));
    return scratch.data.b;
}

bool PNewValue::operator>(PNewValue const& other) const
{
    Register scratch = Indirect(true);
    RegisterGreater(scratch, ownRegister(other));
    return scratch.data.b;
}

bool PNewValue::operator<=(PNewValue const& other) const
{
    return !(*this > other);
}

bool PNewValue::operator>=(PNewValue const& other) const
{
    return !(*this < other);
}

bool PNewValue::operator==(PNewValue const& other) const
{
    Register scratch = Indirect(true);
    RegisterEqual(scratch, ownRegister(other));
    return scratch.data.b;
}

bool PNewValue::operator!=(PNewValue const& other) const
{
    return !(*this == other);
}

} // namespace qv2core
