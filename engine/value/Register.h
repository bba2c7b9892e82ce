#pragma once

#include "engine/value/NodePool.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/SpareTexts.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv2core {

class BaseSerialize;
class PNewValue;
class Value2;
struct Register;

// Storage kinds: the low five bits of a register's tag.
enum RegKind : std::uint8_t {
    K_EMPTY = 0,
    K_UINT = 1,
    K_INT = 2,
    K_DOUBLE = 3,
    K_TEXT = 4,
    K_MAP = 5,
    K_REF = 6,
    K_SHARED = 7,
    K_BORROWED = 8,
    K_CMAP = 9,
    K_BOOL = 10,
    K_ARRAY = 11,
    K_LIST = 12,
    K_EXEC = 13,
    K_MAPIT = 14,
    K_CMAPIT = 15,
    K_ARRAYIT = 16,
    K_LISTIT = 17,
};

inline constexpr std::uint8_t TagKindMask = 0x1F;
inline constexpr std::uint8_t TagFlagMask = 0xE0; // bits 5-7 survive a change of kind
inline constexpr std::uint8_t TagClosedBit = 0x80;
// Bits 5 and 6 mark registers whose storage is let go of while the script
// machine may still refer to them (see DeferredRelease): a detached register
// lies in parked storage that is freed later; a vacated one is the place an
// array element moved away from or was removed from. Copies never take them.
inline constexpr std::uint8_t TagVacatedBit = 0x20;
inline constexpr std::uint8_t TagDetachedBit = 0x40;
inline constexpr std::uint8_t TagGoneBits = TagVacatedBit | TagDetachedBit;

// Indexing may grow an array or list up to this many elements; an index at or
// beyond it is refused, so a stray or hostile index cannot exhaust memory.
inline constexpr std::size_t MaxIndexedSize = std::size_t(1) << 22;

// Keys order by bytes, as std::string compares them (memcmp, bytes unsigned).
// Most names in a map differ in their first byte, which decides without a
// call of memcmp; names are short, so the bytes of two short keys are
// compared in place too, a word at a time (a look-up compares the key it
// finds with itself, and names often share a beginning).
struct KeyLess {
    using is_transparent = void;
    // Inlined into the tree's searches and inserts: a call would cost about
    // as much as the comparison of two keys that differ in their first byte.
    [[gnu::always_inline]] static bool less(std::string_view a, std::string_view b) noexcept
    {
        if (!a.empty() && !b.empty() && a.front() != b.front())
            return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
        std::size_t const common = a.size() < b.size() ? a.size() : b.size();
        if (common > ShortKey)
            return a < b;
        char const* const x = a.data();
        char const* const y = b.data();
        // The common bytes in two words that may overlap: the first word
        // that differs decides, its bytes read in order as a number.
        if (common >= 8) {
            if (std::optional<bool> decided = endsDecide<std::uint64_t>(x, y, common))
                return *decided;
        } else if (common >= 4) {
            if (std::optional<bool> decided = endsDecide<std::uint32_t>(x, y, common))
                return *decided;
        } else {
            for (std::size_t i = 1; i < common; ++i)
                if (x[i] != y[i])
                    return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]);
        }
        return a.size() < b.size();
    }
    static constexpr std::size_t ShortKey = 16;
    // Whether `x` orders before `y` by their first and last words of
    // `common` bytes, or nothing when those are the same.
    template <class W>
    [[gnu::always_inline]] static std::optional<bool> endsDecide(char const* x, char const* y,
                                                                 std::size_t common) noexcept
    {
        W p = word<W>(x);
        W q = word<W>(y);
        if (p == q) {
            p = word<W>(x + common - sizeof p);
            q = word<W>(y + common - sizeof q);
        }
        if (p != q)
            return p < q;
        return std::nullopt;
    }
    // The bytes at `at` as a number whose order is theirs.
    template <class W>
    [[gnu::always_inline]] static W word(char const* at) noexcept
    {
        W w;
        std::memcpy(&w, at, sizeof w);
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof w == 8)
                w = __builtin_bswap64(w);
            else
                w = __builtin_bswap32(w);
        }
        return w;
    }
    template <class A, class B>
    [[gnu::always_inline]] bool operator()(A const& a, B const& b) const noexcept
    {
        return less(std::string_view(a), std::string_view(b));
    }
};

