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

constexpr std::size_t KeptParameterMaps = 4;
thread_local std::array<SpareParameters, KeptParameterMaps> spareParameters
    __attribute__((tls_model("initial-exec")));

SpareParameters* keptFor(std::string_view list)
{
    for (SpareParameters& spare : spareParameters)
        if (spare.map && !spare.layout.items.empty() && spare.list == list)
            return &spare;
    return nullptr;
}

// A map to bind a list into that none is kept for: an empty kept one, else
// the first kept one emptied, else a new one.
StrMap* mapForBinding()
{
    SpareParameters* taken = nullptr;
    for (SpareParameters& spare : spareParameters)
        if (spare.map && (!taken || spare.layout.items.empty()))
            taken = &spare;
    if (!taken)
        return nullptr;
    ParameterList::releaseKept(*taken->map);
    taken->list.clear();
    taken->layout = {};
    return taken->map.release();
}

// Takes the map of a finished call back for later calls, into `from` when
// it came from there; its entries are released now, in key order, as the
// map's own release would do. Entries the function left as they were bound
// (`layout`, taken when the arguments were bound) stay for a call of the
// same list.
void keepParameterMap(PNewValue& params, std::string_view list, ParameterList::Layout& layout,
                      SpareParameters* from, StrMap const* boundIn, std::uint64_t goneAtBinding)
{
    if (params.kind() != K_MAP)
        return;
    SpareParameters* into = from && !from->map ? from : nullptr;
    if (!into)
        for (SpareParameters& spare : spareParameters)
            if (!spare.map)
                into = &spare;
    if (!into)
        return;
    StrMap& named = *params.data.map;
    bool const untouched =
        &named == boundIn && mapEntriesGone.load(std::memory_order_relaxed) == goneAtBinding;
    if (ParameterList::releaseEntries(named, layout, untouched)) {
        if (into != from)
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

} // namespace

BoundParameters::BoundParameters(std::string_view list, RegList& arguments) : list_(list)
{
    from_ = keptFor(list);
    if (from_) {
        // A call of the same list: its entries are there, empty.
        if (!from_->layout.takes(arguments.size())) {
            from_ = nullptr;
            return;
        }
        layout_ = std::move(from_->layout);
        params_.data.map = from_->map.release();
        params_.setKind(K_MAP);
        ParameterList::rebind(arguments, layout_);
        bound_ = true;
        boundIn_ = params_.data.map;
        goneAtBinding_ = mapEntriesGone.load(std::memory_order_relaxed);
        return;
    }
    ParameterList parameters(list);
    if (arguments.size() < parameters.size() || (!parameters.variadic() && arguments.size() > parameters.size()))
        return;
    params_ = parameters.bind(arguments, mapForBinding());
    layout_ = parameters.layout(*params_.data.map);
    bound_ = true;
    boundIn_ = params_.data.map;
    goneAtBinding_ = mapEntriesGone.load(std::memory_order_relaxed);
}

BoundParameters::~BoundParameters()
{
    if (!bound_)
        return;
    DeferredRelease::Pause now;
    keepParameterMap(params_, list_, layout_, from_, boundIn_, goneAtBinding_);
    CleanReg(params_);
}

PNewValue BoundParameters::handBack(PNewValue result) const
{
    Register kept = result.invalidate();
    if (kept.kind() == K_REF && ownsRegister(params_, &resolveRegister(kept, false))) {
        Register value;
        RegisterCopy(value, resolveRegister(kept, false));
        kept = value;
    }
    return PNewValue(kept);
}

} // namespace qv2core
