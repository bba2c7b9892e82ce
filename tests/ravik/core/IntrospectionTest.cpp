/*
 * Describes a few small classes through TypeInfo and PropertyInfo, then lists, reads, writes and
 * creates them by name. Each class supplies a StaticType holding its name, base type, factory and
 * properties, and the tests reach fields through the property found under a name. TypeInfo objects
 * are compared by address, so there must be one for each type. Creation by name depends on a
 * shared registry that is filled by RegisterClass.
 */
#include "ravik/core/Dictionary.h"
#include "ravik/core/Introspection.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ravik;

namespace {

// Base class of the listing tests. Its three fields must show up ahead of those of Box.
class Shape : public Object {
    RAVIK_OBJECT
public:
    QString name;
    std::int64_t zIndex = 0;
    Color fill;
};

class Box : public Shape {
    RAVIK_OBJECT
public:
    std::int32_t width = 0;
    bool visible = true;
    // An object property: it may be null, and its declared type is Shape whatever class the object
    // in it has.
    std::shared_ptr<Shape> child;
    std::int32_t area() const { return width * width; }
    // Receives what is written to the "sink" property and is not listed as a property itself.
    std::int32_t written = 0;
};

// The static local is built once on the first call and keeps its address, which makes that address
// usable as the identity of the type. The order of the list is the order GetProperties reports.
TypeInfo const& Shape::StaticType()
{
    static TypeInfo const info(QStringLiteral("Shapes.Shape"), &Object::StaticType(), makeFactory<Shape>(),
                               {property(QStringLiteral("name"), &Shape::name),
                                property(QStringLiteral("zIndex"), &Shape::zIndex),
                                property(QStringLiteral("fill"), &Shape::fill)});
    return info;
}

// Calling Shape::StaticType while building this info makes sure the base info exists first. "area"
// has an empty setter and "sink" an empty getter, which makes them read-only and write-only.
TypeInfo const& Box::StaticType()
{
    static TypeInfo const info(
        QStringLiteral("Box"), &Shape::StaticType(), makeFactory<Box>(),
        {property(QStringLiteral("width"), &Box::width), property(QStringLiteral("visible"), &Box::visible),
         property(QStringLiteral("child"), &Box::child),
         property<Box, std::int32_t>(QStringLiteral("area"), &Box::area, {}),
         property<Box, std::int32_t>(QStringLiteral("sink"), {}, [](Box& b, std::int32_t v) { b.written = v; })});
    return info;
}

// A class with a property of its own type.
class Link : public Object {
    RAVIK_OBJECT
public:
    std::shared_ptr<Link> next;
};

// The property has the type whose info is being built here. Entering this function again during
// that initialisation is undefined behaviour, so the property's type can be resolved only later,
// when it is asked for.
TypeInfo const& Link::StaticType()
{
    static TypeInfo const info(QStringLiteral("Link"), &Object::StaticType(), makeFactory<Link>(),
                               {property(QStringLiteral("next"), &Link::next)});
    return info;
}

QStringList names(std::vector<PropertyInfo const*> const& properties)
{
    QStringList list;
    for (PropertyInfo const* p : properties)
        list.append(p->Name());
    return list;
}

// Compares names exactly and throws for an unknown one, so a misspelt name fails the test at once
// instead of yielding a null pointer.
PropertyInfo const& find(TypeInfo const& type, QString const& name)
{
    for (PropertyInfo const* p : type.GetProperties()) {
        if (p->Name() == name)
            return *p;
    }
    throw std::runtime_error("no such property");
}

} // namespace

TEST(Introspection, ListsBasePropertiesFirstInDeclaredOrder)
{
    Box box;
    TypeInfo const& type = Introspection::GetType(box);
    EXPECT_EQ(type.Name(), QStringLiteral("Box"));
    // Name is the part after the dot, FullName the whole registered text.
    EXPECT_EQ(Shape::StaticType().Name(), QStringLiteral("Shape"));
    EXPECT_EQ(Shape::StaticType().FullName(), QStringLiteral("Shapes.Shape"));
    EXPECT_EQ(names(type.GetProperties()),
              (QStringList{"name", "zIndex", "fill", "width", "visible", "child", "area", "sink"}));
    EXPECT_TRUE(type.IsA(Shape::StaticType()));
    // IsA goes from derived to base only.
    EXPECT_FALSE(Shape::StaticType().IsA(type));

    // The names are those of the framework, not of C++: std::int64_t is "Integer", std::int32_t is
    // "Int32", and a shared pointer to Shape is simply "Shape".
    struct Case {
        char const* name;
        char const* typeName;
        bool canRead;
        bool canWrite;
    } const cases[] = {
        {"name", "String", true, true},   {"zIndex", "Integer", true, true}, {"fill", "Color", true, true},
        {"width", "Int32", true, true},   {"visible", "Boolean", true, true}, {"child", "Shape", true, true},
        {"area", "Int32", true, false},   {"sink", "Int32", false, true},
    };
    for (Case const& c : cases) {
        PropertyInfo const& p = find(type, QString::fromUtf8(c.name));
        EXPECT_EQ(p.TypeName(), QString::fromUtf8(c.typeName)) << c.name;
        EXPECT_EQ(p.PropertyType().Name(), p.TypeName()) << c.name;
        EXPECT_EQ(p.CanRead(), c.canRead) << c.name;
        EXPECT_EQ(p.CanWrite(), c.canWrite) << c.name;
    }
}

