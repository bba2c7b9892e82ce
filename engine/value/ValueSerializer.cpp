#include "engine/value/ValueSerializer.h"

#include "engine/value/MapShapes.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/WholeValue.h"
#include "engine/value/Value2.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

namespace qv2core {
namespace {

// How many value serialisers of the item in flight enclose the current one.
// Every call enters the item from its outermost serialiser, so the count
// rebuilds itself on each call and follows the nesting exactly.
thread_local unsigned nesting __attribute__((tls_model("initial-exec"))) = 0;

// Set while an executable element's own serialiser writes into the room of
// a whole-value write (BulkWriter::element). A value inside it that cannot
// go in one go then gives up at once, as if the room had run out, instead of
// being written by serialisers whose bytes the failed attempt throws away:
// otherwise every element nested in an element would have what lies below
// it written twice, once in the attempt and once after, and the time to
// write a chain of them would double with each link.
thread_local bool inWholeAttempt __attribute__((tls_model("initial-exec"))) = false;

struct WholeAttempt {
    WholeAttempt() : outer(inWholeAttempt) { inWholeAttempt = true; }
    ~WholeAttempt() { inWholeAttempt = outer; }
    WholeAttempt(WholeAttempt const&) = delete;
    WholeAttempt& operator=(WholeAttempt const&) = delete;
    bool const outer;
};

// Room an array is given up front from its count: enough for the arrays
// values hold, so that they never regrow; larger ones grow with the elements
// that arrive, so that a count alone never claims much memory.
constexpr std::uint32_t MaxArrayReserve = 1024;

struct NestingScope {
    NestingScope() { ++nesting; }
    ~NestingScope() { --nesting; }
    NestingScope(NestingScope const&) = delete;
    NestingScope& operator=(NestingScope const&) = delete;
};

// The nesting a serialiser started out of its parent's place would see.
struct NestingAt {
    explicit NestingAt(unsigned level) : outer(nesting) { nesting = level; }
    ~NestingAt() { nesting = outer; }
    NestingAt(NestingAt const&) = delete;
    NestingAt& operator=(NestingAt const&) = delete;
    unsigned const outer;
};

// An object made from a class UID read from bytes; unregistered classes get
// a substitute that reads the body as a value: a plain value below 4095, a
// driver stub from there on.
template <class T>
std::shared_ptr<T> objectForUID(std::uint32_t uid)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(IOObject::sharedByUID(uid));
    if (!object)
        object = std::dynamic_pointer_cast<T>(IOObject::sharedByUID(uid < 4095 ? PVALUE : 4095));
    if (!object)
        object = std::make_shared<PNewValue>();
    return object;
}

} // namespace

std::uint8_t binaryTypeOf(Register const& r)
{
    // The kinds whose type needs no look at the value, as typeOfRegister
    // gives them.
    switch (r.kind()) {
    case K_EMPTY:
        return V_NONE;
    case K_TEXT:
        return V_STRING;
    case K_MAP:
    case K_CMAP:
        return V_MAP;
    case K_ARRAY:
        return V_ARRAY;
    case K_LIST:
        return V_LIST;
    case K_SHARED:
        if (!*r.data.shared)
            return V_NONE;
        break;
    default:
        break;
    }
    return typeOfRegister(r);
}

void numberPayload(Register const& r, std::uint8_t type, unsigned char* payload)
{
    switch (type) {
    case V_BOOLEAN:
        payload[0] = r.data.u & 1;
        break;
    case V_FLOAT: {
        auto narrowed = static_cast<float>(r.data.d);
        std::memcpy(payload, &narrowed, 4);
        break;
    }
    case V_DOUBLE:
        std::memcpy(payload, &r.data.d, 8);
        break;
    default: // integers: the low bytes of the stored 64 bits
        std::memcpy(payload, &r.data.u, numberWidth(type));
        break;
    }
}


