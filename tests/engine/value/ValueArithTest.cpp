/*
 * Fixes the results of arithmetic and comparison on PNewValue for mixed operand kinds, where the
 * outcome often depends on which operand stands on the left. Tables list operand pairs with the
 * exact kind and text, or the exact truth values, that the operators must give. Separate tests
 * cover containers, increments, iterators and the register-level comparison that works in place.
 * Many rows record surprising results on purpose, so a change in one of them is a change in
 * behaviour for callers.
 */
#include "engine/value/PNewValue.h"
#include "engine/value/RegisterArith.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qv2core;

namespace {

using qvtest::text;

// Goes through operator[], so a key given twice keeps its last number.
PNewValue intMapOf(std::initializer_list<std::pair<char const*, int>> entries)
{
    PNewValue map(V_MAP);
    for (auto const& [key, value] : entries)
        map[key] = value;
    return map;
}

// The value printed with its storage kind, so a table can state both.
std::string described(PNewValue const& v)
{
    // The number in front tells results apart that print alike: 0 is empty, 1 unsigned, 2 signed,
    // 3 double, 4 text and 10 boolean, so "1:9" is an unsigned 9 and "4:9" would be a text.
    return std::to_string(v.kind()) + ":" + text(v);
}

} // namespace

TEST(ValueArith, TableOfResults)
{
    using Op = std::function<PNewValue(PNewValue const&, PNewValue const&)>;
    Op add = [](PNewValue const& a, PNewValue const& b) { return a + b; };
    Op sub = [](PNewValue const& a, PNewValue const& b) { return a - b; };
    Op mul = [](PNewValue const& a, PNewValue const& b) { return a * b; };
    Op div = [](PNewValue const& a, PNewValue const& b) { return a / b; };

    struct Case {
        char const* what;
        Op op;
        PNewValue left;
        PNewValue right;
        std::string expected; // "<kind>:<text form>"
    };
    // In most rows the left operand decides the kind of the result. Unsigned results wrap at 2^64:
    // 3 - 5 gives 2^64 - 2. With a double on the right the sum is formed first and then truncated:
    // -7 + 2.9 is -4.1, stored as -4, whereas truncating 2.9 first would give -5. Signed -7
    // divided by unsigned 2 takes -7 as 2^64 - 7, halves that and stores it as signed. Pairs with
    // no meaning leave the left operand as it was.
    Case const cases[] = {
        {"unsigned 3 - 5 wraps", sub, PNewValue(3u), PNewValue(5u), "1:18446744073709551614"},
        {"signed 3 - 5", sub, PNewValue(3), PNewValue(5), "2:-2"},
        {"unsigned 7 + text 2.9 truncates", add, PNewValue(7u), PNewValue("2.9"), "1:9"},
        {"signed -7 + 2.9", add, PNewValue(-7), PNewValue(2.9), "2:-4"},
        {"text + integer", add, PNewValue("abc"), PNewValue(5), "4:abc5"},
        {"text + double", add, PNewValue("abc"), PNewValue(2.5), "4:abc2.500000"},
        {"text + boolean unchanged", add, PNewValue("abc"), PNewValue(true), "4:abc"},
        {"empty + text copies", add, PNewValue(), PNewValue("x"), "4:x"},
        {"text * 2 becomes double", mul, PNewValue("3"), PNewValue(2), "3:6"},
        {"text - 1 unchanged", sub, PNewValue("3"), PNewValue(1), "4:3"},
        {"empty * x", mul, PNewValue(), PNewValue(9), "2:0"},
        {"empty / x", div, PNewValue(), PNewValue(9), "2:0"},
        {"empty - x stays empty", sub, PNewValue(), PNewValue(9), "0:NIL"},
        {"signed -7 / signed 2", div, PNewValue(-7), PNewValue(2), "2:-3"},
        {"signed -7 / unsigned 2 divides bit patterns", div, PNewValue(-7), PNewValue(2u), "2:9223372036854775804"},
        {"unsigned 10 / 0.0 is the top bit", div, PNewValue(10u), PNewValue(0.0), "1:9223372036854775808"},
        {"double 1 / 0 is infinity", div, PNewValue(1.0), PNewValue(0), "3:inf"},
        {"integer division by zero keeps the left", div, PNewValue(7), PNewValue(0), "2:7"},
        {"unsigned division by zero keeps the left", div, PNewValue(7u), PNewValue(0u), "1:7"},
        {"most negative / -1 wraps", div, PNewValue(std::numeric_limits<long long>::min()), PNewValue(-1),
         "2:-9223372036854775808"},
        {"unsigned 5 - 8.0", sub, PNewValue(5u), PNewValue(8.0), "1:18446744073709551613"},
        {"product keeps the left kind", mul, PNewValue(3u), PNewValue(-1), "1:18446744073709551613"},
        {"boolean cannot be added to", add, PNewValue(true), PNewValue(1), "10:true"},
        {"double + boolean unchanged", add, PNewValue(1.5), PNewValue(true), "3:1.5"},
    };
    // The label names the failing row, as the loop goes on after a mismatch.
    for (auto const& c : cases)
        EXPECT_EQ(described(c.op(c.left, c.right)), c.expected) << c.what;
}

