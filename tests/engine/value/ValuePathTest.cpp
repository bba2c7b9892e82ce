/*
 * Indexes PNewValue values by key and by path and checks what comes back and what the value looks
 * like afterwards. A key that starts with a colon is walked step by step, names and bracketed
 * indexes alike, while other keys are taken whole. Indexing an open container also builds it: a
 * step that finds nothing creates a slot and hands back a reference to it, so a mere read can
 * change the value. A refused step gives an error value instead, which isLookupError recognises. A
 * few tests go below the operators and drive RegisterFind with a hand-made register.
 */
#include "engine/value/PNewValue.h"
#include "engine/value/ValueText.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qv2core;

namespace {

using qvtest::text;

// Closed maps, indexes out of reach and steps beyond a byte are all expected to give this one
// error, so the whole printed text is compared and not just the type.
bool isLookupError(PNewValue const& v)
{
    return v.Type() == V_ERROR && text(v) == "ErrorCode:2(cannot add to const map)";
}

} // namespace

TEST(ValuePath, ReadingAPathCreatesWhatIsMissing)
{
    PNewValue map(V_MAP);
    // The result is kept in a variable because it is a reference to the new slot: assigning 5 to b
    // below changes the map and not just b.
    PNewValue b = map[":a.b"];
    EXPECT_EQ(b.kind(), K_REF);
    b = 5;
    EXPECT_EQ(map[":a"].Type(), V_MAP);
    EXPECT_EQ(static_cast<int>(map[":a.b"]), 5);
}

TEST(ValuePath, AColonPathReadsTheSameFromAnyKindOfKeyText)
{
    PNewValue v(V_MAP);
    v[":a.b"] = "ab";
    // Index 1 on a list that does not exist yet leaves element 0 empty until the next line fills
    // it.
    v[":a.list[1].x"] = "deep";
    v[":a.list[0]"] = "first";
    // This name has 31 characters, more than common std::string implementations keep inside the
    // object, so a key held on the heap is walked as well.
    v[":a_name_longer_than_a_short_text.k"] = "long";
    v[":n[0][1]"] = "nested";
    struct Case {
        char const* path;
        char const* expected;
    };
    // Dots are lenient: one in front, one at the end, or none after a closing bracket leads to the
    // same element.
    for (Case const& c : {Case{":a.b", "ab"}, Case{":.a.b", "ab"}, Case{":a.list[0]", "first"},
                          Case{":a.list[1].x", "deep"}, Case{":a.list[1]x", "deep"}, Case{":a.list[1].x.", "deep"},
                          Case{":a_name_longer_than_a_short_text.k", "long"}, Case{":n[0][1]", "nested"}}) {
        // Each path goes in once as characters and once as a std::string, and both must reach the
        // same element.
        EXPECT_EQ(text(v[c.path]), c.expected) << c.path;
        EXPECT_EQ(text(v[std::string(c.path)]), c.expected) << c.path;
    }
    // The map must be closed before these reads, since on an open map reading ":nothing.here"
    // would create both names instead of giving an error.
    v.setClosed(true);
    for (char const* missing : {":", ":nothing.here", ":[7]"}) {
        EXPECT_EQ(v[missing].Type(), V_ERROR) << missing;
        EXPECT_EQ(v[std::string(missing)].Type(), V_ERROR) << missing;
    }
}

TEST(ValuePath, APlainKeyReadsAndCreatesTheSameThroughAReference)
{
    PNewValue map(V_MAP);
    map[":a.k"] = "kept";
    // held refers to the map stored under "a", so the plain keys below are looked up in that map,
    // and "added" becomes visible through the outer one.
    PNewValue held = map["a"];
    ASSERT_EQ(held.kind(), K_REF);
    EXPECT_EQ(text(held["k"]), "kept");
    held["added"] = 3;
    EXPECT_EQ(static_cast<int>(map[":a.added"]), 3);

    PNewValue closed(V_MAP);
    closed["k"] = 1;
    closed.setClosed(true);
    // Being closed belongs to the target, so a reference made afterwards is refused too. The size
    // of 1 shows that the refused read left no entry behind.
    PNewValue reference(&closed);
    EXPECT_EQ(static_cast<int>(reference["k"]), 1);
    EXPECT_EQ(reference["missing"].Type(), V_ERROR);
    EXPECT_EQ(closed.Size(), 1u);
}

TEST(ValuePath, ClosedMapRefusesNewKeys)
{
    PNewValue map(V_MAP);
    map["present"] = 1;
    map.setClosed(true);
    // The walk already stops at "a", the first name that would have to be created, so no
    // half-built path is left and the size stays 1.
    EXPECT_TRUE(isLookupError(map[":a.b"]));
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_EQ(static_cast<int>(map["present"]), 1);
    map["present"] = 2; // present keys stay writable
    EXPECT_EQ(static_cast<int>(map["present"]), 2);
}

