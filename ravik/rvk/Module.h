#pragma once

#include "ravik/rvk/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rvk {

// The description of a plug-in module as it is registered with a host: the
// texts are declarations in the framework's syntax ("Size() as Integer").
struct PropertyDefinition {
    std::string name;
    std::string type;
    bool canRead = true;
    bool canWrite = false;
    bool isShared = false;
};

struct ConstantDefinition {
    std::string name;
    std::string type;
    std::int64_t value = 0;
};

struct ClassDefinition {
    std::string name;
    std::string superName;
    std::vector<std::string> interfaces;
    std::vector<PropertyDefinition> properties;
    std::vector<std::string> methods;
    std::vector<std::string> sharedMethods;
    std::vector<std::string> events;
    std::vector<ConstantDefinition> constants;
    // The class-definition version and its flags (4: usable in console
    // applications).
    int version = 0;
    unsigned flags = 0;
    std::function<std::shared_ptr<Object>()> create;

    PropertyDefinition const* findProperty(std::string_view propertyName) const;
    // The declaration of the method, shared method or event of that name
    // (letter case ignored); empty when there is none.
    std::string findMethod(std::string_view methodName) const;
    std::string findEvent(std::string_view eventName) const;
    ConstantDefinition const* findConstant(std::string_view constantName) const;
};

struct EnumerationDefinition {
    std::string name;
    std::string elementType;
    std::vector<std::pair<std::string, std::int64_t>> members;
};

struct InterfaceDefinition {
    std::string name;
    std::vector<std::string> methods;
};

struct ModuleDefinition {
    int version = 0;
    std::string name;
    std::vector<std::string> methods;
    std::vector<PropertyDefinition> properties;
    std::vector<EnumerationDefinition> enumerations;
    std::vector<ClassDefinition> classes;
    std::vector<InterfaceDefinition> interfaces;
};

// The registry of modules by name, which every host keeps: classes, module
// members, enumerations and interfaces are found by their module-qualified
// name ("RI20.Value", "RI20.VType") without regard to letter case.
class ModuleRegistry {
public:
    void add(ModuleDefinition module);
    ModuleDefinition const* module(std::string_view name) const;
    ClassDefinition const* findClass(std::string_view qualifiedName) const;
    ClassDefinition* findClass(std::string_view qualifiedName);
    EnumerationDefinition const* findEnumeration(std::string_view qualifiedName) const;
    InterfaceDefinition const* findInterface(std::string_view qualifiedName) const;

private:
    // The entry of that name in the list of the module the name begins with.
    template <class T>
    T* findMember(std::string_view qualifiedName, std::vector<T> ModuleDefinition::*list) const;

    std::vector<std::unique_ptr<ModuleDefinition>> modules_;
};

} // namespace rvk