TEST(ValueArith, ContainersAppendAndMerge)
{
    PNewValue array(V_ARRAY);
    array.push_back(PNewValue(1));
    PNewValue other(V_ARRAY);
    other.push_back(PNewValue(2));
    other.push_back(PNewValue(3));
    // An array on the right is added as one element, not joined on: the size goes from 1 to 2, and
    // the new element is itself an array.
    array += other;
    ASSERT_EQ(array.Size(), 2u);
    EXPECT_EQ(array[1LL].Type(), V_ARRAY);

    array += array; // appends a copy of itself
    EXPECT_EQ(array.Size(), 3u);
    // The copy was taken before the append, so it holds the two earlier elements and not itself.
    EXPECT_EQ(array[2LL].Size(), 2u);

    // On a key present in both maps the right side wins: "a" becomes 2.
    PNewValue merged = intMapOf({{"a", 1}}) + intMapOf({{"a", 2}, {"b", 3}});
    EXPECT_EQ(static_cast<int>(merged["a"]), 2);
    EXPECT_EQ(static_cast<int>(merged["b"]), 3);
    // For maps, * merges just as + does, giving both "a" and "c".
    PNewValue product = intMapOf({{"a", 1}}) * intMapOf({{"c", 2}});
    EXPECT_EQ(product.Size(), 2u);
    // Subtracting maps removes nothing, even when the keys match.
    PNewValue difference = intMapOf({{"a", 1}}) - intMapOf({{"a", 1}});
    EXPECT_EQ(difference.Size(), 1u);

    PNewValue self = intMapOf({{"a", 1}});
    // Source and target are the same map here, so merging must neither lose nor double its
    // entries.
    self += self;
    EXPECT_EQ(self.Size(), 1u);
    EXPECT_EQ(static_cast<int>(self["a"]), 1);

    PNewValue closed = intMapOf({{"a", 1}});
    closed.setClosed(true);
    closed += intMapOf({{"n", 5}});
    EXPECT_EQ(static_cast<int>(closed["n"]), 5); // merging ignores the closed bit
}

TEST(ValueArith, IncrementAndDecrement)
{
    PNewValue text("a");
    // On a text, a step appends the number as text: "1" going up and "-1" going down.
    ++text;
    EXPECT_EQ(static_cast<std::string>(text), "a1");
    PNewValue text2("a");
    --text2;
    EXPECT_EQ(static_cast<std::string>(text2), "a-1");

    PNewValue n(5);
    // Built from a pointer, this value refers to n, and the postfix form changes n through it.
    PNewValue ref(&n);
    ref++;
    EXPECT_EQ(static_cast<int>(n), 6);
    ++ref; // prefix works on the own register: a reference is not followed
    EXPECT_EQ(static_cast<int>(n), 6);

    // Negating a text reads it as a number and yields a double, unlike subtraction, which leaves a
    // text alone.
    PNewValue negated = -PNewValue("12");
    EXPECT_EQ(described(negated), "3:-12");
}

TEST(ValueArith, IteratorsMoveAndStopAtTheEnds)
{
    PNewValue array(V_ARRAY);
    for (int i = 0; i < 3; ++i)
        array.push_back(PNewValue(i * 10));
    PNewValue it = array.begin();
    // The distance may be any value that reads as a number; the text "2" moves from index 0 to
    // index 2.
    it += PNewValue("2");
    EXPECT_EQ(static_cast<int>(*it), 20);
    // The distance is truncated toward zero, so -1.9 is one step back, from index 2 to 1.
    it += PNewValue(-1.9);
    EXPECT_EQ(static_cast<int>(*it), 10);
    // Too long a move stops at the end instead of running past it.
    it += PNewValue(99);
    EXPECT_TRUE(it == array.end());
}

