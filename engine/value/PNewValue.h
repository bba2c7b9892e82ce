#pragma once

#include "engine/value/IOObject.h"
#include "engine/value/Register.h"
#include "engine/value/VType.h"

#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

struct cJSON;

namespace qv2core {

class PNewValue;

template <class T>
concept DerivedValue = std::is_base_of_v<PNewValue, T>;

// The engine's one value type: a number, boolean, text, container, iterator,
// executable element, reference to another register, or a share of an engine
// object. Subclasses (drivers, messages, macros, events) keep their data in
// the register they inherit.
//
// Conversions to native types are explicit: values compare and compute with
// their own rules, and implicit conversions would make mixed expressions
// ambiguous.
class PNewValue : public Register, public SharedObject {
public:
    using SMapType = StrMap;
    using CMapType = ConstMap;

    // Construction
    PNewValue() noexcept = default;
    PNewValue(vtype const& type);
    PNewValue(std::string const& text);
    PNewValue(std::string_view text);
    PNewValue(char const* text);
    PNewValue(bool const& value);
    PNewValue(int const& value) : PNewValue(static_cast<long long>(value)) {}
    PNewValue(long const& value) : PNewValue(static_cast<long long>(value)) {}
    PNewValue(long long const& value);
    PNewValue(unsigned char const& value) : PNewValue(static_cast<unsigned long long>(value)) {}
    PNewValue(unsigned short const& value) : PNewValue(static_cast<unsigned long long>(value)) {}
    PNewValue(unsigned int const& value) : PNewValue(static_cast<unsigned long long>(value)) {}
    PNewValue(unsigned long const& value) : PNewValue(static_cast<unsigned long long>(value)) {}
    PNewValue(unsigned long long const& value);
    PNewValue(double const& value);
    template <DerivedValue T>
    PNewValue(std::shared_ptr<T> const& object) : PNewValue(std::static_pointer_cast<PNewValue>(object), 0)
    {
    }
    // Adopts the register bit by bit; the caller gives it up.
    PNewValue(Register const& adopted) noexcept;
    // A reference to the end of the pointer's reference chain.
    PNewValue(Register* target) noexcept;
    // A reference to that value's own register.
    PNewValue(PNewValue* target) noexcept;
    // Owns the element.
    PNewValue(Value2* element) noexcept;
    PNewValue(PNewValue const& other);
    PNewValue(PNewValue& other) : PNewValue(static_cast<PNewValue const&>(other)) {}
    PNewValue(PNewValue&& other) noexcept;
    PNewValue(PNewValue const&& other) noexcept;

    ~PNewValue() override;

    // Assignment
    template <class T>
    PNewValue& operator=(T const& value)
    {
        opEqualHelper(value);
        return *this;
    }
    PNewValue& operator=(PNewValue const& other);
    PNewValue& operator=(PNewValue&& other) noexcept;
    PNewValue& operator=(PNewValue const&& other) noexcept;
    PNewValue& operator=(Register const& adopted);

    // Conversions
    explicit operator bool() const;
    explicit operator unsigned char() const;
    explicit operator unsigned short() const;
    explicit operator unsigned int() const;
    explicit operator unsigned long() const;
    explicit operator signed char() const;
    explicit operator short() const;
    explicit operator int() const;
    explicit operator long() const;
    explicit operator long long() const;
    explicit operator unsigned long long() const;
    explicit operator float() const;
    explicit operator double() const;
    explicit operator std::string() const;
    explicit operator void*() const;
    template <DerivedValue T>
    explicit operator std::shared_ptr<T>() const
    {
        return std::dynamic_pointer_cast<T>(heldObject());
    }

    // Register access
    Register& Indirect(bool const& enterShared);
    Register const& Indirect(bool const& enterShared) const;
    RegList& List();
    RegVector& Vector();
    StrMap& SMap();
    ConstMap& CMap();
    Register invalidate() const;
    virtual PNewValue clone() const;
    PNewValue operator*() const;
    PNewValue me();
    virtual bool setHelper(PNewValue const& value);
    virtual void getHelper();

    // Types
    virtual vtype Type() const;
    virtual bool isExecutable() const;
    virtual bool isNumeric() const;
    virtual std::size_t Size() const;

    // Containers and paths
    virtual PNewValue operator[](std::string const& key);
    virtual PNewValue operator[](std::string_view key);
    virtual PNewValue operator[](long long const& index);
    virtual PNewValue operator[](char const* key);
    PNewValue operator[](int index) { return (*this)[static_cast<long long>(index)]; }
    virtual PNewValue begin() const;
    virtual PNewValue end() const;
    virtual PNewValue find(PNewValue const& key);
    virtual PNewValue front();
    virtual PNewValue back();
    bool contains(std::string const& key) const;
    bool contains(long long const& index) const;
    bool erase(std::string const& key);
    bool erase(long long const& index);
    void push_back(PNewValue const& value);
    void push_back(vtype const& type);
    void push_back(std::string const& text);
    void push_back(char const* text) { push_back(std::string(text)); }
    void push_back(bool const& value);
    void push_back(Register const& adopted);
    void push_back(Register* target);
    void push_back(Value2* const& element);

