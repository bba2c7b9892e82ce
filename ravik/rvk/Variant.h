#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rvk {

class Object;
class Array;

// The framework's type codes, which its Variant reports and the plug-in
// interface converts by. Integers of 32 bits or fewer report TypeInt32, wider
// ones TypeInt64, signed or not; an array reports TypeArray plus the code of
// its element type.
struct TypeCodes {
    static constexpr int TypeNil = 0;
    static constexpr int TypeInt32 = 2;
    static constexpr int TypeInt64 = 3;
    static constexpr int TypeSingle = 4;
    static constexpr int TypeDouble = 5;
    static constexpr int TypeCurrency = 6;
    static constexpr int TypeString = 8;
    static constexpr int TypeObject = 9;
    static constexpr int TypeBoolean = 11;
    static constexpr int TypeColor = 16;
    static constexpr int TypePtr = 26;
    static constexpr int TypeDateTime = 38;
    static constexpr int TypeArray = 4096;
};

// The framework's value of any kind, as the plug-in interface carries it:
// no toolkit type, texts as bytes. Scalars are held by value; objects and
// arrays by reference, so a copied Variant shares them.
class Variant : public TypeCodes {
public:
    struct Color {
        std::uint32_t value = 0;
        friend bool operator==(Color, Color) = default;
    };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool value) : data_(value) {}
    Variant(std::int32_t value) : data_(value) {}
    Variant(std::uint32_t value) : data_(value) {}
    Variant(std::int64_t value) : data_(value) {}
    Variant(std::uint64_t value) : data_(value) {}
    Variant(float value) : data_(value) {}
    Variant(double value) : data_(value) {}
    Variant(std::string value) : data_(std::move(value)) {}
    Variant(char const* text) : data_(std::string(text ? text : "")) {}
    Variant(Color value) : data_(value) {}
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
    bool IsObject() const { return std::holds_alternative<std::shared_ptr<Object>>(data_); }
    bool IsArray() const { return std::holds_alternative<std::shared_ptr<Array>>(data_); }
    bool IsUnsigned() const
    {
        return std::holds_alternative<std::uint32_t>(data_) || std::holds_alternative<std::uint64_t>(data_);
    }

    // Conversions between scalars as the framework makes them; what does not
    // convert gives the empty value of the type.
    std::int32_t Int32Value() const { return static_cast<std::int32_t>(Int64Value()); }
    std::int64_t Int64Value() const;
    std::uint64_t UInt64Value() const;
    float SingleValue() const { return static_cast<float>(DoubleValue()); }
    double DoubleValue() const;
    bool BooleanValue() const;
    // Integers in decimal, reals in their shortest exact form, Booleans
    // "True"/"False", Nil the empty text.
    std::string StringValue() const;
    Color ColorValue() const { return Color{static_cast<std::uint32_t>(UInt64Value())}; }
    std::shared_ptr<Object> ObjectValue() const;
    template <class T>
    std::shared_ptr<T> ObjectValue() const
    {
        return std::dynamic_pointer_cast<T>(ObjectValue());
    }
    std::shared_ptr<Array> ArrayValue() const;
    void const* PtrValue() const;

    // Same kind and value; objects and arrays by identity.
    friend bool operator==(Variant const& a, Variant const& b);

private:
    struct Ptr {
        void const* address = nullptr;
        friend bool operator==(Ptr, Ptr) = default;
    };
    using Data = std::variant<std::monostate, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float,
                              double, std::string, std::shared_ptr<Object>, bool, Color, Ptr, std::shared_ptr<Array>>;
    Data data_;
};

// The framework's typed array, shared by reference: every element is stored
// converted to the element type (a Variant type code; TypeObject for
// objects, TypeNil for Variants).
class Array {
public:
    explicit Array(int elementType) : elementType_(elementType) {}

    int ElementType() const { return elementType_; }
    std::int64_t Count() const { return static_cast<std::int64_t>(values_.size()); }
    std::int64_t UBound() const { return Count() - 1; }
    // Nil outside 0 to UBound.
    Variant At(std::int64_t index) const;
    void Add(Variant const& value);

private:
    int elementType_;
    std::vector<Variant> values_;
};

} // namespace rvk
