#pragma once

#include "engine/binding/ParameterList.h"
#include "engine/value/PNewValue.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv2core {

class CallArguments;
struct SpareParameters;

// The map of named parameters of one native call. A finished call leaves its
// map on this engine thread for the next calls: a call of the same list binds
// into the entries the last one made (a frame of many calls of one method
// makes no map and no entry per call), any other list into an emptied map.
class BoundParameters {
public:
    // Binds `arguments` to the parameter-list text `list`, which must
    // outlive this. Nothing is bound when their counts do not suit the list:
    // as many as the items, or for a list with rest item as many or more.
    BoundParameters(std::string_view list, RegList& arguments);
    // Gives the map back for later calls.
    ~BoundParameters();
    BoundParameters(BoundParameters const&) = delete;
    BoundParameters& operator=(BoundParameters const&) = delete;

    bool bound() const { return bound_; }
    PNewValue& params() { return *params_; }

    // Calls `callee` with the parameters and gives its result as it may
    // leave the call: the map goes when the call ends, so a result that
    // refers into it is handed back as a value. In line and made where the
    // caller's result stands (one named result, no copy or move): most
    // results are no reference (an OK, a number).
    template <class Callee>
    PNewValue call(Callee&& callee)
    {
        PNewValue result = callee(*params_);
        if (result.kind() == K_REF)
            result = referenceHandedBack(result);
        return result;
    }

private:
    // A call that reads its arguments by position binds a map only on ask,
    // and hands a result referring into it back as this does.
    friend class CallArguments;
    PNewValue referenceHandedBack(PNewValue& result) const;
    [[gnu::noinline]] void bindAnew(std::string_view list, RegList& arguments);

    std::string_view list_;
    // The kept place whose entries this call binds into, through its own
    // layout and value; null for a call that bound anew (into fresh_).
    SpareParameters* from_ = nullptr;
    // A call bound anew: its layout and the value of its parameters.
    struct Fresh {
        ParameterList::Layout layout;
        PNewValue params;
    };
    std::optional<Fresh> fresh_;
    // The value the function gets: the kept place's or fresh_'s.
    PNewValue* params_ = nullptr;
    bool bound_ = false;
    // The map bound into and mapEntriesGone then: while the map is the same
    // and the count stands, its entries are still the layout's.
    StrMap const* boundIn_ = nullptr;
    std::uint64_t goneAtBinding_ = 0;
};

} // namespace qv2core