// ----------------------------------------------------------------- BulkReader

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
        r.data.text = newText(p + 5, length);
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
            StrMap* const shaped = count > 0 && left(p, end) >= 4 && u32(p) <= left(p, end) - 4
                                       ? MapShapes::copyOf(count, std::string_view(p + 4, u32(p)))
                                       : nullptr;
            StrMap& map = *(shaped ? shaped : new StrMap);
            r.data.map = &map;
            r.setKind(K_MAP);
            Stop<StrMap::iterator> stop;
            Shaped shape{map.begin(), false};
            bool const whole = mapEntries(map, count, p, end, depth + 1, stop, shaped ? &shape : nullptr);
            if (whole && (!shaped || shape.left))
                MapShapes::missed(map, entries);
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
            r.data.array->reserve(std::min(count, MaxArrayReserve));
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
    // one when it has that key.
    [[gnu::always_inline]] static StrMap::iterator entryAtEnd(StrMap& target, std::string_view key, Shaped* shape)
    {
        if (shape && !shape->left && shape->next != target.end() && sameKey(shape->next->first, key))
            return shape->next++;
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
            auto entry = entryAtEnd(target, std::string_view(key, length), shape);
            if (wholeText) {
                Register& r = entry->second;
                p = value + 5 + textLength;
                if (intoTexts && r.tag == K_TEXT) {
                    overwrite(*r.data.text, value + 5, textLength);
                    continue;
                }
                if (holdsStorage(r))
                    CleanReg(r);
                r.data.text = newText(value + 5, textLength);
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
        for (; remaining > 0; --remaining) {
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

// ----------------------------------------------------------------- BulkWriter

// The writing counterpart of BulkReader: a value of numbers, texts,
// executable elements and containers of them whose bytes fit whole in the
// room left is written in one go, without a serialiser per value (an element
// has its own serialiser write into the room). Anything else (a shared
// object, a value beyond the limits or the room) makes it give up; the bytes
// it put past the caller's `used` are then unclaimed, and the serialisers
// write the value as before. Either way the bytes are the same.
struct BulkWriter {
    char* p;
    char* const end;

    bool room(std::size_t bytes) const { return static_cast<std::size_t>(end - p) >= bytes; }

    void u32(std::uint32_t value)
    {
        std::memcpy(p, &value, 4);
        p += 4;
    }

    [[gnu::always_inline]] void put(char const* from, std::size_t n)
    {
        shortbytes::copy(p, from, n);
        p += n;
    }

    [[gnu::always_inline]] bool text(std::string_view text)
    {
        if (text.size() > MaxSerialText || !room(4 + text.size()))
            return false;
        u32(static_cast<std::uint32_t>(text.size()));
        put(text.data(), text.size());
        return true;
    }

    // One value, read by a value serialiser at nesting `depth`; false when
    // the serialisers must write it. The storage kind decides the common
    // forms without asking for the value's type; texts, the most common
    // leaves, are written where the value is met, the rest in compound().
    [[gnu::always_inline]] bool value(Register const& held, unsigned depth, bool const& flag = true)
    {
        Register const* r = &held;
        while (r->kind() == K_REF)
            r = r->data.ref;
        if (r->kind() != K_TEXT)
            return compound(*r, depth, flag);
        std::string const& t = *r->data.text;
        if (t.size() > MaxSerialText || !room(5 + t.size()))
            return false;
        *p++ = static_cast<char>(V_STRING);
        u32(static_cast<std::uint32_t>(t.size()));
        put(t.data(), t.size());
        return true;
    }

    // One map entry, its key and then its value; a text value, the most
    // common, has its room checked with the key's.
    [[gnu::always_inline]] bool entry(std::string_view key, Register const& held, unsigned depth)
    {
        Register const* r = &held;
        while (r->kind() == K_REF)
            r = r->data.ref;
        if (r->kind() != K_TEXT)
            return text(key) && compound(*r, depth, true);
        // Written through a local pointer, with the lengths read first: a
        // byte stored through `p` could otherwise be taken to change `p` or
        // the texts, which would then be read again after every store.
        char const* const text = r->data.text->data();
        std::size_t const keySize = key.size();
        std::size_t const textSize = r->data.text->size();
        if (keySize > MaxSerialText || textSize > MaxSerialText || !room(9 + keySize + textSize))
            return false;
        char* out = p;
        auto const keyLength = static_cast<std::uint32_t>(keySize);
        auto const textLength = static_cast<std::uint32_t>(textSize);
        std::memcpy(out, &keyLength, 4);
        shortbytes::copy(out + 4, key.data(), keySize);
        out += 4 + keySize;
        *out = static_cast<char>(V_STRING);
        std::memcpy(out + 1, &textLength, 4);
        shortbytes::copy(out + 5, text, textSize);
        p = out + 5 + textSize;
        return true;
    }

    // value() for what is no text; `r` has no reference to follow.
    [[gnu::noinline]] bool compound(Register const& r, unsigned depth, bool const& flag)
    {
        switch (r.kind()) {
        case K_MAP:
            return opens(V_MAP, depth) && map(*r.data.map, depth + 1);
        case K_CMAP:
            return opens(V_MAP, depth) && map(*r.data.cmap, depth + 1);
        case K_ARRAY:
            return opens(V_ARRAY, depth) && sequence(*r.data.array, depth + 1);
        case K_LIST:
            return opens(V_LIST, depth) && sequence(*r.data.list, depth + 1);
        case K_EXEC:
            return element(r, depth, flag);
        default:
            break;
        }
        std::uint8_t type = binaryTypeOf(r);
        if (std::uint8_t width = numberWidth(type)) {
            if (!room(1u + width))
                return false;
            unsigned char payload[8];
            numberPayload(r, type, payload);
            *p++ = static_cast<char>(type);
            std::memcpy(p, payload, width);
            p += width;
            return true;
        }
        if (type != V_NONE || !room(1))
            return false;
        *p++ = static_cast<char>(type);
        return true;
    }

    // The type byte of a container, within the depth limit.
    bool opens(std::uint8_t type, unsigned depth)
    {
        if (depth >= MaxSerialDepth || !room(1))
            return false;
        *p++ = static_cast<char>(type);
        return true;
    }

    // An executable element: its type byte, then its body written whole by
    // the element, or its own serialiser's bytes written in place when they
    // fit (the element's serialiser runs one nesting deeper, as under a value
    // serialiser).
    bool element(Register const& r, unsigned depth, bool const& flag)
    {
        std::uint8_t type = binaryTypeOf(r);
        switch (type) {
        case V_NONE:
        case V_STRING:
        case V_MAP:
        case V_ARRAY:
        case V_LIST:
        case V_SHAREDPVAL:
        case V_SYSOBJECT:
        case V_ITVAL:
            return false;
        default:
            break;
        }
        if (numberWidth(type) || depth >= MaxSerialDepth || !room(1))
            return false;
        *p++ = static_cast<char>(type);
        // A class that writes its body in one go (a program's code text)
        // needs no serialiser made for it.
        if (std::optional<std::size_t> const body = r.data.exec->writeWholeBody(p, static_cast<std::size_t>(end - p))) {
            p += *body;
            return true;
        }
        std::unique_ptr<BaseSerialize> child(r.data.exec->getSerializer(flag));
        if (!child)
            return true;
        unsigned long used = 0;
        bool more;
        {
            NestingAt scope(depth + 1);
            WholeAttempt attempt;
            more = child->toBuffer(p, static_cast<unsigned long>(end - p), used);
        }
        if (more || child->hasFailed())
            return false;
        p += used;
        return true;
    }

    // A map's type byte, count and the entries that fit whole, from its
    // first on, for a value serialiser at nesting `depth`. `rest` is the
    // serialiser that continues at the first entry that does not fit
    // (nothing of that entry is claimed), or null when every entry is out.
    // False, with nothing claimed, when not even the type byte and count
    // fit or the count is beyond the limit.
    template <class M>
    bool mapHead(M& target, unsigned depth, BaseSerialize*& rest)
    {
        if (!room(5) || target.size() > MaxSerialCount)
            return false;
        *p++ = static_cast<char>(V_MAP);
        u32(static_cast<std::uint32_t>(target.size()));
        for (auto at = target.begin(); at != target.end(); ++at) {
            char* const start = p;
            if (!entry(at->first, at->second, depth + 1)) {
                p = start;
                auto* serialiser = new MapStruct<M>(target, true);
                serialiser->position = at;
                serialiser->stage = MapStruct<M>::Stage::KeyStart;
                rest = serialiser;
                return true;
            }
        }
        rest = nullptr;
        return true;
    }

    bool count(std::size_t entries)
    {
        if (entries > MaxSerialCount || !room(4))
            return false;
        u32(static_cast<std::uint32_t>(entries));
        return true;
    }

    template <class M>
    bool map(M const& target, unsigned depth)
    {
        if (!count(target.size()))
            return false;
        for (auto const& [key, element] : target)
            if (!entry(key, element, depth))
                return false;
        return true;
    }

    template <class C>
    bool sequence(C const& target, unsigned depth)
    {
        if (!count(target.size()))
            return false;
        for (Register const& element : target)
            if (!value(element, depth))
                return false;
        return true;
    }
};

char* writeWholeValue(Register const& value, char* at, char* end)
{
    // As RegisterSer::toBuffer starts: no room means more to come; a map
    // whose entries all go at once leaves no serialiser to continue them.
    if (at >= end)
        return nullptr;
    BulkWriter whole{at, end};
    static constexpr bool Flag = true;
    return whole.value(value, nesting, Flag) ? whole.p : nullptr;
}

// ----------------------------------------------------------------- RegisterSer

namespace {

Register* followed(Register& r)
{
    Register* current = &r;
    while (current->kind() == K_REF)
        current = current->data.ref;
    return current;
}

} // namespace

RegisterSer::RegisterSer(Register& target, bool const& flag)
    : BaseSerialize(flag), target(followed(target)), type(binaryTypeOf(*this->target))
{
}

RegisterSer::~RegisterSer()
{
    delete child;
}

void RegisterSer::reset(Register& next)
{
    delete child;
    child = nullptr;
    holder.reset();
    target = followed(next);
    type = binaryTypeOf(*target);
    stage = Stage::TypeByte;
}

void RegisterSer::refuse()
{
    failed = true;
    stage = Stage::Done;
}

bool RegisterSer::nestsTooDeep()
{
    if (nesting < MaxSerialDepth)
        return false;
    refuse();
    return true;
}

void RegisterSer::beginWrite()
{
    Register& r = *target;
    if (std::uint8_t width = numberWidth(type)) {
        unsigned char payload[8];
        numberPayload(r, type, payload);
        number.start(payload, width);
        stage = Stage::Number;
        return;
    }
    switch (type) {
    case V_STRING:
        if (!text.startWrite(r.data.text->size()))
            refuse();
        else
            stage = Stage::Text;
        return;
    case V_NONE:
        stage = Stage::Done;
        return;
    default:
        break;
    }
    if (nestsTooDeep())
        return;
    switch (type) {
    case V_MAP:
        child = r.kind() == K_MAP ? static_cast<BaseSerialize*>(new MapStruct<StrMap>(*r.data.map, true))
                                  : new MapStruct<ConstMap>(*r.data.cmap, true);
        break;
    case V_ARRAY:
        child = new ColStruct<RegVector>(*r.data.array, true);
        break;
    case V_LIST:
        child = new ColStruct<RegList>(*r.data.list, true);
        break;
    case V_SHAREDPVAL:
    case V_SYSOBJECT:
        holder = *r.data.shared;
        child = new ReconstStruct<PNewValue>(holder, flag);
        break;
    case V_ITVAL:
        break;
    default:
        if (r.kind() == K_EXEC)
            child = r.data.exec->getSerializer(flag);
        break;
    }
    stage = child ? Stage::Child : Stage::Done;
}

void RegisterSer::beginRead()
{
    Register& r = *target;
    if (std::uint8_t width = numberWidth(type)) {
        number.startRead(width);
        stage = Stage::Number;
        return;
    }
    if (type != V_NONE && !decodeTake(DecodedObjectCost)) {
        failed = true;
        stage = Stage::Done;
        return;
    }
    switch (type) {
    case V_STRING:
        r.data.text = newText();
        r.setKind(K_TEXT);
        text.startRead();
        stage = Stage::Text;
        return;
    case V_NONE:
        stage = Stage::Done;
        return;
    default:
        break;
    }
    if (nestsTooDeep())
        return;
    switch (type) {
    case V_MAP:
        r.data.map = new StrMap;
        r.setKind(K_MAP);
        child = new MapStruct<StrMap>(*r.data.map, true);
        break;
    case V_ARRAY:
        r.data.array = new RegVector;
        r.setKind(K_ARRAY);
        child = new ColStruct<RegVector>(*r.data.array, true);
        break;
    case V_LIST:
        r.data.list = new RegList;
        r.setKind(K_LIST);
        child = new ColStruct<RegList>(*r.data.list, true);
        break;
    case V_SHAREDPVAL:
    case V_SYSOBJECT:
        r.data.shared = new SharedPtr;
        r.setKind(K_SHARED);
        child = new ReconstStruct<PNewValue>(holder, flag);
        break;
    default:
        if (Value2* element = Value2::createByvtype(static_cast<vtype>(type))) {
            r.data.exec = element;
            r.setKind(K_EXEC);
            child = element->newElementReader(flag);
        }
        break;
    }
    stage = child ? Stage::Child : Stage::Done;
}

bool RegisterSer::runChild(bool writing, char* out, char const* in, unsigned long size, unsigned long& used)
{
    bool more;
    {
        NestingScope scope;
        more = writing ? child->toBuffer(out, size, used) : child->fromBuffer(in, size, used);
    }
    if (more)
        return true;
    inheritFailure(*child);
    delete child;
    child = nullptr;
    if (!writing && (type == V_SHAREDPVAL || type == V_SYSOBJECT))
        *target->data.shared = std::move(holder);
    holder.reset();
    stage = Stage::Done;
    return false;
}

bool RegisterSer::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::TypeByte: {
            if (used >= size)
                return true;
            BulkWriter whole{buffer + used, buffer + size};
            if (type == V_MAP && nesting < MaxSerialDepth) {
                // A map goes entry by entry, so that the entries before
                // one the serialisers must write (an object, a long text)
                // still go at once, and none is written twice.
                Register& r = *target;
                BaseSerialize* rest = nullptr;
                if (r.kind() == K_MAP ? whole.mapHead(*r.data.map, nesting, rest)
                                      : whole.mapHead(*r.data.cmap, nesting, rest)) {
                    used = static_cast<unsigned long>(whole.p - buffer);
                    child = rest;
                    stage = child ? Stage::Child : Stage::Done;
                    if (!child)
                        return false;
                    break;
                }
            } else if (whole.value(*target, nesting, flag)) {
                used = static_cast<unsigned long>(whole.p - buffer);
                stage = Stage::Done;
                return false;
            }
            if (inWholeAttempt)
                return true;
            buffer[used++] = static_cast<char>(type);
            beginWrite();
            break;
        }
        case Stage::Number:
            if (!number.write(buffer, size, used))
                return true;
            stage = Stage::Done;
            return false;
        case Stage::Text:
            if (!text.write(*target->data.text, buffer, size, used))
                return true;
            stage = Stage::Done;
            return false;
        case Stage::Child:
            return runChild(true, buffer, nullptr, size, used);
        case Stage::Done:
            return false;
        }
    }
}

