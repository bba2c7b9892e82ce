#pragma once

#include "engine/value/ValueSerializer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv2core {

// The buffer form of an object as the plain sequence of some of its members,
// its fields, in the declared order, each through the serialiser of its type
// (createSerializer): no header, count or separator of its own. A field of
// type BaseSerialize* is that serialiser itself, which this one takes over.
// T only names the object class the instance serves.
//
// The fields are held by address: the object must stay alive and unchanged
// until the serialiser has finished or is destroyed.
template <class T, class... F>
class ClassStruct2 final : public BaseSerialize {
    static_assert(sizeof...(F) > 0, "a field list has at least one field");

public:
    ClassStruct2(bool const& flag, F&... fields) : BaseSerialize(flag), fields(slotOf<F>(fields)...) {}

    ~ClassStruct2() override
    {
        delete current;
        releaseSlots(std::index_sequence_for<F...>{});
    }

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        // The fields from the one in progress on, in order, each at most
        // once per call.
        bool more = false;
        writeFields(buffer, size, used, more, std::index_sequence_for<F...>{});
        return more;
    }

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        return readFields(buffer, size, used);
    }

private:
    static constexpr std::uint32_t FieldCount = sizeof...(F);

    template <class X>
    static constexpr bool IsSerializer = std::is_same_v<X, BaseSerialize*>;
    template <class X>
    using Slot = std::conditional_t<IsSerializer<X>, BaseSerialize*, X*>;

    template <class X>
    static Slot<X> slotOf(X& field)
    {
        if constexpr (IsSerializer<X>)
            return field;
        else
            return &field;
    }

    bool readFields(char const* in, unsigned long size, unsigned long& used)
    {
        while (finished < FieldCount) {
            if (!current) {
                if (movedWhole(false, nullptr, in, size, used, std::index_sequence_for<F...>{})) {
                    // A text refused by the limits leaves the rest unreadable.
                    finished = failed ? FieldCount : finished + 1;
                    continue;
                }
                current = makeField(std::index_sequence_for<F...>{});
                if (!current) { // a field whose class has no buffer form
                    ++finished;
                    continue;
                }
            }
            if (current->fromBuffer(in, size, used))
                return true;
            endField();
        }
        return false;
    }

    // The field in progress is done: the next call goes on past it, or past
    // every field when it failed (the bytes are then out of step).
    void endField()
    {
        bool broken = inheritFailure(*current);
        delete current;
        current = nullptr;
        finished = broken ? FieldCount : finished + 1;
    }

    template <std::size_t... I>
    void writeFields(char* out, unsigned long size, unsigned long& used, bool& more, std::index_sequence<I...>)
    {
        (void)((finished == I ? (more = writeField<I>(out, size, used)) : false) || ...);
    }

    // Writes field I (finished == I) or goes on with it; true when the
    // buffer filled first. `finished` then tells where the next call goes
    // on: past I, or past every field once one failed.
    template <std::size_t I>
    bool writeField(char* out, unsigned long size, unsigned long& used)
    {
        if (!current) {
            if (moveNumber<I>(true, out, nullptr, size, used)) {
                ++finished;
                return false;
            }
            current = fieldSerializer<I>();
            if (!current) { // a field whose class has no buffer form
                ++finished;
                return false;
            }
        }
        if (current->toBuffer(out, size, used))
            return true;
        endField();
        return false;
    }

    // A number field that fits the buffer whole moves at once, in the bytes
    // its serialiser would give it, without one being made for it; so does
    // a text field that lies whole in the buffer. True when it moved (or,
    // for a text read, was refused as its serialiser refuses it: `failed`
    // then set).
    template <std::size_t... I>
    bool movedWhole(bool writing, char* out, char const* in, unsigned long size, unsigned long& used,
                    std::index_sequence<I...>)
    {
        bool moved = false;
        (void)((I == finished ? (moved = moveNumber<I>(writing, out, in, size, used), true) : false) || ...);
        return moved;
    }

    template <std::size_t I>
    bool moveNumber(bool writing, char* out, char const* in, unsigned long size, unsigned long& used)
    {
        using X = std::tuple_element_t<I, std::tuple<F...>>;
        if constexpr (std::is_arithmetic_v<X> && !std::is_const_v<X> && sizeof(X) <= 8) {
            constexpr unsigned long Width = std::is_same_v<X, bool> ? 1 : sizeof(X);
            if (used > size || size - used < Width)
                return false;
            X& field = *std::get<I>(fields);
            if constexpr (std::is_same_v<X, bool>) {
                if (writing)
                    out[used] = field ? 1 : 0;
                else
                    field = in[used] != 0;
            } else if (writing) {
                std::memcpy(out + used, &field, Width);
            } else {
                std::memcpy(&field, in + used, Width);
            }
            used += Width;
            return true;
        } else if constexpr (std::is_same_v<X, std::string>) {
            return writing ? writeText(*std::get<I>(fields), out, size, used)
                           : readText(*std::get<I>(fields), in, size, used);
        } else {
            return false;
        }
    }

    // The text's length and bytes, when both fit the buffer and the text is
    // within the limit; otherwise its serialiser writes or refuses it.
    static bool writeText(std::string const& field, char* out, unsigned long size, unsigned long& used)
    {
        if (field.size() > MaxSerialText || used > size || size - used < 4 || size - used - 4 < field.size())
            return false;
        auto length = static_cast<std::uint32_t>(field.size());
        std::memcpy(out + used, &length, 4);
        std::memcpy(out + used + 4, field.data(), field.size());
        used += 4 + length;
        return true;
    }

    // The text's length and bytes, when both lie whole in the buffer, with
    // the limit and decode budget checks of the text serialiser.
    bool readText(std::string& field, char const* in, unsigned long size, unsigned long& used)
    {
        if (used > size || size - used < 4)
            return false;
        std::uint32_t length;
        std::memcpy(&length, in + used, 4);
        if (length > MaxSerialText || size - used - 4 < length)
            return false; // the serialiser refuses it or waits for more bytes
        if (!decodeFits(length, 1) || !decodeTake(length)) {
            used += 4;
            failed = true;
            return true;
        }
        field.assign(in + used + 4, length);
        used += 4 + length;
        return true;
    }

    template <std::size_t... I>
    BaseSerialize* makeField(std::index_sequence<I...>)
    {
        BaseSerialize* made = nullptr;
        (void)((I == finished ? (made = fieldSerializer<I>(), true) : false) || ...);
        return made;
    }

    template <std::size_t I>
    BaseSerialize* fieldSerializer()
    {
        using X = std::tuple_element_t<I, std::tuple<F...>>;
        if constexpr (IsSerializer<X>)
            return std::exchange(std::get<I>(fields), nullptr);
        else
            return BaseSerialize::createSerializer<X>(*std::get<I>(fields), true);
    }

    template <std::size_t... I>
    void releaseSlots(std::index_sequence<I...>)
    {
        (releaseSlot<I>(), ...);
    }

    template <std::size_t I>
    void releaseSlot()
    {
        if constexpr (IsSerializer<std::tuple_element_t<I, std::tuple<F...>>>)
            delete std::get<I>(fields);
    }

    std::tuple<Slot<F>...> fields;
    BaseSerialize* current = nullptr;
    std::uint32_t finished = 0;
};

} // namespace qv2core
