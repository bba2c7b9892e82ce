#pragma once

// The buffer form of values and objects: a value is its type byte (its public
// vtype) followed by a payload that the type byte fixes; shared objects carry
// their class UID and their own body, executable elements their own fields.

#include "engine/value/BaseSerialize.h"
#include "engine/value/IOObject.h"
#include "engine/value/Register.h"
#include "engine/value/VType.h"

#include <bit>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <type_traits>

namespace qv2core {

// Reads whole values straight out of a buffer, handing what is cut off at the
// end of the buffer to the serialisers below (ValueSerializer.cpp).
struct BulkReader;
struct BulkWriter;

// The type byte a register (references already followed) is written with: its
// public type, except that a share without an object, which has no class UID
// or body to follow, travels as the empty value.
std::uint8_t binaryTypeOf(Register const& r);

// Numbers and booleans, the same in both forms: the payload width for a type
// byte (0 for a type that is no number), the payload of a register, and a
// register (kind and value) from a payload.
//
// Booleans, then unsigned and signed integers of 1, 2, 4 and 8 bytes,
// float, double; every later type byte is no number. A table in static
// memory: one in a function's frame would be stored anew on every call, and
// the loops over elements would wait for that store.
inline constexpr std::uint8_t NumberWidths[V_DOUBLE + 1] = {1, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8};
constexpr std::uint8_t numberWidth(std::uint8_t type)
{
    return type <= V_DOUBLE ? NumberWidths[type] : 0;
}
void numberPayload(Register const& r, std::uint8_t type, unsigned char* payload);
// The register payload and kind of the number (or boolean) of type byte
// `type` whose payload is at `payload`. Every width is loaded as itself: a
// copy of a width known only at run time becomes a string move, which costs
// far more time than its one instruction.
struct DecodedNumber {
    std::uint64_t bits;
    std::uint8_t kind;
};
[[gnu::always_inline]] inline DecodedNumber decodeNumber(std::uint8_t type, unsigned char const* payload)
{
    auto load = [payload]<class T>(T) {
        T value;
        std::memcpy(&value, payload, sizeof value);
        return value;
    };
    auto widened = [](auto value) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); };
    switch (type) {
    case V_BOOLEAN:
        return {payload[0] != 0 ? 1u : 0u, K_BOOL};
    case V_UINT8:
        return {payload[0], K_UINT};
    case V_UINT16:
        return {load(std::uint16_t{}), K_UINT};
    case V_UINT32:
        return {load(std::uint32_t{}), K_UINT};
    case V_UINT64:
        return {load(std::uint64_t{}), K_UINT};
    case V_INT8:
        return {widened(load(std::int8_t{})), K_INT};
    case V_INT16:
        return {widened(load(std::int16_t{})), K_INT};
    case V_INT32:
        return {widened(load(std::int32_t{})), K_INT};
    case V_INT64:
        return {load(std::uint64_t{}), K_INT};
    case V_FLOAT:
        return {std::bit_cast<std::uint64_t>(static_cast<double>(load(float{}))), K_DOUBLE};
    default: // V_DOUBLE
        return {load(std::uint64_t{}), K_DOUBLE};
    }
}
// `r` (kind and value) from a number's payload; the flag bits stay.
[[gnu::always_inline]] inline void storeNumber(Register& r, std::uint8_t type, unsigned char const* payload)
{
    DecodedNumber const number = decodeNumber(type, payload);
    r.data.u = number.bits;
    r.setKind(number.kind);
}

// The serialiser of one value. Writing works on the register after following
// references (a shared object is not entered: it travels with its class UID);
// reading replaces the register's content and keeps its flag bits.
class RegisterSer final : public BaseSerialize {
public:
    RegisterSer(Register& target, bool const& flag);
    ~RegisterSer() override;

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override;
    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override;

    // Starts over on another register, as a new serialiser would; containers
    // reuse one element serialiser this way.
    void reset(Register& target);

private:
    friend struct BulkReader;
    friend BaseSerialize* readValueFrom(Register& target, bool flag, char const* buffer, unsigned long size,
                                        unsigned long& used, bool& failed, bool inPlace);
    enum class Stage : std::uint8_t { TypeByte, Number, Text, Child, Done };