bool RegisterSer::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::TypeByte: {
            if (used >= size)
                return true;
            char const* p = buffer + used;
            BaseSerialize* resume = nullptr;
            auto first = static_cast<std::uint8_t>(*p);
            BulkReader::Got got = BulkReader().value(*target, p, buffer + size, nesting, resume, flag);
            if (got == BulkReader::Got::Done) {
                used = static_cast<unsigned long>(p - buffer);
                stage = Stage::Done;
                return false;
            }
            if (got == BulkReader::Got::Failed) {
                used = static_cast<unsigned long>(p - buffer);
                refuse();
                return false;
            }
            if (got == BulkReader::Got::Partial) {
                used = static_cast<unsigned long>(p - buffer);
                type = first;
                child = resume;
                stage = Stage::Child;
                break;
            }
            type = static_cast<std::uint8_t>(buffer[used++]);
            CleanReg(*target);
            beginRead();
            break;
        }
        case Stage::Number:
            if (!number.read(buffer, size, used))
                return true;
            storeNumber(*target, type, number.bytes);
            stage = Stage::Done;
            return false;
        case Stage::Text:
            switch (text.read(*target->data.text, buffer, size, used)) {
            case TextCursor::More:
                return true;
            case TextCursor::Failed:
                failed = true;
                break;
            case TextCursor::Done:
                break;
            }
            stage = Stage::Done;
            return false;
        case Stage::Child:
            return runChild(false, nullptr, buffer, size, used);
        case Stage::Done:
            return false;
        }
    }
}

