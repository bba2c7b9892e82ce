#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Currency.h"
#include "ravik/core/DateTime.h"
#include "ravik/core/Exceptions.h"
#include "ravik/rvk/Variant.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>

namespace ravik {

class Object;
class Array;

// The framework's value of any kind. Scalars are held by value; objects and
// arrays by reference, so a copied Variant shares them.
// The type codes (rvk::TypeCodes) are the ones the plug-in interface uses.
class Variant : public rvk::TypeCodes {
public:

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool value) : data_(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Variant(T value) : data_(fromIntegral(value)) {}
    Variant(float value) : data_(value) {}
    Variant(double value) : data_(value) {}
    Variant(Currency value) : data_(value) {}
    Variant(QString value) : data_(std::move(value)) {}
    Variant(char const* utf8) : data_(QString::fromUtf8(utf8)) {}
    Variant(Color value) : data_(value) {}
    Variant(DateTime value) : data_(std::move(value)) {}
    template <class T>
        requires std::is_base_of_v<Object, T>
    Variant(std::shared_ptr<T> object)
        : data_(object ? Data(std::in_place_type<std::shared_ptr<Object>>, std::move(object)) : Data())
    {
    }
    Variant(std::shared_ptr<Array> array);
    static Variant FromPtr(void const* address);

    int Type() const;
    bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
    // True for integers of any width, Single, Double and Currency.
    bool IsNumeric() const;
    bool IsInteger() const;
    bool IsArray() const { return std::holds_alternative<std::shared_ptr<Array>>(data_); }
    bool IsObject() const { return std::holds_alternative<std::shared_ptr<Object>>(data_); }
    // The element type code of an array; TypeNil for anything else.
    int ArrayElementType() const;

    // Conversions. Nil gives the empty value of the type; a text converts when
    // it reads as a value of the type (an empty text as 0 or False); anything
    // that cannot convert throws TypeMismatchException, and a number outside
    // the range of a narrower integer is cut to its low bits.
    std::int32_t Int32Value() const;
    std::int64_t Int64Value() const;
    std::uint32_t UInt32Value() const;
    std::uint64_t UInt64Value() const;
    float SingleValue() const;
    double DoubleValue() const;
    Currency CurrencyValue() const;
    bool BooleanValue() const;
    // The text form: integers in decimal, reals in the shortest form that
    // reads back to the same value, Booleans "True"/"False", colours "&h"
    // and eight hexadecimal digits, Nil the empty text.
    QString StringValue() const;
    Color ColorValue() const;
    DateTime DateTimeValue() const;
    // Nil gives nullptr; a scalar throws TypeMismatchException; an object of
    // another class throws IllegalCastException.
    template <class T = Object>
    std::shared_ptr<T> ObjectValue() const;
    template <class T>
    bool IsA() const;
    std::shared_ptr<Array> ArrayValue() const;
    void const* PtrValue() const;

    // This value converted to the kind of the given type code (a scalar code,
    // TypeObject or TypeNil); used to store into typed arrays.
    Variant ConvertedTo(int typeCode) const;

    // Exact identity: same kind and value; objects and arrays by reference.
    // Dictionary keys use their own rule (see Dictionary).
    friend bool operator==(Variant const& a, Variant const& b);

private:
    struct Ptr {
        std::uintptr_t address;
        friend bool operator==(Ptr, Ptr) = default;
    };
    using Data = std::variant<std::monostate, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float,
                              double, Currency, QString, std::shared_ptr<Object>, bool, Color, Ptr, DateTime,
                              std::shared_ptr<Array>>;

    template <std::integral T>
    static Data fromIntegral(T value)
    {
        if constexpr (sizeof(T) <= 4 && std::is_signed_v<T>)
            return std::int32_t(value);
        else if constexpr (sizeof(T) <= 4)
            return std::uint32_t(value);
        else if constexpr (std::is_signed_v<T>)
            return std::int64_t(value);
        else
            return std::uint64_t(value);
    }

    [[noreturn]] void mismatch(char const* target) const;
    std::shared_ptr<Object> objectValue() const;

    Data data_;

    friend class Dictionary;
};

template <class T>
std::shared_ptr<T> Variant::ObjectValue() const
{
    std::shared_ptr<Object> object = objectValue();
    if constexpr (std::is_same_v<T, Object>) {
        return object;
    } else {
        if (!object)
            return nullptr;
        std::shared_ptr<T> cast = std::dynamic_pointer_cast<T>(object);
        if (!cast)
            throw IllegalCastException(QStringLiteral("the object is not of the class asked for"));
        return cast;
    }
}

template <class T>
bool Variant::IsA() const
{
    auto const* object = std::get_if<std::shared_ptr<Object>>(&data_);
    return object && dynamic_cast<T const*>(object->get()) != nullptr;
}

} // namespace ravik
