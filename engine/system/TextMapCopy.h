#pragma once

#include "engine/value/Register.h"

#include <string>

namespace qv2core {

// Copies of maps that hold texts only, as addresses do: the tree is copied
// as it stands and every entry then gets a text of its own, so that no key
// is compared and no node rebalanced, where a copy entry by entry does both
// for each key.

// A copy of `source`, whose every entry is exactly a text (no flag bits),
// in which each entry holds `textOf(key, text)`, `text` being the entry's
// text in `source`.
template <class TextOf>
StrMap* copyOfTexts(StrMap const& source, TextOf&& textOf)
{
    auto* copy = new StrMap(source);
    // Until an entry has a text of its own it points at the source's: on a
    // failure those entries are emptied, not released.
    auto at = copy->begin();
    try {
        for (; at != copy->end(); ++at)
            at->second.data.text = newText(textOf(at->first, *at->second.data.text));
    } catch (...) {
        releasePartCopy(copy, at);
        throw;
    }
    return copy;
}

} // namespace qv2core
