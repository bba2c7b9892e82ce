#include "engine/value/PNewValue.h"

#include "engine/value/NumberText.h"
#include "engine/value/Value2.h"

#include <cmath>
#include <limits>

namespace qv2core {
namespace {

// Prepares `incoming` (a register about to be adopted by `dest`) so that
// releasing `dest` cannot leave it dangling: a reference into what `dest`
// owns becomes a deep copy of its target.
void detachFrom(Register& dest, Register& incoming)
{
    if (incoming.kind() != K_REF || !ownsRegister(dest, incoming.data.ref))
        return;
    Register copy;
    RegisterCopy(copy, *incoming.data.ref);
    incoming = copy;
}

Register* chainEnd(Register* target)
{
    while (target && target->kind() == K_REF)
        target = target->data.ref;
    return target;
}

// The numeric reading of a register resolved into shared objects.
struct Numeric {
    enum Source { None, Unsigned, Signed, Floating };
    Source source = None;
    std::uint64_t bits = 0;
    double value = 0.0;
};

Numeric readNumeric(Register const& r)
{
    Numeric n;
    switch (r.kind()) {
    case K_UINT:
        n.source = Numeric::Unsigned;
        n.bits = r.data.u;
        n.value = static_cast<double>(r.data.u);
        break;
    case K_INT:
        n.source = Numeric::Signed;
        n.bits = r.data.u;
        n.value = static_cast<double>(r.data.i);
        break;
    case K_DOUBLE:
        n.source = Numeric::Floating;
        n.value = r.data.d;
        break;
    case K_TEXT:
        n.source = Numeric::Floating;
        n.value = numtext::toDouble(r.data.text->c_str());
        break;
    case K_BOOL:
        n.source = Numeric::Signed;
        n.bits = r.data.b ? 1 : 0;
        n.value = static_cast<double>(n.bits);
        break;
    default:
        break;
    }
    return n;
}

std::uint64_t integerBits(Register const& r)
{
    Numeric n = readNumeric(r);
    if (n.source == Numeric::Floating)
        return static_cast<std::uint64_t>(numtext::doubleToSigned(n.value));
    return n.bits;
}

} // namespace

// ---------------------------------------------------------------- construction

PNewValue::PNewValue(vtype const& type)
{
    switch (type) {
    case V_BOOLEAN:
        data.u = 0;
        setKind(K_BOOL);
        break;
    case V_UINT8:
    case V_UINT16:
    case V_UINT32:
    case V_UINT64:
        data.u = 0;
        setKind(K_UINT);
        break;
    case V_INT8:
    case V_INT16:
    case V_INT32:
    case V_INT64:
        data.i = 0;
        setKind(K_INT);
        break;
    case V_FLOAT:
    case V_DOUBLE:
        data.d = 0.0;
        setKind(K_DOUBLE);
        break;
    case V_STRING:
        data.text = newText();
        setKind(K_TEXT);
        break;
    case V_MAP:
        data.map = new StrMap;
        setKind(K_MAP);
        break;
    case V_ARRAY:
        data.array = new RegVector;
        setKind(K_ARRAY);
        break;
    case V_LIST:
        data.list = new RegList;
        setKind(K_LIST);
        break;
    case V_SHAREDPVAL:
        data.shared = newShare();
        setKind(K_SHARED);
        break;
    default:
        break;
    }
}

PNewValue::PNewValue(std::string const& text)
{
    if (text.empty() || text[0] != ':') {
        data.text = newText(text);
        setKind(K_TEXT);
        return;
    }
    PNewValue compiled = interpretScript(text.substr(1));
    adopt(compiled.invalidate());
}

PNewValue::PNewValue(std::string_view text) : PNewValue(std::string(text)) {}

PNewValue::PNewValue(char const* text) : PNewValue(std::string(text ? text : "")) {}

PNewValue::PNewValue(bool const& value)
{
    data.u = value ? 1 : 0;
    setKind(K_BOOL);
}

PNewValue::PNewValue(long long const& value)
{
    data.i = value;
    setKind(K_INT);
}

PNewValue::PNewValue(unsigned long long const& value)
{
    data.u = value;
    setKind(K_UINT);
}

PNewValue::PNewValue(double const& value)
{
    data.d = value;
    setKind(K_DOUBLE);
}

PNewValue::PNewValue(SharedPtr const& object, int)
{
    data.shared = newShare(object);
    setKind(K_SHARED);
}

PNewValue::PNewValue(Register const& adopted) noexcept
{
    adopt(adopted);
}

PNewValue::PNewValue(Register* target) noexcept
{
    target = chainEnd(target);
    if (!target)
        return;
    data.ref = target;
    setKind(K_REF);
}

PNewValue::PNewValue(PNewValue* target) noexcept
{
    if (!target)
        return;
    data.ref = target;
    setKind(K_REF);
}

PNewValue::PNewValue(Value2* element) noexcept
{
    if (!element)
        return;
    data.exec = element;
    setKind(K_EXEC);
}

PNewValue::PNewValue(PNewValue const& other)
    : std::enable_shared_from_this<SharedObject>(), IOObject(), Register(), SharedObject()
{
    RegisterCopy(*this, const_cast<PNewValue&>(other));
}

PNewValue::PNewValue(PNewValue&& other) noexcept
    : std::enable_shared_from_this<SharedObject>(), IOObject(), Register(), SharedObject()
{
    adopt(other);
    other.setKind(K_EMPTY);
}

PNewValue::PNewValue(PNewValue const&& other) noexcept
    : std::enable_shared_from_this<SharedObject>(), IOObject(), Register(), SharedObject()
{
    adopt(other);
    const_cast<PNewValue&>(other).setKind(K_EMPTY);
}

PNewValue::~PNewValue()
{
    // Most values that end own nothing (numbers, references).
    if (holdsStorage(*this))
        CleanReg(*this);
}

// ------------------------------------------------------------------ assignment

PNewValue& PNewValue::operator=(PNewValue const& other)
{
    Register& dest = Indirect(false);
    Register& source = const_cast<Register&>(other.Indirect(true));
    if (&source == &dest)
        return *this;
    if (dest.kind() == K_SHARED && *dest.data.shared && (*dest.data.shared)->setHelper(other))
        return *this;
    RegisterCopy(dest, source);
    return *this;
}

PNewValue& PNewValue::operator=(PNewValue&& other) noexcept
{
    Register& dest = Indirect(false);
    if (&dest == static_cast<Register*>(&other))
        return *this;
    Register taken = other.invalidate();
    detachFrom(dest, taken);
    CleanReg(dest);
    dest.adopt(taken);
    return *this;
}

PNewValue& PNewValue::operator=(PNewValue const&& other) noexcept
{
    return *this = std::move(const_cast<PNewValue&>(other));
}

PNewValue& PNewValue::operator=(Register const& adopted)
{
    Register& dest = Indirect(true);
    if (&dest == &adopted)
        return *this;
    Register taken = adopted;
    detachFrom(dest, taken);
    CleanReg(dest);
    dest.adopt(taken);
    return *this;
}

void PNewValue::assignInteger(PNewValue const& number)
{
    Register& dest = Indirect(false);
    if (dest.kind() == K_SHARED && *dest.data.shared && (*dest.data.shared)->setHelper(number))
        return;
    CleanReg(dest);
    dest.data = number.data;
    dest.setKind(number.kind());
}

void PNewValue::assignDouble(double value)
{
    Register& dest = Indirect(true);
    CleanReg(dest);
    dest.data.d = value;
    dest.setKind(K_DOUBLE);
}

void PNewValue::assignBool(bool value)
{
    Register& dest = Indirect(true);
    CleanReg(dest);
    dest.data.u = value ? 1 : 0;
    dest.setKind(K_BOOL);
}

void PNewValue::assignShare(SharedPtr const& object)
{
    SharedPtr keep = object;
    Register& dest = Indirect(false);
    CleanReg(dest);
    dest.data.shared = newShare(std::move(keep));
    dest.setKind(K_SHARED);
}

void PNewValue::opEqualHelper(vtype const& type)
{
    PNewValue empty(type);
    Register& dest = Indirect(true);
    CleanReg(dest);
    dest.data = empty.data;
    dest.setKind(empty.kind());
    empty.setKind(K_EMPTY);
}

void PNewValue::opEqualHelper(std::string const& text)
{
    bool script = !text.empty() && text[0] == ':';
    if (script && Type() != V_STRING) {
        PNewValue compiled = interpretScript(text.substr(1));
        Register& dest = Indirect(true);
        CleanReg(dest);
        dest.adopt(compiled.invalidate());
        return;
    }
    Register& dest = Indirect(true);
    if (dest.kind() == K_TEXT) {
        dest.data.text->assign(text);
        return;
    }
    auto* copy = newText(text);
    CleanReg(dest);
    dest.data.text = copy;
    dest.setKind(K_TEXT);
}

void PNewValue::opEqualHelper(Register* target)
{
    Register& dest = Indirect(true);
    Register* end = chainEnd(target);
    if (end && (end == &dest || ownsRegister(dest, end))) {
        // The target would not survive the release of this register: keep
        // its content instead of a dangling reference.
        Register copy;
        RegisterCopy(copy, *end);
        if (end != &dest) {
            CleanReg(dest);
            dest.data = copy.data;
            dest.setKind(copy.kind());
        } else {
            CleanReg(copy);
        }
        return;
    }
    CleanReg(dest);
    if (!end) {
        setKind(K_EMPTY);
        return;
    }
    dest.data.ref = end;
    dest.setKind(K_REF);
}

void PNewValue::opEqualHelper(Value2 const* element)
{
    Register& dest = Indirect(true);
    CleanReg(dest);
    if (!element)
        return;
    dest.data.exec = const_cast<Value2*>(element);
    dest.setKind(K_EXEC);
}

// ----------------------------------------------------------------- conversions

PNewValue::operator bool() const
{
    Register const& r = Indirect(true);
    switch (r.kind()) {
    case K_UINT:
    case K_INT:
        return r.data.u != 0;
    case K_DOUBLE:
        return r.data.d != 0.0;
    case K_TEXT:
        return !r.data.text->empty() && *r.data.text != "false";
    case K_BOOL:
        return r.data.b;
    default:
        return false;
    }
}

PNewValue::operator unsigned char() const { return static_cast<unsigned char>(integerBits(Indirect(true))); }
PNewValue::operator unsigned short() const { return static_cast<unsigned short>(integerBits(Indirect(true))); }
PNewValue::operator unsigned int() const { return static_cast<unsigned int>(integerBits(Indirect(true))); }
PNewValue::operator signed char() const { return static_cast<signed char>(integerBits(Indirect(true))); }
PNewValue::operator short() const { return static_cast<short>(integerBits(Indirect(true))); }
PNewValue::operator int() const { return static_cast<int>(integerBits(Indirect(true))); }
PNewValue::operator long() const { return static_cast<long>(integerBits(Indirect(true))); }
PNewValue::operator long long() const { return static_cast<long long>(integerBits(Indirect(true))); }

PNewValue::operator unsigned long() const
{
    return static_cast<unsigned long>(static_cast<unsigned long long>(*this));
}

PNewValue::operator unsigned long long() const
{
    Numeric n = readNumeric(Indirect(true));
    if (n.source == Numeric::Floating)
        return numtext::doubleToUnsigned(n.value);
    return n.bits;
}

PNewValue::operator double() const
{
    return readNumeric(Indirect(true)).value;
}

PNewValue::operator float() const
{
    return static_cast<float>(static_cast<double>(*this));
}

PNewValue::operator void*() const
{
    if (Type() != V_FUNCTION)
        return nullptr;
    return Indirect(true).data.exec->get();
}

SharedPtr PNewValue::heldObject() const
{
    Register const* r = &resolveRegister(*this, false);
    if (r->kind() == K_MAPIT) {
        r = iteratorTarget(*r);
        if (r)
            r = &resolveRegister(*r, false);
    }
    if (r && r->kind() == K_CMAPIT) {
        r = iteratorTarget(*r);
        if (r)
            r = &resolveRegister(*r, false);
    }
    if (!r || r->kind() != K_SHARED)
        return nullptr;
    return *r->data.shared;
}

// ------------------------------------------------------------- register access

Register& PNewValue::Indirect(bool const& enterShared)
{
    return resolveRegister(*this, enterShared);
}

Register const& PNewValue::Indirect(bool const& enterShared) const
{
    return resolveRegister(*this, enterShared);
}

Register& PNewValue::containerFor(std::uint8_t kind)
{
    Register& r = Indirect(true);
    if (r.kind() == kind)
        return r;
    CleanReg(r);
    switch (kind) {
    case K_LIST:
        r.data.list = new RegList;
        break;
    case K_ARRAY:
        r.data.array = new RegVector;
        break;
    case K_MAP:
        r.data.map = new StrMap;
        break;
    case K_CMAP:
        r.data.cmap = new ConstMap;
        break;
    }
    r.setKind(kind);
    return r;
}

RegList& PNewValue::List() { return *containerFor(K_LIST).data.list; }
RegVector& PNewValue::Vector() { return *containerFor(K_ARRAY).data.array; }
StrMap& PNewValue::SMap() { return *containerFor(K_MAP).data.map; }
ConstMap& PNewValue::CMap() { return *containerFor(K_CMAP).data.cmap; }

Register PNewValue::invalidate() const
{
    Register out;
    out.adopt(*this);
    const_cast<PNewValue*>(this)->setKind(K_EMPTY);
    return out;
}

PNewValue PNewValue::clone() const
{
    PNewValue copy;
    RegisterCopy(copy, const_cast<Register&>(Indirect(false)));
    return copy;
}

PNewValue PNewValue::operator*() const
{
    if (kind() == K_ARRAYIT || kind() == K_LISTIT) {
        Register* target = iteratorTarget(*this);
        return target ? PNewValue(target) : PNewValue();
    }
    return PNewValue(const_cast<PNewValue*>(this));
}

PNewValue PNewValue::me()
{
    Register& target = Indirect(true);
    PNewValue result;
    result.data.ref = &target;
    result.setKind(K_REF);
    return result;
}

bool PNewValue::setHelper(PNewValue const&) { return false; }
void PNewValue::getHelper() {}

// ----------------------------------------------------------------------- types

vtype PNewValue::Type() const
{
    return typeOfRegister(Indirect(false));
}

vtype typeOfRegister(Register const& r)
{
    switch (r.kind()) {
    case K_UINT:
        if (r.data.u <= 0xFF)
            return V_UINT8;
        if (r.data.u <= 0xFFFF)
            return V_UINT16;
        if (r.data.u <= 0xFFFFFFFFull)
            return V_UINT32;
        return V_UINT64;
    case K_INT:
        return signedTypeOf(r.data.i);
    case K_DOUBLE:
        return static_cast<double>(static_cast<float>(r.data.d)) == r.data.d ? V_FLOAT : V_DOUBLE;
    case K_TEXT:
        return V_STRING;
    case K_MAP:
    case K_CMAP:
        return V_MAP;
    case K_SHARED: {
        SharedPtr const& share = *r.data.shared;
        if (!share)
            return V_SHAREDPVAL;
        unsigned int uid = share->getUID();
        return uid >= 256 && uid <= 4094 ? V_SYSOBJECT : V_SHAREDPVAL;
    }
    case K_BOOL:
        return V_BOOLEAN;
    case K_ARRAY:
        return V_ARRAY;
    case K_LIST:
        return V_LIST;
    case K_EXEC:
        return r.data.exec->getvtype();
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT:
        return V_ITVAL;
    default:
        return V_NONE;
    }
}

bool PNewValue::isNumeric() const
{
    return Type() < V_STRING;
}

bool PNewValue::isExecutable() const
{
    Register const& r = Indirect(false);
    if (r.kind() == K_SHARED)
        return *r.data.shared && (*r.data.shared)->isExecutable();
    if (r.kind() == K_EXEC)
        return r.data.exec->isExecutable();
    return false;
}

std::size_t PNewValue::Size() const
{
    Register const& r = Indirect(true);
    switch (r.kind()) {
    case K_TEXT:
        return r.data.text->size();
    case K_MAP:
        return r.data.map->size();
    case K_CMAP:
        return r.data.cmap->size();
    case K_ARRAY:
        return r.data.array->size();
    case K_LIST:
        return r.data.list->size();
    case K_EXEC:
        return r.data.exec->size();
    default:
        return 0;
    }
}

} // namespace qv2core
