#pragma once

#include "ravik/core/Array.h"
#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ravik {

class TypeInfo;

// One property of a class: its name, declared type, and how to read and
// write it on an object of that class.
class PropertyInfo {
public:
    using Getter = std::function<Variant(Object const&)>;
    using Setter = std::function<void(Object&, Variant const&)>;

    // The declared type is looked up when first asked for, so that a class
    // may have properties of its own type.
    using TypeOf = TypeInfo const& (*)();

    PropertyInfo(QString name, TypeOf type, Getter getter, Setter setter);

    QString const& Name() const { return name_; }
    // The declared type: a class, or one of the scalar types ("Integer",
    // "String", "Color" ...), which have a TypeInfo of their own.
    TypeInfo const& PropertyType() const { return type_(); }
    // The name of the declared type.
    QString TypeName() const;
    bool CanRead() const { return bool(getter_); }
    bool CanWrite() const { return bool(setter_); }

    // The property's value on an object of its class; throws
    // RuntimeException for a property that cannot be read.
    Variant Value(Object const& object) const;
    // Stores the value converted to the declared type; the conversion's
    // exception leaves the property as it was. RuntimeException for a
    // property that cannot be written.
    void Value(Object& object, Variant const& value) const;

private:
    QString name_;
    TypeOf type_;
    Getter getter_;
    Setter setter_;
};

// The run-time description of a class: its names, its base class, its
// properties in declared order, and how to make a new instance.
class TypeInfo {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    TypeInfo(QString fullName, TypeInfo const* base, Factory factory, std::vector<PropertyInfo> properties = {});
    TypeInfo(TypeInfo const&) = delete;
    TypeInfo& operator=(TypeInfo const&) = delete;

    // The bare class name; FullName adds the module, joined by ".".
    QString Name() const;
    QString const& FullName() const { return fullName_; }
    TypeInfo const* BaseType() const { return base_; }

    // The properties of the base classes first (outermost base first), then
    // the class's own, each group in declared order.
    std::vector<PropertyInfo const*> GetProperties() const;
    // The class itself or one of its bases.
    bool IsA(TypeInfo const& other) const;
    // A new instance, or nullptr for a class that cannot be made by name.
    std::shared_ptr<Object> CreateInstance() const;

private:
    QString fullName_;
    TypeInfo const* base_;
    Factory factory_;
    std::vector<PropertyInfo> properties_;
};

// How a C++ type travels in a Variant and what the framework calls it.
template <class T>
struct VariantTraits;

// The scalar types have no class of their own; each gets a TypeInfo that
// carries its name only.
#define RAVIK_SCALAR_TRAITS(Type, Name, Getter)                                  \
    template <>                                                                  \
    struct VariantTraits<Type> {                                                 \
        static TypeInfo const& type()                                            \
        {                                                                        \
            static TypeInfo const info(QStringLiteral(Name), nullptr, nullptr);  \
            return info;                                                         \
        }                                                                        \
        static Variant wrap(Type const& value) { return Variant(value); }        \
        static Type unwrap(Variant const& value) { return value.Getter(); }      \
    };

RAVIK_SCALAR_TRAITS(std::int32_t, "Int32", Int32Value)
RAVIK_SCALAR_TRAITS(std::int64_t, "Integer", Int64Value)
RAVIK_SCALAR_TRAITS(std::uint32_t, "UInt32", UInt32Value)
RAVIK_SCALAR_TRAITS(std::uint64_t, "UInt64", UInt64Value)
RAVIK_SCALAR_TRAITS(float, "Single", SingleValue)
RAVIK_SCALAR_TRAITS(double, "Double", DoubleValue)
RAVIK_SCALAR_TRAITS(bool, "Boolean", BooleanValue)
RAVIK_SCALAR_TRAITS(QString, "String", StringValue)
RAVIK_SCALAR_TRAITS(Color, "Color", ColorValue)
RAVIK_SCALAR_TRAITS(Currency, "Currency", CurrencyValue)
RAVIK_SCALAR_TRAITS(DateTime, "DateTime", DateTimeValue)
RAVIK_SCALAR_TRAITS(std::shared_ptr<Array>, "Array", ArrayValue)

#undef RAVIK_SCALAR_TRAITS

template <>
struct VariantTraits<Variant> {
    static TypeInfo const& type()
    {
        static TypeInfo const info(QStringLiteral("Variant"), nullptr, nullptr);
        return info;
    }
    static Variant wrap(Variant const& value) { return value; }
    static Variant unwrap(Variant const& value) { return value; }
};

template <class T>
    requires std::is_base_of_v<Object, T>
struct VariantTraits<std::shared_ptr<T>> {
    static TypeInfo const& type() { return T::StaticType(); }
    static Variant wrap(std::shared_ptr<T> const& value) { return Variant(value); }
    static std::shared_ptr<T> unwrap(Variant const& value) { return value.ObjectValue<T>(); }
};

// A factory for TypeInfo: a new default-constructed instance.
template <class C>
TypeInfo::Factory makeFactory()
{
    return [] { return std::static_pointer_cast<Object>(std::make_shared<C>()); };
}

// A property backed by a data member.
template <class C, class T>
PropertyInfo property(QString name, T C::*member)
{
    return PropertyInfo(
        std::move(name), &VariantTraits<T>::type,
        [member](Object const& o) { return VariantTraits<T>::wrap(static_cast<C const&>(o).*member); },
        [member](Object& o, Variant const& v) { static_cast<C&>(o).*member = VariantTraits<T>::unwrap(v); });
}

// A computed property; either accessor may be empty (read-only, write-only).
template <class C, class T>
PropertyInfo property(QString name, std::function<T(C const&)> getter, std::function<void(C&, T)> setter)
{
    PropertyInfo::Getter get;
    if (getter)
        get = [getter](Object const& o) { return VariantTraits<T>::wrap(getter(static_cast<C const&>(o))); };
    PropertyInfo::Setter set;
    if (setter)
        set = [setter](Object& o, Variant const& v) { setter(static_cast<C&>(o), VariantTraits<T>::unwrap(v)); };
    return PropertyInfo(std::move(name), &VariantTraits<T>::type, std::move(get), std::move(set));
}

namespace Introspection {

TypeInfo const& GetType(Object const& object);

// The class factory by name. Only classes registered here can be made by
// name (from scripts, documents); names compare without regard to case.
void RegisterClass(TypeInfo const& type);
TypeInfo const* FindClass(QString const& name);
// A new instance of a registered class; nullptr for any other name.
std::shared_ptr<Object> CreateObject(QString const& name);

} // namespace Introspection

} // namespace ravik
