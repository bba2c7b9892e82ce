#include "designer/json/CDictProperty.h"

#include "ravik/core/TextCompare.h"

#include <algorithm>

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
    std::vector<ravik::PropertyInfo const*> properties = ravik::Introspection::GetType(*obj).GetProperties();
    std::stable_sort(properties.begin(), properties.end(), [](auto const* a, auto const* b) {
        return ravik::caseKey(a->Name()) < ravik::caseKey(b->Name());
    });
    for (ravik::PropertyInfo const* p : properties) {
        if (p->CanRead() && p->CanWrite())
            Dictionary::Value(p->Name(), ravik::Variant::FromPtr(p));
    }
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
