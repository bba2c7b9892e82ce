#include "engine/binding/BoundParameters.h"

#include "engine/value/DeferredRelease.h"

#include <array>
#include <memory>
#include <string>

namespace qv2core {

// A parameter map of a finished call: with its entries for the list it was
// bound for, or emptied.
struct SpareParameters {
    std::unique_ptr<StrMap> map;
    // The list the entries were made for; empty when the map is kept empty.
    std::string list;
    ParameterList::Layout layout;
    // A call of the list is running on the map: its BoundParameters binds
    // through `layout` where it stands, and no other call takes the place.
    bool lent = false;
    // While lent, the value of the call's parameters, holding the map; made
    // once for the thread rather than once a call.
    PNewValue value;

    SpareParameters() = default;
    SpareParameters(SpareParameters const&) = delete;
    SpareParameters& operator=(SpareParameters const&) = delete;
    // A kept rest array is let go with the map at the thread's end.
    ~SpareParameters()
    {
        if (map)
            ParameterList::releaseKept(*map);
    }
};

namespace {

// Room for the lists that the scripts of one piece of a transfer call in turn
// (a restore's piece: the image's write, its log lines, the removal of the
// piece's entry, the type checks), so that none of them empties another's.
constexpr std::size_t KeptParameterMaps = 8;

// The thread's kept maps. Local to the function, so that a use checks its
// guard in line rather than calling the thread's initialisation each time.
std::array<SpareParameters, KeptParameterMaps>& spareParameters()
{
    thread_local std::array<SpareParameters, KeptParameterMaps> kept __attribute__((tls_model("initial-exec")));
    return kept;
}

SpareParameters* keptFor(std::string_view list)
{
    for (SpareParameters& spare : spareParameters())
        if (spare.map && !spare.layout.items.empty() && spare.list == list)
            return &spare;
    return nullptr;
}

// A map to bind a list into that none is kept for: an empty kept one; else a
// new one while a place is free to keep it in once the call ends, so that
// the lists kept stay kept (a script that calls methods of a few lists in
// turn, such as a file's size and then its piece, binds each call through
// the entries of the last call of its own list); else the first kept one,
// emptied.
StrMap* mapForBinding()
{
    SpareParameters* taken = nullptr;
    bool room = false;
    for (SpareParameters& spare : spareParameters()) {
        if (spare.map && spare.layout.items.empty()) {
            taken = &spare;
            break;
        }
        if (spare.map && !taken)
            taken = &spare;
        room = room || (!spare.map && !spare.lent);
    }
    if (!taken || (room && !taken->layout.items.empty()))
        return nullptr;
    ParameterList::releaseKept(*taken->map);
    taken->list.clear();
    taken->layout = {};
    return taken->map.release();
}

// Takes the map of a finished call back for later calls; its entries are
// released now, in key order, as the map's own release would do. Entries the
// function left as they were bound (`layout`, taken when the arguments were
// bound) stay for a call of the same list.
void keepParameterMap(PNewValue& params, std::string_view list, ParameterList::Layout& layout, SpareParameters* into,
                      bool untouched)
{
    StrMap& named = *params.data.map;
    if (ParameterList::releaseEntries(named, layout, untouched)) {
        into->list.assign(list);
        into->layout = std::move(layout);
    } else {
        named.clear();
        into->list.clear();
        into->layout = {};
    }
    into->map.reset(params.data.map);
    params.tag = 0;
}

// A place for the map of a finished call that came from no kept place.
SpareParameters* freePlace()
{
    for (SpareParameters& spare : spareParameters())
        if (!spare.map && !spare.lent)
            return &spare;
    return nullptr;
}

} // namespace

BoundParameters::BoundParameters(std::string_view list, RegList& arguments) : list_(list)
{
    from_ = keptFor(list);
    if (from_) {
        // A call of the same list: its entries are there, empty, and are
        // bound through the kept layout where it stands.
        if (!from_->layout.takes(arguments.size())) {
            from_ = nullptr;
            return;
        }
        from_->lent = true;
        params_ = &from_->value;
        params_->data.map = from_->map.release();
        params_->tag = K_MAP;
        ParameterList::rebind(arguments, from_->layout);
        bound_ = true;
        boundIn_ = params_->data.map;
        goneAtBinding_ = mapEntriesGone.load(std::memory_order_relaxed);
        return;
    }
    bindAnew(list, arguments);
}

// Apart from the constructor, so that a call of the kept list (a frame's
// every call) does not set up the frame this path needs.
void BoundParameters::bindAnew(std::string_view list, RegList& arguments)
{
    ParameterList parameters(list);
    if (arguments.size() < parameters.size() || (!parameters.variadic() && arguments.size() > parameters.size()))
        return;
    Fresh& fresh = fresh_.emplace();
    fresh.params = parameters.bind(arguments, mapForBinding());
    fresh.layout = parameters.layout(*fresh.params.data.map);
    params_ = &fresh.params;
    bound_ = true;
    boundIn_ = params_->data.map;
    goneAtBinding_ = mapEntriesGone.load(std::memory_order_relaxed);
}

BoundParameters::~BoundParameters()
{
    if (!bound_)
        return;
    DeferredRelease::Pause now;
    PNewValue& params = *params_;
    bool const untouched = params.kind() == K_MAP && params.data.map == boundIn_ &&
                           mapEntriesGone.load(std::memory_order_relaxed) == goneAtBinding_;
    if (from_) {
        // The kept place: the map goes back into it unless the function
        // left another value under the parameters.
        from_->lent = false;
        if (params.kind() == K_MAP) {
            StrMap& named = *params.data.map;
            if (!ParameterList::releaseEntries(named, from_->layout, untouched)) {
                named.clear();
                from_->list.clear();
                from_->layout = {};
            }
            from_->map.reset(params.data.map);
            params.tag = 0;
        }
    } else if (params.kind() == K_MAP) {
        if (SpareParameters* into = freePlace())
            keepParameterMap(params, list_, fresh_->layout, into, untouched);
    }
    CleanReg(params);
}

PNewValue BoundParameters::referenceHandedBack(PNewValue& result) const
{
    Register kept = result.invalidate();
    if (kept.kind() == K_REF && ownsRegister(*params_, &resolveRegister(kept, false))) {
        Register value;
        RegisterCopy(value, resolveRegister(kept, false));
        kept = value;
    }
    return PNewValue(kept);
}

} // namespace qv2core
