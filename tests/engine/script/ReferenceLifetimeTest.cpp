// References and foreach iterators that the machine holds while the script
// frees or moves the storage they point into. Every case runs at once (one
// turn) and queued (in turns of slices, so the storage is let go between
// turns too); both must give the same result and never touch freed memory.
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/support/QueuedRuns.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

std::string described(PNewValue const& value)
{
    return std::to_string(value.Indirect(true).kind()) + ":" + static_cast<std::string>(value);
}

PNewValue compiled(std::string const& text)
{
    PNewValue script(":" + text);
    EXPECT_NE(script.Type(), V_ERROR) << text << ": " << static_cast<std::string>(script);
    return script.toExecCode(nullptr, true);
}

// A native that hands back a reference into its own parameter map, which
// is gone once the call returns.
PNewValue echo(PNewValue& params) { return params["x"]; }

// A native that removes the global "h" while a run may still bind it.
PNewValue dropGlobal(PNewValue&)
{
    System::globalVals.erase("h");
    return PNewValue();
}

class ReferenceLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Long enough between two uses of a reference that the turn ends.
        global("spin") = compiled("func() { for (i = 0, i < 100, i += 1) {} }");
        // Overwrites its argument's variable, then lets the turn end.
        global("set5") = compiled("func(*v) { v = 5; spin(); return(v) }");
        global("grow") = compiled("func(*v) { v[100] = 1; spin(); return(1) }");
        global("echo") = PNewValue(Function2::Create(&echo, "x"));
    }

    static PNewValue global(std::string const& name) { return PNewValue(&System::globalVals.SMap()[name]); }

    // The result of the text run at once, checked to equal that of a queued
    // run after the globals it names are set up again by `prepare`.
    template <class Prepare>
    static std::string result(std::string const& text, Prepare prepare)
    {
        prepare();
        PNewValue args(V_LIST);
        std::string direct = described(compiled(text).execute(true, PNewValue(), args));
        prepare();
        PNewValue program = compiled(text);
        PNewValue queuedArgs(V_LIST);
        auto handle = static_cast<unsigned short>(PNewValue(&program).execute(false, PNewValue(), queuedArgs));
        PNewValue out;
        EXPECT_TRUE(collect(handle, out)) << text;
        EXPECT_EQ(described(out), direct) << text << " queued";
        return direct;
    }
    static std::string result(std::string const& text)
    {
        return result(text, [] {});
    }

    TestEngine engine;
};