// Releases of maps closed to new keys, and removals of their entries, so far:
// a look-up kept from a closed map stays good while this is unchanged.
extern std::atomic<std::uint64_t> closedMapReleases;

// Entries that have left a map of either kind so far (destroyed, or taken
// out to be released later), counted as they go: a pointer to an entry kept
// from an earlier look-up still points into the same map, under the same
// key, while this is unchanged. Entries never move between maps: code that
// hands a map's entries to another (a swap, a move, a node taken out) counts
// them here as gone.
extern std::atomic<std::uint64_t> mapEntriesGone;

// The order of a map closed to new keys: the same as KeyLess, a type of its
// own so that both kinds of map stay distinct types.
struct ConstKeyLess : KeyLess {};

namespace teardown {
// Set while a map is being freed by tearDownMap (NodeTeardown.h): the map's
// own destruction of each entry then releases what the entry's register
// owns. Clear everywhere else, where whoever erases an entry has released
// or moved its value before.
extern thread_local bool releasingEntries __attribute__((tls_model("initial-exec")));
// Releases what `r`, an entry of a map being freed, owns, with
// releasingEntries clear while it does (the value's own maps set it again).
void releaseEntry(Register& r) noexcept;
} // namespace teardown

// The allocator of the maps' nodes: pool nodes, whose entries release their
// values as they are destroyed while the map is torn down (see
// teardown::releasingEntries).
template <class T>
struct MapNodeAllocator : PoolAllocator<T> {
    MapNodeAllocator() = default;
    template <class U>
    MapNodeAllocator(MapNodeAllocator<U> const&) noexcept
    {
    }
    using Entry = std::pair<std::string const, Register>;

    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (std::is_same_v<U, Entry> && sizeof...(Args) == 1 && (std::is_same_v<Args, Entry const&> && ...))
            copyEntry(p, args...);
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    void destroy(U* p) noexcept
    {
        if constexpr (std::is_same_v<U, Entry>) {
            // A map torn down whole counts once for all its entries.
            if (teardown::releasingEntries)
                teardown::releaseEntry(p->second);
            else
                mapEntriesGone.fetch_add(1, std::memory_order_relaxed);
        }
        p->~U();
    }
    friend bool operator==(MapNodeAllocator const&, MapNodeAllocator const&) { return true; }

private:
    // A map's copy (a read map begun from its shape's, above all) copies
    // every key. Keys are mostly names a std::string holds in place; each
    // such length has its own copy, whose bytes the compiler moves in a few
    // loads and stores, where a copy of any length calls memcpy.
    static constexpr std::size_t InPlaceKey = 15;
    // E is the entry type (a template parameter only so that Register need
    // not be complete here).
    template <std::size_t N, class E>
    static void copyEntryOf(E* p, E const& from)
    {
        ::new (static_cast<void*>(p)) E(std::piecewise_construct,
                                        std::forward_as_tuple(from.first.data(), std::size_t{N}),
                                        std::forward_as_tuple(from.second));
    }
    template <class E, std::size_t... N>
    static constexpr auto shortCopies(std::index_sequence<N...>)
    {
        return std::array<void (*)(E*, E const&), sizeof...(N)>{&copyEntryOf<N, E>...};
    }
    template <class E>
    static void copyEntry(E* p, E const& from)
    {
        static constexpr auto copies = shortCopies<E>(std::make_index_sequence<InPlaceKey + 1>{});
        std::size_t const n = from.first.size();
        if (n < copies.size())
            copies[n](p, from);
        else
            ::new (static_cast<void*>(p)) E(from);
    }
};

