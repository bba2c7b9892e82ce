/*
 * Implements the conversions between the kinds a Variant can hold. Numeric reads take two steps: a
 * visitor turns the stored value into a Number, signed, unsigned or real, and the caller then
 * narrows that to the type it wants; kinds without a numeric meaning end in mismatch, which
 * throws. The text, colour, date, object, array and pointer reads look at the stored alternative
 * directly. ConvertedTo picks among these reads by type code, and equality compares the stored
 * alternatives without converting.
 */
#include "ravik/core/Variant.h"

#include "ravik/core/Array.h"
#include "ravik/core/TextCompare.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace ravik {

namespace {

// A numeric reading of a value, kept in the widest form that holds it exactly.
struct Number {
    // kind names the one field that counts; the other two are zero.
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    double d = 0;

    static Number ofSigned(std::int64_t v) { return {Signed, v, 0, 0}; }
    static Number ofUnsigned(std::uint64_t v) { return {Unsigned, 0, v, 0}; }
    static Number ofReal(double v) { return {Real, 0, 0, v}; }

    double real() const { return kind == Signed ? double(s) : kind == Unsigned ? double(u) : d; }
};

// Tries signed, then unsigned, then real, so whole numbers keep all their digits: "42" is Signed,
// "9223372036854775808" is one too large for that and becomes Unsigned, "1.5" becomes Real. Blank
// text reads as 0 and text such as "abc" as nullopt.
std::optional<Number> parseNumber(QString const& text)
{
    QString const trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Number::ofSigned(0);
    bool ok = false;
    qlonglong const s = trimmed.toLongLong(&ok);
    if (ok)
        return Number::ofSigned(s);
    qulonglong const u = trimmed.toULongLong(&ok);
    if (ok && !trimmed.startsWith(QLatin1Char('-')))
        return Number::ofUnsigned(u);
    double const d = trimmed.toDouble(&ok);
    if (ok)
        return Number::ofReal(d);
    return std::nullopt;
}

// Cuts toward zero, so -2.9 gives -2. The range test is negated so that NaN, which fails both
// comparisons, throws too.
std::int64_t truncateToInt64(double d)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw OutOfBoundsException(QStringLiteral("%1 is outside the range of an integer").arg(d));
    return std::int64_t(d);
}

