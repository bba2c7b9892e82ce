#include "designer/json/CDictProperty.h"

#include "ravik/core/TextCompare.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// The properties of the class that can be both read and written, in the
// keys' order. A class's properties never change, and documents convert
// thousands of objects of a few classes, so each list is sorted once.
std::vector<ravik::PropertyInfo const*> const& keyProperties(ravik::TypeInfo const& type)
{
    static std::mutex guard;
    static std::unordered_map<ravik::TypeInfo const*, std::vector<ravik::PropertyInfo const*>> sorted;
    std::lock_guard const lock(guard);
    auto const found = sorted.find(&type);
    if (found != sorted.end())
        return found->second;
    std::vector<ravik::PropertyInfo const*> properties = type.GetProperties();
    std::stable_sort(properties.begin(), properties.end(), [](auto const* a, auto const* b) {
        return ravik::caseKey(a->Name()) < ravik::caseKey(b->Name());
    });
    std::erase_if(properties, [](auto const* p) { return !p->CanRead() || !p->CanWrite(); });
    // The map's nodes keep their place as others are added.
    return sorted.emplace(&type, std::move(properties)).first->second;
}

} // namespace

ravik::TypeInfo const& CDictProperty::StaticType()
{
    static ravik::TypeInfo const info(
        QStringLiteral("CDictProperty"), &Dictionary::StaticType(), ravik::makeFactory<CDictProperty>(),
        {ravik::property<CDictProperty, std::shared_ptr<ravik::Object>>(
            QStringLiteral("propertyObject"), [](CDictProperty const& d) { return d.propertyObject(); },
            [](CDictProperty& d, std::shared_ptr<ravik::Object> o) { d.propertyObject(o); })});
    return info;
}

void CDictProperty::propertyObject(std::shared_ptr<ravik::Object> const& object)
{
    if (object == obj)
        return;
    RemoveAll();
    obj = object;
    if (!obj)
        return;
    for (ravik::PropertyInfo const* p : keyProperties(ravik::Introspection::GetType(*obj)))
        Dictionary::Value(p->Name(), ravik::Variant::FromPtr(p));
}

ravik::PropertyInfo const* CDictProperty::descriptor(ravik::Variant const& name) const
{
    return static_cast<ravik::PropertyInfo const*>(Lookup(name, ravik::Variant()).PtrValue());
}

ravik::Variant CDictProperty::Value(ravik::Variant const& name) const
{
    ravik::PropertyInfo const* p = descriptor(name);
    return p ? p->Value(*obj) : ravik::Variant();
}

void CDictProperty::Value(ravik::Variant const& name, ravik::Variant const& value)
{
    if (ravik::PropertyInfo const* p = descriptor(name))
        p->Value(*obj, value);
}

QString CDictProperty::TypeName(ravik::Variant const& name) const
{
    ravik::PropertyInfo const* p = descriptor(name);
    return p ? p->TypeName() : QString();
}

ravik::TypeInfo const* CDictProperty::TypeInfo(ravik::Variant const& name) const
{
    ravik::PropertyInfo const* p = descriptor(name);
    return p ? &p->PropertyType() : nullptr;
}
