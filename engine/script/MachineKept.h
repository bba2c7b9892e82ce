#pragma once
// What the script machine keeps on each engine thread between calls: the
// argument list of native calls with its spare places, and the objects and
// methods found by name. The instruction loop (Machine.cpp) and the member
// chains that end in a native call (MachineChains.cpp) share them. The
// variables are constant-initialised or reached through a pointer that is,
// so that neither file reaches them through a thread-local wrapper call.
#include "engine/script/MachineShared.h"
#include "engine/script/NamedEntries.h"

#include "engine/value/DeferredRelease.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv2core::machine {

// The argument list of a native call and spare entries for it, kept between
// native calls of one engine thread.
struct SpareArguments {
    static constexpr std::size_t MaxEntries = 16;
    std::unique_ptr<RegList> list;
    RegList entries;
};
extern thread_local SpareArguments spareArguments __attribute__((tls_model("initial-exec")));
// The thread's SpareArguments, once reached: a pointer needs no guard of its
// construction, so every native call after a thread's first reaches the list
// without the call that a thread's object with a destructor costs.
extern thread_local constinit SpareArguments* spareArgumentsReached __attribute__((tls_model("initial-exec")));
QV_INLINE inline SpareArguments& threadSpareArguments()
{
    SpareArguments* spare = spareArgumentsReached;
    if (!spare) [[unlikely]]
        spareArgumentsReached = spare = &spareArguments;
    return *spare;
}

// Objects and methods MEMBER found by name (see NamedEntries).
extern thread_local constinit NamedEntries namedEntries __attribute__((tls_model("initial-exec")));

// The argument list of a call: for a native function the list the last
// native call left, when there is one, or else a new one.
QV_INLINE inline void takeArgumentList(SpareArguments& spare, PNewValue& arguments, bool native)
{
    if (native && spare.list) {
        arguments.data.list = spare.list.release();
        arguments.setKind(K_LIST);
    } else {
        arguments = PNewValue(V_LIST);
    }
}

// Places of the list from `place` on, left over when the last native call
// had more arguments, go back to the spare places.
QV_INLINE inline void returnLeftoverPlaces(SpareArguments& spare, RegList& list, RegList::iterator place)
{
    if (place == list.end())
        return;
    if (spare.entries.size() < SpareArguments::MaxEntries)
        spare.entries.splice(spare.entries.end(), list, place, list.end());
    else
        list.erase(place, list.end());
}

// Fills the argument list with `count` copies, `copyOf(i, copy)` making the
// i-th (false when it is too large to copy). The places the last native call
// left in the list, emptied, are filled first, then its spare places; places
// left over (the last call had more arguments) go back to the spare places.
// False when an argument did not fit.
template <class CopyOf>
QV_INLINE inline bool fillArguments(SpareArguments& spare, RegList& list, bool native, std::int32_t count,
                                    CopyOf const& copyOf)
{
    auto place = list.begin();
    bool fits = true;
    for (std::int32_t i = 0; i < count && fits; ++i) {
        Register copy;
        fits = copyOf(i, copy);
        if (place != list.end()) {
            *place = copy;
            ++place;
        } else if (native && !spare.entries.empty()) {
            list.splice(list.end(), spare.entries, spare.entries.begin());
            list.back() = copy;
        } else {
            list.push_back(copy);
        }
    }
    returnLeftoverPlaces(spare, list, place);
    return fits;
}

// After a native call: a native function only reads its argument list, so
// the list is kept, its places emptied, for the next native call on this
// engine thread (one made inside this call has kept its own meanwhile).
QV_INLINE inline void keepArgumentList(SpareArguments& spare, PNewValue& arguments)
{
    if (arguments.kind() != K_LIST || spare.list)
        return;
    RegList* used = arguments.data.list;
    // Numbers and truth values, which most calls pass, are emptied by their
    // tags alone; from the first place that holds storage on, the places
    // are released as releases made in a call are, at once.
    auto place = used->begin();
    for (; place != used->end() && !holdsStorage(*place); ++place)
        place->tag = 0;
    if (place != used->end()) {
        DeferredRelease::Pause now;
        for (; place != used->end(); ++place)
            release(*place);
    }
    if (used->size() > SpareArguments::MaxEntries)
        used->clear();
    spare.list.reset(used);
    arguments.tag = 0;
}

} // namespace qv2core::machine
