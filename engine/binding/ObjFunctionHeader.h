#pragma once

#include "engine/binding/CallArguments.h"
#include "engine/binding/ParameterList.h"
#include "engine/value/PNewValue.h"

#include <string>
#include <string_view>

namespace qv2core {

// What a bound script method calls and which parameters it takes: a member
// that gets the map of named parameters, or one that reads the arguments by
// position (CallArguments). With a member the parameter text is a view of
// the literal given at binding time; without one (a method read back or
// made without member) the header owns its text.
template <class T>
struct ObjFunctionHeader {
    using Member = PNewValue (T::*)(PNewValue&);
    using PositionalMember = PNewValue (T::*)(CallArguments&);

    ObjFunctionHeader() = default;
    explicit ObjFunctionHeader(Member member) : member(member) {}
    explicit ObjFunctionHeader(PositionalMember positional) : positional(positional) {}

    bool callable() const { return member || positional; }
    std::string_view text() const { return callable() ? params : std::string_view(ownedParams); }

    // Sets the parameter text of a header with member, and the shape of its
    // list that every call checks its arguments against.
    void setParams(std::string_view text)
    {
        params = text;
        ParameterList const list(text);
        items = list.size();
        variadic = list.variadic();
    }

    Member member = nullptr;
    PositionalMember positional = nullptr;
    std::string_view params;
    std::string ownedParams;
    // The count of items of the list and whether its last is the rest item.
    std::size_t items = 0;
    bool variadic = false;
};

} // namespace qv2core
