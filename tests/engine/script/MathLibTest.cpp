#include "engine/script/Function2.h"
#include "engine/script/MathLib.h"
#include "tests/engine/script/LibraryCall.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

class MathLibTest : public ::testing::Test {
protected:
    PNewValue unused;
    PNewValue math = MathLib::initMathLib(unused);

    double number(PNewValue const& result)
    {
        EXPECT_EQ(result.Indirect(false).kind(), K_DOUBLE) << printed(result);
        return static_cast<double>(result);
    }
};

double const Inf = std::numeric_limits<double>::infinity();
double const NaN = std::numeric_limits<double>::quiet_NaN();

void expectSame(double actual, double expected)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (std::isinf(expected))
        EXPECT_EQ(actual, expected);
    else
        EXPECT_NEAR(actual, expected, 1e-12);
}

TEST_F(MathLibTest, LibraryIsAClosedMapOfNativeFunctions)
{
    EXPECT_EQ(libraryFunctions(math), (std::map<std::string, std::string>{
                                          {"random", "(min,max)"},
                                          {"sqrt", "(number)"},
                                          {"abs", "(number)"},
                                          {"cos", "(number)"},
                                          {"acos", "(number)"},
                                          {"sin", "(number)"},
                                          {"asin", "(number)"},
                                          {"tan", "(number)"},
                                          {"atan", "(number)"},
                                          {"max", "(values...)"},
                                          {"min", "(values...)"},
                                          {"pow", "(base,exponent)"},
                                          {"root", "(radicant,degree)"},
                                          {"log", "(value,base)"},
                                      }));
    EXPECT_EQ(math[std::string("other")].Type(), V_ERROR);
    EXPECT_FALSE(math.contains("other"));
}

TEST_F(MathLibTest, OneArgumentFunctions)
{
    struct Case {
        char const* name;
        PNewValue argument;
        double expected;
    };
    std::vector<Case> const cases = {
        {"sqrt", 2.0, std::sqrt(2.0)},   {"sqrt", -1.0, NaN},       {"sqrt", "6.25", 2.5},
        {"abs", -3, 3.0},                {"abs", 2.5, 2.5},         {"cos", 0.0, 1.0},
        {"acos", 1.0, 0.0},              {"acos", 2.0, NaN},        {"sin", M_PI / 2, 1.0},
        {"asin", 1.0, M_PI / 2},         {"tan", M_PI / 4, 1.0},    {"atan", 1.0, M_PI / 4},
        {"sqrt", "abc", 0.0},            {"abs", true, 1.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + printed(c.argument));
        expectSame(number(callLibrary(math, c.name, c.argument)), c.expected);
    }
}

TEST_F(MathLibTest, OneNumberFunctionsGiveWhatTheirParameterMapFormGives)
{
    // Called with one argument, these read it as a number where it stands;
    // the result must be what binding it to a parameter map gives.
    struct Form {
        char const* name;
        Function2::Native mapForm;
    } const forms[] = {
        {"sqrt", &MathLib::sqrt}, {"abs", &MathLib::absolute}, {"cos", &MathLib::cosine},
        {"acos", &MathLib::invCosine}, {"sin", &MathLib::sine}, {"asin", &MathLib::invSine},
        {"tan", &MathLib::tan}, {"atan", &MathLib::invTan},
    };
    std::vector<PNewValue> const arguments = {PNewValue(0.5), PNewValue(-3), PNewValue(std::uint64_t{7}),
                                              PNewValue("6.25"), PNewValue("abc"), PNewValue(true), PNewValue()};
    auto described = [](PNewValue const& v) { return std::to_string(v.Indirect(true).kind()) + ":" + printed(v); };
    for (Form const& form : forms) {
        for (PNewValue const& argument : arguments) {
            SCOPED_TRACE(std::string(form.name) + " of " + printed(argument));
            PNewValue params(V_MAP);
            params["number"] = argument;
            std::string const expected = described(form.mapForm(params));
            EXPECT_EQ(described(callLibrary(math, form.name, argument)), expected);
            PNewValue variable = argument;
            EXPECT_EQ(described(callLibrary(math, form.name, &variable)), expected) << "by reference";
        }
        EXPECT_EQ(printed(callLibrary(math, form.name)), "ErrorCode:2(Wrong number of params)");
        EXPECT_EQ(printed(callLibrary(math, form.name, 1, 2)), "ErrorCode:2(Wrong number of params)");
    }
}

