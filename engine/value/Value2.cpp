#include "engine/value/Value2.h"

#include "engine/value/PNewValue.h"

#include <cjson/cJSON.h>

#include <array>
#include <atomic>
#include <locale>
#include <sstream>

namespace qv2core {

void Value2::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    stream << "NIL";
}

void Value2::toIOCon(IOCon&) const {}
void Value2::fromIOCon(IOCon&, bool) {}

bool Value2::set(void*, vtype const&) { return false; }
vtype Value2::getvtype() const { return V_NONE; }
bool Value2::isNumeric() const { return false; }
bool Value2::isExecutable() const { return false; }
bool Value2::isContainer() const { return false; }
bool Value2::isPointer() const { return false; }

cJSON* Value2::jsonify() const
{
    if (getvtype() == V_NONE)
        return cJSON_CreateNull();
    return cJSON_CreateString(printed().c_str());
}

void Value2::valFromJSON(cJSON*) {}
std::size_t Value2::size() const { return 0; }
void* Value2::get() { return nullptr; }
bool Value2::getAs(void*, vtype const&) const { return false; }
Value2* Value2::clone() const { return new Value2; }
void Value2::destroy() { delete this; }
std::optional<std::size_t> Value2::writeWholeBody(char*, std::size_t) const { return std::nullopt; }
std::optional<std::size_t> Value2::readWholeBody(char const*, std::size_t, bool&) { return std::nullopt; }
PNewValue Value2::execute(PNewValue&) { return PNewValue(); }

PNewValue Value2::operator-=(PNewValue const&) { return PNewValue(); }
PNewValue Value2::operator+=(PNewValue const& other) { return PNewValue(other); }
PNewValue Value2::operator*=(PNewValue const&) { return PNewValue(); }
PNewValue Value2::operator/=(PNewValue const&) { return PNewValue(); }
PNewValue Value2::operator-() { return PNewValue(); }

Value2::operator bool() const { return getvtype() != V_NONE; }

bool Value2::operator<(Value2 const& other) const
{
    if (getvtype() != other.getvtype())
        return getvtype() < other.getvtype();
    return printed() < other.printed();
}

PNewValue Value2::operator[](std::string const&) { return PNewValue(); }
PNewValue Value2::operator[](long long const&) { return PNewValue(); }

namespace {

// Filled while the library loads, read from any thread afterwards.
std::array<std::atomic<Value2::ElementCreator>, 256>& elementCreators()
{
    static std::array<std::atomic<Value2::ElementCreator>, 256> creators{};
    return creators;
}

} // namespace

void Value2::registerElementClass(vtype type, ElementCreator creator)
{
    elementCreators()[type].store(creator, std::memory_order_release);
}

Value2* Value2::createByvtype(vtype const& type)
{
    ElementCreator creator = elementCreators()[type].load(std::memory_order_acquire);
    return creator ? creator(type) : nullptr;
}

Value2* Value2::createExecutable(std::string const&)
{
    return nullptr;
}

std::string Value2::printed() const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    ostrOpHelper(out, 0);
    return out.str();
}

} // namespace qv2core
