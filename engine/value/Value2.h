#pragma once

#include "engine/value/IOObject.h"
#include "engine/value/VType.h"

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

struct cJSON;

namespace qv2core {

class PNewValue;

// Base of everything a value can hold that is more than data: statement
// elements, native functions, error values and compiled programs. A value of
// storage kind 13 owns exactly one element; copying the value clones it.
class Value2 : public virtual IOObject {
public:
    Value2() = default;
    ~Value2() override = default;

    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    // The element's own fields; the base has none.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;

    virtual bool set(void* in, vtype const& type);
    virtual vtype getvtype() const;
    virtual bool isNumeric() const;
    virtual bool isExecutable() const;
    virtual bool isContainer() const;
    virtual bool isPointer() const;
    virtual cJSON* jsonify() const;
    virtual void valFromJSON(cJSON* node);
    virtual std::size_t size() const;
    virtual void* get();
    virtual bool getAs(void* out, vtype const& type) const;
    virtual Value2* clone() const;
    // The owning value lets the element go: it is deleted. A compiled
    // program that is queued or running is deleted when its run ends.
    virtual void destroy();
    // The buffer-form serialiser that reads the body of an element a reader
    // has just made: no other thread reaches the element until the read
    // value is handed on, so a class may read it without its locks.
    virtual BaseSerialize* newElementReader(bool const& flag) { return getSerializer(flag); }
    // The body of the element's buffer form written at `at` in one go, the
    // bytes its serialiser gives, when the class has such a form and it fits
    // the `room`: the number of bytes written. Nothing for a class without
    // one, or when it does not fit: the serialiser writes it then.
    virtual std::optional<std::size_t> writeWholeBody(char* at, std::size_t room) const;
    // Whether writeWholeBody can write this class's body at all. When it
    // can and did not, the class's serialiser would only try the same bytes
    // the same way.
    virtual bool hasWholeBody() const { return false; }
    // The body of an element a reader has just made, read from `at` in one
    // go when the class has such a form and its bytes lie whole in the
    // `room`: the number of bytes taken, with `failed` set when the body
    // breaks the reader's limits. Nothing for a class without one, or when
    // the body goes on beyond the room: newElementReader's serialiser reads
    // it then.
    virtual std::optional<std::size_t> readWholeBody(char const* at, std::size_t room, bool& failed);
    virtual PNewValue execute(PNewValue& args);
    // The element's byte code, given the literal pool of the program being
    // built; `discard` says the element's value is not used. The default is
    // the element as a literal: PUSH, its type byte and its stream form.
    virtual std::string toExecCode(std::list<std::string>* literals, bool const& discard) const;
    // The same code appended to `code`, which statements write their
    // children into directly.
    virtual void appendExecCode(std::string& code, std::list<std::string>& literals, bool discard) const
    {
        code += toExecCode(&literals, discard);
    }

    virtual PNewValue operator-=(PNewValue const& other);
    virtual PNewValue operator+=(PNewValue const& other);
    virtual PNewValue operator*=(PNewValue const& other);
    virtual PNewValue operator/=(PNewValue const& other);
    virtual PNewValue operator-();
    virtual explicit operator bool() const;
    // Elements order by type first, then by their printed text.
    virtual bool operator<(Value2 const& other) const;
    virtual PNewValue operator[](std::string const& key);
    virtual PNewValue operator[](long long const& index);

    // The print form at indent level 0.
    std::string printed() const;

    // A new, empty element for a type byte, owned by the caller; none (null)
    // for a type without an element class.
    static Value2* createByvtype(vtype const& type);
    // Makes the element of a type byte. Most element classes (statements,
    // native functions, compiled programs) live above the values: the
    // engine's assembly registers every one when the library loads.
    using ElementCreator = Value2* (*)(vtype type);
    static void registerElementClass(vtype type, ElementCreator creator);

    // The vtype that stands for the native type T.
    template <class T>
    static constexpr vtype typeOf();

    // The element for typeOf<T>() holding `value`; none when there is no such
    // element or it declines the value.
    template <class T>
    static Value2* createFrom(T const& value)
    {
        Value2* element = createByvtype(typeOf<T>());
        if (element && element->set(const_cast<T*>(&value), typeOf<T>()))
            return element;
        delete element;
        return nullptr;
    }

    // Never makes an element; nothing calls it.
    static Value2* createExecutable(std::string const& text);
};

// The type of a number or boolean of type S; -1 for any other type.
template <class S>
constexpr int scalarVType()
{
    if constexpr (std::is_same_v<S, bool>)
        return V_BOOLEAN;
    else if constexpr (std::is_same_v<S, unsigned char>)
        return V_UINT8;
    else if constexpr (std::is_same_v<S, unsigned short>)
        return V_UINT16;
    else if constexpr (std::is_same_v<S, unsigned int>)
        return V_UINT32;
    // unsigned long and long are the 64-bit integers of this platform.
    else if constexpr (std::is_same_v<S, unsigned long long> || std::is_same_v<S, unsigned long>)
        return V_UINT64;
    else if constexpr (std::is_same_v<S, signed char>)
        return V_INT8;
    else if constexpr (std::is_same_v<S, short>)
        return V_INT16;
    else if constexpr (std::is_same_v<S, int>)
        return V_INT32;
    else if constexpr (std::is_same_v<S, long long> || std::is_same_v<S, long>)
        return V_INT64;
    else if constexpr (std::is_same_v<S, float>)
        return V_FLOAT;
    else if constexpr (std::is_same_v<S, double>)
        return V_DOUBLE;
    else
        return -1;
}

template <class T>
constexpr vtype Value2::typeOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (scalarVType<U>() >= 0) {
        return static_cast<vtype>(scalarVType<U>());
    } else if constexpr (std::is_same_v<U, std::string>) {
        return V_STRING;
    } else if constexpr (std::is_same_v<U, std::shared_ptr<std::unique_ptr<Value2>>>) {
        return V_REFVAL;
    } else if constexpr (std::is_same_v<U, std::shared_ptr<PNewValue>>) {
        return V_SHAREDPVAL;
    } else if constexpr (std::is_same_v<U, PNewValue (*)(PNewValue&)> || std::is_same_v<U, PNewValue(PNewValue&)>) {
        return V_FUNCTION;
    } else if constexpr (std::is_same_v<U, void*>) {
        return V_POINTER;
    } else if constexpr (std::is_pointer_v<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (scalarVType<P>() >= 0)
            return static_cast<vtype>(V_BOOLEANPTR + scalarVType<P>());
        else
            return V_NONE;
    } else {
        return V_NONE;
    }
}

} // namespace qv2core