    // A value that does not fit the first buffer it is written into goes on
    // through a buffer of its own (outermost serialisers only): the whole
    // entries and elements written there meet its end seldom, where small
    // packets would end one in nearly every entry, which is then tried whole,
    // given up and written again piece by piece. The caller's buffers take
    // the same bytes, filled as far as before.
    struct Staging;
    struct StagingFree {
        void operator()(Staging* staging) const noexcept;
    };
    // The staging a value of this thread finished with, kept for the next
    // one (StagingFree): every object of several packets stages its value,
    // and a room of this size made and freed per object costs the heap's
    // consolidation of its free lists on every free.
    // Once the thread's own objects are destroyed, a staging freed later
    // (by a serialiser a longer-lived object held) is freed at once.
    struct SpareStaging {
        Staging* kept = nullptr;
        bool ended = false;
        ~SpareStaging();
    };
    static thread_local SpareStaging spareStaging;
    // The kept staging, else a new one; empty either way.
    static Staging* takeStaging();

    bool writeSome(char* buffer, unsigned long size, unsigned long& used);
    bool writeStaged(char* buffer, unsigned long size, unsigned long& used);
    void beginWrite();
    void beginRead();
    // Ends the value as failed: beyond what readers take.
    void refuse();
    // Every type byte but a number, a text and the empty value nests for a
    // reader, whatever follows it; beyond the depth limit the value is
    // refused (true).
    bool nestsTooDeep();
    bool runChild(bool writing, char* out, char const* in, unsigned long size, unsigned long& used);

    Register* target;
    BaseSerialize* child = nullptr;
    std::unique_ptr<Staging, StagingFree> staging;
    SharedPtr holder;
    FixedBytes number;
    TextCursor text;
    std::uint8_t type;
    Stage stage = Stage::TypeByte;
    bool goesOn = false; // an earlier toBuffer call left more to write
};

// Base of the container serialisers: the element count in front.
class ContainerStruct : public BaseSerialize {
protected:
    using BaseSerialize::BaseSerialize;

    // True once the count is out; false while it is incomplete, or when it
    // is beyond the limit (the serialiser has then failed).
    bool writeCount(std::size_t entries, char* buffer, unsigned long size, unsigned long& used);
    // True once the count is in `remaining`; false while it is incomplete,
    // or when it is beyond the limit or more elements of at least
    // `minElementBytes` bytes than the object's bytes can still hold (the
    // serialiser has then failed).
    bool readCount(char const* buffer, unsigned long size, unsigned long& used, unsigned minElementBytes);
    // Takes the memory of one new element; false (and failed) when the
    // object's budget is spent.
    bool takeElement(std::uint64_t cost);
    // Goes on after an element the last buffer cut, whose bytes `carried`
    // holds: the buffer's bytes are read behind them as far as the carry's
    // room goes, so that the element is read whole once they complete it;
    // one longer than the room is read the slow way (`self.readSome`).
    template <class Self>
    bool readCarried(Self& self, char const* buffer, unsigned long size, unsigned long& used);

    CountPrefix count;
    std::uint32_t remaining = 0;
    // The bytes of the last element read whole (BulkReader::elementBytes).
    std::uint32_t elementBytes = 0;
    std::string carried;
    // The carried bytes with the next buffer's behind them, kept for its
    // room.
    std::string joined;
};

// A map: the entry count, then per entry in ascending key order the key text
// and the value. Maps are always read with owned keys.
template <class M>
class MapStruct final : public ContainerStruct {
public:
    MapStruct(M& target, bool const& flag);
    ~MapStruct() override;

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override;
    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override;

private:
    friend struct BulkReader;
    friend struct BulkWriter;
    friend class ContainerStruct;
    enum class Stage : std::uint8_t { Count, KeyStart, Key, Value, Done };

    // fromBuffer; with `carry` an entry the buffer's end cuts is kept in
    // `carried` instead of being begun.
    bool readSome(char const* buffer, unsigned long size, unsigned long& used, bool carry);