// ------------------------------------------------------------------ containers

bool ContainerStruct::writeCount(std::size_t entries, char* buffer, unsigned long size, unsigned long& used)
{
    TextCursor::Result result = count.write(entries, buffer, size, used);
    if (result == TextCursor::Failed)
        failed = true;
    return result == TextCursor::Done;
}

bool ContainerStruct::readCount(char const* buffer, unsigned long size, unsigned long& used,
                               unsigned minElementBytes)
{
    TextCursor::Result result = count.read(remaining, buffer, size, used);
    if (result == TextCursor::Done && !decodeFits(remaining, minElementBytes))
        result = TextCursor::Failed;
    if (result == TextCursor::Failed)
        failed = true;
    return result == TextCursor::Done;
}

bool ContainerStruct::takeElement(std::uint64_t cost)
{
    if (!decodeTake(cost))
        failed = true;
    return !failed;
}

template <class M>
MapStruct<M>::MapStruct(M& target, bool const& flag) : ContainerStruct(flag), target(target)
{
}

template <class M>
MapStruct<M>::~MapStruct()
{
    delete value;
}

template <class M>
bool MapStruct<M>::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::Count:
            if (!writeCount(target.size(), buffer, size, used))
                return !failed;
            position = target.begin();
            stage = Stage::KeyStart;
            break;
        case Stage::KeyStart:
            // The entries that fit whole go at once, as the map's first ones
            // went (BulkWriter::mapHead): one this serialiser must write (an
            // object, an executable element) does not slow those after it.
            if (used < size) {
                BulkWriter whole{buffer + used, buffer + size};
                for (; position != target.end(); ++position) {
                    char* const start = whole.p;
                    if (!whole.entry(position->first, position->second, nesting)) {
                        whole.p = start;
                        break;
                    }
                }
                used = static_cast<unsigned long>(whole.p - buffer);
            }
            if (position == target.end()) {
                stage = Stage::Done;
                return false;
            }
            if (!keyCursor.startWrite(position->first.size())) {
                failed = true;
                stage = Stage::Done;
                return false;
            }
            stage = Stage::Key;
            [[fallthrough]];
        case Stage::Key:
            if (!keyCursor.write(position->first, buffer, size, used))
                return true;
            if (value)
                value->reset(position->second);
            else
                value = new RegisterSer(position->second, true);
            stage = Stage::Value;
            [[fallthrough]];
        case Stage::Value:
            if (value->toBuffer(buffer, size, used))
                return true;
            if (inheritFailure(*value)) {
                stage = Stage::Done;
                return false;
            }
            ++position;
            stage = Stage::KeyStart;
            break;
        case Stage::Done:
            return false;
        }
    }
}

