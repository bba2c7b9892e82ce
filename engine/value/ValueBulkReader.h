#pragma once

// Included by ValueSerializer.cpp alone, as part of its translation unit, so
// that the per-value paths inline into the serialisers that call them.

#include "engine/value/MapShapes.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/Value2.h"
#include "engine/value/ValueSerialNesting.h"
#include "engine/value/ValueSerializer.h"
#include "engine/value/WholeValue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

namespace qv2core {

// Values whose bytes lie whole in the buffer are read in one go, without a
// serialiser per value. Where the buffer ends inside a value, the containers
// already begun are handed to their serialisers in the state the
// byte-by-byte reading would have reached, so nothing is read twice; an
// executable element is read by its own serialiser, which then continues
// where the buffer ends. Limits, the decode budget (taken in the same
// amounts and order) and nesting depth are checked as there; a value the
// checks refuse is left to the serialisers, which refuse it the same way.
struct BulkReader {
    // Failed: bytes were taken and the value is beyond what readers take;
    // the read ends as failed.
    enum class Got : std::uint8_t { Done, Refused, Partial, Failed };

    // Where reading of a container stopped: before an element (`inValue`
    // false), or in the value of `element`, whose serialiser state is
    // `chain` (null when nothing of the value was taken yet); or, with
    // `failed`, in a value that failed.
    template <class It>
    struct Stop {
        bool inValue = false;
        bool failed = false;
        It element{};
        BaseSerialize* chain = nullptr;
        std::uint8_t type = 0;
        // Before an element that the buffer's end cuts and that is short
        // enough to be carried whole to the next buffer (`carryDepth`).
        bool cut = false;
    };

    // The budget of the calling thread, looked up once per buffer, and the
    // wire bytes it still allows, which stay the same while a buffer is read.
    DecodeBudget* const budget = DecodeBudget::active();
    std::uint64_t const wireLeft = budget ? budget->wireLeft() : ~std::uint64_t{0};
    // The longest text (or key) readers take, and the budget fits: one
    // comparison checks a length against both.
    std::uint64_t const textLimit = std::min<std::uint64_t>(MaxSerialText, wireLeft);
    // Maps met where a map is read are read into where they stand
    // (readValueFrom).
    bool inPlace = false;
    // The elements that mapEntries and elements read at this depth (a
    // container serialiser's own) stop before one that the buffer's end
    // cuts, if it is no longer than CarryRoom: the serialiser keeps its
    // bytes and reads it whole once the next buffer completes it. Read the
    // slow way instead, a cut element would be handed to serialisers at
    // every level of its nesting, and a map cut inside would lose its shape.
    // The elements inside are not measured again: they lie whole in an
    // element that does.
    static constexpr unsigned NoCarry = ~0u;
    unsigned carryDepth = NoCarry;
    static constexpr std::size_t CarryRoom = 2048;

    // How far a value's bytes reach, without reading it: Whole (the
    // pointer is then past it), Cut by the buffer's end, or Unknown: a value
    // whose length only its own reader finds (objects, executable elements)
    // or a length, count or nesting the reader refuses, which is left to
    // the reader to refuse at once, where it stands.
    enum class Extent : std::uint8_t { Whole, Cut, Unknown };

    Extent valueExtent(char const*& p, char const* end, unsigned depth) const
    {
        if (Extent const plain = plainExtent(p, end); plain != Extent::Unknown)
            return plain;
        auto const type = static_cast<std::uint8_t>(*p);
        if ((type != V_MAP && type != V_ARRAY && type != V_LIST) || depth >= MaxSerialDepth)
            return Extent::Unknown;
        if (left(p, end) < 5)
            return Extent::Cut;
        std::uint32_t count = u32(p + 1);
        if (count > MaxSerialCount || !(type == V_MAP ? fits<5>(count) : fits<1>(count)))
            return Extent::Unknown;
        char const* q = p + 5;
        // Every element takes a byte at least, so a count larger than the
        // bytes ends the loop at the buffer's end. Numbers and texts, most
        // of the elements, are passed over here; only containers and what
        // only its own reader knows go on to the nested call. A map's loop
        // and a sequence's are apart, so that a run of numbers is passed
        // without the test of the container's type for each.
        Extent const reached = type == V_MAP ? elementsExtent<true>(q, end, count, depth + 1)
                                             : elementsExtent<false>(q, end, count, depth + 1);
        if (reached == Extent::Whole)
            p = q;
        return reached;
    }

