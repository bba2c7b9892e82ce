#include "engine/value/Register.h"

#include "engine/value/DeferredRelease.h"
#include "engine/value/NodeTeardown.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"

#include <algorithm>

namespace qv2core {

void RegMapClean(Register& r)
{
    switch (r.kind()) {
    case K_MAP:
        for (auto& entry : *r.data.map)
            CleanReg(entry.second);
        break;
    case K_CMAP:
        for (auto& entry : *r.data.cmap)
            CleanReg(entry.second);
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            CleanReg(element);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            CleanReg(element);
        break;
    default:
        break;
    }
}

namespace arrayroom {
thread_local bool unmarked __attribute__((tls_model("initial-exec"))) = false;
} // namespace arrayroom

std::atomic<std::uint64_t> closedMapReleases{0};
std::atomic<std::uint64_t> mapEntriesGone{0};

namespace {

// Releases what an element of a container owns before the container itself
// goes; an element that owns nothing is left as it is, and so is the register
// of a text dropped here (the container goes with it).
// Most elements own nothing (numbers): one test of the kind passes them.
inline void releaseElement(Register& r) noexcept
{
    if (!holdsStorage(r))
        return;
    if (r.kind() == K_TEXT)
        dropText(r.data.text);
    else
        releaseStorage(r);
}

constexpr auto releaseElements = [](Register& r) noexcept { releaseElement(r); };

// Fetches up to the last 1 KiB of the elements of `array`.
inline void fetchTail(RegVector const& array) noexcept
{
    constexpr std::size_t Line = 64;
    constexpr std::size_t Reach = 1024;
    char const* const begin = reinterpret_cast<char const*>(array.data());
    char const* const end = reinterpret_cast<char const*>(array.data() + array.size());
    char const* from = end - std::min<std::size_t>(Reach, static_cast<std::size_t>(end - begin));
    for (char const* line = from; line < end; line += Line)
        __builtin_prefetch(line, 0, 3);
}

// Releases the elements of `array`, last to first. The bounds are read once
// (an element's release frees what the element owns and never touches the
// array), so that an element that owns nothing, as numbers, the most common
// elements, costs the load of its tag and one test.
inline void releaseElementsBackwards(RegVector& array) noexcept
{
    Register* const first = array.data();
    Register* element = first + array.size();
    while (element != first) {
        --element;
        releaseElement(*element);
    }
}

// Frees an array whose elements have been released. While no release is
// deferred the buffer goes at once, and so it is given back without the
// vector's destructor, which would write the vacated tag into every place
// (the allocator's destroy) for nobody to read: only a parked buffer is
// walked again. The vector owns nothing but its buffer, so its lifetime may
// end without the destructor.
inline void freeReleasedArray(RegVector* array) noexcept
{
    // An array is parked, not freed, while releases are deferred; should
    // they be deferred all the same, the destructor's way parks the buffer
    // with its places vacated.
    if (deferDepth != 0) {
        delete array;
        return;
    }
    if (std::size_t const places = array->capacity())
        std::allocator<Register>().deallocate(array->data(), places);
    RegVector::operator delete(array, sizeof(RegVector));
}

} // namespace

namespace teardown {

thread_local bool releasingEntries __attribute__((tls_model("initial-exec"))) = false;

void releaseEntry(Register& r) noexcept
{
    releasingEntries = false;
    releaseElement(r);
    releasingEntries = true;
}

} // namespace teardown

void releaseStorage(Register& r)
{
    switch (r.kind()) {
    case K_TEXT:
        dropText(r.data.text);
        break;
    case K_MAP:
        if (deferDepth && DeferredRelease::park(r))
            return;
        tearDownMap(r.data.map);
        break;
    case K_CMAP:
        if (r.isClosed())
            closedMapReleases.fetch_add(1, std::memory_order_relaxed);
        if (deferDepth && DeferredRelease::park(r))
            return;
        tearDownMap(r.data.cmap);
        break;
    case K_ARRAY:
        if (deferDepth && DeferredRelease::park(r))
            return;
        // Last to first, as the nodes of maps and lists (NodeTeardown.h).
        // The buffer is a heap block the pool's hints do not reach; its last
        // lines are fetched at once rather than one miss after the other.
        fetchTail(*r.data.array);
        releaseElementsBackwards(*r.data.array);
        freeReleasedArray(r.data.array);
        break;
    case K_LIST:
        if (deferDepth && DeferredRelease::park(r))
            return;
        tearDownList(*r.data.list, releaseElements);
        delete r.data.list;
        break;
    case K_SHARED:
        if (deferDepth && DeferredRelease::park(r))
            return;
        dropShare(r.data.shared);
        break;
    case K_EXEC:
        r.data.exec->destroy();
        break;
    case K_MAPIT:
        delete r.data.mapIt;
        break;
    case K_CMAPIT:
        delete r.data.cmapIt;
        break;
    case K_ARRAYIT:
        delete r.data.arrayIt;
        break;
    case K_LISTIT:
        delete r.data.listIt;
        break;
    default:
        break;
    }
    r.setKind(K_EMPTY);
}

bool ownsRegister(Register const& owner, Register const* target)
{
    auto inside = [target](Register const& element) {
        return &element == target || ownsRegister(element, target);
    };
    switch (owner.kind()) {
    case K_MAP:
        for (auto const& entry : *owner.data.map)
            if (inside(entry.second))
                return true;
        return false;
    case K_CMAP:
        for (auto const& entry : *owner.data.cmap)
            if (inside(entry.second))
                return true;
        return false;
    case K_ARRAY:
        for (auto const& element : *owner.data.array)
            if (inside(element))
                return true;
        return false;
    case K_LIST:
        for (auto const& element : *owner.data.list)
            if (inside(element))
                return true;
        return false;
    case K_SHARED: {
        SharedPtr const& share = *owner.data.shared;
        if (!share || share.use_count() != 1)
            return false;
        return inside(*share);
    }
    default:
        return false;
    }
}

Register* iteratorTarget(Register const& it)
{
    switch (it.kind()) {
    case K_MAPIT:
        return it.data.mapIt->pos == it.data.mapIt->map->end() ? nullptr : &it.data.mapIt->pos->second;
    case K_CMAPIT:
        return it.data.cmapIt->pos == it.data.cmapIt->map->end() ? nullptr : &it.data.cmapIt->pos->second;
    case K_ARRAYIT:
        return it.data.arrayIt->pos < it.data.arrayIt->array->size()
            ? &(*it.data.arrayIt->array)[it.data.arrayIt->pos]
            : nullptr;
    case K_LISTIT:
        return it.data.listIt->pos == it.data.listIt->list->end() ? nullptr : &*it.data.listIt->pos;
    default:
        return nullptr;
    }
}

namespace {

// Builds in `out` (a new register, flags clear) a deep copy of the content of
// `src`. Returns the register whose whole tag byte the copy takes over
// (scalars, references and borrowed texts carry their flag bits with them),
// or null when the copy only takes the kind.
Register const* copyContent(Register& out, Register& src)
{
    switch (src.kind()) {
    case K_TEXT:
        out.data.text = newTextOf(src.data.text->data(), src.data.text->size());
        out.setKind(K_TEXT);
        return nullptr;
    case K_SHARED:
        out.data.shared = newShare(*src.data.shared);
        out.setKind(K_SHARED);
        return nullptr;
    case K_EXEC:
        out.data.exec = src.data.exec->clone();
        out.setKind(K_EXEC);
        return nullptr;
    case K_MAP:
    case K_CMAP:
    case K_ARRAY:
    case K_LIST:
        recRegisterCopy(out, src);
        return nullptr;
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT: {
        // An iterator copies the element it designates.
        Register* target = iteratorTarget(src);
        if (!target) {
            out.setKind(K_EMPTY);
            return nullptr;
        }
        return copyContent(out, *target);
    }
    default:
        out.data = src.data;
        out.setKind(src.kind());
        return &src;
    }
}

// The whole tag a scalar copy takes, without the marks of storage let go of.
std::uint8_t copiedTag(Register const& src) { return std::uint8_t(src.tag & ~TagGoneBits); }

void copyElement(Register& out, Register& src)
{
    if (Register const* tagSource = copyContent(out, src))
        out.tag = copiedTag(*tagSource);
}

// A deep copy of a map, its entries made in order, each entry's node just
// before the copy of its value: the order a map read from bytes is made in,
// whose reverse is the order a map is freed in (NodeTeardown.h), so that the
// memory of a freed copy is reused in the same order by the next one. The
// keys come in order, so each goes in at the end after one comparison.
StrMap* copyMap(StrMap& source)
{
    auto* map = new StrMap;
    try {
        for (auto& [key, element] : source)
            copyElement(map->emplace_hint(map->end(), key, Register())->second, element);
    } catch (...) {
        Register made;
        made.data.map = map;
        made.setKind(K_MAP);
        CleanReg(made);
        throw;
    }
    return map;
}

} // namespace

void releasePartCopy(StrMap* map, StrMap::iterator notReached)
{
    for (; notReached != map->end(); ++notReached)
        notReached->second = Register();
    Register made;
    made.data.map = map;
    made.setKind(K_MAP);
    CleanReg(made);
}

void recRegisterCopy(Register& dst, Register& src)
{
    switch (src.kind()) {
    case K_MAP:
        dst.data.map = copyMap(*src.data.map);
        dst.setKind(K_MAP);
        break;
    case K_CMAP: {
        // A copy of a constant map is an ordinary map with owned keys, in
        // the same order.
        auto* map = new StrMap;
        for (auto& [key, element] : *src.data.cmap)
            copyElement(map->emplace_hint(map->end(), key, Register())->second, element);
        dst.data.map = map;
        dst.setKind(K_MAP);
        break;
    }
    case K_ARRAY: {
        auto* array = new RegVector;
        array->reserve(src.data.array->size());
        for (auto& element : *src.data.array) {
            Register copy;
            copyElement(copy, element);
            array->push_back(copy);
        }
        dst.data.array = array;
        dst.setKind(K_ARRAY);
        break;
    }
    case K_LIST: {
        // Each node before the copy of its element, as copyMap makes them.
        auto* list = new RegList;
        for (auto& element : *src.data.list)
            copyElement(list->emplace_back(), element);
        dst.data.list = list;
        dst.setKind(K_LIST);
        break;
    }
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT: {
        Register copy;
        Register const* tagSource = copyContent(copy, src);
        dst.data = copy.data;
        if (tagSource)
            dst.tag = copiedTag(*tagSource);
        else
            dst.setKind(copy.kind());
        break;
    }
    default:
        break;
    }
}

void RegisterCopy(Register& dst, Register& src)
{
    if (&dst == &src)
        return;
    // The copy is built aside before `dst` is released, so a source that lives
    // inside `dst` (an element of the map being overwritten) stays valid.
    Register copy;
    Register const* tagSource = copyContent(copy, src);
    std::uint8_t tag = tagSource ? std::uint8_t(copiedTag(*tagSource) | (dst.tag & TagGoneBits))
                                 : std::uint8_t((dst.tag & TagFlagMask) | copy.kind());
    CleanReg(dst);
    dst.data = copy.data;
    dst.tag = tag;
}

Register& enterShare(Register& r)
{
    return *r.data.shared ? *static_cast<Register*>(r.data.shared->get()) : r;
}

} // namespace qv2core
