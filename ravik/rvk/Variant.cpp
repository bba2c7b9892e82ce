/*
 * Converts a tagged value from one kind to another and fills typed arrays of such values. The kind
 * is whichever alternative data_ holds, and a conversion that fails reports no error but gives
 * zero, false, empty text or null. Int64Value and DoubleValue carry the numeric work: the narrower
 * and unsigned integers fall back on the first, singles and Booleans on the second. Array::Add
 * runs each value through these conversions before storing it, and At hands back a copy of what
 * was stored.
 */
#include "ravik/rvk/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rvk {

Variant::Variant(std::shared_ptr<Array> array)
{
    // A null array leaves the value Nil, so an array kind always has an array behind it; Type
    // relies on that when it asks for the element type.
    if (array)
        data_ = std::move(array);
}

// A raw pointer given to a constructor would turn into a Boolean, hence the named function. A null
// address still gives the pointer kind, not Nil.
Variant Variant::FromPtr(void const* address)
{
    Variant v;
    v.data_ = Ptr{address};
    return v;
}

int Variant::Type() const
{
    // The numbers are positions in the Data list, so reordering or inserting an alternative there
    // means renumbering here. An array of texts reports 4096 + 8 = 4104.
    switch (data_.index()) {
    case 0: return TypeNil;
    case 1: case 2: return TypeInt32;
    case 3: case 4: return TypeInt64;
    case 5: return TypeSingle;
    case 6: return TypeDouble;
    case 7: return TypeString;
    case 8: return TypeObject;
    case 9: return TypeBoolean;
    case 10: return TypeColor;
    case 11: return TypePtr;
    default: return TypeArray + std::get<std::shared_ptr<Array>>(data_)->ElementType();
    }
}

namespace {

// Succeeds only if the whole text is a number: "12abc" fails, though out already holds 12, so
// callers must check the result before using out. Leading spaces or a plus sign fail too.
template <class T>
bool readNumber(std::string const& text, T& out)
{
    char const* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

// Reals round to the nearest integer, halves away from zero (2.5 gives 3). Text is tried as an
// integer first, which keeps all 64 bits exact; "1e3" stops at the "e" there and is read again as
// a real, giving 1000.
std::int64_t Variant::Int64Value() const
{
    return std::visit(
        [](auto const& v) -> std::int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_integral_v<T>)
                return static_cast<std::int64_t>(v);
            else if constexpr (std::is_floating_point_v<T>)
                return std::isfinite(v) ? static_cast<std::int64_t>(std::llround(v)) : 0;
            else if constexpr (std::is_same_v<T, Color>)
                return v.value;
            else if constexpr (std::is_same_v<T, std::string>) {
                std::int64_t n = 0;
                if (readNumber(v, n))
                    return n;
                double d = 0;
                return readNumber(v, d) && std::isfinite(d) ? static_cast<std::int64_t>(d) : 0;
            } else
                return 0;
        },
        data_);
}

std::uint64_t Variant::UInt64Value() const
{
    if (auto const* u = std::get_if<std::uint64_t>(&data_))
        return *u;
    // Read as unsigned first, since texts above the signed range, such as "18446744073709551615",
    // would not fit Int64Value. "-1" fails here and wraps through the signed path to that same
    // number.
    if (auto const* s = std::get_if<std::string>(&data_)) {
        std::uint64_t n = 0;
        if (readNumber(*s, n))
            return n;
    }
    return static_cast<std::uint64_t>(Int64Value());
}

double Variant::DoubleValue() const
{
    return std::visit(
        [](auto const& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, Color>)
                return v.value;
            else if constexpr (std::is_same_v<T, std::string>) {
                double d = 0;
                return readNumber(v, d) ? d : 0;
            } else
                return 0;
        },
        data_);
}

bool Variant::BooleanValue() const
{
    if (auto const* b = std::get_if<bool>(&data_))
        return *b;
    // Only these two spellings count as true; "TRUE" and "1" are false.
    if (auto const* s = std::get_if<std::string>(&data_))
        return *s == "True" || *s == "true";
    if (std::holds_alternative<std::shared_ptr<Object>>(data_) || std::holds_alternative<std::shared_ptr<Array>>(data_))
        return false;
    // Compared as a real, so 0.3 is true although its Int32Value is 0.
    return DoubleValue() != 0;
}

std::string Variant::StringValue() const
{
    return std::visit(
        [](auto const& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_arithmetic_v<T>) {
                // A float is written as a float, so 0.1f gives "0.1" rather than the longer digits
                // of its double.
                char buffer[64];
                auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
                return ec == std::errc() ? std::string(buffer, end) : std::string();
            } else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, Color>)
                return std::to_string(v.value);
            else
                return std::string();
        },
        data_);
}

std::shared_ptr<Object> Variant::ObjectValue() const
{
    auto const* object = std::get_if<std::shared_ptr<Object>>(&data_);
    return object ? *object : nullptr;
}

std::shared_ptr<Array> Variant::ArrayValue() const
{
    auto const* array = std::get_if<std::shared_ptr<Array>>(&data_);
    return array ? *array : nullptr;
}

void const* Variant::PtrValue() const
{
    auto const* p = std::get_if<Ptr>(&data_);
    return p ? p->address : nullptr;
}

// The alternative must match too: a signed 5 and an unsigned 5 differ even where Type reports the
// same code.
bool operator==(Variant const& a, Variant const& b)
{
    return a.data_ == b.data_;
}

Variant Array::At(std::int64_t index) const
{
    // Checked while still signed; a negative index would become a huge one in the cast below.
    if (index < 0 || index >= Count())
        return Variant();
    return values_[static_cast<std::size_t>(index)];
}

void Array::Add(Variant const& value)
{
    switch (elementType_) {
    case Variant::TypeNil: values_.push_back(value); break;
    case Variant::TypeInt32: values_.push_back(value.Int32Value()); break;
    case Variant::TypeInt64: values_.push_back(value.Int64Value()); break;
    case Variant::TypeSingle: values_.push_back(value.SingleValue()); break;
    case Variant::TypeDouble: values_.push_back(value.DoubleValue()); break;
    case Variant::TypeString: values_.push_back(value.StringValue()); break;
    case Variant::TypeBoolean: values_.push_back(value.BooleanValue()); break;
    // A value that is no object is stored as Nil, so Count grows by one regardless.
    case Variant::TypeObject: values_.push_back(value.ObjectValue()); break;
    default: values_.push_back(value); break;
    }
}

} // namespace rvk
