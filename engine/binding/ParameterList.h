#pragma once

#include "engine/value/PNewValue.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv2core {

// A parameter-list text as native and bound functions publish it: items
// separated by ",", nothing trimmed, an empty text naming no parameter. An
// item that begins with "*" passes the caller's storage by reference. The
// last item collects the remaining arguments into an array when it is longer
// than three characters and its first "..." ends it; its name then loses the
// "..." and a leading "*".
//
// The names are views into the text, which must outlive the list.
class ParameterList {
public:
    struct Item {
        std::string_view name;
        bool byReference = false;
    };

    explicit ParameterList(std::string_view text);

    std::size_t size() const { return count_; }
    bool variadic() const { return variadic_; }

    // The map of named parameters for `arguments`, taken by position: a
    // reference to the register an argument finally stands for (shared
    // objects not entered) for a by-reference item, else a deep copy. With a
    // rest item, the arguments from its position on go, the same way, into
    // an array under its name. Arguments beyond the items of a list without
    // rest item are not looked at; the caller checks counts first.
    // `reuse`, when given, is an empty map the parameters are bound into.
    PNewValue bind(RegList& arguments, StrMap* reuse = nullptr) const;

    // The entries a bind of this list made in `named`, so that a later call
    // of the same list can bind into the same map again without making or
    // looking up an entry.
    struct Layout {
        // Entry of each item in list order, and whether it binds by reference.
        std::vector<std::pair<Register*, bool>> items;
        // The map's entries in map order: where each stands and its key.
        std::vector<std::pair<Register*, std::string>> entries;
        // Whether the last item is the rest item.
        bool rest = false;

        // Whether `count` arguments suit the list.
        bool takes(std::size_t count) const
        {
            return rest ? count >= items.size() : count == items.size();
        }
    };
    Layout layout(StrMap& named) const;
    // Releases what every entry of `named` holds, in key order, and tells
    // whether it held exactly the entries `layout` was taken from (none
    // when the layout is empty); those are then left as new entries, but
    // for the rest item's array of at most MaxKeptRestPlaces places, which
    // keeps its places, each left as a new entry, for the next call. A map so kept is let go with
    // releaseKept. `untouched`: the caller knows that `named` is the map the
    // layout's entries were bound in and that no map entry has gone
    // anywhere since (mapEntriesGone), so that as many entries as the
    // layout's are those very entries, and their keys need no comparing.
    static bool releaseEntries(StrMap& named, Layout const& layout, bool untouched = false)
    {
        // In line for the kept map of a list without rest item that nothing
        // has left (every call of a frame of one method): its entries are
        // the layout's, walked in map order, with no array to keep.
        if (untouched && !layout.rest && !layout.items.empty() && named.size() == layout.entries.size()) {
            for (auto const& entry : layout.entries) {
                Register& value = *entry.first;
                if (holdsStorage(value))
                    releaseStorage(value);
                value = Register(); // flag bits too: as a new entry
            }
            return true;
        }
        return releaseEntriesWalked(named, layout, untouched);
    }
    static constexpr std::size_t MaxKeptRestPlaces = 64;
    // Releases every entry of a kept map and empties it.
    static void releaseKept(StrMap& named);
    // Binds `arguments` (a count the layout takes) into the entries of
    // `layout`, which releaseEntries left as new entries (the rest item's an
    // array of new places, sized here to the rest arguments, or nothing), as
    // bind() would.
    static void rebind(RegList& arguments, Layout const& layout);

private:
    // releaseEntries for every other map: a rest item, or a map whose
    // entries may no longer be the layout's.
    static bool releaseEntriesWalked(StrMap& named, Layout const& layout, bool untouched);
    // Item `index` (below size()), as the list names it; the items are read
    // from the text on demand, so a list costs no allocation (one is made
    // for every native call).
    Item item(std::size_t index) const;

    std::string_view text_;
    std::size_t count_ = 0;
    bool variadic_ = false;
};

// A copy of a parameter that owns everything it holds: references, at any
// depth, are replaced by deep copies of what they stand for. Whatever a
// script method keeps beyond its call is made this way, so nothing kept
// points into the caller's storage (a script variable that ends with its
// run).
PNewValue keptCopy(PNewValue const& parameter);
// The same in place: every reference inside `value` becomes a copy of what it
// stands for.
void detachReferences(PNewValue& value);

} // namespace qv2core