// Containers. Both kinds of map own their keys: a key may come from a
// caller's temporary text or from code that is freed before the map. Map
// entries and list elements are nodes of the node pool, and so are the
// container objects themselves.
using StrMap =
    PooledObject<std::map<std::string, Register, KeyLess, MapNodeAllocator<std::pair<std::string const, Register>>>>;
using ConstMap = PooledObject<
    std::map<std::string, Register, ConstKeyLess, MapNodeAllocator<std::pair<std::string const, Register>>>>;
struct FilledPlace;

// The allocator of array storage: while releases are deferred an old buffer
// is kept until the deferred storage is freed, and every element that leaves
// a buffer (moved on growth, removed) is left vacated, owning nothing.
template <class T>
struct RegAllocator {
    using value_type = T;
    RegAllocator() = default;
    template <class U>
    RegAllocator(RegAllocator<U> const&) noexcept
    {
    }
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t n);
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (std::is_same_v<U, Register> && sizeof...(Args) == 1 &&
                      (std::is_same_v<std::remove_cvref_t<Args>, FilledPlace> && ...))
            return;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    void destroy(U* p);
    friend bool operator==(RegAllocator const&, RegAllocator const&) { return true; }
};
using RegVector = PooledObject<std::vector<Register, RegAllocator<Register>>>;

using RegList = PooledObject<std::list<Register, PoolAllocator<Register>>>;
using SharedPtr = std::shared_ptr<PNewValue>;

// Iterator holders: a position inside a container the register does not own.
struct MapIter {
    StrMap* map;
    StrMap::iterator pos;
};
struct ConstMapIter {
    ConstMap* map;
    ConstMap::iterator pos;
};
struct ArrayIter {
    RegVector* array;
    std::size_t pos; // an index survives growth of the array
};
struct ListIter {
    RegList* list;
    RegList::iterator pos;
};

// The engine's value cell: a 64-bit payload and a tag byte. It is copied and
// moved bit by bit; ownership of what the payload points to is managed by the
// free functions below, never by constructors or destructors.
struct Register {
    union allu {
        std::uint64_t u;
        std::int64_t i;
        double d;
        bool b;
        std::string* text;
        StrMap* map;
        Register* ref;
        SharedPtr* shared;
        char const* borrowed;
        ConstMap* cmap;
        RegVector* array;
        RegList* list;
        Value2* exec;
        MapIter* mapIt;
        ConstMapIter* cmapIt;
        ArrayIter* arrayIt;
        ListIter* listIt;
    };

    allu data{.u = 0};
    std::uint8_t tag = 0;

    std::uint8_t kind() const { return tag & TagKindMask; }
    void setKind(std::uint8_t k) { tag = std::uint8_t((tag & TagFlagMask) | (k & TagKindMask)); }
    bool isClosed() const { return (tag & TagClosedBit) != 0; }
    void setClosed(bool closed)
    {
        tag = closed ? std::uint8_t(tag | TagClosedBit) : std::uint8_t(tag & ~TagClosedBit);
    }
    // Takes payload and whole tag of `src` bit by bit; the caller must treat
    // `src` as given up.
    void adopt(Register const& src)
    {
        data = src.data;
        tag = src.tag;
    }

    // The buffer-form serialiser of the value this register holds; the
    // caller owns it.
    BaseSerialize* getSerializer(bool const& flag);
};

static_assert(std::is_trivially_copyable_v<Register>);

// A place of an array buffer's room that already holds the register it is
// to hold: inserted at the array's end (growOverRoom), it becomes an element
// as it stands.
struct FilledPlace : Register {};