TEST(ValuePath, IndexingAnEmptyValueBuildsContainers)
{
    PNewValue v;
    // Each step picks the container it needs: the name x turns the empty value into a map, and the
    // index 3 makes x an array of 4 elements, with 0 to 2 left empty.
    PNewValue element = v[":x[3]"];
    element = "fourth";
    ASSERT_EQ(v.Type(), V_MAP);
    ASSERT_EQ(v["x"].Type(), V_ARRAY);
    EXPECT_EQ(v["x"].Size(), 4u);
    EXPECT_EQ(text(v[":x[3]"]), "fourth");
}

TEST(ValuePath, NegativeArrayIndexesInsertOrGrow)
{
    PNewValue array(V_ARRAY);
    array.push_back(std::string("a"));
    array.push_back(std::string("b"));
    // A negative index counts from the end and inserts there: with 2 elements, -1 means position
    // 1, so "b" moves to position 2. The checks read with positive indexes because a negative one
    // would insert again.
    array[-1LL] = "inserted";
    ASSERT_EQ(array.Size(), 3u);
    EXPECT_EQ(text(array[1LL]), "inserted");
    EXPECT_EQ(text(array[2LL]), "b");

    PNewValue small(V_ARRAY);
    small.push_back(std::string("a"));
    small.push_back(std::string("b"));
    // When the count goes back past the start, the array grows instead: -5 on 2 elements makes it
    // 5 long and gives the last one, index 4.
    small[-5LL] = "fifth";
    ASSERT_EQ(small.Size(), 5u);
    EXPECT_EQ(text(small[4LL]), "fifth");
}

// An array normally grows to reach an index, so a limit has to stop a short path from asking for a
// huge allocation. The second index does not even fit in 32 bits, and it is refused on an empty
// value as well.
TEST(ValuePath, HugeIndexesAreRefused)
{
    PNewValue array(V_ARRAY);
    PNewValue refused = array[":[100000000]"];
    EXPECT_TRUE(isLookupError(refused));
    EXPECT_EQ(array.Size(), 0u);
    PNewValue empty;
    EXPECT_TRUE(isLookupError(empty[":[99999999999]"]));
}

// Converted to a signed 64-bit number, the largest unsigned index would become -1, which inserts
// into an array. The refusal therefore has to come before any such conversion, whatever kind of
// value is indexed.
TEST(ValuePath, UnsignedIndexesBeyondTheSignedRangeAreRefused)
{
    struct Case {
        char const* name;
        PNewValue value;
    };
    std::vector<Case> const cases = {
        {"array", [] {
             // Filling an array takes statements, so a lambda called on the spot builds it within
             // the initializer.
             PNewValue array(V_ARRAY);
             array.push_back(PNewValue(1u));
             return array;
         }()},
        {"list", PNewValue(V_LIST)},
        {"text", PNewValue("abc")},
        {"empty value", PNewValue()},
        {"number", PNewValue(7)},
    };
    for (std::uint64_t index : {std::uint64_t(1) << 63, ~std::uint64_t(0)}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(index));
            // The cases are const and a walk may alter its target, so each try works on its own
            // copy.
            PNewValue value = c.value;
            std::string before = text(value);
            vtype type = value.Type();
            PNewValue key(static_cast<unsigned long long>(index));
            Register walked;
            // The pointer and the kind have to be set together; only then does the register stand
            // for a reference to value.
            walked.data.ref = &value;
            walked.setKind(K_REF);
            EXPECT_FALSE(RegisterFind(walked, key));
            // A number or an empty value can turn into a container when indexed, so type and text
            // are both compared to show that a refused index converted nothing.
            EXPECT_EQ(value.Type(), type);
            EXPECT_EQ(text(value), before);
        }
    }
}

TEST(ValuePath, KeysWithoutColonAreWhole)
{
    PNewValue map(V_MAP);
    // Without a leading colon the dot is an ordinary character: one entry named "a.b" appears, and
    // no map named "a".
    map["a.b"] = 1;
    EXPECT_TRUE(map.contains("a.b"));
    EXPECT_FALSE(map.contains(":a"));
}