    // valueExtent of the `count` elements (with `Keys`, entries) of a
    // container at `q`, nested at `depth`; `q` is past them when Whole.
    template <bool Keys>
    [[gnu::always_inline]] Extent elementsExtent(char const*& q, char const* end, std::uint32_t count,
                                                 unsigned depth) const
    {
        // Held here while the elements are passed: the nested call is given
        // a copy, since were the address of the position taken, it would
        // live in memory across the whole loop.
        char const* at = q;
        for (; count > 0; --count) {
            if constexpr (Keys) {
                if (Extent const key = textExtent(at, end, 0); key != Extent::Whole)
                    return key;
            }
            Extent element = plainExtent(at, end);
            if (element == Extent::Unknown) {
                char const* nested = at;
                element = valueExtent(nested, end, depth);
                at = nested;
            }
            if (element != Extent::Whole)
                return element;
        }
        q = at;
        return Extent::Whole;
    }

    // valueExtent for a number, boolean, empty value or text; Unknown for
    // anything else (the pointer then stays).
    [[gnu::always_inline]] Extent plainExtent(char const*& p, char const* end) const
    {
        if (p >= end)
            return Extent::Cut;
        auto const type = static_cast<std::uint8_t>(*p);
        if (type <= V_DOUBLE) {
            std::uint8_t const width = numberWidth(type);
            if (left(p, end) <= width)
                return Extent::Cut;
            p += 1 + width;
            return Extent::Whole;
        }
        if (type == V_STRING)
            return textExtent(p, end, 1);
        if (type == V_NONE) {
            ++p;
            return Extent::Whole;
        }
        return Extent::Unknown;
    }

    // A text's length and bytes after `prefix` type bytes.
    [[gnu::always_inline]] Extent textExtent(char const*& p, char const* end, std::size_t prefix) const
    {
        if (left(p, end) < prefix + 4)
            return Extent::Cut;
        std::uint32_t const length = u32(p + prefix);
        if (length > textLimit)
            return Extent::Unknown;
        if (left(p, end) - prefix - 4 < length)
            return Extent::Cut;
        p += prefix + 4 + length;
        return Extent::Whole;
    }

    // A map's entry, its key and its value at nesting `depth`.
    Extent entryExtent(char const*& p, char const* end, unsigned depth) const
    {
        if (Extent const key = textExtent(p, end, 0); key != Extent::Whole)
            return key;
        return valueExtent(p, end, depth);
    }

    // The bytes of the last element read at `carryDepth` (0 before the
    // first), which the serialiser keeps from one buffer to the next, and
    // where the element now read began.
    std::size_t elementBytes = 0;
    char const* elementStart = nullptr;

    // True when the element at `p` is to be carried: the buffer cuts it and
    // it may still fit the carry's room. Only an element that begins as near
    // the end as the last one's length (and a little) is measured: the
    // elements of one container are mostly alike, and one that is cut all
    // the same is read the slow way, as without the carry.
    template <Extent (BulkReader::*Measure)(char const*&, char const*, unsigned) const>
    [[gnu::always_inline]] bool carried(char const* p, char const* end, unsigned depth)
    {
        if (depth != carryDepth)
            return false;
        if (elementStart)
            elementBytes = static_cast<std::size_t>(p - elementStart);
        elementStart = p;
        std::size_t const near =
            elementBytes == 0 ? CarryRoom : std::min(CarryRoom, elementBytes + elementBytes / 16 + 16);
        if (left(p, end) >= near)
            return false;
        return (this->*Measure)(p, end, depth) == Extent::Cut;
    }

    // DecodeBudget::fits for a minimum of `MinBytes` (not 0).
    template <std::uint64_t MinBytes>
    bool fits(std::uint64_t count) const
    {
        return count <= wireLeft / MinBytes;
    }
    // Two amounts the serialisers take one after the other are taken at
    // once: both are taken or the budget is spent either way.
    [[gnu::always_inline]] bool take(std::uint64_t bytes) const { return !budget || budget->take(bytes); }