// Makes the first `n` places of the room of `array` (beyond its end, within
// its capacity), whose registers the caller has written in full, its last
// elements, without writing them again: a reader stores the numbers of an
// array straight into its room and counts them, where a push_back per number
// would load and store the array's end and check its room every time.
inline void growOverRoom(RegVector& array, std::size_t n)
{
    // Positions in the run of places; each reads as a FilledPlace, which
    // the allocator leaves as it stands.
    struct Places {
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Register;
        using difference_type = std::ptrdiff_t;
        using pointer = FilledPlace const*;
        using reference = FilledPlace;
        difference_type at;
        FilledPlace operator*() const { return {}; }
        Places& operator++()
        {
            ++at;
            return *this;
        }
        Places& operator--()
        {
            --at;
            return *this;
        }
        Places& operator+=(difference_type d)
        {
            at += d;
            return *this;
        }
        difference_type operator-(Places const& other) const { return at - other.at; }
        bool operator==(Places const& other) const { return at == other.at; }
    };
    auto const count = static_cast<std::ptrdiff_t>(n);
    array.insert(array.end(), Places{0}, Places{count});
}

// Parks an array buffer while releases are deferred, else frees it.
void releaseArrayBuffer(Register* buffer, std::size_t n);

namespace arrayroom {
// Set only while UnmarkedRoom reserves a buffer: the one buffer allocated
// then is left unmarked.
extern thread_local bool unmarked __attribute__((tls_model("initial-exec")));
} // namespace arrayroom

// Every place of a new buffer starts vacated, so that places past the end of
// an array never hold an undefined tag (a parked buffer is walked place by
// place). UnmarkedRoom's buffer is marked by UnmarkedRoom instead.
template <class T>
T* RegAllocator<T>::allocate(std::size_t n)
{
    T* buffer = std::allocator<T>().allocate(n);
    if constexpr (std::is_same_v<T, Register>) {
        if (!arrayroom::unmarked)
            for (std::size_t i = 0; i < n; ++i)
                buffer[i].tag = TagVacatedBit;
    }
    return buffer;
}

// The room of a new, empty array that a reader fills at once, reserved
// without marking its places vacated: the reader writes every register it
// stores whole, so the marks would be written over. Whatever places are
// still beyond the array's end when the reader is done (it stopped early,
// or the elements were not numbers) are marked as this goes out of scope,
// before anything but the reader can reach the buffer; an array that grew
// out of its room meanwhile left the room full.
class UnmarkedRoom {
public:
    UnmarkedRoom(RegVector& array, std::size_t n) : array(array)
    {
        arrayroom::unmarked = true;
        try {
            array.reserve(n);
        } catch (...) {
            arrayroom::unmarked = false;
            throw;
        }
        arrayroom::unmarked = false;
    }
    ~UnmarkedRoom()
    {
        Register* const places = array.data();
        for (std::size_t i = array.size(), n = array.capacity(); i < n; ++i)
            places[i].tag = TagVacatedBit;
    }
    UnmarkedRoom(UnmarkedRoom const&) = delete;
    UnmarkedRoom& operator=(UnmarkedRoom const&) = delete;

private:
    RegVector& array;
};

template <class T>
void RegAllocator<T>::deallocate(T* p, std::size_t n)
{
    if constexpr (std::is_same_v<T, Register>)
        releaseArrayBuffer(p, n);
    else
        std::allocator<T>().deallocate(p, n);
}

template <class T>
template <class U>
void RegAllocator<T>::destroy(U* p)
{
    if constexpr (std::is_same_v<U, Register>)
        p->tag = TagVacatedBit;
    else
        p->~U();
}

