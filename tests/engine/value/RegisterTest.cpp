#include "engine/value/PNewValue.h"
#include "engine/value/Register.h"
#include "engine/value/ValueText.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv2core;

namespace {

// A register holding an owned text.
Register textRegister(std::string const& text)
{
    Register r;
    r.data.text = new std::string(text);
    r.setKind(K_TEXT);
    return r;
}

} // namespace

TEST(Register, NewRegisterIsEmptyAndReleasingItDoesNothing)
{
    Register r;
    EXPECT_EQ(r.kind(), K_EMPTY);
    EXPECT_EQ(r.tag, 0);
    CleanReg(r);
    EXPECT_EQ(r.kind(), K_EMPTY);
}

TEST(Register, ReleaseKeepsFlagBitsAndEmptiesTheKind)
{
    Register r = textRegister("abc");
    r.tag |= 0xE0;
    CleanReg(r);
    EXPECT_EQ(r.kind(), K_EMPTY);
    EXPECT_EQ(r.tag & TagFlagMask, 0xE0);
}

TEST(Register, SharedObjectLivesUntilItsLastShareIsReleased)
{
    auto object = std::make_shared<PNewValue>(std::string("shared"));
    std::weak_ptr<PNewValue> watch = object;
    {
        PNewValue first(object);
        PNewValue second(first); // copy construction shares
        object.reset();
        EXPECT_EQ(first.heldObject(), second.heldObject());
        CleanReg(first);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Register, CopyOfConstantMapIsAnOrdinaryMapWithOwnedKeys)
{
    PNewValue source;
    ConstMap& cmap = source.CMap();
    std::string key = "port";
    Register element;
    element.data.u = 80;
    element.setKind(K_UINT);
    cmap.emplace(key, element);

    Register copy;
    RegisterCopy(copy, source);
    ASSERT_EQ(copy.kind(), K_MAP);
    key = "XXXX"; // the borrowed key text changes; the copy's key must not
    ASSERT_EQ(copy.data.map->size(), 1u);
    EXPECT_EQ(copy.data.map->begin()->first, "port");
    EXPECT_EQ(copy.data.map->begin()->second.data.u, 80u);
    CleanReg(copy);
}

TEST(Register, CopyingAMapIteratorCopiesTheDesignatedElementOverAText)
{
    PNewValue map(V_MAP);
    map["k"] = "element";
    PNewValue it = map.begin();

    Register dst = textRegister("old");
    RegisterCopy(dst, it);
    ASSERT_EQ(dst.kind(), K_TEXT);
    EXPECT_EQ(*dst.data.text, "element");
    CleanReg(dst);
}

TEST(Register, CopyOfReferenceAndShareStayReferenceAndShare)
{
    PNewValue target(5);
    PNewValue ref(&target);
    Register copy;
    RegisterCopy(copy, ref);
    ASSERT_EQ(copy.kind(), K_REF);
    EXPECT_EQ(copy.data.ref, static_cast<Register*>(&target));

    auto object = std::make_shared<PNewValue>(1);
    PNewValue share(object);
    Register shareCopy;
    RegisterCopy(shareCopy, share);
    ASSERT_EQ(shareCopy.kind(), K_SHARED);
    EXPECT_EQ(shareCopy.data.shared->get(), object.get());
    EXPECT_EQ(object.use_count(), 3);
    CleanReg(shareCopy);
}

TEST(Register, FlagBitsOnCopy)
{
    // A container copy keeps the destination's flags: a closed map copied into
    // a new register is open.
    PNewValue closed(V_MAP);
    closed.setClosed(true);
    Register openCopy;
    RegisterCopy(openCopy, closed);
    EXPECT_FALSE(openCopy.isClosed());
    CleanReg(openCopy);

    // A scalar copy takes the source's whole tag.
    Register boolean;
    boolean.data.u = 1;
    boolean.setKind(K_BOOL);
    boolean.setClosed(true);
    Register copy;
    RegisterCopy(copy, boolean);
    EXPECT_EQ(copy.kind(), K_BOOL);
    EXPECT_TRUE(copy.isClosed());
}

TEST(Register, CopyOntoItselfAndFromInsideTheDestination)
{
    PNewValue map(V_MAP);
    map[":a.b"] = "deep";
    RegisterCopy(map, map);
    EXPECT_EQ(static_cast<std::string>(map[":a.b"]), "deep");

    // The source lives inside what the destination owns.
    Register& inner = map.data.map->at("a");
    RegisterCopy(map, inner);
    ASSERT_EQ(map.kind(), K_MAP);
    EXPECT_EQ(static_cast<std::string>(map["b"]), "deep");
}

// A map copy has the source's keys in the source's order, and every element
// is a copy of its own: texts and containers are new storage, shares share,
// scalars keep their flag bits but not the marks of storage let go of, and
// containers start open.
TEST(Register, CopyOfAMapCopiesEveryElementInOrder)
{
    auto object = std::make_shared<PNewValue>(3);
    PNewValue target(9);
    PNewValue source(V_MAP);
    source["text"] = "short";
    source["long"] = std::string(64, 'x');
    source[":inner.user"] = "u";
    source[":inner.device"] = "d";
    source["share"] = object;
    source["list"] = PNewValue(V_LIST);
    source["list"].push_back(std::string("element"));
    for (int i = 0; i < 20; ++i)
        source["n" + std::to_string(i)] = i;
    StrMap& map = *source.data.map;
    map.at("inner").setClosed(true);
    map.at("n3").setClosed(true);
    map.at("n4").tag |= TagDetachedBit;
    map.emplace("ref", PNewValue(&target).invalidate());

    Register copy;
    RegisterCopy(copy, source);
    ASSERT_EQ(copy.kind(), K_MAP);
    StrMap& copied = *copy.data.map;
    ASSERT_EQ(copied.size(), map.size());
    for (auto from = map.begin(), to = copied.begin(); from != map.end(); ++from, ++to) {
        SCOPED_TRACE(from->first);
        ASSERT_EQ(to->first, from->first);
        Register const& a = from->second;
        Register const& b = to->second;
        ASSERT_EQ(b.kind(), a.kind());
        switch (a.kind()) {
        case K_TEXT:
            EXPECT_NE(b.data.text, a.data.text);
            EXPECT_EQ(*b.data.text, *a.data.text);
            break;
        case K_MAP:
        case K_LIST:
            EXPECT_NE(b.data.u, a.data.u);
            EXPECT_EQ(b.tag & TagFlagMask, 0);
            break;
        case K_SHARED:
            EXPECT_EQ(b.data.shared->get(), object.get());
            break;
        default:
            EXPECT_EQ(b.data.u, a.data.u);
            EXPECT_EQ(b.tag, a.tag & ~TagGoneBits);
            break;
        }
    }
    // Nothing of the copy is the source's.
    source[":inner.user"] = "changed";
    source["list"].push_back(std::string("more"));
    EXPECT_EQ(*copied.at("inner").data.map->at("user").data.text, "u");
    EXPECT_EQ(copied.at("list").data.list->size(), 1u);
    CleanReg(copy);
    EXPECT_EQ(object.use_count(), 2);
}

// A map's copy holds keys of every length, those held in place and those on
// the heap, byte for byte (NUL and high bytes among them), each with its own
// value, and keeps them when the source's entries go.
TEST(Register, CopyOfAMapKeepsKeysOfEveryLength)
{
    auto keyOf = [](std::size_t length) {
        std::string key;
        for (std::size_t i = 0; i < length; ++i)
            key.push_back(static_cast<char>(i % 3 == 1 ? 0 : i % 3 == 2 ? 0xff - length : 'a' + length));
        return key;
    };
    auto source = std::make_unique<StrMap>();
    for (std::size_t length = 0; length <= 20; ++length) {
        Register& r = (*source)[keyOf(length)];
        r.data.u = 1000 + length;
        r.setKind(K_UINT);
    }
    StrMap const copied(*source);
    source.reset();
    ASSERT_EQ(copied.size(), 21u);
    for (std::size_t length = 0; length <= 20; ++length) {
        SCOPED_TRACE(length);
        auto const found = copied.find(keyOf(length));
        ASSERT_NE(found, copied.end());
        EXPECT_EQ(found->first.size(), length);
        EXPECT_EQ(found->first, keyOf(length));
        EXPECT_EQ(found->first.c_str()[length], '\0');
        ASSERT_EQ(found->second.kind(), K_UINT);
        EXPECT_EQ(found->second.data.u, 1000 + length);
    }
}

// Releasing a map releases what every element owns, at every depth of its
// tree and of the maps inside it, and leaves nothing of it behind.
TEST(Register, ReleasingAMapReleasesEveryElement)
{
    for (int size : {0, 1, 2, 3, 7, 100}) {
        SCOPED_TRACE(size);
        std::vector<std::weak_ptr<PNewValue>> shares;
        {
            PNewValue map(V_MAP);
            for (int i = 0; i < size; ++i) {
                auto object = std::make_shared<PNewValue>(i);
                shares.push_back(object);
                std::string const key = "k" + std::to_string(i);
                map[":" + key + ".share"] = object;
                map[":" + key + ".text"] = std::string(i % 2 ? 40 : 4, 't');
                map[key + "n"] = i;
            }
            Register copy;
            RegisterCopy(copy, map);
            CleanReg(copy);
            EXPECT_EQ(copy.kind(), K_EMPTY);
            for (auto const& share : shares)
                EXPECT_EQ(share.use_count(), 1);
        }
        for (auto const& share : shares)
            EXPECT_TRUE(share.expired());
    }
}

// Releasing an array releases what every element owns, from the last
// element to the first (the order its blocks go back to the pool in), the
// arrays inside it as well, whatever else lies around them.
TEST(Register, ReleasingAnArrayReleasesEveryElementLastToFirst)
{
    for (int size : {0, 1, 2, 3, 4, 7, 100}) {
        SCOPED_TRACE(size);
        std::vector<int> released;
        auto shareOf = [&released](int i) {
            Register r;
            r.data.shared = newShare(SharedPtr(new PNewValue(i), [&released, i](PNewValue* p) {
                released.push_back(i);
                delete p;
            }));
            r.setKind(K_SHARED);
            return r;
        };
        Register array;
        array.data.array = new RegVector;
        array.setKind(K_ARRAY);
        std::vector<int> shared;
        for (int i = 0; i < size; ++i) {
            Register element;
            switch (i % 4) {
            case 0: // a share
                element = shareOf(i);
                shared.push_back(i);
                break;
            case 1:
                element.data.d = i + 0.5;
                element.setKind(K_DOUBLE);
                break;
            case 2:
                element.data.text = newText(std::string(i % 8 ? 40 : 4, 't'));
                element.setKind(K_TEXT);
                break;
            default: // an array holding a number and a share
                element.data.array = new RegVector;
                element.setKind(K_ARRAY);
                element.data.array->push_back(Register{});
                element.data.array->push_back(shareOf(i));
                shared.push_back(i);
                break;
            }
            array.data.array->push_back(element);
        }
        if (size > 1) {
            // The last element a share too, so that both ends are seen.
            CleanReg(array.data.array->back());
            array.data.array->back() = shareOf(size - 1);
            if (shared.back() != size - 1)
                shared.push_back(size - 1);
        }
        released.clear(); // the share the last element held before
        CleanReg(array);
        EXPECT_EQ(array.kind(), K_EMPTY);
        std::vector<int> const lastToFirst(shared.rbegin(), shared.rend());
        EXPECT_EQ(released, lastToFirst);
    }
}

// Only the freeing of a whole map releases its entries' values as their
// nodes go. An entry that the map's own erase, clear or destruction removes
// leaves its value to whoever holds it, also while another map is being
// freed (here the last share of an object in that map runs a deleter that
// removes the entry).
TEST(Register, AnEntryTheMapItselfRemovesLeavesItsValueAlone)
{
    auto object = std::make_shared<PNewValue>(std::string("held"));
    auto holdingMap = [&] {
        auto* map = new StrMap;
        Register& slot = (*map)["x"];
        slot.data.shared = newShare(object);
        slot.setKind(K_SHARED);
        return map;
    };
    auto freeOuterMapWhoseDeleterErases = [](StrMap* map) {
        Register outer;
        outer.data.map = new StrMap;
        outer.setKind(K_MAP);
        Register& slot = (*outer.data.map)["deleter"];
        slot.data.shared = newShare(SharedPtr(new PNewValue(1), [map](PNewValue* p) {
            map->erase("x");
            delete p;
        }));
        slot.setKind(K_SHARED);
        CleanReg(outer);
        delete map;
    };
    struct Way {
        char const* name;
        void (*remove)(StrMap* map);
    };
    Way const ways[] = {
        {"erase", [](StrMap* map) {
             map->erase("x");
             delete map;
         }},
        {"clear", [](StrMap* map) {
             map->clear();
             delete map;
         }},
        {"destruction", [](StrMap* map) { delete map; }},
        {"erase while another map is freed", freeOuterMapWhoseDeleterErases},
    };
    for (Way const& way : ways) {
        SCOPED_TRACE(way.name);
        StrMap* map = holdingMap();
        Register moved;
        moved.adopt(map->at("x")); // the value is now `moved`'s alone
        way.remove(map);
        EXPECT_EQ(object.use_count(), 2);
        CleanReg(moved);
        EXPECT_EQ(object.use_count(), 1);
    }
}

TEST(Register, ResolutionFollowsReferencesAndEntersSharesOnce)
{
    auto object = std::make_shared<PNewValue>(7);
    PNewValue share(object);
    PNewValue ref(&share);
    PNewValue refRef(static_cast<PNewValue*>(&ref));

    EXPECT_EQ(&resolveRegister(refRef, false), static_cast<Register*>(&share));
    EXPECT_EQ(&resolveRegister(refRef, true), static_cast<Register*>(object.get()));

    PNewValue emptyShare(V_SHAREDPVAL);
    EXPECT_EQ(&resolveRegister(emptyShare, true), static_cast<Register*>(&emptyShare));
}

// Map keys order exactly as std::string compares them, for short keys
// (compared byte by byte in place) as for long ones.
TEST(Register, MapKeysOrderAsTheirBytes)
{
    std::string const longKey(20, 'k');
    std::string const cases[][2] = {
        {"fib", "fib"},
        {"fib", "fia"},
        {"k1", "k10"},
        {"", "a"},
        {"ab", std::string("a\0b", 3)},
        {"a\x7f", "a\x80"},
        {"a\xff", "a\x01"},
        {"kkkkkkkkkkkkkkkkx", "kkkkkkkkkkkkkkkky"},
        {longKey, longKey + "a"},
        {longKey + "b", longKey + "a"},
        {"kkkkkkkkkkkkkkkk", longKey},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(KeyLess{}(c[0], c[1]), c[0] < c[1]) << c[0] << " / " << c[1];
        EXPECT_EQ(KeyLess{}(c[1], c[0]), c[1] < c[0]) << c[1] << " / " << c[0];
    }
    // Short keys that share a beginning differ at each place in turn, by a
    // low and a high byte, the shorter key being either one.
    for (std::size_t length = 1; length <= KeyLess::ShortKey; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (auto [low, high] : {std::pair{'\x01', '\xff'}, {'a', 'b'}, {'\x7f', '\x80'}}) {
                std::string a(length, 'k');
                std::string b = a;
                a[at] = low;
                b[at] = high;
                for (std::string const& tail : {std::string(), std::string("z"), std::string(9, '\0')}) {
                    for (auto const& [x, y] : {std::pair{a, b + tail}, {a + tail, b}, {a, a + tail}}) {
                        EXPECT_EQ(KeyLess{}(x, y), x < y) << length << " " << at;
                        EXPECT_EQ(KeyLess{}(y, x), y < x) << length << " " << at;
                    }
                }
            }
        }
    }
}

// A map's key matches a text exactly when their bytes do: keys of every length
// around the word sizes, differing at each place in turn, or only in length.
TEST(Register, MapKeysMatchTextsByTheirBytes)
{
    for (std::size_t length = 0; length <= KeyLess::ShortKey + 4; ++length) {
        std::string const key(length, 'k');
        EXPECT_TRUE(sameKeyText(key, std::string(length, 'k'))) << length;
        EXPECT_FALSE(sameKeyText(key, std::string(length + 1, 'k'))) << length;
        if (length > 0) {
            EXPECT_FALSE(sameKeyText(key, std::string(length - 1, 'k'))) << length;
        }
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = key;
            other[at] = '\0';
            EXPECT_FALSE(sameKeyText(key, other)) << length << " " << at;
        }
    }
}
