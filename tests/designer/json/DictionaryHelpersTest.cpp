/*
 * Nested Dictionary trees are turned into JSON, laid out as text, read back and copied, and the
 * results are compared with exact text or object identity. The inputs come from tree(), whose
 * calls can be nested to any depth. Two tests look at one conversion alone; the ToDictionary test
 * also chains toJSON, toFormatted and toDictionary, because that trip turns numbers and booleans
 * into text while keys and nesting survive. No state is shared between the tests.
 */
#include "designer/json/DictionaryHelpers.h"

#include "ravik/core/Array.h"
#include "ravik/core/FolderItem.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ravik;

namespace {

// Entries are stored in the order of the list, and the expected JSON texts below rely on that
// order. A nested tree() call yields a shared pointer that becomes a Variant, so one expression
// can describe a whole tree.
std::shared_ptr<Dictionary> tree(std::initializer_list<std::pair<char const*, Variant>> entries)
{
    auto d = std::make_shared<Dictionary>();
    // Value with two arguments stores an entry; with the key alone, as in the tests, it reads one.
    for (auto const& [key, value] : entries)
        d->Value(QString::fromUtf8(key), value);
    return d;
}

} // namespace

TEST(DictionaryHelpers, ToJSONKeepsDictionariesAndWritesEveryLeafAsText)
{
    // The array and the FolderItem further down stand for objects that have no text form in the
    // result.
    auto const array = std::make_shared<Array>(Variant::TypeInt64);
    auto const source = tree({{"a", 1},
                              {"b", true},
                              {"c", tree({{"d", "x"}, {"e", array}, {"f", Variant()}})},
                              {"colour", Color::RGB(255, 0, 0)},
                              {"ratio", 0.25},
                              {"folder", std::make_shared<FolderItem>(QStringLiteral("/tmp"))},
                              {"Secret", "s"}});
    // The keys "e" and "folder" are left out together with their values, while the null under "f"
    // stays as an empty string. The colour has eight hex digits with alpha first, so opaque red is
    // 00 FF 00 00.
    EXPECT_EQ(Globals::toJSON(source, QString())->ToString(),
              QStringLiteral(R"({"a":"1","b":"True","c":{"d":"x","f":""},"colour":"&h00FF0000","ratio":"0.25",)"
                             R"("Secret":"s"})"));
    // The exclude list applies at every depth, letter case ignored.
    EXPECT_EQ(Globals::toJSON(source, QStringLiteral("secret,D,ratio"))->ToString(),
              QStringLiteral(R"({"a":"1","b":"True","c":{"f":""},"colour":"&h00FF0000"})"));
    // A null source is an error here, whereas DictionaryCopy answers null with null.
    EXPECT_THROW(Globals::toJSON(nullptr, QString()), NilObjectException);
}

TEST(DictionaryHelpers, ToFormattedLaysOutOneMemberPerLine)
{
    QString const tab = QStringLiteral("\t");
    // Lines end in a bare carriage return, without a line feed.
    QString const cr = QStringLiteral("\r");
    auto const file = tree({{"PrefsFileVersion", "1"}, {"Preferences", tree({{"OTASpeed", "4096"}})}});
    // A nested object puts its brace on a new line below the key, at the key's depth:
    // "Preferences": sits behind one tab, its brace behind one tab, and OTASpeed behind two. The
    // last brace is followed by a line end too.
    EXPECT_EQ(Globals::toFormatted(Globals::toJSON(file, QString())),
              "{" + cr + tab + R"("PrefsFileVersion":"1",)" + cr + tab + R"("Preferences":)" + cr + tab + "{" + cr
                  + tab + tab + R"("OTASpeed":"4096")" + cr + tab + "}" + cr + "}" + cr);
    // An empty object still takes two lines, one for each brace.
    EXPECT_EQ(Globals::toFormatted(std::make_shared<JSONItem>()), "{" + cr + "}" + cr);

    // Numbers, arrays and literals stay on their line; braces and commas
    // inside strings are left alone; a comma after "}" stays with it.
    QString const json =
        QStringLiteral(R"({"n":1,"a":[1,"x","y"],"s":"{\",}","o":{"t":true},"z":null})");
    QString const formatted = Globals::toFormatted(std::make_shared<JSONItem>(json));
    // A comma breaks the line when it directly follows a closing quote or a closing brace. The
    // commas after 1 and after ] therefore leave the next member on the same line, while the one
    // after "x" splits the array. The escaped quote before a comma inside "s" must not count as
    // the end of the string.
    EXPECT_EQ(formatted, "{" + cr + tab + R"("n":1,"a":[1,"x",)" + cr + tab + R"("y"],"s":"{\",}",)" + cr + tab
                             + R"("o":)" + cr + tab + "{" + cr + tab + tab + R"("t":true)" + cr + tab + "}," + cr + tab
                             + R"("z":null)" + cr + "}" + cr);
    // The layout adds nothing but white space between tokens, so parsing it gives back the compact
    // text.
    EXPECT_EQ(JSONItem(formatted).ToString(), json);
}