// The text object a register owns. Its own memory is a pool block: a read
// value makes, and a freed one drops, a text for about every map entry.
// Pool blocks are plain heap blocks of the object's size, so a text made
// with plain new is dropped with dropText alike. Inlined where it is made:
// the call would cost about as much as making a short text.
template <class... Args>
[[gnu::always_inline]] inline std::string* newText(Args&&... args)
{
    constexpr std::size_t cls = nodepool::classOf(sizeof(std::string));
    static_assert(sizeof(std::string) <= nodepool::Largest);
    void* block = nodepool::take(cls);
    try {
        return ::new (block) std::string(std::forward<Args>(args)...);
    } catch (...) {
        nodepool::give(block, cls);
        throw;
    }
}
// Frees a text made by newText, its heap room with it.
inline void freeText(std::string* text) noexcept
{
    text->~basic_string();
    nodepool::give(text, nodepool::classOf(sizeof(std::string)));
}
// newText for `length` bytes at `bytes`: a text too long to be held in its
// object takes over a spare one's heap room (SpareTexts.h).
[[gnu::always_inline]] inline std::string* newTextOf(char const* bytes, std::size_t length)
{
    std::string* const spare = sparetexts::take(length);
    if (!spare)
        return newText(bytes, length);
    // A spare text mostly held a text of the same length (a value read
    // again gets the texts it dropped in the same order): it is cut to the
    // length and its bytes written in place, without a call into the string
    // for the bytes.
    if (length <= spare->size()) {
        spare->erase(length);
        shortbytes::copyText(spare->data(), bytes, length);
        return spare;
    }
    try {
        spare->assign(bytes, length);
    } catch (...) {
        freeText(spare);
        throw;
    }
    return spare;
}
// Drops a text made by newText: kept as a spare text, or freed.
inline void dropText(std::string* text) noexcept
{
    if (!sparetexts::keep(text))
        freeText(text);
}

// The share object a register owns, a pool block like a text: a message
// copied or made from a script holds a share for each compiled handler.
// Made with plain new it is dropped with dropShare alike.
template <class... Args>
SharedPtr* newShare(Args&&... args)
{
    static_assert(std::is_nothrow_constructible_v<SharedPtr, Args&&...>);
    return ::new (nodepool::take(nodepool::classOf(sizeof(SharedPtr)))) SharedPtr(std::forward<Args>(args)...);
}
inline void dropShare(SharedPtr* share) noexcept
{
    share->~SharedPtr();
    nodepool::give(share, nodepool::classOf(sizeof(SharedPtr)));
}

// Whether `r` owns storage, so that CleanReg has something to free.
inline bool holdsStorage(Register const& r)
{
    constexpr std::uint32_t plainKinds = (1u << K_EMPTY) | (1u << K_UINT) | (1u << K_INT) | (1u << K_DOUBLE) |
                                         (1u << K_REF) | (1u << K_BORROWED) | (1u << K_BOOL);
    return ((~plainKinds >> r.kind()) & 1u) != 0;
}
// CleanReg for a register that holds storage.
void releaseStorage(Register& r);
// Releases what `r` owns and makes it empty; the flag bits stay. Most
// registers cleaned own nothing (numbers, references, empty places).
inline void CleanReg(Register& r)
{
    if (holdsStorage(r))
        releaseStorage(r);
    else
        r.setKind(K_EMPTY);
}
// Frees a map made as a bit copy of another whose entries from `notReached`
// on still share the other's storage: those are emptied, not released.
void releasePartCopy(StrMap* map, StrMap::iterator notReached);
// Releases every element of the container `r` holds; the container stays.
void RegMapClean(Register& r);
// Makes `dst` a deep copy of `src`, releasing what `dst` held.
void RegisterCopy(Register& dst, Register& src);
// The container and iterator part of RegisterCopy (kinds 5, 9, 11, 12, 14-17).
void recRegisterCopy(Register& dst, Register& src);

// The shared object's own register when the share `r` holds is not empty,
// else `r` itself.
Register& enterShare(Register& r);

// Resolution: follows references to their end, then, when `enterShared` is
// set and the register reached holds a non-empty share, enters the shared
// object's own register once. Inline: nearly every access to a value starts
// here, and most registers are no reference.
inline Register& resolveRegister(Register& r, bool enterShared)
{
    Register* current = &r;
    while (current->kind() == K_REF)
        current = current->data.ref;
    if (enterShared && current->kind() == K_SHARED)
        return enterShare(*current);
    return *current;
}
inline Register const& resolveRegister(Register const& r, bool enterShared)
{
    return resolveRegister(const_cast<Register&>(r), enterShared);
}

// Whether `target` lives inside what `owner` owns (its containers, elements,
// or an object it holds the last share of): releasing `owner` would free it.
bool ownsRegister(Register const& owner, Register const* target);

// The element an iterator register designates, or null at the end position.
Register* iteratorTarget(Register const& it);

} // namespace qv2core