    static std::uint32_t u32(char const* p)
    {
        std::uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    }

    static std::size_t left(char const* p, char const* end) { return static_cast<std::size_t>(end - p); }

    // A number, boolean or empty value that lies whole at `p` into `r`;
    // false (nothing read) for anything else. Inlined into the loops over
    // elements, which are mostly such values.
    [[gnu::always_inline]] static bool scalar(Register& r, char const*& p, char const* end)
    {
        if (p >= end)
            return false;
        auto type = static_cast<std::uint8_t>(*p);
        if (type <= V_DOUBLE) {
            std::uint8_t width = numberWidth(type);
            if (left(p, end) <= width)
                return false;
            if (holdsStorage(r))
                CleanReg(r);
            storeNumber(r, type, reinterpret_cast<unsigned char const*>(p + 1));
            p += 1 + width;
            return true;
        }
        if (type != V_NONE)
            return false;
        if (holdsStorage(r))
            CleanReg(r);
        ++p;
        return true;
    }

    // A text that lies whole at `p` (its type byte checked) into `r`.
    [[gnu::always_inline]] Got text(Register& r, char const*& p, char const* end) const
    {
        if (left(p, end) < 5)
            return Got::Refused;
        std::uint32_t length = u32(p + 1);
        if (length > textLimit || left(p, end) - 5 < length)
            return Got::Refused;
        if (!take(DecodedObjectCost + std::uint64_t{length}))
            return Got::Refused; // a spent budget stays spent for the serialiser
        if (holdsStorage(r))
            CleanReg(r);
        r.data.text = newTextOf(p + 5, length);
        r.setKind(K_TEXT);
        p += 5 + length;
        return Got::Done;
    }

    // One value at `p` into `r`, read by a value serialiser at nesting
    // `depth` made with `flag` (the element serialisers of containers are
    // made with true). Done: `p` is past it. Refused: nothing read or
    // taken. Partial: `p` is where the buffer's whole elements end and
    // `resume` continues the container or element now in `r`.
    [[gnu::always_inline]] Got value(Register& r, char const*& p, char const* end, unsigned depth,
                                     BaseSerialize*& resume, bool flag = true)
    {
        if (scalar(r, p, end))
            return Got::Done;
        if (p < end && static_cast<std::uint8_t>(*p) == V_STRING)
            return text(r, p, end);
        return compound(r, p, end, depth, resume, flag);
    }

    // value() for what scalar() leaves.
    [[gnu::noinline]] Got compound(Register& r, char const*& p, char const* end, unsigned depth,
                                   BaseSerialize*& resume, bool flag)
    {
        if (p >= end)
            return Got::Refused;
        auto type = static_cast<std::uint8_t>(*p);
        switch (type) {
        case V_STRING:
            return text(r, p, end);
        case V_MAP:
        case V_ARRAY:
        case V_LIST:
            break;
        case V_NONE:
        case V_SHAREDPVAL:
        case V_SYSOBJECT:
            return Got::Refused;
        default:
            // A number that scalar() left is cut off by the buffer's end.
            if (numberWidth(type) != 0)
                return Got::Refused;
            return element(r, p, end, depth, resume, type, flag);
        }
        if (left(p, end) < 5 || depth >= MaxSerialDepth)
            return Got::Refused;
        std::uint32_t count = u32(p + 1);
        // An entry of a map is at least a key length and a type byte.
        if (count > MaxSerialCount || !(type == V_MAP ? fits<5>(count) : fits<1>(count)) || !take(DecodedObjectCost))
            return Got::Refused;
        bool const intoMap = inPlace && type == V_MAP && r.tag == K_MAP;
        if (!intoMap && holdsStorage(r))
            CleanReg(r);
        p += 5;
        if (intoMap)
            return mapInPlace(r, count, p, end, depth, resume);
        if (type == V_MAP) {
            std::uint32_t const entries = count;
            char const* const first = p;
            StrMap* const shaped = count > 0 && left(p, end) >= 4 && u32(p) <= left(p, end) - 4
                                       ? MapShapes::copyOf(count, std::string_view(p + 4, u32(p)), left(p, end))
                                       : nullptr;
            StrMap& map = *(shaped ? shaped : new StrMap);
            r.data.map = &map;
            r.setKind(K_MAP);
            Stop<StrMap::iterator> stop;
            Shaped shape{map.begin(), false};
            bool const whole = mapEntries(map, count, p, end, depth + 1, stop, shaped ? &shape : nullptr);
            if (whole && (!shaped || shape.left))
                MapShapes::missed(map, entries, static_cast<std::size_t>(p - first));
            if (whole)
                return Got::Done;
            // The keys of the shape not read yet are not the map's.
            if (shaped)
                dropFrom(map, shape.next);
            return mapStopped(map, count, stop, resume);
        }
        if (type == V_ARRAY) {
            r.data.array = new RegVector;
            r.setKind(K_ARRAY);
            UnmarkedRoom room(*r.data.array, std::min(count, MaxArrayReserve));
            return sequence(*r.data.array, count, p, end, depth, resume);
        }
        r.data.list = new RegList;
        r.setKind(K_LIST);
        return sequence(*r.data.list, count, p, end, depth, resume);
    }