template <class M>
bool MapStruct<M>::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    if constexpr (std::is_same_v<M, ConstMap>) {
        failed = true; // a map closed to new keys is never read back; values read plain maps
        return false;
    } else {
        for (;;) {
            switch (stage) {
            case Stage::Count:
                // An entry is at least a key length and a type byte.
                if (!readCount(buffer, size, used, 5)) {
                    if (failed)
                        stage = Stage::Done;
                    return !failed;
                }
                stage = Stage::KeyStart;
                break;
            case Stage::KeyStart:
                if (remaining > 0 && used < size) {
                    char const* p = buffer + used;
                    BulkReader::Stop<StrMap::iterator> stop;
                    BulkReader().mapEntries(target, remaining, p, buffer + size, nesting, stop);
                    used = static_cast<unsigned long>(p - buffer);
                    if (stop.failed) {
                        failed = true;
                        stage = Stage::Done;
                        return false;
                    }
                    if (stop.inValue) {
                        BulkReader::resumeMap(*this, remaining, stop);
                        break;
                    }
                }
                if (remaining == 0) {
                    stage = Stage::Done;
                    return false;
                }
                keyCursor.startRead();
                stage = Stage::Key;
                [[fallthrough]];
            case Stage::Key: {
                TextCursor::Result result = keyCursor.read(key, buffer, size, used);
                if (result == TextCursor::More)
                    return true;
                if (result == TextCursor::Failed || !takeElement(DecodedNodeCost)) {
                    failed = true;
                    stage = Stage::Done;
                    return false;
                }
                // Keys arrive in ascending order from any writer of this form,
                // so the entry normally goes at the end; a repeated key keeps
                // its entry and the later value.
                if (target.empty() || target.rbegin()->first < key) {
                    position = target.emplace_hint(target.end(), std::move(key), Register{});
                } else {
                    position = target.find(key);
                    if (position == target.end())
                        position = target.emplace(std::move(key), Register{}).first;
                }
                if (value)
                    value->reset(position->second);
                else
                    value = new RegisterSer(position->second, true);
                stage = Stage::Value;
                [[fallthrough]];
            }
            case Stage::Value:
                if (value->fromBuffer(buffer, size, used))
                    return true;
                if (inheritFailure(*value)) {
                    stage = Stage::Done;
                    return false;
                }
                --remaining;
                stage = Stage::KeyStart;
                break;
            case Stage::Done:
                return false;
            }
        }
    }
}