// The left side of an assignment is a reference into a container that the
// right side frees or moves: the store goes to a detached copy and is lost.
TEST_F(ReferenceLifetime, AssignmentIntoStorageTheRightSideFrees)
{
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"{x.a = 1; x.a = (x = 5); return(x)}", "2:5"},
        {"{x.a.b = 1; x.a.b = (x.a = 5); return(x.a)}", "2:5"},
        {"{x.a = 1; x.a = set5(x); return(x)}", "2:5"},
        {"{x.a = 1; x.a += (x = 5); return(x)}", "2:5"},
        // An array that grows moves its elements: the reference taken before
        // writes into the old place.
        {"{a[0] = 0; a[0] = (a[100] = 1); return(a[0] * 1000 + lib.val.size(a))}", "2:101"},
        {"{a[0] = 0; a[0] = grow(a); return(a[0] * 1000 + lib.val.size(a))}", "2:101"},
        // A reading reference sees the value it had when its storage went;
        // an array element that moved away reads as nothing.
        {"{x.a = 1; return(x.a + (x = 5))}", "2:6"},
        {"{x.a = 3; return(x.a + set5(x))}", "2:8"},
        {"{a[0] = 2; return(a[0] + (a[100] = 1))}", "2:1"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// A foreach whose container is freed or whose current element is removed
// ends after that pass.
TEST_F(ReferenceLifetime, ForeachOverStorageTheBodyFrees)
{
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"{l = (1, 2, 3); n = 0; foreach (v, l) { l = 0; n += 1 }; return(n)}", "2:1"},
        {"{m.a = 1; m.b = 2; n = 0; foreach (v, m) { m = 0; n += 1 }; return(n)}", "2:1"},
        {"{a[2] = 3; n = 0; foreach (v, a) { a = 0; n += 1 }; return(n)}", "2:1"},
        {"{l = (1, 2, 3); n = 0; foreach (v, l) { l = 0; spin(); n += v }; return(n)}", "2:1"},
        {"{w.l = (1, 2, 3); n = 0; foreach (v, w.l) { w = 0; n += 1 }; return(n)}", "2:1"},
        {"{l = (1, 2, 3); n = 0; foreach (v, l) { lib.val.erase(l, \":0\"); n += 1 }; return(n * 10 + lib.val.size(l))}",
         "2:12"},
        {"{m.a = 1; m.b = 2; n = 0; foreach (v, m) { lib.val.erase(m, \"a\"); n += 1 }; return(n * 10 + lib.val.size(m))}",
         "2:11"},
        // Removing another element than the current one goes on with the rest.
        {"{l = (1, 2, 3); n = 0; foreach (v, l) { if (v == 1) lib.val.erase(l, \":1\"); n += v }; return(n)}", "2:4"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// A parameter bound by reference whose variable the callee frees becomes a
// detached copy: it keeps its value and what is written to it stays in it.
TEST_F(ReferenceLifetime, ReferenceParameterWhoseStorageGoes)
{
    global("free") = compiled("func(*p) { g = 5; p += 6; return(p) }");
    global("freeSlowly") = compiled("func(*p) { g = 5; spin(); p += 6; return(p) }");
    global("erase") = compiled("func(*p) { lib.val.erase(g, \"a\"); spin(); return(p) }");
    global("overwrite") = compiled("func(*v) { v = 5; spin(); return(9) }");
    auto prepare = [] {
        global("g") = PNewValue();
        global("g")["a"] = PNewValue(1);
    };
    EXPECT_EQ(result("return(free(g.a))", prepare), "2:7");
    EXPECT_EQ(described(global("g")), "2:5");
    EXPECT_EQ(result("return(freeSlowly(g.a))", prepare), "2:7");
    EXPECT_EQ(result("return(erase(g.a))", prepare), "2:1");
    EXPECT_EQ(described(global("g")), "5:[\n]");
    // The caller's own reference, left on its stack while the callee runs.
    EXPECT_EQ(result("{g.a = overwrite(g); return(g)}", prepare), "2:5");
}

// A global that goes before the run first uses its name is seen as it was.
TEST_F(ReferenceLifetime, GlobalRemovedBeforeTheRunUsesIt)
{
    global("dropGlobal") = PNewValue(Function2::Create(&dropGlobal, ""));
    auto prepare = [] { global("h") = PNewValue(4); };
    EXPECT_EQ(result("{dropGlobal(); spin(); return(h)}", prepare), "2:4");
    EXPECT_EQ(result("{h += 1; dropGlobal(); spin(); return(h)}", prepare), "2:5");
    // The globals named before and after the removed one stay bound.
    global("k") = PNewValue(10);
    EXPECT_EQ(result("{dropGlobal(); spin(); return(h + k)}", prepare), "2:14");
    EXPECT_EQ(result("{dropGlobal(); spin(); return(k + h + spin() + k)}", prepare), "2:24");
    System::globalVals.erase("k");
}

// A native's result that refers into its own parameter map is a value.
TEST_F(ReferenceLifetime, NativeResultReferringIntoItsParameters)
{
    EXPECT_EQ(result("return(echo(41) + 1)"), "2:42");
    EXPECT_EQ(result("{x = echo(41); return(x)}"), "2:41");
    EXPECT_EQ(result("{echo(41) = 3; return(echo(2))}"), "2:2");
    EXPECT_EQ(result("{e = echo((1, 2)); return(e[1])}"), "2:2");
}

// The references of a rest parameter by reference stay inside the run: a
// copy of it that leaves (returned, stored in a global) holds values.
TEST_F(ReferenceLifetime, RestParameterByReferenceLeavesAsValues)
{
    global("pass") = compiled("func(*c...) return(c)");
    global("keep") = compiled("func(*c...) out = c");
    global("append") = compiled("func(*c...) out += c");
    global("out") = PNewValue();
    EXPECT_EQ(result("{{t = 1; out = pass(t)}; t = 2; return(out[0])}"), "2:1");
    EXPECT_EQ(result("{{t = 3; keep(t)}; return(out[0])}"), "2:3");
    EXPECT_EQ(result("{out = (0); {t = 5; append(t); t = 6}; {u = 1; w = 2}; return(out[1][0])}"), "2:5");
}

TEST_F(ReferenceLifetime, AValueRunAsAThreadOfItsOwnGetsItsArgumentsAsValues)
{
    // A statement value called with a variable runs as a thread of its own,
    // after the run that called it has ended and freed its scopes.
    global("later") = PNewValue(":func(a) got = a");
    global("got");
    PNewValue args(V_LIST);
    compiled("{i = 5; later(i); i = 6}").execute(true, PNewValue(), args);
    for (int slice = 0; slice < 10 && global("got").Type() == V_NONE; ++slice)
        IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("got")), "2:5");
}

} // namespace
