// The variables of a run's outermost scope: every way of reaching a name
// (a literal of the unit, a second literal of the same text, a computed
// text, a parameter, a foreach variable, a global bound on first use) must
// reach the one variable of that name, for as long as the scope is open and
// in no later run.
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/engine/script/MachineFixture.h"
#include "tests/support/QueuedRuns.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace qv2core;
using namespace qvtest;

namespace {

using Op = bytecode::Op;

class RootScopeVariables : public MachineTest {
protected:
    // A reference to the variable whose name is a text computed at run
    // time (a literal joined with an empty one), not a literal.
    static void computedVar(UnitBuilder& u, std::string const& name)
    {
        u.pushName(name).pushName("").op(Op::ADD).op(Op::VAR);
    }
};

TEST_F(RootScopeVariables, EveryWayToANameReachesOneVariable)
{
    global("g") = 8;
    global("fromParam") = PNewValue(new IExec([] {
        UnitBuilder f;
        f.pushName("n").op(Op::PARAM).op(Op::SCOPE);
        computedVar(f, "n");
        return f.op(Op::RET).op(Op::END).build();
    }()));
    struct Case {
        char const* what;
        std::function<void(UnitBuilder&)> body;
        char const* result;
    } const cases[] = {
        {"a second literal of the same text",
         [](UnitBuilder& u) {
             u.assignInt("x", 5);
             u.pushNewLiteral("x").op(Op::VAR).op(Op::RET);
         },
         "2:5"},
        {"written through the second literal, read through the first",
         [](UnitBuilder& u) {
             u.assignInt("x", 1);
             u.pushNewLiteral("x").op(Op::VAR).pushInt(6).op(Op::SET).op(Op::POP);
             u.var("x").op(Op::RET);
         },
         "2:6"},
        {"a pool literal spelling a built-in name",
         [](UnitBuilder& u) {
             u.assignInt("super", 3);
             u.pushNewLiteral("super").op(Op::VAR).op(Op::RET);
         },
         "2:3"},
        {"written through a computed name",
         [](UnitBuilder& u) {
             u.assignInt("n", 4);
             computedVar(u, "n");
             u.pushInt(7).op(Op::SET).op(Op::POP);
             u.var("n").op(Op::RET);
         },
         "2:7"},
        {"a global read first through a computed name",
         [](UnitBuilder& u) {
             computedVar(u, "g");
             u.op(Op::RET);
         },
         "2:8"},
        {"a computed name of no variable makes none",
         [](UnitBuilder& u) {
             computedVar(u, "nowhere");
             u.op(Op::POP);
             u.var("nowhere").op(Op::RET);
         },
         "0:NIL"},
        {"a parameter read through a computed name",
         [](UnitBuilder& u) { u.var("fromParam").op(Op::ARGS).pushInt(9).op(Op::CALL).op(Op::RET); },
         "2:9"},
        {"a block's name hides the outer one only in the block",
         [](UnitBuilder& u) {
             u.assignInt("x", 1);
             u.op(Op::SCOPE).var("y").pushInt(2).op(Op::SET).op(Op::POP);
             u.var("x").var("y").op(Op::SET).op(Op::POP).op(Op::ENDSCOPE);
             u.var("x").var("y").op(Op::ADD).op(Op::RET);
         },
         "2:2"},
        {"a block without names of its own reaches the outer variable",
         [](UnitBuilder& u) {
             u.assignInt("x", 1);
             u.op(Op::SCOPE).var("x").pushInt(5).op(Op::SET).op(Op::POP).op(Op::ENDSCOPE);
             u.var("x").op(Op::RET);
         },
         "2:5"},
        {"no name of the outermost scope outlives it",
         [](UnitBuilder& u) {
             u.assignInt("x", 1);
             u.op(Op::ENDSCOPE).op(Op::SCOPE);
             u.var("x").op(Op::RET);
         },
         "0:NIL"},
        {"no global stays bound once the outermost scope is gone",
         [](UnitBuilder& u) {
             u.var("g").op(Op::POP);
             u.op(Op::ENDSCOPE).op(Op::SCOPE);
             u.var("g").op(Op::RET);
         },
         "0:NIL"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        c.body(u);
        u.op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.result) << c.what;
    }
    EXPECT_EQ(described(global("g")), "2:8");
}

// A name a unit uses only as a member's key stands for no global; one it may
// also read as a variable, even through a name made at run time, still finds
// the global when it is read.
TEST_F(RootScopeVariables, ANameUsedAsAKeyStillFindsItsGlobalWhereverItIsRead)
{
    global("g") = 8;
    global("m") = PNewValue(V_MAP);
    global("m")["g"] = 1;
    struct Case {
        char const* what;
        std::function<void(UnitBuilder&)> body;
        char const* result;
    } const cases[] = {
        {"a key only: the member, not the global",
         [](UnitBuilder& u) { u.var("m").member("g").op(Op::RET); },
         "2:1"},
        {"a key and a variable",
         [](UnitBuilder& u) {
             u.var("m").member("g").op(Op::POP);
             u.var("g").op(Op::RET);
         },
         "2:8"},
        {"a key, and a computed name of the same text",
         [](UnitBuilder& u) {
             u.var("m").member("g").op(Op::POP);
             computedVar(u, "g");
             u.op(Op::RET);
         },
         "2:8"},
        {"a key, and a computed name a jump brings to the VAR after another name",
         [](UnitBuilder& u) {
             u.var("m").member("g").op(Op::POP);
             u.pushName("g").pushName("").op(Op::ADD).jump(Op::JMP, "var");
             u.pushName("x").label("var").op(Op::VAR).op(Op::RET);
         },
         "2:8"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        c.body(u);
        u.op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.result) << c.what;
    }
}

// A foreach in the outermost scope itself (no scope of its own) walks with
// the name's variable, which the body's look-ups and a later one find.
TEST_F(RootScopeVariables, ForeachInTheOutermostScope)
{
    global("c") = listOf({PNewValue(1), PNewValue(2), PNewValue(3)});
    UnitBuilder u;
    u.assignInt("sum", 0);
    u.loop("next", "out").var("c").named(Op::EACH, "x");
    u.label("more").named(Op::MORE, "x").jump(Op::JF, "out");
    u.var("sum").pushNewLiteral("x").op(Op::VAR).op(Op::ADDSET).op(Op::POP);
    u.label("next").named(Op::NEXT, "x").jump(Op::JMP, "more");
    u.label("out").op(Op::ENDLOOP);
    u.var("sum").var("x").op(Op::ADD).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:6");
}

class RootScopeCalls : public ::testing::Test {
protected:
    static PNewValue compiledScript(std::string const& text)
    {
        PNewValue script(":" + text);
        EXPECT_NE(script.Type(), V_ERROR) << text << ": " << static_cast<std::string>(script);
        return script.toExecCode(nullptr, true);
    }
    static PNewValue global(std::string const& name) { return PNewValue(&System::globalVals.SMap()[name]); }
    static std::string outcome(PNewValue const& value)
    {
        return std::to_string(value.Indirect(true).kind()) + ":" + static_cast<std::string>(value);
    }
    static std::string runNow(std::string const& text)
    {
        PNewValue args(V_LIST);
        return outcome(compiledScript(text).execute(true, PNewValue(), args));
    }
    // Queues both scripts at once (their threads take turns) and gives the
    // two results.
    std::pair<std::string, std::string> runQueuedTogether(std::string const& one, std::string const& other)
    {
        PNewValue first = compiledScript(one);
        PNewValue second = compiledScript(other);
        PNewValue args(V_LIST), moreArgs(V_LIST);
        auto const firstRun = static_cast<unsigned short>(PNewValue(&first).execute(false, PNewValue(), args));
        auto const secondRun = static_cast<unsigned short>(PNewValue(&second).execute(false, PNewValue(), moreArgs));
        PNewValue firstOut, secondOut;
        EXPECT_TRUE(collect(firstRun, firstOut)) << one;
        EXPECT_TRUE(collect(secondRun, secondOut)) << other;
        return {outcome(firstOut), outcome(secondOut)};
    }

