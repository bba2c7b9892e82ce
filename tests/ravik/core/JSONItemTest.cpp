/*
 * Checks how JSONItem parses text, holds values and writes them back. An item is either an object
 * with named members in a fixed order or an array, and nested items are shared by pointer, so
 * edits to a child show in its parent's text. Most cases build or parse an item, then compare the
 * written text exactly, because member order, number format and escapes are all part of the
 * result.
 */
#include "ravik/core/Dictionary.h"
#include "ravik/core/JSONItem.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using ravik::JSONItem;
using ravik::Variant;

TEST(JSONItem, KeepsMemberOrderFromTextAndFromCode)
{
    // The names are out of alphabetical order on purpose; a sorted container would put alpha
    // first.
    JSONItem const parsed(QStringLiteral(R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})"));
    EXPECT_EQ(parsed.Keys(), (QStringList{"zeta", "alpha", "mid"}));
    EXPECT_EQ(parsed.ToString(), QStringLiteral(R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})"));

    JSONItem built;
    built.Value(QStringLiteral("type"), QStringLiteral("CPage"));
    built.Value(QStringLiteral("value"), std::make_shared<JSONItem>());
    built.Value(QStringLiteral("custom"), Variant());
    built.Value(QStringLiteral("type"), QStringLiteral("Picture")); // replaced in place
    EXPECT_EQ(built.ToString(), QStringLiteral(R"({"type":"Picture","value":{},"custom":null})"));
}

TEST(JSONItem, KeepsSixtyFourBitIntegersExact)
{
    // 9007199254740993 is 2^53 + 1, which a double would round to ...992. 18446744073709551615 is
    // above INT64_MAX and therefore has to be read as unsigned.
    JSONItem const parsed(QStringLiteral(
        R"([9007199254740993,9223372036854775807,-9223372036854775808,18446744073709551615,1.5,"123"])"));
    EXPECT_EQ(parsed.ValueAt(0).Type(), Variant::TypeInt64);
    EXPECT_EQ(parsed.ValueAt(0).Int64Value(), 9007199254740993);
    EXPECT_EQ(parsed.ValueAt(1).Int64Value(), INT64_MAX);
    EXPECT_EQ(parsed.ValueAt(2).Int64Value(), INT64_MIN);
    EXPECT_EQ(parsed.ValueAt(3).UInt64Value(), UINT64_MAX);
    EXPECT_EQ(parsed.ValueAt(4).Type(), Variant::TypeDouble);
    EXPECT_EQ(parsed.ValueAt(5).Type(), Variant::TypeString);
    EXPECT_EQ(parsed.ToString(), QStringLiteral(
        R"([9007199254740993,9223372036854775807,-9223372036854775808,18446744073709551615,1.5,"123"])"));

    JSONItem written;
    // The float must be written in its own shortest form; widened to double first, it would come
    // out as 0.10000000149011612.
    written.Add(0.1f);
    written.Add(std::uint32_t(4294967295u));
    written.Add(true);
    // The string holds a real tab, which is escaped on writing, while ü goes out as it is.
    written.Add(QStringLiteral("tab\there \"quoted\" ü"));
    EXPECT_EQ(written.ToString(), QStringLiteral(R"([0.1,4294967295,true,"tab\there \"quoted\" ü"])"));
}