TEST_F(MathLibTest, PowerRootAndLogarithm)
{
    struct Case {
        char const* name;
        double first;
        double second;
        double expected;
    };
    std::vector<Case> const cases = {
        {"pow", 2, 10, 1024},      {"pow", 4, 0.5, 2},   {"pow", 0, -1, Inf},
        {"root", 27, 3, 3},        {"root", 16, 4, 2},   {"root", -8, 3, NaN},
        {"root", 5, 0, Inf},       {"log", 8, 2, 3},     {"log", 100, 10, 2},
        {"log", 0, 10, -Inf},      {"log", 5, 1, Inf},   {"log", 0, 1, -Inf},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.first) + " " + std::to_string(c.second));
        expectSame(number(callLibrary(math, c.name, c.first, c.second)), c.expected);
    }
    EXPECT_EQ(printed(callLibrary(math, "log", -1, 10)), "ErrorCode:2(only supported for positive numbers)");
    EXPECT_EQ(printed(callLibrary(math, "pow", 2)), "ErrorCode:2(Wrong number of params)");
    EXPECT_EQ(printed(callLibrary(math, "sqrt", 1, 2)), "ErrorCode:2(Wrong number of params)");
}

TEST_F(MathLibTest, MaxAndMinGiveIndexAndValueOfTheFirstExtreme)
{
    struct Case {
        char const* name;
        PNewValue arguments; // the argument list
        std::string index;
        std::string value;
    };
    PNewValue mapArgument = mapOf({{"a", 4}, {"b", 9}, {"c", 9}});
    std::vector<Case> const cases = {
        {"max", listOf({3, 7, 7}), "0x1", "7"},
        {"min", listOf({3, 1, 1}), "0x1", "1"},
        {"max", listOf({-2, 2.5, 2}), "0x1", "2.5"},
        {"min", listOf({"b", "a", "c"}), "0x1", "a"},
        {"max", listOf({arrayOf({4, 9, 2})}), "0x1", "9"},
        {"min", listOf({listOf({4, 9, 2})}), "0x2", "2"},
        {"max", listOf({mapArgument}), "b", "9"},
        {"min", listOf({mapArgument}), "a", "4"},
        {"max", listOf({mapOf({{":k", 1}})}), ":k", "1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + printed(c.arguments));
        PNewValue result = callWithList(math, c.name, c.arguments);
        ASSERT_EQ(result.Type(), V_MAP);
        EXPECT_EQ(result.Size(), 2u);
        PNewValue index = result["index"];
        if (c.index.rfind("0x", 0) == 0) {
            EXPECT_EQ(index.Indirect(false).kind(), K_INT);
            EXPECT_EQ(static_cast<long long>(index), std::stoll(c.index, nullptr, 16));
        } else {
            EXPECT_EQ(index.Type(), V_STRING);
            EXPECT_EQ(printed(index), c.index);
        }
        EXPECT_EQ(printed(result["value"]), c.value);
    }
}

TEST_F(MathLibTest, MaxOfNoContainerIsEmpty)
{
    for (PNewValue argument : {PNewValue(5), PNewValue("abc"), PNewValue(V_ARRAY), PNewValue(V_MAP)}) {
        SCOPED_TRACE(printed(argument));
        EXPECT_EQ(callLibrary(math, "max", argument).Type(), V_NONE);
        EXPECT_EQ(callLibrary(math, "min", argument).Type(), V_NONE);
    }
    EXPECT_EQ(printed(callLibrary(math, "max")), "ErrorCode:2(Wrong number of params)");
}

TEST_F(MathLibTest, MaxCopiesTheFoundValue)
{
    PNewValue inner = arrayOf({1, 2});
    PNewValue container = arrayOf({inner, arrayOf({0})});
    PNewValue result = callLibrary(math, "max", &container);
    result["value"][0LL] = 7;
    EXPECT_EQ(printed(container[0LL][0LL]), "1");
    EXPECT_EQ(printed(result["value"][0LL]), "7");
}

TEST_F(MathLibTest, RandomStaysWithinItsBoundsInEitherOrder)
{
    EXPECT_EQ(static_cast<long long>(callLibrary(math, "random", 5, 5)), 5);
    std::set<long long> seen;
    for (int i = 0; i < 400; ++i) {
        PNewValue drawn = callLibrary(math, "random", 3, -2);
        ASSERT_EQ(drawn.Indirect(false).kind(), K_INT);
        long long value = static_cast<long long>(drawn);
        ASSERT_GE(value, -2);
        ASSERT_LE(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
    long long const lowest = std::numeric_limits<long long>::min();
    long long const highest = std::numeric_limits<long long>::max();
    EXPECT_EQ(static_cast<long long>(callLibrary(math, "random", highest, highest)), highest);
    EXPECT_EQ(callLibrary(math, "random", lowest, highest).Indirect(false).kind(), K_INT);
    EXPECT_EQ(static_cast<long long>(callLibrary(math, "random", "7", 7.9)), 7);
}

} // namespace
