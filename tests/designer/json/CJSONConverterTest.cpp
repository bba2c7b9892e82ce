/*
 * Checks that object graphs survive being written as JSON and read back. The writer numbers
 * objects from 1 as it meets them and writes a repeated object as a "ref" to its number, so the
 * reader has to count in exactly the same way. The fixture's helpers use a new converter for each
 * call and pass the document on as text. Further tests cover the hooks for classes with a form of
 * their own, reading into objects that already exist, malformed documents, unknown classes and the
 * limit on nesting.
 */
#include "designer/json/CJSONConverter.h"
#include "designer/json/myJasonConverter.h"
#include "ravik/core/Point.h"
#include "ravik/core/TextCompare.h"

#include "tests/designer/json/TestModels.h"
#include "tests/support/qt/QtTest.h"

using namespace ravik;
using namespace testmodel;

namespace {

class ConverterTest : public qvtest::QtTest {
protected:
    // Runs before each test, since the reader makes objects from the class names in the records.
    // Registration therefore has to bear being repeated within one process.
    void SetUp() override { registerModels(); }

    static QString write(std::shared_ptr<Object> const& root, QString const& exclude = {})
    {
        return myJasonConverter().toJSONItem(root, exclude)->ToString();
    }
    // Reads through the document's text, as designs are read from files.
    template <class T = Object>
    static std::shared_ptr<T> read(QString const& text)
    {
        std::shared_ptr<Object> const root = myJasonConverter().fromJSON(std::make_shared<JSONItem>(text));
        // The result is null both when nothing was made and when the object is of another class,
        // so tests check the pointer before they use it.
        return std::dynamic_pointer_cast<T>(root);
    }
    template <class T>
    static std::shared_ptr<T> roundTrip(std::shared_ptr<T> const& root)
    {
        return read<T>(write(root));
    }
    static std::shared_ptr<TElement> element(QString const& name)
    {
        auto e = std::make_shared<TElement>();
        e->name = name;
        return e;
    }
    template <class T>
    static std::shared_ptr<T> at(Array const& array, qsizetype i)
    {
        return array.At(i).ObjectValue<T>();
    }
};

// Counts the hook calls of the generic converter.
class CountingConverter : public CJSONConverter {
public:
    int customToJSONCalls = 0;

protected:
    // Null declines the object, and the converter goes on to write the usual record with its
    // properties.
    std::shared_ptr<JSONItem> customToJSON(std::shared_ptr<Object> const&) override
    {
        ++customToJSONCalls;
        return nullptr;
    }
    std::shared_ptr<Object> requestObjectByName(QString const& name) override
    {
        return same(name, QStringLiteral("TSelfWritten")) ? std::make_shared<TSelfWritten>() : nullptr;
    }
};

TEST_F(ConverterTest, WritesObjectRecordsWithPropertiesInNameOrder)
{
    auto root = element(QStringLiteral("123"));
    root->number = 7;
    root->ratio = 0.5;
    root->visible = true;
    root->colour = Color::RGB(255, 0, 0);
    root->amount = Currency::FromString(QStringLiteral("12.5"));
    root->when = DateTime(2021, 3, 4, 5, 6, 7);
    // The root is object number 1, so this link to itself is written as {"ref":1}. The link back
    // from the nested element gives the same reference.
    root->link = root;
    root->anything = element(QString());
    std::static_pointer_cast<TElement>(root->anything)->link = root;

    // The nested element keeps its defaults and so shows how they are written: a null link, 0,
    // 0.0, false and the first day of 2000. It stands early in the text because "anything" comes
    // second in name order.
    EXPECT_EQ(write(root),
              QStringLiteral(
                  R"({"value":{"amount":"12.5","anything":{"value":{"amount":"0","anything":null,"backImage":null,)"
                  R"("colour":"&h00000000","link":{"ref":1},"name":"","number":0,"ratio":0.0,"visible":false,)"
                  R"("when":"2000-01-01 00:00:00"},"type":"TElement"},"backImage":null,"colour":"&h00FF0000",)"
                  R"("link":{"ref":1},"name":"123","number":7,"ratio":0.5,"visible":true,)"
                  R"("when":"2021-03-04 05:06:07"},"type":"TElement"})"));
    root->link = nullptr; // the cycle would outlive the test
    root->anything = nullptr;
}

TEST_F(ConverterTest, SharedObjectsAndCyclesComeBackAsOneObject)
{
    auto page = std::make_shared<TPage>();
    auto a = element(QStringLiteral("a"));
    a->link = a;
    // Two separate elements with equal names: sharing must be decided by identity, not by content,
    // so they have to come back as two objects.
    auto b = element(QStringLiteral("same"));
    auto c = element(QStringLiteral("same"));
    auto keyObject = element(QStringLiteral("key"));
    auto dict = std::make_shared<Dictionary>();
    dict->Value(QStringLiteral("x"), b);
    dict->Value(keyObject, 5);
    // The list holds the dictionary and a twice each and ends with a null. Positions 3 and 4 must
    // therefore become references and position 5 an empty entry.
    for (Variant const& v : {Variant(a), Variant(dict), Variant(c), Variant(dict), Variant(a), Variant()})
        page->elements->Add(v);
    page->grid->Value(QStringLiteral("first"), a);

    // page 1, a 2, dict 3, b 4, keyObject 5, c 6, grid 7.
    auto const document = myJasonConverter().toJSONItem(page, {});
    auto const elements = document->Value(QStringLiteral("value")).ObjectValue<JSONItem>()->Value(QStringLiteral("elements")).ObjectValue<JSONItem>();
    EXPECT_EQ(elements->ChildAt(0)->Value(QStringLiteral("value")).ObjectValue<JSONItem>()->Value(QStringLiteral("link")).ObjectValue<JSONItem>()->ToString(),
              QStringLiteral(R"({"ref":2})"));
    // The second entry of the dictionary is the one whose key is an object, which the record marks
    // with the key type 9.
    EXPECT_EQ(elements->ChildAt(1)->Value(QStringLiteral("dict")).ObjectValue<JSONItem>()->ChildAt(1)->Value(QStringLiteral("kt")).Int64Value(), 9);
    EXPECT_EQ(elements->ChildAt(2)->Value(QStringLiteral("type")).StringValue(), QStringLiteral("TElement"));
    EXPECT_EQ(elements->ChildAt(3)->ToString(), QStringLiteral(R"({"ref":3})"));
    EXPECT_EQ(elements->ChildAt(4)->ToString(), QStringLiteral(R"({"ref":2})"));
    EXPECT_TRUE(elements->ValueAt(5).IsNull());

    auto const back = read<TPage>(document->ToString());
    ASSERT_NE(back, nullptr);
    Array const& list = *back->elements;
    ASSERT_EQ(list.Count(), 6);
    auto const backA = at<TElement>(list, 0);
    EXPECT_EQ(backA->link, backA);
    EXPECT_EQ(at<TElement>(list, 4), backA);
    auto const backDict = at<Dictionary>(list, 1);
    EXPECT_EQ(at<Dictionary>(list, 3), backDict);
    auto const backB = backDict->Value(QStringLiteral("x")).ObjectValue<TElement>();
    auto const backC = at<TElement>(list, 2);
    EXPECT_NE(backB, backC);
    EXPECT_EQ(backC->name, QStringLiteral("same"));
    // The object key is found at index 1 again, so the order of the entries is kept as well.
    EXPECT_EQ(backDict->Keys()[1].ObjectValue<TElement>()->name, QStringLiteral("key"));
    EXPECT_TRUE(list.At(5).IsNull());
    EXPECT_EQ(back->grid->Value(QStringLiteral("first")).ObjectValue<TElement>(), backA);
    // Both elements point to themselves through shared pointers and would never be freed unless
    // the links are cleared.
    a->link = nullptr;
    backA->link = nullptr;
}

TEST_F(ConverterTest, TypedArraysAndScalarsKeepTheirValues)
{
    auto page = std::make_shared<TPage>();
    page->title = QStringLiteral("123");
    // The codes are unsigned 32-bit numbers in the document: -1 is written as 4294967295, which is
    // 2^32 - 1.
    for (Variant const& v : {Variant(-1), Variant(7)})
        page->codes->Add(v);
    for (Variant const& v : {Variant(std::int64_t(1) << 62), Variant(-5)})
        page->big->Add(v);
    page->singles->Add(0.1f);
    for (Variant const& v : {Variant(1e300), Variant(-0.25)})
        page->doubles->Add(v);
    // The last amount has eighteen digits, more than a double can hold exactly, so a detour
    // through floating point would show as a difference.
    for (char const* amount : {"12.3456", "-3", "92233720368547.5807"})
        page->amounts->Add(Currency::FromString(QString::fromUtf8(amount)));
    // A text that looks like a number, one full of JSON punctuation and an empty one must all come
    // back as the same text.
    for (char const* text : {"123", "a\"b{c},", ""})
        page->texts->Add(text);
    for (bool flag : {true, false})
        page->flags->Add(flag);
    // The second colour has 80 in its leading byte where the first has 00, so the loss of that
    // byte would be noticed.
    for (Color colour : {Color::RGB(255, 0, 0), Color(0x80112233)})
        page->colours->Add(colour);
    page->dates->Add(DateTime(2021, 3, 4, 5, 6, 7));
    page->dates->Add(Variant());
    page->loose->Add(1);

    QString const text = write(page);
    EXPECT_TRUE(text.contains(QStringLiteral(R"("codes":[4294967295,7])"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("loose":[])")));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("title":"123")")));
    EXPECT_FALSE(text.contains(QStringLiteral("count")));

    auto const back = read<TPage>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title, QStringLiteral("123"));
    for (auto [name, original, copy] :
         {std::tuple{"codes", page->codes, back->codes}, std::tuple{"big", page->big, back->big},
          std::tuple{"singles", page->singles, back->singles}, std::tuple{"doubles", page->doubles, back->doubles},
          std::tuple{"amounts", page->amounts, back->amounts}, std::tuple{"texts", page->texts, back->texts},
          std::tuple{"flags", page->flags, back->flags}, std::tuple{"colours", page->colours, back->colours},
          std::tuple{"dates", page->dates, back->dates}}) {
        // The counts are asserted first, so that a copy that is too short ends the test before the
        // loop reads past its end.
        ASSERT_EQ(copy->Count(), original->Count()) << name;
        for (qsizetype i = 0; i < original->Count(); ++i)
            EXPECT_EQ(copy->At(i), original->At(i)) << name << " " << i;
    }
    // An array outside the format is written empty and keeps what it held.
    EXPECT_EQ(back->loose->Count(), 0);
}