// to_chars picks the shortest digits for the type it is given, which is why a float is not widened
// first: 0.1f gives "0.1", while the same value as a double would give "0.10000000149011612".
template <class T>
QString shortestText(T value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

// A null array is stored as Nil, because Type and ArrayElementType dereference a held array
// without a test.
Variant::Variant(std::shared_ptr<Array> array)
{
    if (array)
        data_ = std::move(array);
}

Variant Variant::FromPtr(void const* address)
{
    Variant v;
    v.data_ = Ptr{reinterpret_cast<std::uintptr_t>(address)};
    return v;
}

// Signed and unsigned integers of one width share a code, so the code alone does not tell how the
// bits are read. An array's code is TypeArray plus its element code.
int Variant::Type() const
{
    struct Visitor {
        int operator()(std::monostate) const { return TypeNil; }
        int operator()(std::int32_t) const { return TypeInt32; }
        int operator()(std::uint32_t) const { return TypeInt32; }
        int operator()(std::int64_t) const { return TypeInt64; }
        int operator()(std::uint64_t) const { return TypeInt64; }
        int operator()(float) const { return TypeSingle; }
        int operator()(double) const { return TypeDouble; }
        int operator()(Currency) const { return TypeCurrency; }
        int operator()(QString const&) const { return TypeString; }
        int operator()(std::shared_ptr<Object> const&) const { return TypeObject; }
        int operator()(bool) const { return TypeBoolean; }
        int operator()(Color) const { return TypeColor; }
        int operator()(Ptr) const { return TypePtr; }
        int operator()(DateTime const&) const { return TypeDateTime; }
        int operator()(std::shared_ptr<Array> const& a) const { return TypeArray + a->ElementType(); }
    };
    return std::visit(Visitor{}, data_);
}

bool Variant::IsNumeric() const
{
    switch (Type()) {
    case TypeInt32:
    case TypeInt64:
    case TypeSingle:
    case TypeDouble:
    case TypeCurrency:
        return true;
    default:
        return false;
    }
}

bool Variant::IsInteger() const
{
    int const type = Type();
    return type == TypeInt32 || type == TypeInt64;
}

int Variant::ArrayElementType() const
{
    auto const* array = std::get_if<std::shared_ptr<Array>>(&data_);
    return array ? (*array)->ElementType() : TypeNil;
}

// Does not return, which lets callers end on it without a return value.
void Variant::mismatch(char const* target) const
{
    throw TypeMismatchException(
        QStringLiteral("a value of type %1 cannot be converted to %2").arg(Type()).arg(QLatin1String(target)));
}

namespace {

// Reads any value that has a numeric meaning; nullopt for the others.
struct NumberVisitor {
    std::optional<Number> operator()(std::monostate) const { return Number::ofSigned(0); }
    std::optional<Number> operator()(std::int32_t v) const { return Number::ofSigned(v); }
    std::optional<Number> operator()(std::uint32_t v) const { return Number::ofUnsigned(v); }
    std::optional<Number> operator()(std::int64_t v) const { return Number::ofSigned(v); }
    std::optional<Number> operator()(std::uint64_t v) const { return Number::ofUnsigned(v); }
    std::optional<Number> operator()(float v) const { return Number::ofReal(v); }
    std::optional<Number> operator()(double v) const { return Number::ofReal(v); }
    // Raw counts ten-thousandths: 30000 is the whole number 3 and stays Signed, 25000 is 2.5 and
    // becomes Real.
    std::optional<Number> operator()(Currency v) const
    {
        return v.Raw() % 10000 == 0 ? Number::ofSigned(v.Raw() / 10000) : Number::ofReal(v.ToDouble());
    }
    std::optional<Number> operator()(QString const& v) const { return parseNumber(v); }
    std::optional<Number> operator()(bool v) const { return Number::ofSigned(v ? 1 : 0); }
    std::optional<Number> operator()(Color v) const { return Number::ofUnsigned(v.Value()); }
    // Catches objects, arrays, pointers and dates. A kind added to Data without an overload of its
    // own lands here as well and is refused as a number.
    template <class T>
    std::optional<Number> operator()(T const&) const
    {
        return std::nullopt;
    }
};

} // namespace

std::int64_t Variant::Int64Value() const
{
    std::optional<Number> const n = std::visit(NumberVisitor{}, data_);
    if (!n)
        mismatch("Int64");
    switch (n->kind) {
    case Number::Signed:
        return n->s;
    case Number::Unsigned:
        // Keeps the bits, so 18446744073709551615 comes back as -1.
        return std::int64_t(n->u);
    case Number::Real:
        break;
    }
    return truncateToInt64(n->d);
}

std::int32_t Variant::Int32Value() const
{
    // Keeps the low 32 bits: 4294967297 gives 1 and 3000000000 gives -1294967296. Reals beyond
    // Int64 have thrown by then.
    return std::int32_t(std::uint32_t(std::uint64_t(Int64Value())));
}

std::uint32_t Variant::UInt32Value() const
{
    return std::uint32_t(UInt64Value());
}

std::uint64_t Variant::UInt64Value() const
{
    std::optional<Number> const n = std::visit(NumberVisitor{}, data_);
    if (!n)
        mismatch("UInt64");
    switch (n->kind) {
    case Number::Signed:
        return std::uint64_t(n->s);
    case Number::Unsigned:
        return n->u;
    case Number::Real:
        break;
    }
    // Reals from 0 up to 2^64 convert directly. Negative ones go through the signed range and
    // wrap, so -1.5 becomes -1 and then 18446744073709551615; NaN and 2^64 or more throw there.
    if (n->d >= 0 && n->d < 18446744073709551616.0)
        return std::uint64_t(n->d);
    return std::uint64_t(truncateToInt64(n->d));
}

double Variant::DoubleValue() const
{
    std::optional<Number> const n = std::visit(NumberVisitor{}, data_);
    if (!n)
        mismatch("Double");
    return n->real();
}

float Variant::SingleValue() const
{
    if (auto const* f = std::get_if<float>(&data_))
        return *f;
    return float(DoubleValue());
}

Currency Variant::CurrencyValue() const
{
    // Returned as it is, since a trip through double could round a large amount.
    if (auto const* c = std::get_if<Currency>(&data_))
        return *c;
    if (auto const* s = std::get_if<QString>(&data_))
        return s->trimmed().isEmpty() ? Currency() : Currency::FromString(*s);
    return Currency::FromDouble(DoubleValue());
}

bool Variant::BooleanValue() const
{
    if (auto const* b = std::get_if<bool>(&data_))
        return *b;
    if (auto const* s = std::get_if<QString>(&data_)) {
        QString const trimmed = s->trimmed();
        if (same(trimmed, QStringLiteral("True")))
            return true;
        if (same(trimmed, QStringLiteral("False")))
            return false;
    }
    // A colour has a number reading, so it has to be turned away before the numeric test below. A
    // text that is neither word goes on to that test, where "2" is true and "yes" a mismatch.
    if (std::holds_alternative<Color>(data_))
        mismatch("Boolean");
    std::optional<Number> const n = std::visit(NumberVisitor{}, data_);
    if (!n)
        mismatch("Boolean");
    return n->real() != 0;
}

QString Variant::StringValue() const
{
    struct Visitor {
        Variant const& self;
        QString operator()(std::monostate) const { return {}; }
        QString operator()(std::int32_t v) const { return QString::number(v); }
        QString operator()(std::uint32_t v) const { return QString::number(v); }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(std::uint64_t v) const { return QString::number(v); }
        QString operator()(float v) const { return shortestText(v); }
        QString operator()(double v) const { return shortestText(v); }
        QString operator()(Currency v) const { return v.ToString(); }
        QString operator()(QString const& v) const { return v; }
        QString operator()(bool v) const { return v ? QStringLiteral("True") : QStringLiteral("False"); }
        QString operator()(Color v) const { return v.ToString(); }
        QString operator()(Ptr v) const { return QString::number(v.address); }
        QString operator()(DateTime const& v) const { return v.ToString(); }
        QString operator()(std::shared_ptr<Object> const&) const { self.mismatch("String"); }
        QString operator()(std::shared_ptr<Array> const&) const { self.mismatch("String"); }
    };
    return std::visit(Visitor{*this}, data_);
}

Color Variant::ColorValue() const
{
    if (auto const* c = std::get_if<Color>(&data_))
        return *c;
    if (IsNull())
        return Color();
    if (auto const* s = std::get_if<QString>(&data_))
        return Color::FromString(*s);
    // Takes the low 32 bits of the integer. Booleans and reals are not accepted as colours.
    if (IsInteger())
        return Color(std::uint32_t(UInt64Value()));
    mismatch("Color");
}

DateTime Variant::DateTimeValue() const
{
    if (auto const* d = std::get_if<DateTime>(&data_))
        return *d;
    // Nil throws here and does not yield a default date; ConvertedTo tests for Nil first for that
    // reason.
    if (IsNull())
        throw NilObjectException(QStringLiteral("the value holds no date"));
    if (auto const* s = std::get_if<QString>(&data_))
        return DateTime::FromString(*s);
    mismatch("DateTime");
}

std::shared_ptr<Object> Variant::objectValue() const
{
    if (IsNull())
        return nullptr;
    auto const* object = std::get_if<std::shared_ptr<Object>>(&data_);
    if (!object)
        mismatch("Object");
    return *object;
}

std::shared_ptr<Array> Variant::ArrayValue() const
{
    if (IsNull())
        return nullptr;
    auto const* array = std::get_if<std::shared_ptr<Array>>(&data_);
    if (!array)
        mismatch("Array");
    return *array;
}

void const* Variant::PtrValue() const
{
    if (IsNull())
        return nullptr;
    auto const* ptr = std::get_if<Ptr>(&data_);
    if (!ptr)
        mismatch("Ptr");
    return reinterpret_cast<void const*>(ptr->address);
}

// Each result is rebuilt from the C++ type the read returns, so an unsigned 4000000000 converted
// to TypeInt32 is stored as the signed -294967296. Codes without a case, TypePtr and array codes
// among them, return the value unchanged.
Variant Variant::ConvertedTo(int typeCode) const
{
    switch (typeCode) {
    case TypeInt32:
        return Int32Value();
    case TypeInt64:
        return Int64Value();
    case TypeSingle:
        return SingleValue();
    case TypeDouble:
        return DoubleValue();
    case TypeCurrency:
        return CurrencyValue();
    case TypeString:
        return StringValue();
    case TypeBoolean:
        return BooleanValue();
    case TypeColor:
        return ColorValue();
    case TypeDateTime:
        return IsNull() ? Variant() : Variant(DateTimeValue());
    case TypeObject:
        return ObjectValue();
    default:
        return *this;
    }
}

// The alternative has to match before the values are compared, so an Int32 1 differs from an Int64
// 1, and from an unsigned 1 although Type is the same for both. Text is compared with letter case,
// and NaN is unequal to itself.
bool operator==(Variant const& a, Variant const& b)
{
    return a.data_ == b.data_;
}

} // namespace ravik
