/*
 * Pins down how Variant names, prints, converts, compares and shares its values. Tables of values
 * with their expected type code or text cover the plain kinds, and single checks then cover
 * reading texts back, the limits of number ranges and the exceptions for conversions that fail.
 * Dictionaries and arrays are held through shared pointers, so a change made through a Variant is
 * looked for in the original object.
 */
#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Variant.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdint>

using ravik::Variant;

TEST(Variant, ReportsTheFrameworkTypeCodes)
{
    // Named because two cases need it: one Variant holds the array itself, another a pointer made
    // from this variable's address.
    auto array = std::make_shared<ravik::Array>(Variant::TypeString);
    // Signed and unsigned integers of one width share a code. An array's code is 4096 plus the
    // code of its elements, so one of strings gives 4096 + 8.
    struct Case {
        Variant value;
        int type;
    } const cases[] = {
        {Variant(), 0},
        {Variant(std::int32_t(1)), 2},
        {Variant(std::uint32_t(1)), 2},
        {Variant(std::int64_t(1)), 3},
        {Variant(std::uint64_t(1)), 3},
        {Variant(1.5f), 4},
        {Variant(1.5), 5},
        {Variant(ravik::Currency::FromRaw(5)), 6},
        {Variant(QStringLiteral("x")), 8},
        {Variant(std::make_shared<ravik::Dictionary>()), 9},
        {Variant(true), 11},
        {Variant(ravik::Color(0xFF0000)), 16},
        {Variant::FromPtr(&array), 26},
        {Variant(ravik::DateTime(2026, 3, 7)), 38},
        {Variant(array), 4096 + 8},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.value.Type(), c.type) << "expected type " << c.type;
}

TEST(Variant, TextFormsReadBackToTheSameValue)
{
    // The texts are the shortest that fit: 0.1f prints as "0.1" without the digits it would gain
    // as a double, 1.0 loses its point and 12.50 its last zero. The unsigned case is the largest
    // 64-bit value, which a signed conversion would turn into -1.
    struct Case {
        Variant value;
        char const* text;
    } const cases[] = {
        {Variant(), ""},
        {Variant(std::int64_t(-42)), "-42"},
        {Variant(std::uint64_t(18446744073709551615u)), "18446744073709551615"},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(3.14159), "3.14159"},
        {Variant(0.1f), "0.1"},
        {Variant(1.0), "1"},
        {Variant(ravik::Color::RGB(255, 0, 0)), "&h00FF0000"},
        {Variant(ravik::Currency::FromString(QStringLiteral("12.50"))), "12.5"},
        {Variant(ravik::DateTime(2026, 3, 7, 9, 5, 1)), "2026-03-07 09:05:01"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.value.StringValue(), QString::fromUtf8(c.text));

    EXPECT_EQ(Variant(QStringLiteral("3.14159")).DoubleValue(), 3.14159);
    EXPECT_EQ(Variant(QStringLiteral("&h00FF0000")).ColorValue(), ravik::Color::RGB(255, 0, 0));
    // Six digits in small letters name the same colour as the eight-digit form.
    EXPECT_EQ(Variant(QStringLiteral("&hff0000")).ColorValue(), ravik::Color::RGB(255, 0, 0));
    EXPECT_EQ(Variant(QStringLiteral("2026-03-07 09:05:01")).DateTimeValue(), ravik::DateTime(2026, 3, 7, 9, 5, 1));
    // The digits without their sign are one more than the largest signed 64-bit value, so they
    // cannot be read as a positive number and negated afterwards.
    EXPECT_EQ(Variant(QStringLiteral("-9223372036854775808")).Int64Value(), INT64_MIN);
}

TEST(Variant, ConvertsTextsAsThePreferencesStoreThem)
{
    EXPECT_EQ(Variant(QStringLiteral("12")).Int64Value(), 12);
    EXPECT_EQ(Variant(QStringLiteral("-7")).Int32Value(), -7);
    EXPECT_TRUE(Variant(QStringLiteral("True")).BooleanValue());
    EXPECT_TRUE(Variant(QStringLiteral("true")).BooleanValue());
    EXPECT_FALSE(Variant(QStringLiteral("False")).BooleanValue());
    // An empty text counts as zero and as false, just like an empty Variant; it is not refused as
    // "abc" is.
    EXPECT_EQ(Variant(QStringLiteral("")).Int64Value(), 0);
    EXPECT_FALSE(Variant(QStringLiteral("")).BooleanValue());
    EXPECT_EQ(Variant().Int64Value(), 0);
    EXPECT_EQ(Variant().StringValue(), QString());
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(Variant(QStringLiteral("3.9")).Int64Value(), 3);
}

TEST(Variant, RefusesConversionsThatHaveNoMeaning)
{
    EXPECT_THROW(Variant(QStringLiteral("abc")).Int64Value(), ravik::TypeMismatchException);
    EXPECT_THROW(Variant(QStringLiteral("maybe")).BooleanValue(), ravik::TypeMismatchException);
    EXPECT_THROW(Variant(QStringLiteral("red")).ColorValue(), ravik::TypeMismatchException);
    EXPECT_THROW(Variant(std::make_shared<ravik::Dictionary>()).StringValue(), ravik::TypeMismatchException);
    EXPECT_THROW(Variant(5).ObjectValue(), ravik::TypeMismatchException);
    // This is a number, so the types do match; it is the size that no 64-bit integer can hold.
    EXPECT_THROW(Variant(1e300).Int64Value(), ravik::OutOfBoundsException);
    // There is an object here, but of another class, which is told apart from holding no object at
    // all as in the case of 5.
    EXPECT_THROW(Variant(std::make_shared<ravik::Dictionary>()).ObjectValue<ravik::Array>(), ravik::IllegalCastException);
}

TEST(Variant, SharesObjectsAndArraysByReference)
{
    auto dictionary = std::make_shared<ravik::Dictionary>();
    Variant const a(dictionary);
    // Copying the Variant copies the reference: the key set through b is counted in dictionary.
    Variant const b = a;
    b.ObjectValue<ravik::Dictionary>()->Value(QStringLiteral("k"), 1);
    EXPECT_EQ(dictionary->KeyCount(), 1);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Variant(std::make_shared<ravik::Dictionary>()));

    auto array = std::make_shared<ravik::Array>(Variant::TypeInt64);
    Variant const held(array);
    // The element type decides what is kept: the text "5" comes back as the 64-bit number 5.
    held.ArrayValue()->Add(QStringLiteral("5"));
    ASSERT_EQ(array->Count(), 1);
    EXPECT_EQ(array->At(0).Type(), Variant::TypeInt64);
    EXPECT_EQ(array->At(0).Int64Value(), 5);
    EXPECT_THROW(array->At(1), ravik::OutOfBoundsException);
}

TEST(Variant, NumericTestCoversNumbersOnly)
{
    EXPECT_TRUE(Variant(1).IsNumeric());
    EXPECT_TRUE(Variant(std::uint64_t(1)).IsNumeric());
    EXPECT_TRUE(Variant(1.5f).IsNumeric());
    // A text that could be converted to a number is still a text here.
    EXPECT_FALSE(Variant(QStringLiteral("123")).IsNumeric());
    EXPECT_FALSE(Variant(true).IsNumeric());
    EXPECT_FALSE(Variant(ravik::Color()).IsNumeric());
    EXPECT_FALSE(Variant().IsNumeric());
}