TEST_F(ConverterTest, DictionariesKeepTypedKeysAndValues)
{
    auto const nested = std::make_shared<Dictionary>();
    nested->Value(QStringLiteral("inner"), 1);
    auto const numbers = std::make_shared<Array>(Variant::TypeInt64);
    numbers->Add(3);
    auto const keyObject = element(QStringLiteral("k"));
    // The same table fills the dictionary and checks the copy. Entries are paired by index, so the
    // test also relies on the dictionary keeping the order in which they were added.
    struct Entry {
        Variant key;
        Variant value;
    } const entries[] = {
        {std::int64_t(5), true},
        {QStringLiteral("text"), QStringLiteral("True")},
        {Color::RGB(255, 0, 0), Currency::FromString(QStringLiteral("-1.5"))},
        {2.5, DateTime(1999, 12, 31, 23, 59, 58)},
        {false, Color::RGB(0, 0, 255, 128)},
        {keyObject, nested},
        {QStringLiteral("numbers"), numbers},
        {QStringLiteral("nil"), Variant()},
        {QStringLiteral("ratio"), 0.1f},
    };
    auto dict = std::make_shared<Dictionary>();
    for (Entry const& e : entries)
        dict->Value(e.key, e.value);
    auto holder = element(QStringLiteral("holder"));
    holder->anything = dict;

    auto const back = roundTrip(holder)->anything;
    // The class is asserted before the static_cast, which does no check of its own.
    ASSERT_TRUE(Variant(back).IsA<Dictionary>());
    auto const& copy = static_cast<Dictionary const&>(*back);
    ASSERT_EQ(copy.KeyCount(), qsizetype(std::size(entries)));
    for (qsizetype i = 0; i < copy.KeyCount(); ++i) {
        Entry const& e = entries[i];
        Variant const key = copy.Key(i);
        Variant const value = copy.Value(key);
        if (e.key.IsObject()) {
            // Reading makes a new key object, so it can only be recognised by its name and not by
            // comparing pointers.
            EXPECT_EQ(key.ObjectValue<TElement>()->name, QStringLiteral("k"));
        } else {
            EXPECT_TRUE(Dictionary::SameKey(key, e.key)) << i;
            // The type is compared on its own, so the key 5 has to return as a 64-bit integer and
            // not merely as an equal number.
            EXPECT_EQ(key.Type(), e.key.Type()) << i;
        }
        if (e.value.IsA<Dictionary>()) {
            EXPECT_EQ(value.ObjectValue<Dictionary>()->Value(QStringLiteral("inner")).Int64Value(), 1);
        } else if (e.value.IsArray()) {
            ASSERT_EQ(value.ArrayValue()->ElementType(), Variant::TypeInt64);
            EXPECT_EQ(value.ArrayValue()->At(0), Variant(std::int64_t(3)));
        } else if (e.value.Type() == Variant::TypeSingle) {
            // The value is compared after conversion to single precision, so this branch does not
            // demand that it still has the type Single.
            EXPECT_EQ(value.SingleValue(), 0.1f);
        } else {
            EXPECT_EQ(value, e.value) << i; // the text "True" stays text
        }
    }
}

