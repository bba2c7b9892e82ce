#pragma once

#include "engine/value/PNewValue.h"

#include <string>
#include <string_view>

namespace qv2core {

// What a bound script method calls and which parameters it takes. With a
// member the parameter text is a view of the literal given at binding time;
// without one (a method read back or made without member) the header owns
// its text.
template <class T>
struct ObjFunctionHeader {
    using Member = PNewValue (T::*)(PNewValue&);

    ObjFunctionHeader() = default;
    explicit ObjFunctionHeader(Member member) : member(member) {}

    std::string_view text() const { return member ? params : std::string_view(ownedParams); }

    Member member = nullptr;
    std::string_view params;
    std::string ownedParams;
};

} // namespace qv2core
