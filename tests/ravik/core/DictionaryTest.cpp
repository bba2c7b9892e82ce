/*
 * Exercises Dictionary, an ordered map with Variant keys that ignores letter case and number width
 * when it compares them. Value sets an entry when given two arguments and reads one when given a
 * key alone. Keys and Values list the entries in the order of first insertion, and this must hold
 * through removals and cloning. Fixed examples cover single rules, and a random test compares the
 * dictionary with a plain list after thousands of changes.
 */
#include "ravik/core/Dictionary.h"
#include "ravik/core/Introspection.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using ravik::Dictionary;
using ravik::Variant;

namespace {

// The keys come back in their stored spelling and order, so comparing this list checks both at
// once.
QStringList keyTexts(Dictionary const& d)
{
    QStringList texts;
    for (Variant const& key : d.Keys())
        texts.append(key.StringValue());
    return texts;
}

} // namespace

TEST(Dictionary, KeepsTheOrderOfFirstInsertion)
{
    Dictionary d;
    d.Value(QStringLiteral("zeta"), 1);
    d.Value(QStringLiteral("alpha"), 2);
    d.Value(QStringLiteral("mid"), 3);
    d.Value(QStringLiteral("ALPHA"), 20); // replaced: keeps place and first spelling
    EXPECT_EQ(keyTexts(d), (QStringList{"zeta", "alpha", "mid"}));
    EXPECT_EQ(d.Value(QStringLiteral("alpha")).Int64Value(), 20);
    // Key takes a position, not a key, and counts in insertion order.
    EXPECT_EQ(d.Key(1).StringValue(), QStringLiteral("alpha"));

    d.Remove(QStringLiteral("Zeta"));
    d.Value(QStringLiteral("zeta"), 4); // re-added after removal goes to the end
    EXPECT_EQ(keyTexts(d), (QStringList{"alpha", "mid", "zeta"}));
    std::vector<Variant> const values = d.Values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2].Int64Value(), 4);
}

TEST(Dictionary, KeepsOrderThroughManyRemovals)
{
    Dictionary d;
    for (int i = 0; i < 100; ++i)
        d.Value(QStringLiteral("k%1").arg(i), i);
    // Removing every third key, with the capital letter, leaves gaps all through the order. 34
    // entries go and 66 stay, and since 98 is not a multiple of 3, "k98" ends up last.
    for (int i = 0; i < 100; i += 3)
        d.Remove(QStringLiteral("K%1").arg(i));
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        if (i % 3 != 0)
            expected.append(QStringLiteral("k%1").arg(i));
    }
    EXPECT_EQ(keyTexts(d), expected);
    EXPECT_EQ(d.KeyCount(), expected.size());
    EXPECT_EQ(d.Value(QStringLiteral("k98")).Int64Value(), 98);
    EXPECT_EQ(d.Key(d.KeyCount() - 1).StringValue(), QStringLiteral("k98"));
}

// Letters fold one to one, so ß never equals SS, while both small forms of sigma match the
// capital. Numbers compare by value across kinds, but never with texts or booleans, and the
// largest unsigned number is not -1 although the bits agree. Objects are equal only if they are
// the same object.
TEST(Dictionary, ComparesKeysByTheFrameworkRules)
{
    auto object = std::make_shared<Dictionary>();
    struct Case {
        Variant stored;
        Variant asked;
        bool found;
    } const cases[] = {
        {QStringLiteral("GoogleAPIKey"), QStringLiteral("GoogleApiKey"), true},
        {QStringLiteral("Straße"), QStringLiteral("STRASSE"), false},
        {QStringLiteral("ÄÖ"), QStringLiteral("äö"), true},
        {QStringLiteral("\u212Aelvin"), QStringLiteral("kELVIN"), true}, // the Kelvin sign folds to k
        {QStringLiteral("\u017Fun"), QStringLiteral("SUN"), true},       // so does the long s to s
        {QStringLiteral("ΣΟΦΟΣ"), QStringLiteral("σοφος"), true},
        {QStringLiteral("x\U00010400y"), QStringLiteral("X\U00010428Y"), true}, // a pair of surrogates
        {QStringLiteral("x\U00010400y"), QStringLiteral("X\U00010429Y"), false},
        {std::int32_t(5), std::int64_t(5), true},
        {std::int64_t(5), 5.0, true},
        {std::int64_t(5), 5.5, false},
        {std::uint64_t(5), std::int32_t(5), true},
        {std::uint64_t(18446744073709551615u), std::int64_t(-1), false},
        {QStringLiteral("5"), 5, false},
        {true, 1, false},
        {object, std::make_shared<Dictionary>(), false},
        {object, object, true},
        {Variant(), Variant(), true},
        {ravik::Color(1), ravik::Color(1), true},
    };
    for (Case const& c : cases) {
        Dictionary d;
        d.Value(c.stored, QStringLiteral("v"));
        EXPECT_EQ(d.HasKey(c.asked), c.found) << c.stored.Type() << " vs " << c.asked.Type();
        // HasKey searches a stored entry and SameKey compares two keys directly; both have to give
        // the same answer for every pair.
        EXPECT_EQ(Dictionary::SameKey(c.stored, c.asked), c.found);
    }
}