// A double used as a key is written with six decimals, so 2.5 becomes "2.500000" and not the "2.5"
// it prints as. A negative integer is just a name in a map and does not count from the end.
TEST(ValuePath, NumberKeysOfMapsAreTheirTextForms)
{
    PNewValue map(V_MAP);
    PNewValue key(2.5);
    Register walked;
    walked.data.ref = &map;
    walked.setKind(K_REF);
    ASSERT_TRUE(RegisterFind(walked, key));
    EXPECT_TRUE(map.contains("2.500000"));
    PNewValue minus(-3);
    // The register is pointed at the map again so that the second key starts there and not from
    // wherever the first step led.
    walked.data.ref = &map;
    walked.setKind(K_REF);
    ASSERT_TRUE(RegisterFind(walked, minus));
    EXPECT_TRUE(map.contains("-3"));
}

// A text of 3 bytes accepts positions 0 to 3. Position 4 and negative ones are refused, where an
// array would grow or insert, and the text itself stays unchanged.
TEST(ValuePath, TextsIndexToTheirBytes)
{
    PNewValue s("abc");
    EXPECT_EQ(static_cast<int>(s[1LL]), 'b');
    EXPECT_EQ(s[1LL].Type(), V_UINT8);
    EXPECT_EQ(static_cast<int>(s["x"]), 'a'); // "x" reads as position 0
    EXPECT_EQ(static_cast<int>(s[3LL]), 0);   // the terminator
    EXPECT_EQ(text(s), "abc");
    EXPECT_TRUE(isLookupError(s[":[4]"]));   // past the end is refused
    EXPECT_TRUE(isLookupError(s[":[-1]"]));
}

TEST(ValuePath, IndexingANumberWithANameMakesAMap)
{
    PNewValue n(42);
    // The name replaces the number: 42 is gone, and the new map holds only "k".
    n["k"] = 1;
    EXPECT_EQ(n.Type(), V_MAP);
    EXPECT_EQ(n.Size(), 1u);
}

TEST(ValuePath, NoFurtherStepAfterAPlainResult)
{
    PNewValue map(V_MAP);
    map["s"] = "abc";
    // s[0] yields the byte 'a' as a result, not as a slot inside the map, so there is nothing the
    // name x could turn into a container.
    EXPECT_TRUE(isLookupError(map[":s[0].x"]));
}

TEST(ValuePath, ContainsAndErase)
{
    PNewValue v(V_MAP);
    // The list gets 2 elements, an empty one at 0 and the 5 at 1, which the table and the erase
    // calls below rely on.
    v[":a.list[1]"] = 5;
    struct Case {
        char const* key;
        bool contains;
    };
    // The path ":" names the value itself. After a dot, a part that reads wholly as a number
    // counts as an index into an array, so "1" and "0x1" match but "1x" does not. contains only
    // looks, so [-1] is absent and nothing is inserted.
    Case const cases[] = {
        {":", true},        {":a", true},        {":a.list", true},   {":a.list[1]", true},
        {":a.list.1", true}, {":a.list.0x1", true}, {":a.list[2]", false}, {":a.list[-1]", false},
        {":a.list.1x", false}, {":b", false},      {"", false},          {"a", true},
    };
    for (auto const& c : cases)
        EXPECT_EQ(v.contains(c.key), c.contains) << c.key;

    // The value cannot erase itself, and an index past the end removes nothing, so both give
    // false.
    EXPECT_FALSE(v.erase(":"));
    EXPECT_FALSE(v.erase(":a.list[7]"));
    // Erasing the empty element 0 moves the 5 down from index 1 to index 0, so order matters for
    // the checks that follow.
    EXPECT_TRUE(v.erase(":a.list[0]"));
    EXPECT_EQ(v[":a.list"].Size(), 1u);
    EXPECT_EQ(static_cast<int>(v[":a.list[0]"]), 5);
    EXPECT_TRUE(v.erase("a"));
    EXPECT_FALSE(v.erase("a"));
    EXPECT_EQ(v.Size(), 0u);
}

TEST(ValuePath, PlainKeyOnArray)
{
    PNewValue array(V_ARRAY);
    array.push_back(true);
    // Without a colon "0" does not reach element 0: contains denies it, and erase returns true
    // while the size stays 1. The return value alone therefore does not prove that an element
    // went.
    EXPECT_TRUE(array.erase("0"));
    EXPECT_EQ(array.Size(), 1u);
    EXPECT_FALSE(array.contains("0"));
}

// A search that fails in an array or map gives end(), not an error value. A number has no
// iterators at all, so its find gives an empty value. A map iterator offers its entry under "key"
// and "value".
TEST(ValuePath, FindGivesIteratorsOrTheEnd)
{
    PNewValue array(V_ARRAY);
    for (int i = 0; i < 3; ++i)
        array.push_back(PNewValue(i));
    EXPECT_TRUE(array.find(PNewValue(7)) == array.end());
    EXPECT_TRUE(array.find(PNewValue(1)) != array.end());
    EXPECT_EQ(static_cast<int>(*array.find(PNewValue(2))), 2);

    PNewValue map(V_MAP);
    map["k"] = "v";
    EXPECT_EQ(text(map.find(PNewValue("k"))["value"]), "v");
    EXPECT_TRUE(map.find(PNewValue("missing")) == map.end());
    EXPECT_EQ(PNewValue(5).find(PNewValue(0)).Type(), V_NONE);
}