    M& target;
    typename M::iterator position;
    TextCursor keyCursor;
    std::string key;
    RegisterSer* value = nullptr;
    Stage stage = Stage::Count;
};

// A sequence: the element count, then every element in order.
template <class C>
class ColStruct final : public ContainerStruct {
public:
    ColStruct(C& target, bool const& flag);
    ~ColStruct() override;

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override;
    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override;

private:
    friend struct BulkReader;
    friend class ContainerStruct;
    enum class Stage : std::uint8_t { Count, ElementStart, Element, Done };
    static constexpr bool OfTexts = std::is_same_v<C, std::list<std::string>>;
    using Child = std::conditional_t<OfTexts, TextCursor, RegisterSer*>;

    bool startElement(bool writing);
    // fromBuffer; with `carry` an element the buffer's end cuts is kept in
    // `carried` instead of being begun.
    bool readSome(char const* buffer, unsigned long size, unsigned long& used, bool carry);

    C& target;
    typename C::iterator position;
    Child element{};
    Stage stage = Stage::Count;
};

// One shared object: its class UID, then its body through the object's own
// serialiser. A reader makes the object from the UID; for an unregistered
// class a plain value (UID below 4095) or a driver stub reads the body.
template <class T>
class ReconstStruct final : public BaseSerialize {
public:
    ReconstStruct(std::shared_ptr<T>& target, bool const& flag);
    ~ReconstStruct() override;

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override;
    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override;

private:
    std::shared_ptr<T>& target;
    std::shared_ptr<T> made;
    FixedBytes uid;
    BaseSerialize* child = nullptr;
    bool started = false;
};

// What `new RegisterSer(target, flag)` reading from `buffer` + `used` as far
// as the buffer goes leaves: null once the value is read whole (or failed:
// `failed` is then set), otherwise that serialiser, which goes on with the
// rest; a value that lies whole in the buffer makes none. With `inPlace`
// the map `target` holds, owned by it alone and referred to by nothing, is
// read into where it stands: its entries and the maps among them keep their
// nodes and texts where the keys read agree, and lose what is not read again.
BaseSerialize* readValueFrom(Register& target, bool flag, char const* buffer, unsigned long size,
                             unsigned long& used, bool& failed, bool inPlace = false);

extern template class MapStruct<StrMap>;
extern template class MapStruct<ConstMap>;
extern template class ColStruct<RegVector>;
extern template class ColStruct<RegList>;
extern template class ColStruct<std::list<std::string>>;
extern template class ReconstStruct<PNewValue>;
extern template class ReconstStruct<IOObject>;

template <class T>
BaseSerialize* BaseSerialize::createSerializer(T& item, bool const& flag)
{
    using U = std::remove_const_t<T>;
    if constexpr (std::is_same_v<U, BaseSerialize*>)
        return item;
    else if constexpr (std::is_arithmetic_v<U>)
        return new BasicStruct<T>(item, flag);
    else if constexpr (std::is_same_v<U, std::string>)
        return new StringStruct<T>(item, flag);
    else if constexpr (std::is_same_v<U, std::string_view>)
        return new StringViewStruct<T>(item, flag);
    else if constexpr (std::is_same_v<T, StrMap> || std::is_same_v<T, ConstMap>)
        return new MapStruct<T>(item, flag);
    else if constexpr (std::is_same_v<T, RegVector> || std::is_same_v<T, RegList> ||
                       std::is_same_v<T, std::list<std::string>>)
        return new ColStruct<T>(item, flag);
    else if constexpr (std::is_same_v<T, Register>)
        return new RegisterSer(item, flag);
    else if constexpr (std::is_same_v<T, std::shared_ptr<PNewValue>> || std::is_same_v<T, std::shared_ptr<IOObject>>)
        return new ReconstStruct<typename T::element_type>(item, flag);
    else if constexpr (std::is_base_of_v<IOObject, T>)
        return item.getSerializer(flag);
    else
        static_assert(sizeof(T) == 0, "no serialiser for this type");
}

} // namespace qv2core
