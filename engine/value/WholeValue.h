#pragma once

#include "engine/value/BaseSerialize.h"
#include "engine/value/Register.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/VType.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv2core {

// Writes `value` into the room [at, end) in the bytes its value serialiser
// (PNewValue::getSerializer) gives on this thread now, when all of it fits
// and its parts are those the serialisers write in one go (numbers, texts,
// executable elements, containers of them): where the bytes end, or null
// when the serialisers must write it (the room then holds nothing claimed).
// No serialiser object is made for the value or its containers.
char* writeWholeValue(Register const& value, char* at, char* end);
// writeWholeValue for a value at nesting `depth` (that of its container
// plus one), whatever the nesting now: an element's writeWholeBody writes
// the values inside its body so.
char* writeWholeValueAt(Register const& value, unsigned depth, char* at, char* end);
// The nesting writeWholeValue writes a value at now; inside an element's
// writeWholeBody, that of the element's fields.
unsigned wholeValueNesting();
// Writes a call's body: its chain as writeWholeValue writes it (a path and
// whole numbers held signed with one check of the room for the widest
// numbers), then `name` as writeWholeText writes it. Where the bytes end,
// or null (nothing claimed) when either part must go the serialisers' way.
char* writeWholeChainAndName(Register const& chain, std::string_view name, char* at, char* end);
// Writes `text` into the room [at, end) as the serialisers write a text
// field: its length in four bytes, then its bytes. Where the bytes end, or
// null when it does not fit or is longer than a text may be.
char* writeWholeText(std::string_view text, char* at, char* end);

// Writes the list [text, [n1, n2, ...]] of a text and whole numbers held
// signed as writeWholeValue writes it at a nesting two or more short of the
// depth limit, with one check of the room for the widest numbers (nine bytes
// each): where the bytes end, or null (nothing claimed) when a number is
// held any other way, a text or count limit is passed or the room is short.
[[gnu::always_inline]] inline char* writeWholePathAndNumbers(std::string_view text, RegList const& numbers, char* at,
                                                             char* end)
{
    std::size_t const count = numbers.size();
    // The two lists' types and counts, the text's type and length, each
    // number's type and widest payload.
    if (text.size() > MaxSerialText || count > MaxSerialCount ||
        static_cast<std::size_t>(end - at) < 15 + text.size() + 9 * count)
        return nullptr;
    char* out = at;
    out[0] = static_cast<char>(V_LIST);
    std::uint32_t const two = 2;
    std::memcpy(out + 1, &two, 4);
    out[5] = static_cast<char>(V_STRING);
    auto const textLength = static_cast<std::uint32_t>(text.size());
    std::memcpy(out + 6, &textLength, 4);
    shortbytes::copyPath(out + 10, text.data(), text.size());
    out += 10 + text.size();
    out[0] = static_cast<char>(V_LIST);
    auto const numberCount = static_cast<std::uint32_t>(count);
    std::memcpy(out + 1, &numberCount, 4);
    out += 5;
    for (Register const& number : numbers) {
        if (number.kind() != K_INT)
            return nullptr;
        // signedTypeOf's narrowest type, each range as one unsigned
        // comparison, with the width beside it; all eight bytes are
        // copied, and only the type's width is kept.
        std::uint64_t const bits = number.data.u;
        std::uint8_t type;
        std::size_t width;
        if (bits + 0x80u < 0x100u) {
            type = V_INT8;
            width = 1;
        } else if (bits + 0x8000u < 0x10000u) {
            type = V_INT16;
            width = 2;
        } else if (bits + 0x80000000u < 0x100000000u) {
            type = V_INT32;
            width = 4;
        } else {
            type = V_INT64;
            width = 8;
        }
        *out = static_cast<char>(type);
        std::memcpy(out + 1, &bits, 8);
        out += 1 + width;
    }
    return out;
}

} // namespace qv2core
