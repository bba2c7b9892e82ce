#pragma once

// Included by ValueSerializer.cpp alone, as part of its translation unit, so
// that the per-value paths inline into the serialisers that call them.

#include "engine/value/MapShapes.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/Value2.h"
#include "engine/value/ValueSerialNesting.h"
#include "engine/value/ValueSerializer.h"
#include "engine/value/WholeValue.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv2core {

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
            return isNumber(*r) ? number(*r) : compound(*r, depth, flag);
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
            return text(key) && (isNumber(*r) ? number(*r) : compound(*r, depth, true));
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

    [[gnu::always_inline]] static bool isNumber(Register const& r)
    {
        constexpr std::uint32_t numbers = (1u << K_UINT) | (1u << K_INT) | (1u << K_DOUBLE) | (1u << K_BOOL);
        return ((numbers >> r.kind()) & 1u) != 0;
    }

    // A number or boolean in the type binaryTypeOf gives it: the narrowest
    // integer that holds it, a float for a double a float holds exactly,
    // written where the value is met (most leaves are numbers).
    [[gnu::always_inline]] bool number(Register const& r)
    {
        std::uint8_t type;
        std::uint8_t width;
        std::uint64_t bits = r.data.u;
        switch (r.kind()) {
        case K_UINT:
            width = bits <= 0xFF ? 1 : bits <= 0xFFFF ? 2 : bits <= 0xFFFFFFFFull ? 4 : 8;
            type = static_cast<std::uint8_t>(V_UINT8 + std::countr_zero(width));
            break;
        case K_INT: {
            std::int64_t const i = r.data.i;
            width = i >= -128 && i <= 127 ? 1 : i >= -32768 && i <= 32767 ? 2 : i >= INT32_MIN && i <= INT32_MAX ? 4 : 8;
            type = static_cast<std::uint8_t>(V_INT8 + std::countr_zero(width));
            break;
        }
        case K_DOUBLE: {
            auto const narrow = static_cast<float>(r.data.d);
            if (static_cast<double>(narrow) == r.data.d) {
                std::uint32_t narrowBits;
                std::memcpy(&narrowBits, &narrow, 4);
                bits = narrowBits;
                type = V_FLOAT;
                width = 4;
            } else {
                type = V_DOUBLE;
                width = 8;
            }
            break;
        }
        default: // K_BOOL
            bits &= 1;
            type = V_BOOLEAN;
            width = 1;
            break;
        }
        if (!room(9)) {
            if (!room(1u + width))
                return false;
            *p = static_cast<char>(type);
            std::memcpy(p + 1, &bits, width);
            p += 1 + width;
            return true;
        }
        // Room for the widest: the payload goes as one word, of which only
        // `width` bytes are claimed.
        *p = static_cast<char>(type);
        std::memcpy(p + 1, &bits, 8);
        p += 1 + width;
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
        // An element's type is its class's (typeOfRegister asks the same).
        std::uint8_t const type = r.data.exec->getvtype();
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
        // A class that writes its body in one go (a program's code text, a
        // call's chain and name) needs no serialiser made for it; values in
        // the body are at the nesting its serialiser would give them.
        {
            NestingAt scope(depth + 1);
            if (std::optional<std::size_t> const body =
                    r.data.exec->writeWholeBody(p, static_cast<std::size_t>(end - p))) {
                p += *body;
                return true;
            }
        }
        // Inside another element's serialiser, an element whose whole form
        // did not go gives up too: its serialiser would try the very bytes
        // again, and each level of elements nested so would double the time.
        // The outermost attempt still has its serialiser try it; past that
        // the serialisers write it without an attempt.
        if (inWholeAttempt && r.data.exec->hasWholeBody())
            return false;
        return bySerialiser(r, depth, flag);
    }

    // The element's body by its own serialiser, in place; apart from
    // element() so that the common way there keeps a small frame.
    [[gnu::noinline]] bool bySerialiser(Register const& r, unsigned depth, bool const& flag)
    {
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

    // The list [text, [n1, n2, ...]] of a text and whole numbers held
    // signed, as value() writes it at nesting `depth`, with one room check
    // for all of it; false when value() might do otherwise (a number held
    // any other way, the limits, the room), with nothing claimed.
    [[gnu::always_inline]] bool textAndWholeNumbers(std::string_view text, RegList const& numbers, unsigned depth)
    {
        if (depth + 1 >= MaxSerialDepth)
            return false;
        char* const after = writeWholePathAndNumbers(text, numbers, p, end);
        if (!after)
            return false;
        p = after;
        return true;
    }

    // A call's body: its chain as value() writes it at nesting `depth`
    // (a path and whole numbers in one go), then its name as a text field.
    [[gnu::always_inline]] bool chainAndName(Register const& chain, std::string_view name, unsigned depth)
    {
        bool written = false;
        if (chain.kind() == K_LIST) {
            RegList const& steps = *chain.data.list;
            if (steps.size() == 2 && steps.front().kind() == K_TEXT && steps.back().kind() == K_LIST)
                written = textAndWholeNumbers(*steps.front().data.text, *steps.back().data.list, depth);
        }
        if (!written) {
            static constexpr bool Flag = true;
            if (p >= end || !value(chain, depth, Flag))
                return false;
        }
        return text(name);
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

} // namespace qv2core
