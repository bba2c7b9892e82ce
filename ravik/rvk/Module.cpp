#include "ravik/rvk/Module.h"

namespace rvk {

namespace {

template <class Range, class Key>
auto findNamed(Range& range, std::string_view name, Key key) -> decltype(&*range.begin())
{
    for (auto& item : range) {
        if (sameName(key(item), name))
            return &item;
    }
    return nullptr;
}

std::string findDeclaration(std::vector<std::string> const& declarations, std::string_view name)
{
    for (std::string const& declaration : declarations) {
        if (sameName(Declaration::parse(declaration).name, name))
            return declaration;
    }
    return {};
}

// Splits "Module.Name" at its first dot.
bool splitQualified(std::string_view qualified, std::string_view& module, std::string_view& name)
{
    std::size_t const dot = qualified.find('.');
    if (dot == std::string_view::npos)
        return false;
    module = qualified.substr(0, dot);
    name = qualified.substr(dot + 1);
    return true;
}

} // namespace

PropertyDefinition const* ClassDefinition::findProperty(std::string_view propertyName) const
{
    return findNamed(properties, propertyName, [](PropertyDefinition const& p) { return p.name; });
}

std::string ClassDefinition::findMethod(std::string_view methodName) const
{
    std::string found = findDeclaration(methods, methodName);
    return found.empty() ? findDeclaration(sharedMethods, methodName) : found;
}

std::string ClassDefinition::findEvent(std::string_view eventName) const
{
    return findDeclaration(events, eventName);
}

ConstantDefinition const* ClassDefinition::findConstant(std::string_view constantName) const
{
    return findNamed(constants, constantName, [](ConstantDefinition const& c) { return c.name; });
}

void ModuleRegistry::add(ModuleDefinition module)
{
    modules_.push_back(std::make_unique<ModuleDefinition>(std::move(module)));
}

ModuleDefinition const* ModuleRegistry::module(std::string_view name) const
{
    for (auto const& m : modules_) {
        if (sameName(m->name, name))
            return m.get();
    }
    return nullptr;
}

template <class T>
T* ModuleRegistry::findMember(std::string_view qualifiedName, std::vector<T> ModuleDefinition::*list) const
{
    std::string_view moduleName, name;
    if (!splitQualified(qualifiedName, moduleName, name))
        return nullptr;
    auto* m = const_cast<ModuleDefinition*>(module(moduleName));
    return m ? findNamed(m->*list, name, [](T const& item) { return item.name; }) : nullptr;
}

ClassDefinition* ModuleRegistry::findClass(std::string_view qualifiedName)
{
    return findMember(qualifiedName, &ModuleDefinition::classes);
}

ClassDefinition const* ModuleRegistry::findClass(std::string_view qualifiedName) const
{
    return findMember(qualifiedName, &ModuleDefinition::classes);
}

EnumerationDefinition const* ModuleRegistry::findEnumeration(std::string_view qualifiedName) const
{
    return findMember(qualifiedName, &ModuleDefinition::enumerations);
}

InterfaceDefinition const* ModuleRegistry::findInterface(std::string_view qualifiedName) const
{
    return findMember(qualifiedName, &ModuleDefinition::interfaces);
}

} // namespace rvk