TEST(ValueCompare, TableOfOrderings)
{
    struct Case {
        PNewValue left;
        PNewValue right;
        bool less;
        bool greater;
        bool equal;
    };
    // The three answers are listed separately because they do not form an ordering: two empties
    // are both less and equal, signed 5 is both greater than and equal to true, and a NaN gives no
    // at all three. Swapping operands can change the rule too. With a text on the left the number
    // is turned into text, so "2.5" is less than 2.5, being a proper prefix of "2.500000"; with
    // the text on the right, it is the text that is read as a number.
    Case const cases[] = {
        {PNewValue("10"), PNewValue("9"), true, false, false},     // texts compare byte-wise
        {PNewValue(10), PNewValue("9"), false, true, false},       // number against text: as doubles
        {PNewValue(5u), PNewValue(-1), true, false, false},        // mixed signedness: bit patterns unsigned
        {PNewValue(-2), PNewValue(-1), true, false, false},
        {PNewValue(), PNewValue(), true, false, true},
        {PNewValue(), PNewValue(1), false, true, false},
        {PNewValue(1), PNewValue(), true, false, false},
        {PNewValue("x"), PNewValue(), false, false, false},
        {PNewValue("true"), PNewValue(true), false, false, true},
        {PNewValue("false"), PNewValue(true), true, false, false},
        {PNewValue(true), PNewValue("true"), false, true, false},  // the text reads as 0
        {PNewValue(true), PNewValue("1"), false, false, true},
        {PNewValue(5), PNewValue(true), false, true, true},        // signed 5 is true
        {PNewValue(5u), PNewValue(true), false, true, false},      // unsigned 5 is not 1
        {PNewValue("12"), PNewValue(12), false, false, true},
        {PNewValue("2.5"), PNewValue(2.5), true, false, false},    // only "2.500000" equals 2.5
        {PNewValue("2.500000"), PNewValue(2.5), false, false, true},
        {PNewValue("ab"), PNewValue("abc"), true, false, false},   // a proper prefix is smaller
        {PNewValue(std::nan("")), PNewValue(1.0), false, false, false},
        {PNewValue(1.5), PNewValue(true), false, true, false},
        {PNewValue(V_MAP), PNewValue(), true, false, false},
        {PNewValue(V_MAP), PNewValue(1), false, false, false},
        {PNewValue(3), PNewValue(V_ARRAY), false, false, false},
    };
    for (auto const& c : cases) {
        std::string what = static_cast<std::string>(c.left) + " vs " + static_cast<std::string>(c.right);
        EXPECT_EQ(c.left < c.right, c.less) << what;
        EXPECT_EQ(c.left > c.right, c.greater) << what;
        EXPECT_EQ(c.left == c.right, c.equal) << what;
        // Unlike the other pairs, != is the exact opposite of == in every row, NaN and containers
        // included.
        EXPECT_EQ(c.left != c.right, !c.equal) << what;
    }
}

TEST(ValueCompare, DerivedOperatorsAndContainers)
{
    PNewValue a, b;
    EXPECT_TRUE(a <= b);
    // False although the two are equal, because an empty value also counts as less than another
    // empty one; >= cannot be read as "greater or equal" here.
    EXPECT_FALSE(a >= b);
    PNewValue m(V_MAP);
    // A map does not equal even itself, so == cannot be used to test containers for sameness.
    EXPECT_FALSE(m == m);
}

TEST(ValueCompare, ComparisonLeavesTheOperandAlone)
{
    PNewValue left("owned text");
    // RegisterLess() writes its answer over its first operand, so it is given a separate register
    // instead of the value itself.
    Register scratch = left;
    PNewValue right("other");
    RegisterLess(scratch, right);
    // The register now holds the boolean answer, while the text owned by the value must be neither
    // freed nor changed.
    EXPECT_EQ(scratch.kind(), K_BOOL);
    EXPECT_EQ(static_cast<std::string>(left), "owned text");
}