TEST(DictionaryHelpers, ToDictionaryRebuildsTheTreeWithArraysByIndex)
{
    auto const d = Globals::toDictionary(std::make_shared<JSONItem>(
        QStringLiteral(R"({"list":[{"a":1},["x","y"],"t"],"nil":null,"n":5,"empty":{},"none":[]})")));
    auto const list = d->Value(QStringLiteral("list")).ObjectValue<Dictionary>();
    ASSERT_EQ(list->KeyCount(), 3);
    // Array positions become text keys, so "0" is compared as a string and not as a number.
    EXPECT_EQ(list->Key(0), Variant(QStringLiteral("0")));
    // Looking up "A" finds "a", since keys ignore letter case. Read straight from JSON, the number
    // stays an integer.
    EXPECT_EQ(list->Value(QStringLiteral("0")).ObjectValue<Dictionary>()->Value(QStringLiteral("A")), Variant(std::int64_t(1)));
    EXPECT_EQ(list->Value(QStringLiteral("1")).ObjectValue<Dictionary>()->Value(QStringLiteral("1")), Variant(QStringLiteral("y")));
    EXPECT_EQ(list->Value(QStringLiteral("2")), Variant(QStringLiteral("t")));
    // HasKey tells a stored null apart from a key that was dropped.
    EXPECT_TRUE(d->HasKey(QStringLiteral("nil")));
    EXPECT_TRUE(d->Value(QStringLiteral("nil")).IsNull());
    // An empty object and an empty array both become an empty Dictionary, so the difference
    // between them is lost after reading.
    EXPECT_EQ(d->Value(QStringLiteral("empty")).ObjectValue<Dictionary>()->KeyCount(), 0);
    EXPECT_EQ(d->Value(QStringLiteral("none")).ObjectValue<Dictionary>()->KeyCount(), 0);

    // Written, laid out and read back: same keys and nesting, leaves as text.
    auto const source = tree({{"i", 42}, {"b", false}, {"sub", tree({{"x", 1.5}, {"deeper", tree({})}})}});
    auto const back = Globals::toDictionary(std::make_shared<JSONItem>(
        Globals::toFormatted(Globals::toJSON(source, QString()))));
    // The leaves come back as text because toJSON wrote them so; toDictionary itself keeps
    // numbers, as the value under "a" showed.
    EXPECT_EQ(back->Value(QStringLiteral("i")), Variant(QStringLiteral("42")));
    EXPECT_EQ(back->Value(QStringLiteral("b")), Variant(QStringLiteral("False")));
    auto const sub = back->Value(QStringLiteral("sub")).ObjectValue<Dictionary>();
    EXPECT_EQ(sub->Value(QStringLiteral("x")), Variant(QStringLiteral("1.5")));
    EXPECT_EQ(sub->Value(QStringLiteral("deeper")).ObjectValue<Dictionary>()->KeyCount(), 0);
}

TEST(DictionaryHelpers, CopyMakesEveryDictionaryNewAndSharesOtherObjects)
{
    EXPECT_EQ(Globals::DictionaryCopy(nullptr, QString(), false), nullptr);
    auto const array = std::make_shared<Array>(Variant::TypeInt64);
    // Two levels of nesting are needed to tell a full copy from one that renews just the first
    // level.
    auto const nested = tree({{"leaf", 1}, {"deep", tree({{"x", 2}})}});
    auto const source = tree({{"nested", nested}, {"array", array}, {"skip", 3}});

    auto const copy = Globals::DictionaryCopy(source, QString(), false);
    auto const copiedNested = copy->Value(QStringLiteral("nested")).ObjectValue<Dictionary>();
    EXPECT_NE(copiedNested, nested);
    // The writes go into the copy at both levels; a Dictionary still shared with the source would
    // show them in the checks that follow.
    copiedNested->Value(QStringLiteral("added"), 1);
    copiedNested->Value(QStringLiteral("deep")).ObjectValue<Dictionary>()->Value(QStringLiteral("y"), 3);
    EXPECT_FALSE(nested->HasKey(QStringLiteral("added")));
    EXPECT_FALSE(nested->Value(QStringLiteral("deep")).ObjectValue<Dictionary>()->HasKey(QStringLiteral("y")));
    // This compares pointers: the copy holds the very same Array, so a change to its elements
    // shows in both trees.
    EXPECT_EQ(copy->Value(QStringLiteral("array")).ArrayValue(), array);

    // A key list names keys to leave out: at the top, or at every depth.
    auto const top = Globals::DictionaryCopy(source, QStringLiteral("SKIP,x"), false);
    // "SKIP" removes "skip" at the top, but "x" lies two levels down and stays while the last
    // argument is false.
    EXPECT_FALSE(top->HasKey(QStringLiteral("skip")));
    EXPECT_TRUE(top->Value(QStringLiteral("nested")).ObjectValue<Dictionary>()->Value(QStringLiteral("deep")).ObjectValue<Dictionary>()->HasKey(QStringLiteral("x")));
    auto const everywhere = Globals::DictionaryCopy(source, QStringLiteral("skip,x"), true);
    EXPECT_FALSE(everywhere->Value(QStringLiteral("nested")).ObjectValue<Dictionary>()->Value(QStringLiteral("deep")).ObjectValue<Dictionary>()->HasKey(QStringLiteral("x")));
}

TEST(DictionaryHelpers, FindKeyByValueIgnoresLetterCaseAndTakesTheFirst)
{
    auto const d = tree({{"one", "Alpha"}, {"two", "beta"}, {"three", "BETA"}, {"four", 4}});
    // "three" matches letter for letter, yet "two" comes earlier and wins.
    EXPECT_EQ(Globals::Dictionary_FindKeyByValue(d, QStringLiteral("BETA")), QStringLiteral("two"));
    // Values are compared as text, so the integer 4 is found by "4".
    EXPECT_EQ(Globals::Dictionary_FindKeyByValue(d, QStringLiteral("4")), QStringLiteral("four"));
    // No match gives an empty string rather than an exception.
    EXPECT_EQ(Globals::Dictionary_FindKeyByValue(d, QStringLiteral("gamma")), QString());
}
