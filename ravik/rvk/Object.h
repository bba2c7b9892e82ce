#pragma once

#include "ravik/rvk/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rvk {

class Object;

// One property of a host class as introspection shows it.
struct PropertyDescription {
    std::string name;
    bool isPublic = true;
    // The declared type's name ("Int32", "String", "Color", a class name;
    // an array type ends in ")").
    std::string typeName;
    // False for properties that hold objects.
    bool isPrimitive = true;
    bool isEnum = false;
    bool isArray = false;
    bool isPointer = false;
    std::function<Variant(Object&)> get;
    std::function<void(Object&, Variant const&)> set;
};

// One method of a host class. A method entry (a pointer to one of these)
// stays valid for the rest of the process: hosts keep the descriptions of a
// class once they have built them.
struct MethodDescription {
    std::string name;
    bool isPublic = true;
    bool isShared = false;
    std::vector<std::string> parameterTypes;
    // Empty for a method without a result.
    std::string returnType;
    // Called with the object (null for a shared method) and the arguments.
    std::function<Variant(Object* self, std::vector<Variant> const& args)> invoke;
};

struct TypeDescription {
    std::string name;
    std::vector<PropertyDescription> properties;
    std::vector<MethodDescription> methods;
};

// Base of every framework object that crosses the plug-in interface.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The class name as the host registry knows it ("Dictionary",
    // "RI20.Value").
    virtual std::string className() const = 0;
    // Whether the object is of the named class or one of its bases; names
    // compare without regard to letter case.
    virtual bool isA(std::string_view name) const;
    // The object's own description, for hosts that have no other source of
    // introspection; none by default.
    virtual std::shared_ptr<TypeDescription const> describe() const { return nullptr; }
};

// The framework's Dictionary as the plug-in sees it: keys in insertion
// order.
class DictionaryAccess {
public:
    virtual ~DictionaryAccess() = default;
    virtual std::int64_t KeyCount() const = 0;
    virtual std::vector<Variant> Keys() const = 0;
    // Nil for a missing key.
    virtual Variant Value(Variant const& key) const = 0;
    virtual void Value(Variant const& key, Variant const& value) = 0;
};

// Names compare without regard to letter case (ASCII).
bool sameName(std::string_view a, std::string_view b);

// The name of a method declaration ("Name(a as T) as R" gives "Name") and the
// number of its parameters.
struct Declaration {
    std::string name;
    std::size_t parameterCount = 0;
    static Declaration parse(std::string_view text);
};

} // namespace rvk