TEST(ValuePath, MapIterationRunsInByteOrder)
{
    PNewValue map(V_MAP);
    // The last key is the two UTF-8 bytes of an accented letter. Bytes have to compare as unsigned
    // for it to come last; as signed characters they would be negative and come first.
    for (char const* key : {"b", "a", "B", "ab", "\xC3\xA9"})
        map[key] = 1;
    std::string order;
    for (PNewValue it = map.begin(); it != map.end(); ++it) {
        PNewValue key = it["key"];
        EXPECT_EQ(key.kind(), K_TEXT);
        order += text(key) + ",";
    }
    EXPECT_EQ(order, "B,a,ab,b,\xC3\xA9,");
}

TEST(ValuePath, ConstantMapIteratorKeysAreCopies)
{
    PNewValue cmap;
    cmap.CMap();
    cmap[std::string_view("cfg")] = 1;
    PNewValue it = cmap.begin();
    PNewValue key = it["key"];
    EXPECT_EQ(static_cast<int>(it["value"]), 1);
    // The entry goes away while key is still held, so key must own its text. The iterator is not
    // used again after this.
    cmap.erase("cfg");
    EXPECT_EQ(key.kind(), K_TEXT);
    EXPECT_EQ(text(key), "cfg");
}

TEST(ValuePath, OpenConstantMapsTakeKeysFromAnyTextClosedOnesNone)
{
    PNewValue cmap;
    cmap.CMap();
    // This string is a temporary that ends with the statement, yet the key is found again below by
    // its characters, from another string.
    cmap[std::string("fromAnOwnedText")] = 1;
    cmap["fromCharacters"] = 2;
    EXPECT_EQ(static_cast<int>(cmap[std::string("fromAnOwnedText")]), 1);
    EXPECT_EQ(static_cast<int>(cmap[std::string("fromCharacters")]), 2);
    cmap.setClosed(true);
    EXPECT_TRUE(isLookupError(cmap[std::string("x")]));
    PNewValue refused = cmap[std::string_view("y")];
    EXPECT_EQ(refused.kind(), K_REF); // a failed step refers to the map itself
    EXPECT_EQ(cmap.Size(), 2u);
}

TEST(ValuePath, PushBackAppendsToSequencesOnly)
{
    PNewValue map(V_MAP);
    // A map has no end to append to, so push_back does nothing and reports nothing.
    map.push_back(PNewValue(1));
    map.push_back(std::string("x"));
    EXPECT_EQ(map.Size(), 0u);

    PNewValue list(V_LIST);
    PNewValue target(3);
    // Passing an address stores a reference: the raw element has kind K_REF, while reading it as a
    // number gives the target's 3. Passing a type, as on the next line, appends an empty value of
    // that type.
    list.push_back(&target);
    list.push_back(V_MAP);
    list.push_back(std::string("plain"));
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.List().front().kind(), K_REF);
    EXPECT_EQ(static_cast<int>(list.front()), 3);
    EXPECT_EQ(list[1LL].Type(), V_MAP);
    EXPECT_EQ(text(list.back()), "plain");
}

// nextStringPart cuts one part off the front of the path, returning true for a name and false for
// an index. Indexes follow the C prefixes, so 0x10 is 16 and 010 is 8, and a bracket with nothing
// after it gives index 0.
TEST(ValuePath, NextStringPartSplitsNamesAndIndexes)
{
    struct Case {
        std::string path;
        std::vector<std::string> parts; // names as themselves, indexes as #n
    };
    Case const cases[] = {
        {"a.b[2].c", {"a", "b", "#2", "c"}},
        {"x[1].y[2]", {"x", "#1", "y", "#2"}},
        {"[3]", {"#3"}},
        {".a", {"a"}},
        {"a[", {"a", "#0"}},
        {"[0x10]", {"#16"}},
        {"[010]", {"#8"}},
    };
    for (auto const& c : cases) {
        // The call eats up its argument and the cases are const, so the walk needs a copy. The
        // loop ends because every part taken makes that copy shorter.
        std::string path = c.path;
        std::vector<std::string> parts;
        while (!path.empty()) {
            std::string part;
            long long index = 0;
            if (PNewValue::nextStringPart(path, part, index))
                parts.push_back(part);
            else
                parts.push_back("#" + std::to_string(index));
        }
        EXPECT_EQ(parts, c.parts) << c.path;
    }
}
