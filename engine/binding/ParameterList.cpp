#include "engine/binding/ParameterList.h"

namespace qv2core {
namespace {

void passArgument(Register& slot, Register& argument, bool byReference)
{
    Register& source = resolveRegister(argument, false);
    if (byReference) {
        CleanReg(slot);
        slot.data.ref = &source;
        slot.setKind(K_REF);
    } else {
        RegisterCopy(slot, source);
    }
}

// Deeper than any value a script builds; a reference cycle stops here.
constexpr int MaxDetachDepth = 256;

// Replaces every reference inside `r` (r included) by a copy of its target.
void detachReferences(Register& r, int depth)
{
    if (r.kind() == K_REF) {
        Register copy;
        if (depth < MaxDetachDepth)
            RegisterCopy(copy, resolveRegister(r, false));
        r = copy;
    }
    switch (r.kind()) {
    case K_MAP:
        for (auto& entry : *r.data.map)
            detachReferences(entry.second, depth + 1);
        break;
    case K_CMAP:
        for (auto& entry : *r.data.cmap)
            detachReferences(entry.second, depth + 1);
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            detachReferences(element, depth + 1);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            detachReferences(element, depth + 1);
        break;
    default:
        break;
    }
}

} // namespace

ParameterList::ParameterList(std::string_view text)
{
    if (text.empty())
        return;
    std::size_t start = 0;
    std::string_view item;
    for (;;) {
        std::size_t comma = text.find(',', start);
        item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        bool byReference = !item.empty() && item[0] == '*';
        items_.push_back({byReference ? item.substr(1) : item, byReference});
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // `item` is the last item as written.
    variadic_ = item.size() > 3 && item.find("...") == item.size() - 3;
    if (variadic_)
        items_.back().name.remove_suffix(3);
}

PNewValue ParameterList::bind(RegList& arguments) const
{
    PNewValue params(V_MAP);
    StrMap& named = *params.data.map;
    PNewValue rest(V_ARRAY);
    std::size_t fixed = variadic_ ? items_.size() - 1 : items_.size();
    std::size_t index = 0;
    for (Register& argument : arguments) {
        if (index < fixed)
            passArgument(named[std::string(items_[index].name)], argument, items_[index].byReference);
        else if (variadic_)
            passArgument(rest.data.array->emplace_back(), argument, items_.back().byReference);
        else
            break;
        ++index;
    }
    if (variadic_) {
        Register& slot = named[std::string(items_.back().name)];
        CleanReg(slot);
        slot.adopt(rest.invalidate());
    }
    return params;
}

PNewValue keptCopy(PNewValue const& parameter)
{
    PNewValue copy = parameter.clone();
    detachReferences(copy, 0);
    return copy;
}

void detachReferences(PNewValue& value)
{
    detachReferences(value, 0);
}

} // namespace qv2core