TEST(Dictionary, ReportsMissingKeysAndIndexes)
{
    Dictionary d;
    EXPECT_THROW(d.Value(QStringLiteral("none")), ravik::KeyNotFoundException);
    EXPECT_THROW(d.Remove(QStringLiteral("none")), ravik::KeyNotFoundException);
    // Position 0 is still out of bounds, so the failed read above did not add an entry. Lookup is
    // the way to ask without an exception: it gives the fallback, 7 here.
    EXPECT_THROW(d.Key(0), ravik::OutOfBoundsException);
    EXPECT_EQ(d.Lookup(QStringLiteral("none"), 7).Int64Value(), 7);
}

TEST(Dictionary, IsSharedByReferenceAndClonesShallowly)
{
    auto nested = std::make_shared<Dictionary>();
    auto d = std::make_shared<Dictionary>();
    d->Value(QStringLiteral("nested"), nested);
    // The Variant holds the same object and not a copy, so the entry added through it shows up in
    // d.
    Variant const held(d);
    held.ObjectValue<Dictionary>()->Value(QStringLiteral("added"), true);
    EXPECT_TRUE(d->HasKey(QStringLiteral("added")));

    std::shared_ptr<Dictionary> const copy = d->Clone();
    copy->Value(QStringLiteral("onlyInCopy"), 1);
    EXPECT_FALSE(d->HasKey(QStringLiteral("onlyInCopy")));
    // A shallow clone has its own entries but shares the nested objects, which is why the two
    // pointers are compared.
    EXPECT_EQ(copy->Value(QStringLiteral("nested")).ObjectValue<Dictionary>(), nested);
}

TEST(Dictionary, ClonesKeepOrderAndLookupWithAndWithoutRemovedEntries)
{
    // Both rounds are needed, as a clone has to come out right from a source with gaps and from
    // one without.
    for (bool const removeOne : {false, true}) {
        SCOPED_TRACE(removeOne ? "after a removal" : "nothing removed");
        auto inner = std::make_shared<Dictionary>();
        inner->Value(QStringLiteral("Leaf"), 1);
        Dictionary d;
        d.Value(QStringLiteral("Alpha"), 1);
        d.Value(QStringLiteral("gone"), 2);
        d.Value(QStringLiteral("Inner"), inner);
        d.Value(Variant(3), QStringLiteral("three"));
        if (removeOne)
            d.Remove(QStringLiteral("GONE"));
        QStringList const order = keyTexts(d);

        // Both kinds of clone are made up front and live in the initializer list for the whole
        // loop, so changing one copy must not show in d.
        for (std::shared_ptr<Dictionary> const& copy : {d.Clone(), d.DeepClone()}) {
            EXPECT_EQ(keyTexts(*copy), order);
            EXPECT_EQ(copy->KeyCount(), d.KeyCount());
            EXPECT_EQ(copy->Value(QStringLiteral("alpha")).Int64Value(), 1);
            EXPECT_EQ(copy->Value(Variant(3)).StringValue(), QStringLiteral("three"));
            EXPECT_EQ(copy->HasKey(QStringLiteral("gone")), !removeOne);
            // A copy gets a later stamp than its source, so the two can be told apart by stamp.
            EXPECT_GT(copy->ChangeStamp(), d.ChangeStamp());
            // The copy's index stays its own as entries come and go.
            copy->Value(QStringLiteral("added"), 4);
            copy->Remove(QStringLiteral("ALPHA"));
            EXPECT_TRUE(d.HasKey(QStringLiteral("alpha")));
            EXPECT_FALSE(d.HasKey(QStringLiteral("added")));
            EXPECT_EQ(copy->Value(QStringLiteral("Added")).Int64Value(), 4);
        }

        // A deep copy's nested dictionaries change apart from the source's.
        std::shared_ptr<Dictionary> const deep = d.DeepClone();
        auto const copiedInner = deep->Value(QStringLiteral("inner")).ObjectValue<Dictionary>();
        // The test stops here if the inner dictionary is shared, since the changes below would
        // then alter the source.
        ASSERT_NE(copiedInner, inner);
        copiedInner->Value(QStringLiteral("typed"), true);
        copiedInner->Remove(QStringLiteral("leaf"));
        EXPECT_EQ(keyTexts(*inner), QStringList{QStringLiteral("Leaf")});
        EXPECT_EQ(keyTexts(*copiedInner), QStringList{QStringLiteral("typed")});
    }
}

