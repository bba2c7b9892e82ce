#include "ravik/rvk/Host.h"

#include <atomic>
#include <cctype>

namespace rvk {

namespace {

std::atomic<Host*> currentHost{nullptr};

} // namespace

Host* Host::current()
{
    return currentHost.load();
}

void Host::setCurrent(Host* host)
{
    currentHost.store(host);
}

std::shared_ptr<TypeDescription const> Host::currentTypeOf(Object& object)
{
    Host* host = current();
    return host ? host->typeOf(object) : nullptr;
}

ClassDefinition const* Host::findClass(std::string_view name) const
{
    return modules().findClass(name);
}

MethodDescription const* Host::loadObjectMethod(Object& object, std::string_view declaration)
{
    std::shared_ptr<TypeDescription const> type = typeOf(object);
    if (!type)
        return nullptr;
    Declaration const wanted = Declaration::parse(declaration);
    for (MethodDescription const& method : type->methods) {
        if (sameName(method.name, wanted.name) && method.parameterTypes.size() == wanted.parameterCount)
            return &method;
    }
    return nullptr;
}

void Host::addClass(std::string name, std::function<std::shared_ptr<Object>()> create)
{
    for (auto& entry : added_) {
        if (sameName(entry.first, name)) {
            entry.second = std::move(create);
            return;
        }
    }
    added_.emplace_back(std::move(name), std::move(create));
}

std::function<std::shared_ptr<Object>()> const* Host::addedClass(std::string_view name) const
{
    for (auto const& entry : added_) {
        if (sameName(entry.first, name))
            return &entry.second;
    }
    return nullptr;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool Object::isA(std::string_view name) const
{
    return sameName(className(), name);
}

Declaration Declaration::parse(std::string_view text)
{
    Declaration d;
    std::size_t const open = text.find('(');
    std::string_view name = text.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    d.name = std::string(name);
    if (open == std::string_view::npos)
        return d;
    std::size_t const close = text.find(')', open);
    std::string_view inside = text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    if (inside.find_first_not_of(' ') == std::string_view::npos)
        return d;
    d.parameterCount = 1;
    for (char c : inside)
        d.parameterCount += c == ',';
    return d;
}

} // namespace rvk