TEST(Introspection, DeclaredTypeIsTheClassItselfForObjectProperties)
{
    // Addresses are compared here, not names, so a second TypeInfo with equal content would fail.
    EXPECT_EQ(&find(Box::StaticType(), QStringLiteral("child")).PropertyType(), &Shape::StaticType());
    EXPECT_EQ(&find(Link::StaticType(), QStringLiteral("next")).PropertyType(), &Link::StaticType());
    // A field and a computed property of the same C++ type share one type info.
    EXPECT_EQ(&find(Box::StaticType(), QStringLiteral("width")).PropertyType(),
              &find(Box::StaticType(), QStringLiteral("area")).PropertyType());
}

TEST(Introspection, ReadsAndWritesWithConversionToTheDeclaredType)
{
    Box box;
    TypeInfo const& type = box.GetTypeInfo();
    // The values arrive as Variants of another type and are converted to that of the property: the
    // text "12" becomes the number 12 and the real 7.0 the integer 7.
    find(type, QStringLiteral("width")).Value(box, QStringLiteral("12"));
    find(type, QStringLiteral("zIndex")).Value(box, 7.0);
    // The last six digits are red, green and blue in pairs: FF, 00, 00 gives RGB(255, 0, 0).
    find(type, QStringLiteral("fill")).Value(box, QStringLiteral("&h00FF0000"));
    find(type, QStringLiteral("visible")).Value(box, QStringLiteral("False"));
    find(type, QStringLiteral("sink")).Value(box, 3);
    EXPECT_EQ(box.width, 12);
    EXPECT_EQ(box.zIndex, 7);
    EXPECT_EQ(box.fill, Color::RGB(255, 0, 0));
    EXPECT_FALSE(box.visible);
    EXPECT_EQ(box.written, 3);
    // The getter computes from the width just written: 12 * 12 = 144.
    EXPECT_EQ(find(type, QStringLiteral("area")).Value(box).Int64Value(), 144);

    // A failed conversion leaves the property as it was.
    EXPECT_THROW(find(type, QStringLiteral("width")).Value(box, QStringLiteral("wide")), TypeMismatchException);
    EXPECT_EQ(box.width, 12);
    EXPECT_THROW(find(type, QStringLiteral("area")).Value(box, 1), RuntimeException);
    EXPECT_THROW(find(type, QStringLiteral("sink")).Value(box), RuntimeException);

    auto other = std::make_shared<Shape>();
    find(type, QStringLiteral("child")).Value(box, other);
    EXPECT_EQ(box.child, other);
    // An empty Variant clears an object property.
    find(type, QStringLiteral("child")).Value(box, Variant());
    EXPECT_EQ(box.child, nullptr);
    // A Dictionary is an object but not a Shape, so this is a failed cast and not a type mismatch,
    // as text for a number is.
    EXPECT_THROW(find(type, QStringLiteral("child")).Value(box, std::make_shared<Dictionary>()), IllegalCastException);
}

TEST(Introspection, MakesOnlyRegisteredClassesByName)
{
    // Must run before the registration below: having a StaticType is not enough to be found by
    // name.
    EXPECT_EQ(Introspection::CreateObject(QStringLiteral("Box")), nullptr);
    Introspection::RegisterClass(Box::StaticType());
    Introspection::RegisterClass(Shape::StaticType());
    // Lookup ignores case, and the factory yields the registered class itself, as the next address
    // check shows.
    std::shared_ptr<Object> const made = Introspection::CreateObject(QStringLiteral("box"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->GetTypeInfo(), &Box::StaticType());
    EXPECT_NE(Introspection::CreateObject(QStringLiteral("SHAPES.shape")), nullptr);
    EXPECT_EQ(Introspection::CreateObject(QStringLiteral("Shape")), nullptr); // registered under its full name
    EXPECT_EQ(Introspection::CreateObject(QStringLiteral("Dictionary")), nullptr);
}
