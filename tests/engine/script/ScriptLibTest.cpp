// The four script libraries called from script text, compiled and run in an
// engine whose lib holds them; results are read from the global `out`.
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"
#include "tests/engine/script/LibraryCall.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace qv2core;
using namespace qvtest;

namespace {

class ScriptLibTest : public ::testing::Test {
protected:
    struct Case {
        char const* text;
        char const* out; // storage kind, ":", printed form
    };

    void SetUp() override { std::filesystem::create_directories(engine.saveFolder.file("user")); }

    // Compiles and runs `text` at once; gives what it left in `out`.
    std::string outAfter(std::string const& text)
    {
        System::globalVals.SMap()["out"];
        PNewValue script(":" + text);
        PNewValue args(V_LIST);
        PNewValue outcome = script.execute(true, PNewValue(), args);
        EXPECT_NE(outcome.Type(), V_ERROR) << text << ": " << printed(outcome);
        PNewValue out = engine.global(":out");
        std::string described = std::to_string(out.Indirect(true).kind()) + ":" + printed(out);
        System::globalVals.erase("out");
        return described;
    }

    void expectOut(std::initializer_list<Case> cases)
    {
        for (Case const& c : cases)
            EXPECT_EQ(outAfter(c.text), c.out) << c.text;
    }

    TestEngine engine;
};

TEST_F(ScriptLibTest, Math)
{
    expectOut({
        {"out = lib.math.sqrt(16)", "3:4"},
        {"out = lib.math.abs(-3)", "3:3"},
        {"out = lib.math.cos(0)", "3:1"},
        {"out = lib.math.acos(1)", "3:0.0"},
        {"out = lib.math.sin(0)", "3:0.0"},
        {"out = lib.math.asin(1) * 2", "3:3.14159"},
        {"out = lib.math.tan(0)", "3:0.0"},
        {"out = lib.math.atan(1) * 4", "3:3.14159"},
        {"out = lib.math.pow(2, 10)", "3:1024"},
        {"out = lib.math.root(27, 3)", "3:3"},
        {"out = lib.math.log(8, 2)", "3:3"},
        {"out = lib.math.log(-1, 10)", "13:ErrorCode:2(only supported for positive numbers)"},
        {"out = lib.math.random(4, 4)", "2:4"},
        {"out = lib.math.max(3, 7, 7).index", "2:1"},
        {"out = lib.math.min(3, 1, 1).value", "2:1"},
        {"{a = (4, 9, 2); out = lib.math.max(a).index}", "2:1"},
        {"out = lib.math.max(5)", "0:NIL"},
        {"out = lib.math.sqrt()", "13:ErrorCode:2(Wrong number of params)"},
    });
}

TEST_F(ScriptLibTest, Strings)
{
    expectOut({
        {"out = lib.str.substring(\"hello\", 1, 4)", "4:ell"},
        {"out = lib.str.substring(\"hello\", 3, 1)", "4:hello"},
        {"{s = \"abcabc\"; out = lib.str.find(s, \"c\", 3)}", "1:5"},
        {"out = lib.str.find(\"abcabc\", \"x\", 0)", "2:-1"},
        {"out = lib.str.length(123)", "1:3"},
        {"out = lib.str.fillWith(\"?-?\", 1, 2)", "4:1-2"},
        {"{s = \"?\"; out = lib.str.fillWith(s, \"a?\", 7); out = out + s}", "4:a7?"},
        {"out = lib.str.substring(\"hello\", 1)", "13:ErrorCode:2(Wrong number of params)"},
    });
}

TEST_F(ScriptLibTest, Time)
{
    expectOut({
        {"{t = lib.time.getTime(0); out = lib.time.getTime(0) >= t}", "10:true"},
        {"out = lib.time.getTime(4)", "13:ErrorCode:2(Type not valid)"},
        {"out = lib.time.millisToTime(90061001).day", "1:1"},
        {"out = lib.time.millisToTime(59999).sec", "1:59"},
        {"out = lib.val.size(lib.time.millisToTime(0))", "1:5"},
    });
}

TEST_F(ScriptLibTest, Values)
{
    expectOut({
        {"{m = (1, 2); lib.val.reset(m); out = lib.val.type(m) * 100 + lib.val.size(m)}", "1:2700"},
        {"{x = 7; lib.val.reset(x); out = x}", "2:0"},
        {"{out.a = 1; out.b = 2; lib.val.erase(out, \"a\")}", "5:[\nb:2 ,\n]"},
        {"out = lib.val.contains(lib.math, \"pow\")", "10:true"},
        {"out = lib.val.type(\"x\")", "1:22"},
        {"out = lib.val.type(lib.math.sqrt)", "1:51"},
        {"{lib.val.toFile((1, \"two\"), \"f\"); out = lib.val.fromFile(\"f\")}", "12:(1,\"two\")"},
        {"out = lib.val.fromFile(\"../f\")", "13:ErrorCode:2(Could not open file)"},
        {"out = lib.val.funcParams(lib.math.pow)", "11:vector(\"base\",\"exponent\")"},
        {"out = lib.val.funcParams(5)", "13:ErrorCode:2(Not a function)"},
        {"out = lib.val.type(lib.val.toExec(\"1+2\"))", "1:36"},
        {"out = lib.val.toExec(\"5\")", "13:ErrorCode:2(Not executable)"},
        {"out = lib.val.toJSON((1, \"a\"), false, false)", "4:[1,\"a\"]"},
        {"out = lib.val.fromJSON(\"[1, 2.5]\", false)", "11:vector(1,2.5)"},
        {"out = lib.val.type(lib.val.fromJSON(\"{\\\"f\\\": \\\":1+2\\\"}\", false).f)", "1:36"},
        {"out = lib.val.fromJSON(\"{\", false)", "13:ErrorCode:2(Parse JSON failed)"},
        {"{a = (1); out = lib.val.clone(a); out[0] = 2; out = out[0] + a[0]}", "2:3"},
        {"out = lib.val.isDriver(drv.sys)", "10:true"},
        {"out = lib.val.isGate(drv.sys)", "10:false"},
        {"out = lib.val.isMacro(lib)", "10:false"},
        {"out = lib.val.isError(lib.math.sqrt())", "10:true"},
    });
}

TEST_F(ScriptLibTest, ToExecGivesCodeThatRuns)
{
    System::globalVals.SMap()["out"];
    PNewValue val = engine.global(":lib.val");
    PNewValue code = callLibrary(val, "toExec", "out = 1 + 2");
    ASSERT_TRUE(code.isExecutable()) << printed(code);
    PNewValue args(V_LIST);
    code.execute(true, PNewValue(), args);
    EXPECT_EQ(printed(engine.global(":out")), "3");
}

} // namespace
