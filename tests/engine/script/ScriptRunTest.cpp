// Script text through the compiler and the machine, in a running engine with
// its libraries; results are read from the global `out`.
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

class ScriptRun : public ::testing::Test {
protected:
    // Compiles and runs `text` at once; gives what it left in `out`.
    std::string outAfter(std::string const& text)
    {
        System::globalVals.SMap()["out"];
        PNewValue script(":" + text);
        PNewValue args(V_LIST);
        PNewValue outcome = script.execute(true, PNewValue(), args);
        EXPECT_NE(outcome.Type(), V_ERROR) << text << ": " << static_cast<std::string>(outcome);
        PNewValue out = engine.global(":out");
        std::string described = std::to_string(out.Indirect(true).kind()) + ":" + static_cast<std::string>(out);
        System::globalVals.erase("out");
        return described;
    }

    TestEngine engine;
};

} // namespace

TEST_F(ScriptRun, ArithmeticAndComparison)
{
    struct Case {
        char const* text;
        char const* out;
    } const cases[] = {
        {"out = 1 + 2 * 3", "2:7"},
        {"out = (1 + 2) * 3", "2:9"},
        {"out = -5 + 2", "2:-3"},
        {"out = 7 % 3", "2:1"},
        {"out = 7 % 0", "2:7"},
        {"out = 10 / 4", "2:2"},
        {"out = 10.0 / 4", "3:2.5"},
        {"out = 6 & 3", "2:2"},
        {"out = 1 < 2", "10:true"},
        {"out = 2 == 2.0", "10:true"},
        {"out = 3 != 3", "10:false"},
        {"out = \"a\" + 1", "4:a1"},
        {"{out = 1; out += 4; out *= 2}", "2:10"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(outAfter(c.text), c.out) << c.text;
}

TEST_F(ScriptRun, BlocksKeepTheirNames)
{
    EXPECT_EQ(outAfter("{t = 5; out = t * 2}"), "2:10");
    EXPECT_FALSE(System::globalVals.contains("t"));
    EXPECT_EQ(outAfter("{out = t}"), "0:NIL") << "t lived only in the block of the run before";
}

TEST_F(ScriptRun, CallsOfLibraryFunctions)
{
    struct Case {
        char const* text;
        char const* out;
    } const cases[] = {
        {"out = lib.math.max(3, 9, 4).value", "2:9"},
        {"out = lib.math.max(3, 9, 4).index", "2:1"},
        {"out = lib.math.abs(-2.5)", "3:2.5"},
        {"{s = \"hello\"; out = lib.str.length(s)}", "1:5"},
        {"out = lib.math.pow(2)", "13:ErrorCode:2(Wrong number of params)"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(outAfter(c.text), c.out) << c.text;
}

TEST_F(ScriptRun, AStatementValueIsCompiledForEachRunAndKept)
{
    System::globalVals.SMap()["out"];
    PNewValue script(":out = out + 1");
    ASSERT_EQ(script.Type(), V_FORMULA);
    PNewValue args(V_LIST);
    script.execute(true, PNewValue(), args);
    script.execute(true, PNewValue(), args);
    EXPECT_EQ(static_cast<std::string>(engine.global(":out")), "2");
    EXPECT_EQ(script.Type(), V_FORMULA);
}