TEST_F(ConverterTest, ExcludeListLeavesOutRootPropertiesOnly)
{
    auto root = element(QStringLiteral("root"));
    root->link = element(QStringLiteral("child"));
    auto const names = [](QString const& text) {
        auto const value = JSONItem(text).Value(QStringLiteral("value")).ObjectValue<JSONItem>();
        return value->Keys();
    };
    // The list is split at the commas only. "NAME" matches in another letter case, " number" fails
    // because of its space, and the empty item has no effect.
    QStringList const rootNames = names(write(root, QStringLiteral("NAME, number,,when")));
    EXPECT_FALSE(rootNames.contains(QStringLiteral("name")));
    EXPECT_TRUE(rootNames.contains(QStringLiteral("number"))); // " number" does not match
    EXPECT_FALSE(rootNames.contains(QStringLiteral("when")));
    // The root's name is left out here, but the linked element is not the root and keeps its own.
    auto const child = JSONItem(write(root, QStringLiteral("name")))
                           .Value(QStringLiteral("value")).ObjectValue<JSONItem>()
                           ->Value(QStringLiteral("link")).ObjectValue<JSONItem>();
    EXPECT_EQ(child->Value(QStringLiteral("value")).ObjectValue<JSONItem>()->Value(QStringLiteral("name")).StringValue(),
              QStringLiteral("child"));
}

