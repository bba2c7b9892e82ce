// Running statement elements over their tree, without compiling them first.
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

PNewValue runDirect(char const* script, PNewValue& args)
{
    PNewValue element(std::string(":") + script);
    EXPECT_EQ(element.kind(), K_EXEC) << script;
    return element.data.exec->execute(args);
}

PNewValue sum(PNewValue& params) { return PNewValue(static_cast<long long>(params["x"]) + static_cast<long long>(params["y"])); }

} // namespace

TEST(DirectRun, VariableAccessWalksTheArguments)
{
    PNewValue args = mapOf({{"a", mapOf({{"b", listOf({PNewValue(10), PNewValue(20)})}})}});
    args.SMap()["add"].adopt(PNewValue(Function2::Create(&sum, "x,y")).invalidate());

    EXPECT_EQ(static_cast<long long>(runDirect("a.b[1]", args)), 20);
    EXPECT_EQ(static_cast<long long>(runDirect("a[\"b\"][0]", args)), 10);
    EXPECT_EQ(static_cast<long long>(runDirect("add(1, 2)", args)), 3);
    // The result refers into the arguments.
    PNewValue member = runDirect("a.b[0]", args);
    member = 11;
    EXPECT_EQ(static_cast<long long>(args["a"]["b"][0]), 11);
}

TEST(DirectRun, FormulaAppliesTheTightestLevelFirst)
{
    PNewValue args(V_MAP);
    struct Case {
        char const* script;
        PNewValue expected;
    };
    Case const cases[] = {
        {"1 + 2 * 3", PNewValue(7)},       {"10 - 2 - 3", PNewValue(5)},    {"7 % 3 * 2", PNewValue(1)},
        {"5 - -2", PNewValue(7)},          {"2 * 3 == 6", PNewValue(true)}, {"1 < 2 & 3 < 2", PNewValue(false)},
        {"2.5 * 2 >= 5", PNewValue(true)}, {"\"a\" + 1", PNewValue("a1")},
    };
    for (auto const& c : cases) {
        PNewValue result = runDirect(c.script, args);
        EXPECT_EQ(result.Type(), c.expected.Type()) << c.script;
        EXPECT_TRUE(result == c.expected) << c.script << " gave " << static_cast<std::string>(result);
    }
}

TEST(DirectRun, BlockGivesItsLastStatement)
{
    PNewValue args(V_MAP);
    EXPECT_TRUE(runDirect("{1; \"s\"; 2.5}", args) == PNewValue(2.5));
}

TEST(DirectRun, StatementChildrenAreQueuedRuns)
{
    PNewValue args(V_MAP);
    PNewValue handle = runDirect("{1; x = 4}", args);
    ASSERT_EQ(handle.kind(), K_UINT) << static_cast<std::string>(handle);
    auto number = static_cast<unsigned short>(handle);
    PNewValue result;
    for (int slice = 0; slice < 100 && !IExec::getResult(number, result); ++slice)
        IExec::executeCode(nullptr);
    EXPECT_EQ(result.Type(), V_NONE);
}