    // Arithmetic and comparison
    virtual PNewValue& operator++();
    virtual PNewValue& operator+=(PNewValue const& other);
    virtual PNewValue& operator-=(PNewValue const& other);
    virtual PNewValue& operator*=(PNewValue const& other);
    virtual PNewValue& operator/=(PNewValue const& other);
    virtual PNewValue& operator++(int);
    virtual PNewValue& operator--();
    virtual PNewValue operator-() const;
    virtual PNewValue operator+(PNewValue const& other) const;
    virtual PNewValue operator-(PNewValue const& other) const;
    virtual PNewValue operator*(PNewValue const& other) const;
    virtual PNewValue operator/(PNewValue const& other) const;
    virtual bool operator<(PNewValue const& other) const;
    virtual bool operator>(PNewValue const& other) const;
    virtual bool operator<=(PNewValue const& other) const;
    virtual bool operator>=(PNewValue const& other) const;
    virtual bool operator==(PNewValue const& other) const;
    virtual bool operator!=(PNewValue const& other) const;

    // Text and JSON forms
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    char* c_str();
    virtual cJSON* toJSON(bool const& base64) const;
    static PNewValue fromJSON(cJSON* node, bool const& base64);
    static bool nextStringPart(std::string& path, std::string& part, long long& index);

    // Byte code of the value. With no literal list this is a whole program:
    // a value holding the compiled unit, or an Error when no unit can hold
    // the code. Inside a program being built (a literal list given) it is a
    // text value holding the bytes. `discard` says the value is not used.
    virtual PNewValue toExecCode(std::list<std::string>* literals, bool const& discard) const;

    // The shared object this value holds (references followed), or null.
    SharedPtr heldObject() const;

    // Runs the value: a compiled program at once on the calling thread
    // (immediate, giving its result) or queued as a virtual thread (giving
    // its result handle); a native function with `args`; a statement element
    // compiled first. A value that holds its program directly gives it up to
    // the run; through a reference the program stays. Anything else gives the
    // empty value.
    virtual PNewValue execute(bool const& immediate, PNewValue const& me, PNewValue& args);
    // execute() with the arguments collected into a new list.
    template <class... Args>
    PNewValue operator()(bool const& immediate, PNewValue const& me, Args&&... args)
    {
        PNewValue list(V_LIST);
        (list.push_back(std::forward<Args>(args)), ...);
        return execute(immediate, me, list);
    }

    // Binary forms: a type byte, then the payload (ValueSerializer.h). The
    // buffer form follows references and writes a held shared object with its
    // class UID; reading in the stream form replaces the content of the
    // register reached by following references and entering a shared object.
    BaseSerialize* getSerializer(bool const& flag) override;
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;

protected:
    // Assignment helpers: the template operator= forwards here.
    template <class T>
        requires std::is_arithmetic_v<T>
    void opEqualHelper(T const& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            assignBool(value);
        else if constexpr (std::is_floating_point_v<T>)
            assignDouble(static_cast<double>(value));
        else if constexpr (std::is_signed_v<T>)
            assignInteger(PNewValue(static_cast<long long>(value)));
        else
            assignInteger(PNewValue(static_cast<unsigned long long>(value)));
    }
    void opEqualHelper(vtype const& type);
    void opEqualHelper(std::string const& text);
    void opEqualHelper(std::string_view text) { opEqualHelper(std::string(text)); }
    void opEqualHelper(char const* text) { opEqualHelper(std::string(text ? text : "")); }
    template <std::size_t N>
    void opEqualHelper(char const (&text)[N])
    {
        opEqualHelper(static_cast<char const*>(text));
    }
    void opEqualHelper(Register* target);
    void opEqualHelper(Value2 const* element);
    void opEqualHelper(PNewValue const& value) { *this = value; }
    template <DerivedValue T>
    void opEqualHelper(std::shared_ptr<T> const& object)
    {
        assignShare(std::static_pointer_cast<PNewValue>(object));
    }

private:
    PNewValue(SharedPtr const& object, int);
    void assignBool(bool value);
    void assignDouble(double value);
    void assignInteger(PNewValue const& number);
    void assignShare(SharedPtr const& object);
    Register& containerFor(std::uint8_t kind);
};

// The public type of a register as it stands (a reference reports V_NONE;
// callers resolve first).
vtype typeOfRegister(Register const& r);
// The type of a whole number held signed: the narrowest signed type that
// holds it, as typeOfRegister gives it.
inline vtype signedTypeOf(std::int64_t value)
{
    if (value >= -128 && value <= 127)
        return V_INT8;
    if (value >= -32768 && value <= 32767)
        return V_INT16;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return V_INT32;
    return V_INT64;
}

// The script compiler behind texts that begin with ":": compiles the text
// after the colon into an element, a literal value, or an Error listing the
// syntax errors.
PNewValue interpretScript(std::string const& source);

} // namespace qv2core