TEST_F(ConverterTest, WritesTheKeptObjectWhenGivenNone)
{
    // With neither a kept object nor one passed in there is nothing to write, and the result is
    // null.
    EXPECT_EQ(CJSONConverter().toJSONItem(nullptr, {}), nullptr);
    auto root = element(QStringLiteral("kept"));
    myJasonConverter converter(root);
    QString const first = converter.toJSONItem(nullptr, {})->ToString();
    EXPECT_EQ(first, write(root));
    EXPECT_EQ(converter.toJSONItem(nullptr, {})->ToString(), first); // numbering restarts at 1
}

TEST_F(ConverterTest, ClassesThatWriteThemselvesBypassTheHook)
{
    auto own = std::make_shared<TSelfWritten>();
    own->text = QStringLiteral("mine");
    auto holder = element(QStringLiteral("holder"));
    holder->anything = own;
    holder->link = element(QStringLiteral("plain"));

    CountingConverter converter;
    QString const text = converter.toJSONItem(holder, {})->ToString();
    EXPECT_EQ(converter.customToJSONCalls, 2); // holder and link, not the self-written object
    EXPECT_TRUE(text.contains(QStringLiteral(R"("anything":{"custom":{"t":"mine"},"type":"TSelfWritten"})")));
    EXPECT_EQ(roundTrip(holder)->anything->GetTypeInfo().Name(), QStringLiteral("TSelfWritten"));
    EXPECT_EQ(std::static_pointer_cast<TSelfWritten>(roundTrip(holder)->anything)->text, QStringLiteral("mine"));

    // The class now declines to write itself, so the same object goes out as an ordinary record
    // with its properties under "value".
    own->writeOwnForm = false;
    EXPECT_TRUE(converter.toJSONItem(holder, {})->ToString().contains(
        QStringLiteral(R"("anything":{"value":{"text":"mine"},"type":"TSelfWritten"})")));
}

