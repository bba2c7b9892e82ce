#pragma once

#include "engine/value/Register.h"
#include "engine/value/ShortBytes.h"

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

// Makes `copy` what copyOfTexts(source, textOf) would give by overwriting
// its texts where they stand, when it holds exactly the keys of `source`,
// each exactly a text (as a copy made before of a map of the same shape
// does); false, with nothing changed, otherwise.
template <class TextOf>
bool refillTexts(StrMap& copy, StrMap const& source, TextOf&& textOf)
{
    if (copy.size() != source.size())
        return false;
    auto from = source.begin();
    for (auto at = copy.begin(); at != copy.end(); ++at, ++from)
        if (at->second.tag != K_TEXT || !shortbytes::same(at->first, from->first))
            return false;
    from = source.begin();
    for (auto at = copy.begin(); at != copy.end(); ++at, ++from)
        shortbytes::assign(*at->second.data.text, textOf(from->first, *from->second.data.text));
    return true;
}

} // namespace qv2core