namespace {

// A key of a small universe: texts in two spellings and whole numbers in two
// kinds, so look-ups cross letter case and number width.
Variant universeKey(int i, bool other)
{
    // Even numbers give texts and odd ones numbers: 4 is "key4" or "KEY4", and 7 is a 32-bit
    // integer or the double 7.0. Both forms must find the same entry.
    if (i % 2 == 0)
        return other ? Variant(QStringLiteral("KEY%1").arg(i)) : Variant(QStringLiteral("key%1").arg(i));
    return other ? Variant(double(i)) : Variant(std::int32_t(i));
}

// The dictionary against a plain ordered list of (key, value) pairs.
void expectSameAs(Dictionary const& d, std::vector<std::pair<int, int>> const& model, int universe)
{
    // The size is checked first because the loop below indexes keys and values by the model's
    // length. An ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(d.KeyCount(), qsizetype(model.size()));
    std::vector<Variant> const keys = d.Keys();
    std::vector<Variant> const values = d.Values();
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_TRUE(Dictionary::SameKey(keys[i], universeKey(model[i].first, false))) << i;
        ASSERT_EQ(values[i].Int64Value(), model[i].second) << i;
    }
    // Every key of the universe is asked for, present or not, so entries that should be gone are
    // noticed too. The lookup uses the other form of the key.
    for (int k = 0; k < universe; ++k) {
        auto const at = std::find_if(model.begin(), model.end(), [k](auto const& e) { return e.first == k; });
        ASSERT_EQ(d.HasKey(universeKey(k, true)), at != model.end()) << k;
        if (at != model.end()) {
            ASSERT_EQ(d.Value(universeKey(k, true)).Int64Value(), at->second) << k;
        }
    }
}

} // namespace

// Growing, removing from the middle of probe runs, closing the gaps of
// removed entries and cloning with and without gaps all keep the order and
// every look-up.
TEST(Dictionary, MatchesAnOrderedListThroughRandomChangesAndClones)
{
    int const universe = 400;
    for (unsigned const seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // The standard fixes the numbers this generator yields for a seed. Taking remainders
        // directly, without a library distribution, keeps a run the same on every platform.
        std::mt19937 random(seed);
        Dictionary d;
        std::vector<std::pair<int, int>> model;
        // Steps 1 to 999 and 2000 to 2999 add three times out of four; steps 1000 to 1999 and 3000
        // to 3999 add only once in four and otherwise try to remove.
        for (int step = 1; step <= 4000; ++step) {
            int const k = int(random() % universe);
            auto const at = std::find_if(model.begin(), model.end(), [k](auto const& e) { return e.first == k; });
            // Phases that mostly add, then mostly remove, so tables grow and
            // dead slots pile up past half.
            bool const adding = (step / 1000) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
            if (adding) {
                // The step number serves as the value, so no two writes are alike and a stale
                // value shows. Writing to a present key changes the model in place, because the
                // entry must keep its position.
                d.Value(universeKey(k, random() % 2 == 0), step);
                if (at == model.end())
                    model.emplace_back(k, step);
                else
                    at->second = step;
            } else if (at != model.end()) {
                d.Remove(universeKey(k, true));
                model.erase(at);
            } else {
                // The model does not have the key, so the removal must throw and leave the
                // dictionary as it was.
                EXPECT_THROW(d.Remove(universeKey(k, false)), ravik::KeyNotFoundException);
            }
            // A full comparison asks for all 400 keys, so it runs only at every 250th step.
            if (step % 250 == 0) {
                ASSERT_NO_FATAL_FAILURE(expectSameAs(d, model, universe));
                std::shared_ptr<Dictionary> const copy = d.Clone();
                ASSERT_NO_FATAL_FAILURE(expectSameAs(*copy, model, universe));
                // The copy's index works on its own once it changes.
                if (!model.empty()) {
                    // Removing the first key and adding it again must move it to the end of the
                    // copy. The comparison list is built the same way, with -1 as a value that no
                    // step writes.
                    copy->Remove(universeKey(model.front().first, true));
                    copy->Value(universeKey(model.front().first, false), -1);
                    std::vector<std::pair<int, int>> changed(model.begin() + 1, model.end());
                    changed.emplace_back(model.front().first, -1);
                    ASSERT_NO_FATAL_FAILURE(expectSameAs(*copy, changed, universe));
                }
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectSameAs(d, model, universe));
        // The cleared dictionary is used once more, which shows that neither entries nor order are
        // left over.
        d.RemoveAll();
        ASSERT_NO_FATAL_FAILURE(expectSameAs(d, {}, universe));
        d.Value(universeKey(7, false), 7);
        ASSERT_NO_FATAL_FAILURE(expectSameAs(d, {{7, 7}}, universe));
    }
}

namespace {

// A subclass that answers reads from elsewhere, as the property dictionary does.
class Doubling : public Dictionary {
public:
    using Dictionary::Value;
    // Overriding this one-argument form would hide the two-argument Value in this class, so the
    // using line above brings it back.
    Variant Value(Variant const& key) const override { return Dictionary::Value(key).Int64Value() * 2; }
};

} // namespace

TEST(Dictionary, SubclassesReplaceOperations)
{
    // The pointer has the base type, so reading 42 for a stored 21 shows that the call reaches the
    // override. Type information still says "Dictionary", as the subclass declares none of its
    // own.
    std::shared_ptr<Dictionary> d = std::make_shared<Doubling>();
    d->Value(QStringLiteral("n"), 21);
    EXPECT_EQ(d->Value(QStringLiteral("n")).Int64Value(), 42);
    EXPECT_EQ(d->GetTypeInfo().Name(), QStringLiteral("Dictionary"));
}
