#include "engine/binding/ParameterList.h"

#include "engine/value/ValueText.h"

#include <iterator>

namespace qv2core {
namespace {

// Inlined into the binding loops: most calls pass a few plain numbers.
[[gnu::always_inline]] inline void passArgument(Register& slot, Register& argument, bool byReference)
{
    Register& source = resolveRegister(argument, false);
    if (byReference) {
        CleanReg(slot);
        slot.data.ref = &source;
        slot.setKind(K_REF);
    } else if (!holdsStorage(source)) {
        // A plain value (most arguments are numbers), copied as RegisterCopy
        // copies it: the source's tag without its marks of storage let go
        // of, the slot's own marks kept.
        std::uint8_t const tag = std::uint8_t((source.tag & ~TagGoneBits) | (slot.tag & TagGoneBits));
        CleanReg(slot);
        slot.data = source.data;
        slot.tag = tag;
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

ParameterList::ParameterList(std::string_view text) : text_(text)
{
    if (text.empty())
        return;
    count_ = 1;
    std::size_t lastStart = 0;
    for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1)) {
        ++count_;
        lastStart = at + 1;
    }
    std::string_view last = text.substr(lastStart);
    variadic_ = last.size() > 3 && last.find("...") == last.size() - 3;
}

ParameterList::Item ParameterList::item(std::size_t index) const
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = text_.find(',', start) + 1;
    std::size_t comma = text_.find(',', start);
    std::string_view written = text_.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (variadic_ && index + 1 == count_)
        written.remove_suffix(3);
    bool byReference = !written.empty() && written[0] == '*';
    return {byReference ? written.substr(1) : written, byReference};
}

PNewValue ParameterList::bind(RegList& arguments, StrMap* reuse) const
{
    PNewValue params;
    if (reuse) {
        params.data.map = reuse;
        params.setKind(K_MAP);
    } else {
        params = PNewValue(V_MAP);
    }
    StrMap& named = *params.data.map;
    PNewValue rest = variadic_ ? PNewValue(V_ARRAY) : PNewValue();
    Item const restItem = variadic_ ? item(count_ - 1) : Item();
    std::size_t fixed = variadic_ ? count_ - 1 : count_;
    std::size_t index = 0;
    std::size_t start = 0;
    for (Register& argument : arguments) {
        if (index < fixed) {
            // The items in order, read as the arguments are taken.
            std::size_t comma = text_.find(',', start);
            std::string_view written = text_.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            start = comma + 1;
            bool byReference = !written.empty() && written[0] == '*';
            passArgument(named[std::string(byReference ? written.substr(1) : written)], argument, byReference);
        } else if (variadic_) {
            passArgument(rest.data.array->emplace_back(), argument, restItem.byReference);
        } else {
            break;
        }
        ++index;
    }
    if (variadic_) {
        Register& slot = named[std::string(restItem.name)];
        CleanReg(slot);
        slot.adopt(rest.invalidate());
    }
    return params;
}

ParameterList::Layout ParameterList::layout(StrMap& named) const
{
    Layout made;
    for (std::size_t index = 0; index < count_; ++index) {
        Item const item = this->item(index);
        auto found = named.find(item.name);
        if (found == named.end())
            return {};
        made.items.emplace_back(&found->second, item.byReference);
    }
    made.rest = variadic_;
    for (auto& entry : named)
        made.entries.emplace_back(&entry.second, entry.first);
    return made;
}

bool ParameterList::releaseEntriesWalked(StrMap& named, Layout const& layout, bool untouched)
{
    // One walk of the map: each entry released and compared with the
    // layout's entry at its place. The rest item's array, while it is still
    // a plain array of a few places, is only emptied once the map proves to
    // be the layout's, so that the next call of the list fills it again.
    bool same = !layout.items.empty() && named.size() == layout.entries.size();
    Register* const restEntry = same && layout.rest ? layout.items.back().first : nullptr;
    Register* keptRest = nullptr;
    // Releases what an entry holds but the rest array that may be kept.
    auto release = [&](Register& value) {
        if (&value == restEntry && restEntry->tag == K_ARRAY &&
            restEntry->data.array->capacity() <= MaxKeptRestPlaces)
            keptRest = restEntry;
        else
            CleanReg(value);
    };
    if (same && untouched) {
        // Nothing has left the map and as many entries are there: they are
        // the layout's, walked in the layout's order, which is the map's.
        for (auto const& entry : layout.entries) {
            Register& value = *entry.first;
            if (&value == restEntry && value.tag == K_ARRAY && value.data.array->capacity() <= MaxKeptRestPlaces) {
                keptRest = &value;
                continue;
            }
            if (holdsStorage(value))
                releaseStorage(value);
            value = Register(); // flag bits too: as a new entry
        }
    } else {
        auto expected = layout.entries.begin();
        for (auto& entry : named) {
            release(entry.second);
            if (!same)
                continue;
            // A call's few short parameter names, compared without a call.
            same = &entry.second == expected->first && sameKeyText(entry.first, expected->second);
            if (&entry.second != keptRest)
                entry.second = Register(); // flag bits too: as a new entry
            ++expected;
        }
    }
    if (keptRest) {
        if (!same) {
            CleanReg(*keptRest);
            return false;
        }
        // Last to first, as the array's own release goes. The places stay,
        // each a new entry: the next call with as many rest arguments
        // writes over them without growing the array again.
        RegVector& places = *keptRest->data.array;
        for (auto place = places.rbegin(); place != places.rend(); ++place) {
            CleanReg(*place);
            *place = Register();
        }
    }
    return same;
}

void ParameterList::releaseKept(StrMap& named)
{
    for (auto& entry : named)
        CleanReg(entry.second);
    named.clear();
}

void ParameterList::rebind(RegList& arguments, Layout const& layout)
{
    auto const fixed = layout.rest ? std::prev(layout.items.end()) : layout.items.end();
    auto argument = arguments.begin();
    // The entries were left as new ones (releaseEntries), so a plain value
    // or a reference is written over them without a release; the count of
    // arguments suits the layout, so the items end first.
    for (auto item = layout.items.begin(); item != fixed; ++item, ++argument) {
        Register& slot = *item->first;
        Register& source = resolveRegister(*argument, false);
        if (item->second) {
            slot.data.ref = &source;
            slot.tag = K_REF;
        } else if (!holdsStorage(source)) {
            slot.data = source.data;
            slot.tag = std::uint8_t(source.tag & ~TagGoneBits);
        } else {
            RegisterCopy(slot, source);
        }
    }
    if (!layout.rest)
        return;
    Register& slot = *fixed->first;
    // The array the last call of the list left with new places, as many as
    // the rest arguments then: sized to this call's and written over.
    if (slot.tag == K_ARRAY) {
        RegVector& places = *slot.data.array;
        std::size_t const count = arguments.size() - (layout.items.size() - 1);
        if (places.size() != count)
            places.resize(count);
        for (Register& place : places)
            passArgument(place, *argument++, fixed->second);
        return;
    }
    PNewValue rest(V_ARRAY);
    for (; argument != arguments.end(); ++argument)
        passArgument(rest.data.array->emplace_back(), *argument, fixed->second);
    CleanReg(slot);
    slot.adopt(rest.invalidate());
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