TEST(JSONItem, WritesEscapesAndRealsAsTheJSONLibraryDoes)
{
    struct Case {
        Variant value;
        char const* text;
    };
    Case const cases[] = {
        {QStringLiteral("\"\\/"), R"("\"\\/")"},
        {QStringLiteral("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
        {QString(QChar(0)) + QChar(1) + QChar(0x1f) + QChar(0x7f), "\"\\u0000\\u0001\\u001f\x7f\""},
        {QString::fromUtf8("\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80"), "\"\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {1e300, "1e+300"},
        {1e-7, "1e-07"},
        {std::nan(""), "null"},
        {std::int64_t(INT64_MIN), "-9223372036854775808"},
        {std::uint64_t(UINT64_MAX), "18446744073709551615"},
    };
    for (Case const& c : cases) {
        JSONItem item;
        // The line feed in the key shows that member names are escaped by the same rules as
        // values.
        item.Value(QStringLiteral("k\n"), c.value);
        QByteArray const expected = QByteArray("{\"k\\n\":") + c.text + '}';
        EXPECT_EQ(item.ToUtf8(), expected) << c.text;
        EXPECT_EQ(item.ToString(), QString::fromUtf8(expected)) << c.text;
    }
}

TEST(JSONItem, ChildItemsAreSharedWithTheirParent)
{
    JSONItem root(QStringLiteral(R"({"list":[{"a":1}],"obj":{}})"));
    // Value hands out a Variant holding the shared child, so writing through it changes root
    // without putting the child back.
    root.Value(QStringLiteral("obj")).ObjectValue<JSONItem>()->Value(QStringLiteral("x"), 1);
    root.Value(QStringLiteral("list")).ObjectValue<JSONItem>()->ChildAt(0)->Value(QStringLiteral("b"), 2);
    EXPECT_EQ(root.ToString(), QStringLiteral(R"({"list":[{"a":1,"b":2}],"obj":{"x":1}})"));
}

TEST(JSONItem, ObjectAndArrayAccessFailLikeTheFramework)
{
    JSONItem array(QStringLiteral("[1,{}]"));
    EXPECT_TRUE(array.IsArray());
    // Counted from zero: two elements give 1.
    EXPECT_EQ(array.LastRowIndex(), 1);
    EXPECT_THROW(array.Keys(), ravik::JSONException);
    // Element 0 exists but is a number, not an item, so the cast fails; index 2 in the next check
    // is past the end.
    EXPECT_THROW(array.ChildAt(0), ravik::IllegalCastException);
    EXPECT_THROW(array.ValueAt(2), ravik::OutOfBoundsException);
    // Lookup answers with the default even on an array, where Keys throws.
    EXPECT_EQ(array.Lookup(QStringLiteral("x"), 5).Int64Value(), 5);

    JSONItem object;
    EXPECT_FALSE(object.IsArray());
    EXPECT_THROW(object.Value(QStringLiteral("missing")), ravik::KeyNotFoundException);
    EXPECT_FALSE(object.HasKey(QStringLiteral("missing")));
    object.Value(QStringLiteral("Type"), 1);
    EXPECT_FALSE(object.HasKey(QStringLiteral("type"))); // member names compare exactly
    // The item already has a member and so can no longer turn into an array, as the empty item
    // further down does.
    EXPECT_THROW(object.Add(1), ravik::JSONException);
    // Neither a Dictionary nor a Color has a JSON form, and both are refused when stored, not
    // later when written.
    EXPECT_THROW(object.Value(QStringLiteral("d"), std::make_shared<ravik::Dictionary>()), ravik::TypeMismatchException);
    EXPECT_THROW(object.Value(QStringLiteral("c"), ravik::Color()), ravik::TypeMismatchException);

    JSONItem empty;
    empty.Add(1); // an empty item becomes an array
    empty.Insert(0, 0);
    EXPECT_EQ(empty.ToString(), QStringLiteral("[0,1]"));
    // A parsed empty array remembers that it is one, while a new item is written as an object.
    EXPECT_EQ(JSONItem(QStringLiteral("[]")).ToString(), QStringLiteral("[]"));
    EXPECT_EQ(JSONItem().ToString(), QStringLiteral("{}"));
}

TEST(JSONItem, RefusesMalformedAndHostileDocuments)
{
    // A bare number or string is refused too: the outermost value must be an object or an array,
    // with nothing after it.
    for (char const* text : {"", "{", "{\"a\":}", "[1,]", "42", "\"text\"", "{\"a\":1} x"})
        EXPECT_THROW(JSONItem(QString::fromUtf8(text)), ravik::JSONException) << text;

    // The brackets are balanced, so only the depth limit can be the reason for the refusal. A
    // depth of 100 must still pass and come back unchanged.
    QString const deep = QString(JSONItem::MaxDepth + 10, QLatin1Char('[')) + QString(JSONItem::MaxDepth + 10, QLatin1Char(']'));
    EXPECT_THROW(JSONItem{deep}, ravik::JSONException);
    QString const fine = QString(100, QLatin1Char('[')) + QString(100, QLatin1Char(']'));
    EXPECT_EQ(JSONItem(fine).ToString(), fine);

    // An item that holds itself cannot be written out.
    auto cyclic = std::make_shared<JSONItem>();
    // The item now owns a pointer to itself, so writing it would never come to an end without a
    // check.
    cyclic->Value(QStringLiteral("self"), cyclic);
    EXPECT_THROW(cyclic->ToString(), ravik::JSONException);
    // Breaks the ownership cycle; otherwise the reference count would never reach zero and the
    // item would leak.
    cyclic->Remove(QStringLiteral("self"));
}