TEST_F(ConverterTest, ReaderFillsWhatTheSlotsAlreadyHold)
{
    // The page's grid exists from construction and is filled in place, even
    // when the record names another class.
    auto const page = read<TPage>(QStringLiteral(
        R"({"value":{"grid":{"dict":[{"k":"a","kt":8,"v":1,"vt":3}],"value":{"brightness":3},"type":"TElement"},)"
        R"("TITLE":{"x":1},"texts":["a"]},"type":"Pages.TPage"})"));
    ASSERT_NE(page, nullptr);
    // The number from "value" and the entry from "dict" both end up in the grid the page already
    // had, although the record calls itself a TElement.
    EXPECT_EQ(page->grid->brightness, 3);
    EXPECT_EQ(page->grid->Value(QStringLiteral("A")).Int64Value(), 1);
    // The document says "TITLE" and still reaches the property title, so names match in any letter
    // case.
    EXPECT_EQ(page->title, QStringLiteral(R"("x":1)")); // a JSON object into a text, less its braces
    EXPECT_EQ(page->texts->At(0).StringValue(), QStringLiteral("a"));

    auto const e = read<TElement>(QStringLiteral(
        R"({"value":{"anything":{"ref":1},"link":5,"number":"12","colour":"&h00ff0000"},"type":"telement"})"));
    ASSERT_NE(e, nullptr);
    // Number 1 is the root itself, which is already known while its own properties are being read.
    EXPECT_EQ(e->anything, e);
    // A plain number where an object belongs leaves the link empty and does not fail the read.
    EXPECT_EQ(e->link, nullptr);
    EXPECT_EQ(e->number, 12);
    EXPECT_EQ(e->colour, Color::RGB(255, 0, 0));
    EXPECT_EQ(e->when, DateTime(2000, 1, 1)); // not in the document: unchanged
    e->anything = nullptr;

    // Reference records win over every other member; other "ref" values
    // are no reference.
    auto const r = read<TElement>(QStringLiteral(
        R"({"value":{"link":{"value":{"name":"inner"},"type":"TElement"},"anything":{"ref":2,"type":"Dictionary"}},"type":"TElement"})"));
    // The linked record comes first and gets number 2 after the root. The reference to 2 therefore
    // yields that element, even though the referring record also names the class Dictionary.
    EXPECT_EQ(r->anything, r->link);
    // A text reads as the number it holds, and as 0 when it holds none.
    for (char const* ref : {"0", "-1", "null", R"("x")", R"("")", R"("-3")"}) {
        auto const plain = read<TElement>(QStringLiteral(R"({"ref":%1,"value":{"name":"p"},"type":"TElement"})").arg(QLatin1String(ref)));
        ASSERT_NE(plain, nullptr) << ref;
        EXPECT_EQ(plain->name, QStringLiteral("p"));
    }
    // Without a usable reference there is no class name left to make an object from, so the result
    // is null.
    EXPECT_EQ(read(QStringLiteral(R"({"ref":"x"})")), nullptr);
    // The text "1" holds a positive number and so is a valid reference to the root.
    auto const self = read<TElement>(QStringLiteral(R"({"value":{"anything":{"ref":"1"}},"type":"TElement"})"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->anything, self);
    self->anything = nullptr;
    EXPECT_NE(read<Dictionary>(QStringLiteral(R"({"dict":[],"value":{},"type":"dictionary"})")), nullptr);
    auto const point = read<Point>(QStringLiteral(R"({"value":{"X":1.5,"Y":-2},"type":"Ravik.Point"})"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->X, 1.5);
    EXPECT_EQ(point->Y, -2);
    // A document whose top level is an array is no object record, and the reader hands back a
    // JSONItem.
    EXPECT_EQ(myJasonConverter().fromJSON(std::make_shared<JSONItem>(QStringLiteral("[1]")))->GetTypeInfo().Name(),
              QStringLiteral("JSONItem"));
}

TEST_F(ConverterTest, MalformedDocumentsFailTheRead)
{
    // Pairs a document with the kind of exception that reading it must raise. For instance,
    // {"ref":1} names an object before any has been read, and the entry with "k", "v" and "vt"
    // lacks the key type "kt".
    struct Case {
        char const* document;
        char const* expected;
    } const cases[] = {
        {R"({"ref":1})", "KeyNotFound"},
        {R"({"value":{"link":{"ref":2}},"type":"TElement"})", "KeyNotFound"},
        {R"({"value":{"link":{"ref":99999999999}},"type":"TElement"})", "KeyNotFound"},
        {R"({"type":"TElement"})", "NilObject"},
        {R"({"value":[],"type":"TElement"})", "JSON"},
        {R"({"value":{},"type":"Dictionary"})", "NilObject"},
        {R"({"dict":[5],"value":{},"type":"Dictionary"})", "IllegalCast"},
        {R"({"dict":[{"k":1,"v":2,"vt":3}],"value":{},"type":"Dictionary"})", "KeyNotFound"},
        {R"({"custom":5,"type":"TElement"})", "IllegalCast"},
        {R"({"value":{"codes":5},"type":"Pages.TPage"})", "NilObject"},
        {R"({"value":{"grid":5},"type":"Pages.TPage"})", "IllegalCast"},
        {R"({"value":{"number":"many"},"type":"TElement"})", "TypeMismatch"},
        {R"({"value":{"dates":["soon"]},"type":"Pages.TPage"})", "UnsupportedFormat"},
    };
    // Each handler compares the expected name with its own kind, so the wrong exception fails with
    // the document in the message. An exception of a kind not caught here leaves the test and
    // fails it as a whole.
    for (Case const& c : cases) {
        try {
            read(QString::fromUtf8(c.document));
            ADD_FAILURE() << c.document << " was read";
        } catch (KeyNotFoundException const&) {
            EXPECT_STREQ(c.expected, "KeyNotFound") << c.document;
        } catch (NilObjectException const&) {
            EXPECT_STREQ(c.expected, "NilObject") << c.document;
        } catch (IllegalCastException const&) {
            EXPECT_STREQ(c.expected, "IllegalCast") << c.document;
        } catch (JSONException const&) {
            EXPECT_STREQ(c.expected, "JSON") << c.document;
        } catch (TypeMismatchException const&) {
            EXPECT_STREQ(c.expected, "TypeMismatch") << c.document;
        } catch (UnsupportedFormatException const&) {
            EXPECT_STREQ(c.expected, "UnsupportedFormat") << c.document;
        }
    }
}

TEST_F(ConverterTest, NumberingStaysInStepOverRecordsThatAreNotRebuilt)
{
    // Each document holds, before the element "x", records the reader does
    // not rebuild; the writer numbered them, so {"ref":5} is "x".
    char const* const skipped[] = {
        // a class nobody makes, with an object inside
        R"({"value":{"link":{"value":{},"type":"TElement"}},"type":"Gone"},{"value":{},"type":"TElement"})",
        // a property the class no longer has, holding two records
        R"({"value":{"removed":[{"value":{},"type":"TElement"},{"value":{},"type":"TElement"}]},"type":"TElement"})",
        // a custom record nobody decodes, and a record inside a text property
        R"({"custom":{"value":{},"type":"TElement"},"type":"TElement"},{"value":{"name":{"value":{},"type":"TElement"}},"type":"TElement"})",
    };
    // In the first document the page is 1, the unknown object 2, the element inside it 3 and the
    // next element 4, so "x" is 5. In the second, the element is 2 and the two records under the
    // removed property are 3 and 4, which again makes "x" 5.
    for (char const* before : skipped) {
        QString const document =
            QStringLiteral(R"({"value":{"elements":[%1,{"value":{"name":"x"},"type":"TElement"},{"ref":5}]},"type":"Pages.TPage"})")
                .arg(QString::fromUtf8(before));
        auto const page = read<TPage>(document);
        ASSERT_NE(page, nullptr) << before;
        Array const& list = *page->elements;
        // Counted from the end, because the number of entries ahead of "x" differs between the
        // documents.
        auto const x = at<TElement>(list, list.Count() - 2);
        ASSERT_NE(x, nullptr) << before;
        EXPECT_EQ(x->name, QStringLiteral("x")) << before;
        EXPECT_EQ(at<TElement>(list, list.Count() - 1), x) << before;
    }
}

TEST_F(ConverterTest, MakesObjectsOnlyOfTheClassesItIsGiven)
{
    // Known to the class registry, but not a class documents may name.
    EXPECT_EQ(read(QStringLiteral(R"({"value":{"name":"n"},"type":"TUnlisted"})")), nullptr);
    // The registry itself can make this class, so the null above comes from the converter's own
    // choice of classes.
    EXPECT_NE(Introspection::CreateObject(QStringLiteral("TUnlisted")), nullptr);
    // The generic converter makes only the built-in classes.
    CJSONConverter generic;
    EXPECT_EQ(generic.fromJSON(std::make_shared<JSONItem>(QStringLiteral(R"({"value":{},"type":"TElement"})"))), nullptr);
    auto const e = read<TElement>(QStringLiteral(
        R"({"value":{"link":{"value":{"name":"n"},"type":"TUnlisted"},"name":"kept"},"type":"TElement"})"));
    ASSERT_NE(e, nullptr);
    // An inner record of a class that is not offered leaves only its own slot empty; the
    // properties after it are still read.
    EXPECT_EQ(e->link, nullptr);
    EXPECT_EQ(e->name, QStringLiteral("kept"));
}

TEST_F(ConverterTest, NestingIsCappedWhenWritingAndReading)
{
    // A chain of 300 elements nests 600 levels deep.
    auto head = element(QStringLiteral("0"));
    // Each element adds two levels, its record and the "value" object within, which is how 300
    // elements come to 600 levels.
    auto tail = head;
    for (int i = 1; i < 300; ++i) {
        tail->link = element(QString::number(i));
        tail = tail->link;
    }
    EXPECT_THROW(myJasonConverter().toJSONItem(head, {}), JSONException);

    // A document built in memory may even hold itself.
    auto record = std::make_shared<JSONItem>();
    auto value = std::make_shared<JSONItem>();
    // The record holds the value and the value holds the record again as its link, so following it
    // would never come to an end. Only the cap on depth stops the reader, which then throws.
    value->Value(QStringLiteral("link"), Variant(record));
    record->Value(QStringLiteral("value"), Variant(value));
    record->Value(QStringLiteral("type"), QStringLiteral("TElement"));
    EXPECT_THROW(myJasonConverter().fromJSON(record), JSONException);
    value->Remove(QStringLiteral("link")); // breaks the cycle so the items can go
}

} // namespace