// ------------------------------------------------------------------- ColStruct

template <class C>
ColStruct<C>::ColStruct(C& target, bool const& flag) : ContainerStruct(flag), target(target)
{
}

template <class C>
ColStruct<C>::~ColStruct()
{
    if constexpr (!OfTexts)
        delete element;
}

template <class C>
bool ColStruct<C>::startElement(bool writing)
{
    if (!writing) {
        if (remaining == 0)
            return false;
        target.emplace_back();
        position = std::prev(target.end());
    } else if (position == target.end()) {
        return false;
    }
    if constexpr (OfTexts) {
        if (!writing) {
            element.startRead();
        } else if (!element.startWrite(position->size())) {
            failed = true;
            return false;
        }
    } else {
        if (element)
            element->reset(*position);
        else
            element = new RegisterSer(*position, true);
    }
    return true;
}

template <class C>
bool ColStruct<C>::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::Count:
            if (!writeCount(target.size(), buffer, size, used))
                return !failed;
            position = target.begin();
            stage = Stage::ElementStart;
            break;
        case Stage::ElementStart:
            if (!startElement(true)) {
                stage = Stage::Done;
                return false;
            }
            stage = Stage::Element;
            [[fallthrough]];
        case Stage::Element:
            if constexpr (OfTexts) {
                if (!element.write(*position, buffer, size, used))
                    return true;
            } else {
                if (element->toBuffer(buffer, size, used))
                    return true;
                if (inheritFailure(*element)) {
                    stage = Stage::Done;
                    return false;
                }
            }
            ++position;
            stage = Stage::ElementStart;
            break;
        case Stage::Done:
            return false;
        }
    }
}

