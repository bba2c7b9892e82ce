#pragma once

#include "engine/binding/BoundParameters.h"
#include "engine/value/PNewValue.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qv2core {

// The arguments of one call of a native method that reads them by position
// (ObjFunction2's methods of the form `PNewValue T::member(CallArguments&)`):
// the caller's list where it stands, with no map of named parameters made
// or let go. Their count suits the method's list as for a method of the
// named form (the caller fills missing ones with empty values first).
//
// An argument reads as the value it finally stands for (references
// followed, shared objects not entered): what a by-value parameter would
// hold a copy of, or a by-reference one refer to. The values are the
// caller's own, not copies, so a method reads everything it needs before it
// changes an engine value that an argument may refer to (a script's
// variable, an element of the driver's own map), writes through none of
// them, and keeps none beyond the call (keptCopy makes what it keeps).
//
// A method that wants the named form after all (a shape its reading by
// position does not take) asks for params(): the map is bound then, as for
// a method of the named form, and let go when the call ends.
class CallArguments {
public:
    CallArguments(std::string_view list, RegList& arguments) : list_(list), arguments_(arguments) {}
    CallArguments(CallArguments const&) = delete;
    CallArguments& operator=(CallArguments const&) = delete;

    std::size_t size() const { return arguments_.size(); }

    // The values of the first N arguments, in order; false (nothing read)
    // when there are fewer.
    template <std::size_t N>
    bool leading(std::array<Register const*, N>& values) const
    {
        if (arguments_.size() < N)
            return false;
        auto argument = arguments_.begin();
        for (std::size_t i = 0; i < N; ++i, ++argument)
            values[i] = &valueOf(*argument);
        return true;
    }

    // The arguments in order as the caller passed them; read each through
    // valueOf.
    RegList const& given() const { return arguments_; }
    static Register const& valueOf(Register const& argument) { return resolveRegister(argument, false); }

    // The map of named parameters a method of the named form gets, bound on
    // the first ask; it goes when the call ends.
    PNewValue& params()
    {
        if (!bound_)
            bound_.emplace(list_, arguments_);
        if (bound_->bound())
            return bound_->params();
        return unbound_ ? *unbound_ : unbound_.emplace();
    }

    // Calls `callee` with these arguments and gives its result as it may
    // leave the call: a result that refers into the map of params() is
    // handed back as a value (the machine does the same for its list). In
    // line, the result made where the caller's stands.
    template <class Callee>
    PNewValue call(Callee&& callee)
    {
        PNewValue result = callee(*this);
        if (bound_ && bound_->bound() && result.kind() == K_REF)
            result = bound_->referenceHandedBack(result);
        return result;
    }

private:
    std::string_view list_;
    RegList& arguments_;
    std::optional<BoundParameters> bound_;
    // What params() gives when the arguments do not suit the list; made
    // only then, as a value costs a call to make and one to let go.
    std::optional<PNewValue> unbound_;
};

} // namespace qv2core
