#include "engine/host/HostObjects.h"

#include "engine/host/Putils.h"
#include "engine/host/ValueConversion.h"
#include "engine/value/DebugLog.h"
#include "engine/host/VTypeNames.h"

#include <iostream>
#include <map>
#include <sstream>
#include <vector>

namespace qv2core {

vtype typeForRavikName(std::string_view name)
{
    static constexpr std::pair<std::string_view, vtype> scalars[] = {
        {"Boolean", V_BOOLEAN}, {"Int8", V_INT8},     {"Int16", V_INT16},   {"Int32", V_INT32},
        {"Int64", V_INT64},     {"UInt8", V_UINT8},   {"UInt16", V_UINT16}, {"UInt32", V_UINT32},
        {"UInt64", V_UINT64},   {"Single", V_FLOAT},  {"Double", V_DOUBLE}, {"String", V_STRING},
        {"Color", V_UINT32},
    };
    if (!name.empty() && name.back() == ')')
        return V_ARRAY;
    for (auto const& [scalar, type] : scalars) {
        if (name == scalar)
            return type;
    }
    return V_SYSOBJECT;
}

RavikObject::RavikObject() : PNewValue(V_MAP) {}

void RavikObject::introSpect()
{
    if (!tinfo || !object_)
        return;
    std::shared_ptr<rvk::TypeDescription const> type = tinfo(*object_);
    if (!type)
        return;
    debugLine("Got Info");
    debugLine("GOT Data for a " + type->name + " Object");

    for (rvk::PropertyDescription const& p : type->properties) {
        if (!p.isPublic || !p.isPrimitive)
            continue;
        vtype const declared = p.isEnum ? V_INT64 : typeForRavikName(p.typeName);
        debugLine(p.name + " with Type " + p.typeName);
        auto property = std::make_shared<RavikProperty>(declared, &p, object_, type);
        property->getHelper();
        (*this)[p.name] = std::static_pointer_cast<PNewValue>(property);
    }

    // Names seen more than once get counters, so that overloads stay apart.
    std::map<std::string, int> counters;
    for (rvk::MethodDescription const& m : type->methods) {
        if (!m.isPublic)
            continue;
        auto [it, first] = counters.emplace(m.name, 0);
        if (!first)
            ++it->second;
    }
    for (rvk::MethodDescription const& m : type->methods) {
        if (!m.isPublic)
            continue;
        auto method = std::make_shared<RavikMethod>(&m, m.isShared ? nullptr : object_, type);
        std::string key = m.name;
        int& counter = counters[m.name];
        if (contains(key)) {
            key += "_" + std::to_string(counter);
            ++counter;
        } else if (counter > 0) {
            counter = 1;
        }
        (*this)[key] = std::static_pointer_cast<PNewValue>(method);
    }
}

RavikProperty::RavikProperty(vtype declared, rvk::PropertyDescription const* entry, std::weak_ptr<rvk::Object> object,
                             std::shared_ptr<rvk::TypeDescription const> type)
    : PNewValue(declared == V_STRING ? PNewValue(V_STRING) : PNewValue())
    , declared(declared)
    , name(entry->name)
    , entry_(entry)
    , object_(std::move(object))
    , type_(std::move(type))
{
}

namespace {

bool readable(vtype type)
{
    return type <= V_DOUBLE || type == V_STRING;
}

} // namespace

void RavikProperty::getHelper()
{
    debugLine("Fetching " + name);
    std::shared_ptr<rvk::Object> object = object_.lock();
    if (!object || !entry_ || !entry_->get)
        return;
    if (!readable(declared)) {
        debugLine("No Function for Type");
        return;
    }
    keep(entry_->get(*object));
}

void RavikProperty::keep(rvk::Variant const& v)
{
    PNewValue& self = *this;
    if (declared == V_BOOLEAN)
        self = v.BooleanValue();
    else if (declared >= V_UINT8 && declared <= V_UINT64)
        self = static_cast<unsigned long long>(v.UInt64Value());
    else if (declared >= V_INT8 && declared <= V_INT64)
        self = static_cast<long long>(v.Int64Value());
    else if (declared == V_FLOAT || declared == V_DOUBLE)
        self = v.DoubleValue();
    else
        setTextValue(self, v.StringValue());
}

namespace {

// The value cut to the width of the declared type, as the framework's typed
// property write takes it.
rvk::Variant toDeclared(vtype declared, PNewValue const& value)
{
    switch (declared) {
    case V_BOOLEAN: return rvk::Variant(static_cast<bool>(value));
    case V_UINT8: return rvk::Variant(static_cast<std::uint32_t>(static_cast<unsigned char>(value)));
    case V_UINT16: return rvk::Variant(static_cast<std::uint32_t>(static_cast<unsigned short>(value)));
    case V_UINT32: return rvk::Variant(static_cast<std::uint32_t>(static_cast<unsigned int>(value)));
    case V_UINT64: return rvk::Variant(static_cast<std::uint64_t>(static_cast<unsigned long long>(value)));
    case V_INT8: return rvk::Variant(static_cast<std::int32_t>(static_cast<signed char>(value)));
    case V_INT16: return rvk::Variant(static_cast<std::int32_t>(static_cast<short>(value)));
    case V_INT32: return rvk::Variant(static_cast<std::int32_t>(static_cast<int>(value)));
    case V_INT64: return rvk::Variant(static_cast<std::int64_t>(static_cast<long long>(value)));
    case V_FLOAT: return rvk::Variant(static_cast<float>(value));
    case V_DOUBLE: return rvk::Variant(static_cast<double>(value));
    default: return rvk::Variant(static_cast<std::string>(value));
    }
}

} // namespace

bool RavikProperty::setHelper(PNewValue const& value)
{
    if (debugLog.load(std::memory_order_relaxed)) {
        debugLine("The set helper for " + std::string(vtypeNames[declared]));
        debugLine("Val is " + static_cast<std::string>(value) + " with Type " +
                  std::string(vtypeNames[value.Type()]));
    }
    std::shared_ptr<rvk::Object> object = object_.lock();
    if (!readable(declared) || !object || !entry_ || !entry_->set)
        return true;
    if (putils::refusedInMessageCode("the property " + name))
        return true;
    rvk::Variant const converted = toDeclared(declared, value);
    entry_->set(*object, converted);
    keep(converted);
    return true;
}

RavikMethod::RavikMethod(rvk::MethodDescription const* entry, std::shared_ptr<rvk::Object> base,
                         std::shared_ptr<rvk::TypeDescription const> type)
    : entry_(entry), base_(std::move(base)), type_(std::move(type))
{
    std::string text = "(";
    for (std::string const& parameter : entry->parameterTypes)
        text += parameter + ",";
    if (!entry->parameterTypes.empty())
        text.pop_back();
    text += ")";
    setTextValue(*this, text);
}

PNewValue RavikMethod::execute(bool const&, PNewValue const&, PNewValue& args)
{
    if (!entry_ || !entry_->invoke)
        return PNewValue();
    if (putils::refusedInMessageCode("the method " + entry_->name))
        return putils::refusalValue();
    std::vector<rvk::Variant> parameters;
    if (args.Type() == V_LIST) {
        for (Register& argument : args.List())
            parameters.push_back(H_ValGetter(PNewValue(&argument)));
    }
    if (entry_->returnType.empty()) {
        debugLine("no return value expected");
        entry_->invoke(base_.get(), parameters);
        return PNewValue();
    }
    debugLine("Got a return value");
    PNewValue result;
    H_ValSetter(result, entry_->invoke(base_.get(), parameters));
    return result;
}

} // namespace qv2core
