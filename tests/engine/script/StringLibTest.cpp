/*
 * Calls the functions of the script string library by name and compares the results with tables of
 * expected texts and positions. The fixture builds the library map, and callLibrary takes it with
 * a function name and the arguments, while callWithList takes the arguments as one value. The
 * tables fix the edge rules for positions, for numbers read as text and for wrong argument counts.
 */
#include "engine/script/NativeLibrary.h"
#include "engine/script/StringLib.h"
#include "tests/engine/script/LibraryCall.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

class StringLibTest : public ::testing::Test {
protected:
    PNewValue unused;
    PNewValue str = StringLib::initStringLib(unused);
};

TEST_F(StringLibTest, LibraryIsAClosedMapOfNativeFunctions)
{
    EXPECT_EQ(libraryFunctions(str), (std::map<std::string, std::string>{
                                         {"substring", "(*str,begin,end)"},
                                         {"find", "(*str,toFind,index)"},
                                         {"length", "(*str)"},
                                         {"fillWith", "(*str,values...)"},
                                     }));
}

TEST_F(StringLibTest, Substring)
{
    struct Case {
        PNewValue str;
        PNewValue begin;
        PNewValue end;
        std::string expected;
    };
    // The end is exclusive, so 1 to 4 gives "ell". A negative begin, an end before the begin or an
    // end at the length gives the whole text back: 1 to 5 yields "hello", not "ello". Positions
    // become whole numbers first, so "1" and 2.9 act as 1 and 2.
    std::vector<Case> const cases = {
        {"hello", 1, 4, "ell"},   {"hello", 1, 3, "el"},     {"hello", 3, 1, "hello"},
        {"hello", 1, 5, "hello"}, {"hello", 2, 2, ""},       {"hello", 5, 5, "hello"},
        {"hello", 0, 4, "hell"},  {"hello", -1, 3, "hello"}, {"hello", "1", 2.9, "e"},
        {"", 0, 0, ""},           {12345, 1, 3, "23"},       {plainText(":abc"), 0, 2, ":a"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(printed(c.str) + " " + printed(c.begin) + " " + printed(c.end));
        PNewValue result = callLibrary(str, "substring", c.str, c.begin, c.end);
        EXPECT_EQ(result.Type(), V_STRING);
        EXPECT_EQ(printed(result), c.expected);
    }
}

TEST_F(StringLibTest, FindAndLength)
{
    struct Case {
        PNewValue str;
        PNewValue toFind;
        PNewValue index;
        long long expected;
    };
    // The start index must lie inside the text: an empty search text is found at 4 in "abcabc" but
    // not at 0 in "", whose length is 0. A miss is a signed -1, a hit an unsigned position.
    std::vector<Case> const cases = {
        {"abcabc", "c", 3, 5},  {"abcabc", "c", 0, 2},  {"abcabc", "c", 6, -1}, {"abcabc", "x", 0, -1},
        {"abcabc", "", 4, 4},   {"", "", 0, -1},        {"abcabc", "bc", 2, 4}, {10203, 0, 2, 3},
        {"abc", "abcd", 0, -1}, {"abcabc", "a", -1, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(printed(c.str) + " " + printed(c.toFind) + " " + printed(c.index));
        PNewValue result = callLibrary(str, "find", c.str, c.toFind, c.index);
        EXPECT_EQ(result.Indirect(false).kind(), c.expected < 0 ? K_INT : K_UINT);
        EXPECT_EQ(static_cast<long long>(result), c.expected);
    }

    // Length counts bytes, not letters: \xc3\xa4 is one letter in UTF-8 and gives 2.
    for (auto const& [value, length] : std::vector<std::pair<PNewValue, unsigned>>{
             {"hello", 5}, {"", 0}, {123, 3}, {"\xc3\xa4", 2}, {-1.5, 4}}) {
        PNewValue result = callLibrary(str, "length", value);
        EXPECT_EQ(result.Indirect(false).kind(), K_UINT);
        EXPECT_EQ(static_cast<unsigned>(result), length) << printed(value);
    }
}

TEST_F(StringLibTest, FillWith)
{
    struct Case {
        PNewValue arguments;
        std::string expected;
    };
    std::vector<Case> const cases = {
        {listOf({"?-?", 1, 2}), "1-2"},
        {listOf({"?-?", 1}), "1-?"},
        {listOf({"?-?", 1, 2, 3}), "1-2"},
        {listOf({"?", "a?", 7}), "a7"},
        {listOf({"x?y?z", "??", "1", "2", "3"}), "x12y3z"},
        {listOf({"none", 1}), "none"},
        {listOf({"? and ?", 2.5, true}), "2.5 and true"},
        {listOf({plainText(":?"), "x"}), ":x"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(printed(c.arguments));
        PNewValue result = callWithList(str, "fillWith", c.arguments);
        EXPECT_EQ(result.Type(), V_STRING);
        EXPECT_EQ(printed(result), c.expected);
    }
}

TEST_F(StringLibTest, LeavesTheCallersTextAndRefusesWrongCounts)
{
    PNewValue variable("hello");
    EXPECT_EQ(printed(callLibrary(str, "substring", &variable, 1, 3)), "el");
    EXPECT_EQ(printed(callLibrary(str, "fillWith", &variable, 1)), "hello");
    EXPECT_EQ(printed(variable), "hello");

    EXPECT_EQ(printed(callLibrary(str, "substring", "hello", 1)), "ErrorCode:2(Wrong number of params)");
    EXPECT_EQ(printed(callLibrary(str, "fillWith", "hello")), "ErrorCode:2(Wrong number of params)");
    EXPECT_EQ(printed(callLibrary(str, "length", "a", "b")), "ErrorCode:2(Wrong number of params)");
    // Here a plain text stands where the argument list belongs, which is a parameter error and not
    // a wrong count.
    EXPECT_EQ(printed(callWithList(str, "length", PNewValue("a"))), "ErrorCode:2(Parameter error)");
}

} // namespace
