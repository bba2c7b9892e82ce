/*
 * Checks a dictionary that presents the properties of an object as its entries. The key set is
 * built when the dictionary is given a different object, while values are fetched from and stored
 * in that object on each access. The two small classes below supply an inherited property, plain
 * fields, a property that can only be read and one that can only be written. The tests first look
 * at which names become keys and then at conversion, failed writes and type queries.
 */
#include "designer/json/CDictProperty.h"

#include "tests/designer/json/TestModels.h"
#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ravik;

namespace {

class Base : public Object {
    RAVIK_OBJECT
public:
    QString b;
};

class Derived : public Base {
    RAVIK_OBJECT
public:
    std::int32_t A = 0;
    Color c;
    // Target of the write-only property; it stays 0 as long as no write gets through.
    std::int32_t written = 0;
    std::int32_t computed() const { return A * 2; }
};

TypeInfo const& Base::StaticType()
{
    static TypeInfo const info(QStringLiteral("Base"), &Object::StaticType(), makeFactory<Base>(),
                               {property(QStringLiteral("b"), &Base::b)});
    return info;
}

TypeInfo const& Derived::StaticType()
{
    // The properties are listed out of order, c before A, so the order A, b, c seen in the tests
    // comes from the dictionary. "computed" has no setter and "sink" no getter, which keeps both
    // out of the keys.
    static TypeInfo const info(
        QStringLiteral("Derived"), &Base::StaticType(), makeFactory<Derived>(),
        {property(QStringLiteral("c"), &Derived::c), property(QStringLiteral("A"), &Derived::A),
         property<Derived, std::int32_t>(QStringLiteral("computed"), &Derived::computed, {}),
         property<Derived, std::int32_t>(QStringLiteral("sink"), {}, [](Derived& d, std::int32_t v) { d.written = v; })});
    return info;
}

QStringList keys(Dictionary const& d)
{
    QStringList names;
    for (Variant const& k : d.Keys())
        names.append(k.StringValue());
    return names;
}

} // namespace

TEST(CDictProperty, KeysAreTheReadableAndWritablePropertiesInNameOrder)
{
    CDictProperty dict;
    EXPECT_EQ(dict.KeyCount(), 0);
    auto object = std::make_shared<Derived>();
    dict.propertyObject(object);
    EXPECT_EQ(dict.propertyObject(), object);
    EXPECT_EQ(keys(dict), (QStringList{"A", "b", "c"}));
    EXPECT_FALSE(dict.HasKey(QStringLiteral("computed")));
    EXPECT_FALSE(dict.HasKey(QStringLiteral("sink")));

    // The same object keeps the entries as they are; another one rebuilds.
    dict.Remove(QStringLiteral("b"));
    dict.propertyObject(object);
    EXPECT_EQ(keys(dict), (QStringList{"A", "c"}));
    dict.propertyObject(std::make_shared<Derived>());
    EXPECT_EQ(keys(dict), (QStringList{"A", "b", "c"}));
    dict.propertyObject(nullptr);
    EXPECT_EQ(dict.KeyCount(), 0);
    EXPECT_TRUE(dict.Value(QStringLiteral("A")).IsNull());
}

TEST(CDictProperty, ValuesGoThroughToTheObjectWithConversion)
{
    auto object = std::make_shared<Derived>();
    CDictProperty dict;
    dict.propertyObject(object);

    // The lower-case "a" reaches the property A, and the text "12" is converted to the number 12.
    dict.Value(QStringLiteral("a"), QStringLiteral("12"));
    dict.Value(QStringLiteral("C"), QStringLiteral("&h00FF0000"));
    dict.Value(QStringLiteral("b"), 5);
    EXPECT_EQ(object->A, 12);
    EXPECT_EQ(object->c, Color::RGB(255, 0, 0));
    EXPECT_EQ(object->b, QStringLiteral("5"));
    // Changed behind the dictionary's back; reading 3 afterwards shows that it keeps no copy of
    // the value.
    object->A = 3;
    EXPECT_EQ(dict.Value(QStringLiteral("A")).Int64Value(), 3);

    EXPECT_THROW(dict.Value(QStringLiteral("A"), QStringLiteral("three")), TypeMismatchException);
    // The conversion fails before anything is stored, so the property keeps its earlier value.
    EXPECT_EQ(object->A, 3);

    // Names that are no keys: nothing read, nothing written.
    dict.Value(QStringLiteral("sink"), 9);
    EXPECT_EQ(object->written, 0);
    EXPECT_TRUE(dict.Value(QStringLiteral("computed")).IsNull());

    EXPECT_EQ(dict.TypeName(QStringLiteral("A")), QStringLiteral("Int32"));
    EXPECT_EQ(dict.TypeName(QStringLiteral("nothing")), QString());
    EXPECT_EQ(dict.TypeInfo(QStringLiteral("nothing")), nullptr);
    CDictProperty elementDict;
    elementDict.propertyObject(std::make_shared<testmodel::TElement>());
    // For a property that holds an object, the type information is that of the declared class,
    // even while the link itself is empty.
    EXPECT_EQ(elementDict.TypeInfo(QStringLiteral("link")), &testmodel::TElement::StaticType());
}
