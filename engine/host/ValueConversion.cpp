#include "engine/host/ValueConversion.h"

#include "engine/host/HostObjects.h"
#include "engine/host/Putils.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/RavikFunc.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Value2.h"

#include <iostream>
#include <sstream>

namespace qv2core {

void setTextValue(PNewValue& value, std::string const& text)
{
    value = V_STRING;
    value = text;
}

namespace {

std::string printed(PNewValue const& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

rvk::Variant mapToDictionary(Register& map)
{
    std::shared_ptr<rvk::Object> dictionary = putils::createInstance("Dictionary");
    auto* access = dynamic_cast<rvk::DictionaryAccess*>(dictionary.get());
    if (!access)
        return rvk::Variant();
    auto store = [&](std::string_view key, Register& entry) {
        access->Value(rvk::Variant(std::string(key)), H_ValGetter(PNewValue(&entry)));
    };
    if (map.kind() == K_MAP) {
        for (auto& [key, entry] : *map.data.map)
            store(key, entry);
    } else if (map.kind() == K_CMAP) {
        for (auto& [key, entry] : *map.data.cmap)
            store(key, entry);
    }
    return rvk::Variant(dictionary);
}

// A value that reports an array or list type without holding one (a
// property declared as an array) gives an empty array.
rvk::Variant elementsToArray(Register& container)
{
    auto array = std::make_shared<rvk::Array>(rvk::Variant::TypeNil);
    auto add = [&](auto& elements) {
        for (Register& element : elements)
            array->Add(H_ValGetter(PNewValue(&element)));
    };
    if (container.kind() == K_ARRAY)
        add(*container.data.array);
    else if (container.kind() == K_LIST)
        add(*container.data.list);
    return rvk::Variant(array);
}

rvk::Variant sharedToVariant(PNewValue const& value)
{
    std::shared_ptr<PNewValue> object = value.heldObject();
    if (!object) {
        debugLine("Pointer is 0");
        return rvk::Variant();
    }
    switch (object->getUID()) {
    case MACRO: return rvk::Variant(printed(*object));
    case 256: return rvk::Variant(std::static_pointer_cast<RavikObject>(object)->object());
    case 258: {
        auto method = std::static_pointer_cast<RavikMethod>(object);
        return rvk::Variant(std::make_shared<MethodInfoObject>(method->entry(), nullptr));
    }
    default: return H_ValGetter(*object);
    }
}

rvk::Variant functionToVariant(PNewValue const& value)
{
    Register const& r = value.Indirect(false);
    auto data = std::make_shared<RI20::FunctionData>();
    if (r.kind() == K_EXEC) {
        Value2* function = r.data.exec;
        data->Address = function->get();
        // "(" parameter text ")", after "extern" for a function that has no
        // entry (one read from a peer or a file).
        std::string text = printed(value);
        if (text.rfind("extern", 0) == 0)
            text.erase(0, 6);
        data->Params = text.size() > 1 ? text.substr(1, text.size() - 2) : std::string();
        std::shared_ptr<rvk::Object> caller;
        if (function->getAs(&caller, V_POINTER))
            data->Caller = caller;
    }
    return rvk::Variant(data);
}

} // namespace

rvk::Variant H_ValGetter(PNewValue const& value)
{
    vtype const type = value.Type();
    switch (type) {
    case V_BOOLEAN: return rvk::Variant(static_cast<bool>(value));
    case V_UINT8: case V_UINT16: case V_UINT32: case V_UINT64:
        return rvk::Variant(static_cast<std::uint64_t>(static_cast<unsigned long long>(value)));
    case V_INT8: case V_INT16: case V_INT32: case V_INT64:
        return rvk::Variant(static_cast<std::int64_t>(static_cast<long long>(value)));
    case V_FLOAT: return rvk::Variant(static_cast<float>(value));
    case V_DOUBLE: return rvk::Variant(static_cast<double>(value));
    case V_STRING: return rvk::Variant(static_cast<std::string>(value));
    case V_MAP: return mapToDictionary(const_cast<Register&>(value.Indirect(true)));
    case V_ARRAY:
    case V_LIST: return elementsToArray(const_cast<Register&>(value.Indirect(true)));
    case V_SHAREDPVAL: case V_SYSOBJECT: return sharedToVariant(value);
    case V_FUNCTION: return functionToVariant(value);
    case V_NONE: return rvk::Variant();
    default: return rvk::Variant(printed(value));
    }
}

namespace {

void fillFromDictionary(PNewValue& value, rvk::DictionaryAccess& dictionary)
{
    value = V_MAP;
    std::vector<rvk::Variant> const keys = dictionary.Keys();
    for (rvk::Variant const& key : keys) {
        PNewValue entry;
        H_ValSetter(entry, dictionary.Value(key));
        value[key.StringValue()] = entry;
    }
}

void makeFunction(PNewValue& value, RI20::FunctionData const& data)
{
    auto* function = new RavikFunc;
    function->setFunc(data.Address);
    function->setCaller(data.Caller);
    function->setParams(data.Params);
    value = static_cast<Value2 const*>(function);
}

void fromObject(PNewValue& value, std::shared_ptr<rvk::Object> const& object)
{
    if (!object) {
        value = PNewValue();
        return;
    }
    if (auto* dictionary = dynamic_cast<rvk::DictionaryAccess*>(object.get())) {
        fillFromDictionary(value, *dictionary);
        return;
    }
    if (auto const* data = dynamic_cast<RI20::FunctionData const*>(object.get())) {
        makeFunction(value, *data);
        return;
    }
    logLine("Found an Object Pointer???\nStarting Introspection test");
    auto wrapper = std::make_shared<RavikObject>();
    wrapper->setObject(object);
    wrapper->introSpect();
    value = PNewValue(std::static_pointer_cast<PNewValue>(wrapper));
}

void fromArray(PNewValue& value, rvk::Array const& array)
{
    int const code = array.ElementType();
    value = V_ARRAY;
    std::cout << "Array Type is " << code << '\n';
    for (std::int64_t i = 0; i <= array.UBound(); ++i) {
        rvk::Variant const element = array.At(i);
        PNewValue slot;
        switch (code) {
        case rvk::Variant::TypeNil:
            // Variant arrays: each element by its own kind.
            if (element.IsObject() || element.IsArray())
                std::cout << "Seems to be a Variant Array....\n";
            H_ValSetter(slot, element);
            break;
        case rvk::Variant::TypeInt32: case rvk::Variant::TypeInt64: case rvk::Variant::TypeSingle:
        case rvk::Variant::TypeDouble: case rvk::Variant::TypeString: case rvk::Variant::TypeBoolean:
        case rvk::Variant::TypeObject:
            H_ValSetter(slot, element);
            break;
        default:
            // Kinds without a conversion leave their place empty.
            break;
        }
        value[static_cast<long long>(i)] = slot;
    }
}

} // namespace

void H_ValSetter(PNewValue& value, rvk::Variant const& variant)
{
    int const code = variant.Type();
    switch (code) {
    case rvk::Variant::TypeNil: value = PNewValue(); return;
    case rvk::Variant::TypeInt32: value = static_cast<long long>(variant.Int32Value()); return;
    case rvk::Variant::TypeInt64:
        if (variant.IsUnsigned())
            value = static_cast<unsigned long long>(variant.UInt64Value());
        else
            value = static_cast<long long>(variant.Int64Value());
        return;
    case rvk::Variant::TypeSingle: value = static_cast<double>(variant.SingleValue()); return;
    case rvk::Variant::TypeDouble: value = variant.DoubleValue(); return;
    case rvk::Variant::TypeString: case 18: case 19: case 20: value = variant.StringValue(); return;
    case rvk::Variant::TypeBoolean: value = variant.BooleanValue(); return;
    case rvk::Variant::TypeObject: fromObject(value, variant.ObjectValue()); return;
    default: break;
    }
    if (code >= rvk::Variant::TypeArray) {
        fromArray(value, *variant.ArrayValue());
        return;
    }
    std::cout << "Found no conversion for Variant Type " << code << '\n';
    value = PNewValue();
}

} // namespace qv2core