    // An executable element (any type byte beyond the values' own), made
    // from its type byte and read by its own serialiser as far as the
    // buffer goes, as a value serialiser would.
    Got element(Register& r, char const*& p, char const* end, unsigned depth, BaseSerialize*& resume,
                std::uint8_t type, bool flag)
    {
        if (depth >= MaxSerialDepth || !take(DecodedObjectCost))
            return Got::Refused;
        CleanReg(r);
        ++p;
        Value2* made = Value2::createByvtype(static_cast<vtype>(type));
        if (!made)
            return Got::Done; // a type byte no class reads stands for the empty value
        r.data.exec = made;
        r.setKind(K_EXEC);
        // A class that reads a body lying whole in the buffer in one go (a
        // program's code text) needs no serialiser made for it.
        bool failedWhole = false;
        if (std::optional<std::size_t> const body = made->readWholeBody(p, left(p, end), failedWhole)) {
            p += *body;
            return failedWhole ? Got::Failed : Got::Done;
        }
        BaseSerialize* reader = made->newElementReader(flag);
        if (!reader)
            return Got::Done;
        unsigned long used = 0;
        bool more;
        {
            // The element's own serialiser reads inside a value serialiser.
            unsigned const outer = nesting;
            nesting = depth + 1;
            more = reader->fromBuffer(p, left(p, end), used);
            nesting = outer;
        }
        p += used;
        if (more) {
            resume = reader;
            return Got::Partial;
        }
        bool const failed = reader->hasFailed();
        delete reader;
        return failed ? Got::Failed : Got::Done;
    }

    // The map `r` holds read into where it stands: the entries read take
    // the places of the map's own in order while the keys agree.
    Got mapInPlace(Register& r, std::uint32_t count, char const*& p, char const* end, unsigned depth,
                   BaseSerialize*& resume)
    {
        StrMap& map = *r.data.map;
        Stop<StrMap::iterator> stop;
        Shaped shape{map.begin(), false, true};
        bool const whole = mapEntries(map, count, p, end, depth + 1, stop, &shape);
        // The entries not read again are not the new value's.
        dropFrom(map, shape.next);
        if (whole)
            return Got::Done;
        return mapStopped(map, count, stop, resume);
    }

    // A map whose reading stopped at `stop`, `remaining` entries still to
    // come.
    static Got mapStopped(StrMap& map, std::uint32_t remaining, Stop<StrMap::iterator> const& stop,
                          BaseSerialize*& resume)
    {
        if (stop.failed)
            return Got::Failed;
        auto* serialiser = new MapStruct<StrMap>(map, true);
        resumeMap(*serialiser, remaining, stop);
        resume = serialiser;
        return Got::Partial;
    }

    // The bytes into a text kept from an earlier value, most often of the
    // same length: its size is set, not its bytes, before they are copied.
    [[gnu::always_inline]] static void overwrite(std::string& text, char const* bytes, std::uint32_t length)
    {
        if (length > text.capacity()) {
            text.assign(bytes, length);
            return;
        }
        text.resize(length);
        shortbytes::copy(text.data(), bytes, length);
    }