template <class C>
bool ColStruct<C>::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::Count:
            // A text takes at least its length, any other element its type
            // byte.
            if (!readCount(buffer, size, used, OfTexts ? 4 : 1)) {
                if (failed)
                    stage = Stage::Done;
                return !failed;
            }
            if constexpr (std::is_same_v<C, RegVector>)
                target.reserve(std::min(remaining, MaxArrayReserve));
            stage = Stage::ElementStart;
            break;
        case Stage::ElementStart:
            if constexpr (!OfTexts) {
                if (remaining > 0 && used < size) {
                    char const* p = buffer + used;
                    BulkReader::Stop<typename C::iterator> stop;
                    BulkReader().elements(target, remaining, p, buffer + size, nesting, stop);
                    used = static_cast<unsigned long>(p - buffer);
                    if (stop.failed) {
                        failed = true;
                        stage = Stage::Done;
                        return false;
                    }
                    if (stop.inValue) {
                        BulkReader::resumeSequence(*this, remaining, stop);
                        break;
                    }
                }
            }
            if (remaining > 0 && used >= size)
                return true; // the element is added once its first byte is there
            // A vector may hold up to twice the room of its elements.
            if (remaining > 0 && !takeElement(std::is_same_v<C, RegVector> ? 2 * sizeof(Register) : DecodedNodeCost)) {
                stage = Stage::Done;
                return false;
            }
            if (!startElement(false)) {
                stage = Stage::Done;
                return false;
            }
            stage = Stage::Element;
            [[fallthrough]];
        case Stage::Element:
            if constexpr (OfTexts) {
                TextCursor::Result result = element.read(*position, buffer, size, used);
                if (result == TextCursor::More)
                    return true;
                if (result == TextCursor::Failed)
                    failed = true;
            } else {
                if (element->fromBuffer(buffer, size, used))
                    return true;
                inheritFailure(*element);
            }
            if (failed) {
                stage = Stage::Done;
                return false;
            }
            --remaining;
            stage = Stage::ElementStart;
            break;
        case Stage::Done:
            return false;
        }
    }
}

