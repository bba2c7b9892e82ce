// Script text through the compiler and the machine, in a running engine with
// its libraries; results are read from the global `out`.
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"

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
        // Each call gets exactly its own arguments, also after a longer call.
        {"{a = lib.math.max(3, 9, 4); out = lib.math.abs(-2.5)}", "3:2.5"},
        {"{a = lib.math.abs(-1); out = lib.math.max(1, 7).value}", "2:7"},
        // A native call made while another is under way.
        {"out = lib.math.max(lib.math.abs(-6), lib.math.pow(2, 3), 1).value", "3:8"},
        {"out = nested(\"a\", 5)", "4:a 5 2.5"},
    };
    // Runs a script that makes native calls from inside a native call.
    System::globalVals.SMap()["nested"] = PNewValue(Function2::Create(
        [](PNewValue& params) -> PNewValue {
            PNewValue inner(":return(lib.math.abs(-2.5))");
            PNewValue none(V_LIST);
            PNewValue half = inner.execute(true, PNewValue(), none);
            return PNewValue(static_cast<std::string>(params["x"]) + " " + static_cast<std::string>(params["y"]) + " " +
                             static_cast<std::string>(half));
        },
        "x,y")).invalidate();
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

TEST_F(ScriptRun, PrecedenceAndLiterals)
{
    struct Case {
        char const* text;
        char const* out;
    } const cases[] = {
        {"out = 2 - 3 + 4", "2:3"},
        {"out = 7 % 4 * 2", "2:7"},
        {"out = 2 * 3 - 4 / 2", "2:4"},
        {"out = -2 * -3", "2:6"},
        {"out = 3 * - 5", "2:-15"},
        {"out = 10 - - 5", "2:15"},
        {"out = -(2 + 3) * 2", "2:-10"},
        {"out = 1 < 2 == 3 < 4", "10:true"},
        {"out = 1 + 1 == 2 & 3 > 2", "10:true"},
        {"out = 010 + 08", "2:18"},
        {"out = 0x1F", "2:31"},
        {"out = 1.5 + 1", "3:2.5"},
        {"out = \"a\\\"b\\\\c\"", "4:a\"b\\c"},
        {"out = NIL", "0:NIL"},
        {"out = OK", "13:OK"},
        {"out = (1, \"two\")", "12:(1,\"two\")"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(outAfter(c.text), c.out) << c.text;
}

TEST_F(ScriptRun, VariableChainsAndCalls)
{
    PNewValue(&System::globalVals.SMap()["cfg"]) =
        mapOf({{"port", PNewValue(80)}, {"nested", mapOf({{"k", listOf({PNewValue(5), PNewValue(6)})}})}});
    struct Case {
        char const* text;
        char const* out;
    } const cases[] = {
        {"{m = (1, 2, 3); out = m[1] * 10}", "2:20"},
        {"{m = (1, (4, 5)); out = m[1][0]}", "2:4"},
        {"out = lib.math.max(1, 5 + 2, 3).value", "2:7"},
        {"out = lib.str.length(\"abc\" + \"de\")", "1:5"},
        {"out = lib[\"math\"].abs(-3)", "3:3"},
        {"{a = 1; {a = a + 1; out = a}}", "2:2"},
        {"{5; \"s\"; NIL;; out = 1}", "2:1"},
        {"out = {t = 1}", "0:NIL"},
        {"out = cfg.nested.k[1]", "2:6"},
        {"out = cfg[\"nested\"][\"k\"][0] + cfg.port", "2:85"},
        {"{cfg.port = 90; out = cfg.port}", "2:90"},
        {"{cfg.port += 5; out = cfg[\"port\"]}", "2:95"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(outAfter(c.text), c.out) << c.text;
    System::globalVals.erase("cfg");
}

// A native function's argument list is kept between calls with its places:
// each call, with more, fewer or other arguments than the one before, sees
// its own arguments only.
TEST_F(ScriptRun, NativeCallsSeeTheirOwnArgumentsWhateverTheCallBeforeGave)
{
    auto joined = [](PNewValue& params) {
        std::string text;
        PNewValue values = params["values"];
        for (long long i = 0; i < static_cast<long long>(values.Size()); ++i)
            text += (i ? "," : "") + static_cast<std::string>(values[i]);
        return PNewValue(text);
    };
    PNewValue(&System::globalVals.SMap()["joined"]) = PNewValue(Function2::Create(+joined, "values..."));
    struct Case {
        char const* text;
        char const* out;
    } const cases[] = {
        {"out = joined(1, 2, 3) + \"|\" + joined(4) + \"|\" + joined(5, 6)", "4:1,2,3|4|5,6"},
        {"out = joined(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18) + \"|\" + joined(19) + \"|\" + "
         "joined(20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39)",
         "4:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18|19|20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39"},
        {"{v = 7; out = joined(v, \"t\", 8.5) + \"|\" + joined(\"u\") + \"|\" + joined(v, v)}", "4:7,t,8.5|u|7,7"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(outAfter(c.text), c.out) << c.text;
    System::globalVals.erase("joined");
}

} // namespace