    // Takes out the entries of `map` from `from` on, releasing what they
    // hold.
    static void dropFrom(StrMap& map, StrMap::iterator from)
    {
        for (auto at = from; at != map.end(); ++at)
            CleanReg(at->second);
        map.erase(from, map.end());
    }

    template <class C>
    Got sequence(C& target, std::uint32_t count, char const*& p, char const* end, unsigned depth,
                 BaseSerialize*& resume)
    {
        Stop<typename C::iterator> stop;
        if (elements(target, count, p, end, depth + 1, stop))
            return Got::Done;
        if (stop.failed)
            return Got::Failed;
        auto* serialiser = new ColStruct<C>(target, true);
        resumeSequence(*serialiser, count, stop);
        resume = serialiser;
        return Got::Partial;
    }

    // A map begun as a copy of a shape (MapShapes): `next` is its first
    // entry not read yet; `left` tells that a key read was not the shape's,
    // whose entries from there on were then taken out.
    // With `merge` the map is one read into where it stands (mapInPlace):
    // `next` is its first entry of the earlier value not passed yet, and a
    // key not found there goes in before it.
    struct Shaped {
        StrMap::iterator next;
        bool left;
        bool merge = false;
    };

    // Keys of shapes are short: compared in a few loads, without a call.
    [[gnu::always_inline]] static bool sameKey(std::string const& known, std::string_view key)
    {
        std::size_t const n = key.size();
        if (known.size() != n)
            return false;
        char const* a = known.data();
        char const* b = key.data();
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        if (n >= 8)
            return load<std::uint64_t>(a) == load<std::uint64_t>(b) &&
                   load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        if (n >= 4)
            return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                   load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    template <class W>
    static W load(char const* p)
    {
        W word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }

    // The entry of `key` in `target`, at the end of it: the shape's next
    // one when it has that key. `last` tells that the entry is the last one
    // the map's count gives: a copy of a shape has as many entries as that
    // count, so when every key before was the shape's, nothing follows the
    // entry, and the step along the tree to its end is left out.
    [[gnu::always_inline]] static StrMap::iterator entryAtEnd(StrMap& target, std::string_view key, Shaped* shape,
                                                              bool last)
    {
        if (shape && !shape->left && shape->next != target.end() && sameKey(shape->next->first, key)) {
            StrMap::iterator const entry = shape->next;
            if (last && !shape->merge)
                shape->next = target.end();
            else
                ++shape->next;
            return entry;
        }
        if (shape && shape->merge)
            return mergedEntry(target, key, *shape);
        return newEntryAtEnd(target, key, shape);
    }

    // The entry of `key` in a map read into where it stands, whose earlier
    // keys are in order as the keys read mostly are: those passed over are
    // not the new value's.
    static StrMap::iterator mergedEntry(StrMap& target, std::string_view key, Shaped& shape)
    {
        while (shape.next != target.end()) {
            int const order = std::string_view(shape.next->first).compare(key);
            if (order == 0)
                return shape.next++;
            if (order > 0)
                break;
            CleanReg(shape.next->second);
            shape.next = target.erase(shape.next);
        }
        return target.emplace_hint(shape.next, key, Register{});
    }

    static StrMap::iterator newEntryAtEnd(StrMap& target, std::string_view key, Shaped* shape)
    {
        if (shape && !shape->left) {
            dropFrom(target, shape->next);
            shape->next = target.end();
            shape->left = true;
        }
        return target.emplace_hint(target.end(), key, Register{});
    }

    // Reads whole entries while `remaining` counts down; true when it
    // reaches 0, false with `stop` set where the reading stopped. With
    // `shape` the entries go into the shape's where their keys agree.
    bool mapEntries(StrMap& target, std::uint32_t& remaining, char const*& at, char const* end, unsigned depth,
                    Stop<StrMap::iterator>& stop, Shaped* shape = nullptr)
    {
        // The position, the count and the reader's settings are held here
        // while the entries are read: the bytes written into the map's texts
        // might alias the caller's (so the compiler assumes), which would
        // make it load them again after every copy.
        char const* p = at;
        std::uint32_t count = remaining;
        std::uint64_t const limit = textLimit;
        bool const intoTexts = inPlace;
        auto stopped = [&](bool whole) {
            at = p;
            remaining = count;
            return whole;
        };
        for (; count > 0; --count) {
            if (carried<&BulkReader::entryExtent>(p, end, depth)) {
                stop.cut = true;
                return stopped(false);
            }
            if (left(p, end) < 4)
                return stopped(false);
            std::uint32_t length = u32(p);
            if (length > limit || left(p, end) - 4 < length)
                return stopped(false);
            char const* const key = p + 4;
            char const* const value = key + length;
            // Most values are texts that lie whole: those are read with their
            // entry, the entry's and the text's memory taken at once.
            std::uint32_t textLength = 0;
            bool const wholeText = left(value, end) >= 5 && static_cast<std::uint8_t>(*value) == V_STRING &&
                                   (textLength = u32(value + 1)) <= limit && left(value, end) - 5 >= textLength;
            std::uint64_t const cost = std::uint64_t{length} + DecodedNodeCost;
            if (!take(wholeText ? cost + DecodedObjectCost + textLength : cost))
                return stopped(false);
            // As the serialiser does: ascending keys go at the end (the hint
            // costs one comparison then); a repeated key keeps its entry and
            // takes the later value.
            auto entry = entryAtEnd(target, std::string_view(key, length), shape, count == 1);
            if (wholeText) {
                Register& r = entry->second;
                p = value + 5 + textLength;
                if (intoTexts && r.tag == K_TEXT) {
                    overwrite(*r.data.text, value + 5, textLength);
                    continue;
                }
                if (holdsStorage(r))
                    CleanReg(r);
                r.data.text = newTextOf(value + 5, textLength);
                r.setKind(K_TEXT);
                continue;
            }
            p = value;
            BaseSerialize* chain = nullptr;
            if (Got got = this->value(entry->second, p, end, depth, chain); got != Got::Done) {
                stop = {true, got == Got::Failed, entry, chain, static_cast<std::uint8_t>(*value)};
                return stopped(false);
            }
        }
        return stopped(true);
    }

    template <class C>
    bool elements(C& target, std::uint32_t& remaining, char const*& p, char const* end, unsigned depth,
                  Stop<typename C::iterator>& stop)
    {
        // A vector may hold up to twice the room of its elements.
        constexpr std::uint64_t cost = std::is_same_v<C, RegVector> ? 2 * sizeof(Register) : DecodedNodeCost;
        if constexpr (std::is_same_v<C, RegVector>) {
            // Numbers, the most common elements of arrays, go into the array
            // as they are read, without an empty element made first; the
            // position and count stay in registers while they are stored,
            // and so do the budget and the table of widths: the tag byte
            // stored for each number might alias them (so the compiler
            // assumes), which would make it load them again every time.
            char const* q = p;
            std::uint32_t count = remaining;
            DecodeBudget* const limit = budget;
            std::uint8_t const* const widths = NumberWidths;
            // First into the array's room (reserved for the count when the
            // array was made), each register written whole, and the array
            // grown over them once; the numbers beyond the room are pushed
            // on, the array growing as push_back makes it.
            {
                Register* const room = target.data() + target.size();
                std::size_t const places = target.capacity() - target.size();
                std::size_t filled = 0;
                bool refused = false;
                // While nine bytes or more are left every number lies whole,
                // so only the type byte is looked at; doubles and floats,
                // which arrays of readings are made of, are decoded without
                // the table of widths and the dispatch on the type.
                if (left(q, end) > 8) {
                    char const* const whole = end - 8;
                    std::size_t const most = std::min<std::size_t>(places, count);
                    // One loop where a budget is installed and one where none
                    // is, which then costs no test a number.
                    auto fill = [&]<bool Budgeted>() __attribute__((always_inline)) {
                        while (filled < most && q < whole) {
                            auto const type = static_cast<std::uint8_t>(*q);
                            auto const payload = reinterpret_cast<unsigned char const*>(q + 1);
                            DecodedNumber number;
                            std::size_t step;
                            if (type == V_DOUBLE) {
                                number = decodeNumber(V_DOUBLE, payload);
                                step = 9;
                            } else if (type == V_FLOAT) {
                                number = decodeNumber(V_FLOAT, payload);
                                step = 5;
                            } else if (type < V_FLOAT) {
                                number = decodeNumber(type, payload);
                                step = 1 + std::size_t{widths[type]};
                            } else {
                                break;
                            }
                            if constexpr (Budgeted) {
                                if (!limit->take(cost)) {
                                    refused = true;
                                    break;
                                }
                            }
                            room[filled].data.u = number.bits;
                            room[filled].tag = number.kind;
                            ++filled;
                            q += step;
                        }
                    };
                    if (limit)
                        fill.template operator()<true>();
                    else
                        fill.template operator()<false>();
                    count -= static_cast<std::uint32_t>(filled);
                }
                while (!refused && filled < places && count > 0 && q < end) {
                    auto const type = static_cast<std::uint8_t>(*q);
                    if (type > V_DOUBLE)
                        break;
                    std::uint8_t const width = widths[type];
                    if (left(q, end) <= width)
                        break;
                    if (limit && !limit->take(cost)) {
                        refused = true;
                        break;
                    }
                    DecodedNumber const number = decodeNumber(type, reinterpret_cast<unsigned char const*>(q + 1));
                    room[filled].data.u = number.bits;
                    room[filled].tag = number.kind;
                    ++filled;
                    q += 1 + width;
                    --count;
                }
                growOverRoom(target, filled);
                if (refused) {
                    p = q;
                    remaining = count;
                    return false;
                }
            }
            while (count > 0 && q < end) {
                auto const type = static_cast<std::uint8_t>(*q);
                if (type > V_DOUBLE)
                    break;
                std::uint8_t const width = widths[type];
                if (left(q, end) <= width)
                    break;
                if (limit && !limit->take(cost)) {
                    p = q;
                    remaining = count;
                    return false;
                }
                Register number;
                storeNumber(number, type, reinterpret_cast<unsigned char const*>(q + 1));
                target.push_back(number);
                q += 1 + width;
                --count;
            }
            p = q;
            remaining = count;
        }
        for (; remaining > 0; --remaining) {
            if (carried<&BulkReader::valueExtent>(p, end, depth)) {
                stop.cut = true;
                return false;
            }
            if (p >= end || !take(cost))
                return false;
            target.emplace_back();
            char const* start = p;
            BaseSerialize* chain = nullptr;
            if (Got got = value(target.back(), p, end, depth, chain); got != Got::Done) {
                stop = {true, got == Got::Failed, std::prev(target.end()), chain, static_cast<std::uint8_t>(*start)};
                return false;
            }
        }
        return true;
    }

    // Puts an element serialiser on `element`, continuing `chain` if any.
    static void resumeElement(RegisterSer*& serialiser, Register& element, BaseSerialize* chain, std::uint8_t type)
    {
        if (serialiser)
            serialiser->reset(element);
        else
            serialiser = new RegisterSer(element, true);
        if (chain) {
            serialiser->type = type;
            serialiser->child = chain;
            serialiser->stage = RegisterSer::Stage::Child;
        }
    }

    static void resumeMap(MapStruct<StrMap>& s, std::uint32_t remaining, Stop<StrMap::iterator> const& stop)
    {
        s.remaining = remaining;
        if (!stop.inValue) {
            s.stage = MapStruct<StrMap>::Stage::KeyStart;
            return;
        }
        s.position = stop.element;
        resumeElement(s.value, stop.element->second, stop.chain, stop.type);
        s.stage = MapStruct<StrMap>::Stage::Value;
    }

    template <class C>
    static void resumeSequence(ColStruct<C>& s, std::uint32_t remaining, Stop<typename C::iterator> const& stop)
    {
        s.remaining = remaining;
        if (!stop.inValue) {
            s.stage = ColStruct<C>::Stage::ElementStart;
            return;
        }
        s.position = stop.element;
        resumeElement(s.element, *stop.element, stop.chain, stop.type);
        s.stage = ColStruct<C>::Stage::Element;
    }
};

} // namespace qv2core
