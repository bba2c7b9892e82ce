#include "ravik/core/Introspection.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"

#include <QHash>
#include <QMutex>

namespace ravik {

TypeInfo const& Object::StaticType()
{
    static TypeInfo const info(QStringLiteral("Object"), nullptr, nullptr);
    return info;
}

PropertyInfo::PropertyInfo(QString name, TypeOf type, Getter getter, Setter setter)
    : name_(std::move(name))
    , type_(type)
    , getter_(std::move(getter))
    , setter_(std::move(setter))
{
}

QString PropertyInfo::TypeName() const
{
    return type_().Name();
}

Variant PropertyInfo::Value(Object const& object) const
{
    if (!getter_)
        throw RuntimeException(QStringLiteral("the property %1 cannot be read").arg(name_));
    return getter_(object);
}

void PropertyInfo::Value(Object& object, Variant const& value) const
{
    if (!setter_)
        throw RuntimeException(QStringLiteral("the property %1 cannot be written").arg(name_));
    setter_(object, value);
}

TypeInfo::TypeInfo(QString fullName, TypeInfo const* base, Factory factory, std::vector<PropertyInfo> properties)
    : fullName_(std::move(fullName))
    , base_(base)
    , factory_(std::move(factory))
    , properties_(std::move(properties))
{
}

QString TypeInfo::Name() const
{
    qsizetype const dot = fullName_.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fullName_ : fullName_.mid(dot + 1);
}

std::vector<PropertyInfo const*> TypeInfo::GetProperties() const
{
    std::vector<PropertyInfo const*> all = base_ ? base_->GetProperties() : std::vector<PropertyInfo const*>{};
    for (PropertyInfo const& p : properties_)
        all.push_back(&p);
    return all;
}

bool TypeInfo::IsA(TypeInfo const& other) const
{
    for (TypeInfo const* t = this; t; t = t->base_) {
        if (t == &other)
            return true;
    }
    return false;
}

std::shared_ptr<Object> TypeInfo::CreateInstance() const
{
    return factory_ ? factory_() : nullptr;
}

namespace Introspection {

namespace {

struct ClassRegistry {
    QMutex lock;
    QHash<QString, TypeInfo const*> byName;
};

ClassRegistry& registry()
{
    static ClassRegistry instance;
    return instance;
}

} // namespace

TypeInfo const& GetType(Object const& object)
{
    return object.GetTypeInfo();
}

void RegisterClass(TypeInfo const& type)
{
    ClassRegistry& r = registry();
    QMutexLocker locker(&r.lock);
    r.byName.insert(caseKey(type.FullName()), &type);
}

TypeInfo const* FindClass(QString const& name)
{
    ClassRegistry& r = registry();
    QMutexLocker locker(&r.lock);
    return r.byName.value(caseKey(name), nullptr);
}

std::shared_ptr<Object> CreateObject(QString const& name)
{
    TypeInfo const* type = FindClass(name);
    return type ? type->CreateInstance() : nullptr;
}

} // namespace Introspection

} // namespace ravik