// --------------------------------------------------------------- ReconstStruct

template <class T>
ReconstStruct<T>::ReconstStruct(std::shared_ptr<T>& target, bool const& flag) : BaseSerialize(flag), target(target)
{
}

template <class T>
ReconstStruct<T>::~ReconstStruct()
{
    delete child;
}

template <class T>
bool ReconstStruct<T>::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    if (!started) {
        if (!target)
            return false;
        std::uint32_t id = target->getUID();
        uid.start(&id, 4);
        started = true;
    }
    if (uid.moved < 4) {
        if (!uid.write(buffer, size, used))
            return true;
        child = target->getSerializer(flag);
    }
    if (!child)
        return false;
    if (child->toBuffer(buffer, size, used))
        return true;
    inheritFailure(*child);
    delete child;
    child = nullptr;
    return false;
}

template <class T>
bool ReconstStruct<T>::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    if (!started) {
        uid.startRead(4);
        started = true;
    }
    if (uid.moved < 4) {
        // Mostly the UID lies whole in the buffer.
        if (uid.moved == 0 && used <= size && size - used >= 4) {
            std::memcpy(uid.bytes, buffer + used, 4);
            uid.moved = 4;
            used += 4;
        } else if (!uid.read(buffer, size, used)) {
            return true;
        }
        made = objectForUID<T>(uid.u32());
        bool bodyFailed = false;
        child = made->readFromBuffer(flag, buffer, size, used, bodyFailed);
        if (!child) {
            failed = failed || bodyFailed;
            target = std::move(made);
            return false;
        }
        return true;
    }
    if (!child)
        return false;
    if (child->fromBuffer(buffer, size, used))
        return true;
    inheritFailure(*child);
    delete child;
    child = nullptr;
    target = std::move(made);
    return false;
}

template class MapStruct<StrMap>;
template class MapStruct<ConstMap>;
template class ColStruct<RegVector>;
template class ColStruct<RegList>;
template class ColStruct<std::list<std::string>>;
template class ReconstStruct<PNewValue>;
template class ReconstStruct<IOObject>;

// ------------------------------------------------------------ value entry points

BaseSerialize* readValueFrom(Register& target, bool flag, char const* buffer, unsigned long size,
                             unsigned long& used, bool& failed, bool inPlace)
{
    if (used < size) {
        char const* p = buffer + used;
        BaseSerialize* resume = nullptr;
        auto const first = static_cast<std::uint8_t>(*p);
        BulkReader reader;
        reader.inPlace = inPlace;
        switch (reader.value(*followed(target), p, buffer + size, nesting, resume, flag)) {
        case BulkReader::Got::Done:
            used = static_cast<unsigned long>(p - buffer);
            return nullptr;
        case BulkReader::Got::Failed:
            used = static_cast<unsigned long>(p - buffer);
            failed = true;
            return nullptr;
        case BulkReader::Got::Partial: {
            used = static_cast<unsigned long>(p - buffer);
            // Where RegisterSer::fromBuffer stands after the same read.
            auto* serialiser = new RegisterSer(target, flag);
            serialiser->type = first;
            serialiser->child = resume;
            serialiser->stage = RegisterSer::Stage::Child;
            return serialiser;
        }
        case BulkReader::Got::Refused:
            break; // nothing taken: the serialiser reads it byte by byte
        }
    }
    auto* serialiser = new RegisterSer(target, flag);
    if (serialiser->fromBuffer(buffer, size, used))
        return serialiser;
    failed = serialiser->hasFailed();
    delete serialiser;
    return nullptr;
}

BaseSerialize* Register::getSerializer(bool const& flag)
{
    return new RegisterSer(*this, flag);
}

BaseSerialize* PNewValue::getSerializer(bool const& flag)
{
    return new RegisterSer(*this, flag);
}

} // namespace qv2core