    void TearDown() override
    {
        for (char const* name : {"n", "g", "own", "byRef", "missing", "keep", "slow", "rec", "late", "steps", "each"})
            System::globalVals.erase(name);
        stopAllRuns();
        forgetNotificationsAndResults();
    }

    TestEngine engine;
};

// Parameters and locals of calls against globals of the same names, and
// each level of a recursion with locals of its own.
TEST_F(RootScopeCalls, CallsKeepTheirOwnVariables)
{
    global("own") = compiledScript("func(n) { n += 1; return(n) }");
    global("byRef") = compiledScript("func(*v) { v = v * 10 }");
    global("missing") = compiledScript("func(k, g) { return(g) }");
    global("keep") = compiledScript("func() { l = (1, 2); g = 5; return(l) }");
    global("rec") = compiledScript(
        "func(k) { loc = k * 10; sub = 0; if (k > 0) { sub = rec(k - 1) }; return(loc + sub + k - k) }");
    struct Case {
        char const* script;
        char const* result;
        char const* nAfter;
        char const* gAfter;
    } const cases[] = {
        {"return(own(3) + n)", "2:104", "2:100", "2:1"},
        {"{n = 7; return(own(n) + n)}", "2:15", "2:7", "2:1"},
        {"{a = 2; byRef(a); return(a)}", "2:20", "2:100", "2:1"},
        {"return(missing(1))", "0:NIL", "2:100", "2:1"},
        {"{a = 2; {b = 3; byRef(b); a += b}; return(a)}", "2:32", "2:100", "2:1"},
        {"{l = keep(); return(l[0] + l[1] + g)}", "2:8", "2:100", "2:5"},
        {"return(rec(3))", "2:60", "2:100", "2:1"},
        {"{loc = 1; r = rec(2); return(loc + r)}", "2:31", "2:100", "2:1"},
    };
    for (auto const& c : cases) {
        global("n") = 100;
        global("g") = 1;
        EXPECT_EQ(runNow(c.script), c.result) << c.script;
        EXPECT_EQ(outcome(global("n")), c.nAfter) << c.script;
        EXPECT_EQ(outcome(global("g")), c.gAfter) << c.script;
    }
}

// Two threads in the same function, each yielding inside the call while
// the other runs: every run keeps its own parameter and locals.
TEST_F(RootScopeCalls, ThreadsInTheSameFunctionKeepTheirOwnVariables)
{
    global("slow") = compiledScript(
        "func(k) { loc = k; for (i = 0, i < 300, i += 1) { loc += 1 }; delay(1); return(loc * 1000 + k) }");
    auto const [first, second] = runQueuedTogether("return(slow(1))", "{mine = slow(2); return(mine + slow(3))}");
    EXPECT_EQ(first, "2:301001");
    EXPECT_EQ(second, "2:605005");
}

// A block holds no variables until a name is first entered into it: names
// entered late (after reads, calls, inner blocks, a loop's turns or a pause
// of the thread) belong to that block alone and go with it.
TEST_F(RootScopeCalls, ANameEnteredLateIntoABlockStaysInIt)
{
    global("late") = compiledScript(
        "func(k) { r = 0; if (k > 0) { r = late(k - 1) }; t = k * 100; {u = t + r; t = u}; return(t) }");
    global("steps") = compiledScript(
        "func(k) { s = 0; i = 0; while (i < k) { {}; w = i * 2; s += w; i += 1 }; delay(1); q = s; return(q) }");
    global("each") = compiledScript("func(m) { {}; c = 0; foreach (v, m) { c += v }; return(c) }");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"return(late(3))", "2:600"},
        {"{t = 5; a = late(1); return(a + t)}", "2:105"},
        {"return(steps(4))", "2:12"},
        {"{w = 1; s = 2; return(steps(3) + w + s)}", "2:9"},
        {"return(each((1, 2, 3)))", "2:6"},
        {"{ {}; {x = 4}; x = 2; return(x)}", "2:2"},
        {"{ {y = 1}; return(y)}", "0:NIL"},
        // What the look-up of "x" found in the closed block is stale: that
        // entry now holds the later block's "y".
        {"{ {x = 1}; {y = 7; if (x == 7) { return(1) }}; return(2)}", "2:2"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runNow(c.script), c.result) << c.script;
        for (char const* name : {"t", "r", "u", "s", "w", "i", "q", "c", "x", "y"})
            EXPECT_FALSE(System::globalVals.contains(name)) << c.script << ": " << name;
    }
    // The same with the calls in queued runs, which yield inside them.
    auto const [first, second] =
        runQueuedTogether("return(steps(5) + late(2))", "{z = steps(2); return(z + each((4, 5)))}");
    EXPECT_EQ(first, "2:320");
    EXPECT_EQ(second, "2:11");
}

} // namespace
