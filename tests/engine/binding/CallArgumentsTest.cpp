// Driver methods that read their arguments by position (CallArguments) see
// what a method of the named form sees in its parameter map, however a
// script passes them, and keep the named form's rules for what they keep,
// change and answer.
#include "engine/binding/CallArguments.h"
#include "engine/binding/ObjFunction2.h"
#include "engine/system/System.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// Parameter lists of every kind: plain, with rest item, by reference.
struct MethodPair {
    char const* named;
    char const* positional;
    char const* text;
};
constexpr MethodPair MethodPairs[] = {
    {"n3", "p3", "a,b,c"},
    {"nrest", "prest", "a,b,rest..."},
    {"nref", "pref", "*a,b"},
    {"nrefrest", "prefrest", "a,*rest..."},
};

// A value as the method finds it: its storage kind, its type and its text.
std::string notedValue(Register const& value)
{
    PNewValue const seen(const_cast<Register*>(&value));
    return std::to_string(value.kind()) + ":" + std::to_string(seen.Type()) + ":" + text(seen);
}

// A driver whose methods note each call's parameters in list order, each as
// its type and text (a rest item's elements one by one), and answer how many
// values they noted: for each list one of the named form and one that reads
// by position. Engine code may run at a call of the latter (`atCall`).
class ReadingDriver : public TestDriver {
public:
    void init(IOCon* config) override
    {
        Driver::init(config);
        auto self = std::dynamic_pointer_cast<ReadingDriver>(this->self());
        using F = ObjFunction2<ReadingDriver>;
        for (MethodPair const& list : MethodPairs) {
            F::Create(&ReadingDriver::named, self, list.text, list.named);
            F::Create(&ReadingDriver::positional, self, list.text, list.positional);
        }
        F::Create(&ReadingDriver::keep, self, "a,b", "keep");
        F::Create(&ReadingDriver::change, self, "*a,b", "change");
        F::Create(&ReadingDriver::first, self, "a,rest...", "first");
    }

    PNewValue named(PNewValue& params)
    {
        std::string call;
        long long count = 0;
        auto const add = [&](PNewValue const& value) {
            call += (call.empty() ? "" : ",") + notedValue(resolveRegister(value, false));
            ++count;
        };
        for (char const* name : {"a", "b", "c", "rest"}) {
            if (!params.contains(name))
                continue;
            PNewValue value = params[name];
            if (std::string_view(name) == "rest")
                for (long long i = 0; i < static_cast<long long>(value.Size()); ++i)
                    add(value[i]);
            else
                add(value);
        }
        calls.push_back(call);
        return PNewValue(count);
    }

    PNewValue positional(CallArguments& arguments)
    {
        if (atCall)
            atCall();
        std::string call;
        for (Register const& argument : arguments.given())
            call += (call.empty() ? "" : ",") + notedValue(CallArguments::valueOf(argument));
        calls.push_back(call);
        return PNewValue(static_cast<long long>(arguments.size()));
    }

    // Keeps copies of its arguments' values beyond the call.
    PNewValue keep(CallArguments& arguments)
    {
        for (Register const& argument : arguments.given())
            kept.push_back(keptCopy(PNewValue(const_cast<Register*>(&CallArguments::valueOf(argument)))));
        return PNewValue(Error::OK);
    }

    // Changes its parameters through the named form: the by-reference one
    // reaches the caller's variable, the other is the call's own copy.
    PNewValue change(CallArguments& arguments)
    {
        PNewValue& params = arguments.params();
        params["a"] = "changed a";
        params["b"] = "changed b";
        return PNewValue(Error::OK);
    }

    // The first parameter itself, a reference into the map of the named form.
    PNewValue first(CallArguments& arguments) { return arguments.params()["a"]; }

    std::vector<std::string> calls;
    std::vector<PNewValue> kept;
    std::function<void()> atCall;
};

// A script of one call per argument text, their answers in `out` in order,
// with variables of several kinds to pass.
PNewValue answersOfCalls(std::string const& method, std::vector<std::string> const& arguments)
{
    std::string script = ":{v = 5; w = \"t\"; arr[0] = 1; arr[1] = 2.5; arr[2] = \"x\"; m = lib.val.newMap(); "
                         "m.k = 1; nest[0] = 3; nest[1][0] = 4; ";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        script += "out[" + std::to_string(i) + "] = drv.rec." + method + "(" + arguments[i] + "); ";
    script += "}";
    return runScript(script);
}

TEST(CallArguments, APositionalMethodReadsWhatTheNamedFormBindsForEveryArgumentShape)
{
    TestEngine engine;
    auto driver = engine.addDriver<ReadingDriver>("rec");
    // Numbers of every width and sign, doubles, truth values, texts,
    // variables and their elements, containers, nested calls, and counts
    // below, at and above the lists' items.
    std::vector<std::string> const shapes = {
        "",
        "1",
        "1, 2",
        "200, 3000, 70000",
        "-1, -200, -70000, 5000000000",
        "1.5, 2.25, -0.5",
        "true, false, 7",
        "\"t\", \"\", \"long text of some length\"",
        "v, w, arr",
        "arr[0], arr[2], m",
        "nest, nest[1], v",
        "0, 255, 128, 1, 1023",
        "1, 2, 3, 4, 5, 6, 7, 8, 9",
        "drv.rec.p3(1, 2, 3), v, 3",
        "v + 1, w + \"u\", 0 - v",
    };
    for (MethodPair const& list : MethodPairs) {
        SCOPED_TRACE(list.text);
        PNewValue const named = answersOfCalls(list.named, shapes);
        std::vector<std::string> const bound = std::exchange(driver->calls, {});
        PNewValue const read = answersOfCalls(list.positional, shapes);
        EXPECT_EQ(printed(read), printed(named));
        // The nested call of p3 notes itself before the call it stands in,
        // in both runs.
        EXPECT_EQ(std::exchange(driver->calls, {}), bound);
        EXPECT_GE(bound.size(), 4u);
    }
    // The same calls repeated in one run, after calls of other lists: each
    // sees its own arguments.
    std::vector<std::string> again;
    for (char const* shape : {"1, 2, 3", "v, 2, 3", "4, 5, 6"}) {
        again.push_back(shape);
        again.push_back(shape);
    }
    answersOfCalls("n3", again);
    std::vector<std::string> const bound = std::exchange(driver->calls, {});
    answersOfCalls("prest", {"9, 8, 7, 6"});
    driver->calls.clear();
    answersOfCalls("p3", again);
    EXPECT_EQ(driver->calls, bound);
    ASSERT_EQ(bound.size(), 6u);
    EXPECT_NE(bound[0], bound[2]);
    EXPECT_NE(bound[2], bound[4]);
}

// A call of a positional method inside another's: the outer call reads its
// own arguments after the inner one has ended.
TEST(CallArguments, APositionalMethodCalledInsideAnotherLeavesTheOuterCallsArguments)
{
    TestEngine engine;
    auto driver = engine.addDriver<ReadingDriver>("rec");
    int depth = 0;
    driver->atCall = [&] {
        if (depth++ == 0) {
            PNewValue inner(":{x = 40; drv.rec.p3(x, 41, 42)}");
            PNewValue none(V_LIST);
            inner.execute(true, PNewValue(), none);
        }
        --depth;
    };
    EXPECT_EQ(printed(runScript(":{y = 1; out = drv.rec.p3(y, 2, 3)}")), "3");
    ASSERT_EQ(driver->calls.size(), 2u);
    EXPECT_EQ(driver->calls[0], notedValue(PNewValue(40LL)) + "," + notedValue(PNewValue(41LL)) + "," +
                                    notedValue(PNewValue(42LL)));
    EXPECT_EQ(driver->calls[1], notedValue(PNewValue(1LL)) + "," + notedValue(PNewValue(2LL)) + "," +
                                    notedValue(PNewValue(3LL)));
}

TEST(CallArguments, WhatAPositionalMethodKeepsAndChangesFollowsTheNamedFormsRules)
{
    TestEngine engine;
    auto driver = engine.addDriver<ReadingDriver>("rec");
    // Kept copies outlive the script's variables and the next calls.
    runScript(":{a[0] = 1; a[1][0] = 2; a[1][1] = 3; t = \"text\"; drv.rec.keep(a, t); a[1][0] = 9; t = \"other\"}");
    runScript(":{drv.rec.keep(4, 5)}");
    ASSERT_EQ(driver->kept.size(), 4u);
    EXPECT_EQ(printed(driver->kept[0]), "vector(1,vector(2,3))");
    EXPECT_EQ(text(driver->kept[1]), "text");
    // Through the named form the by-reference parameter writes into the
    // caller's variable and the by-value one stays the call's own.
    EXPECT_EQ(printed(runScript(":{a = \"x\"; b = \"y\"; drv.rec.change(a, b); out[0] = a; out[1] = b}")),
              "vector(\"changed a\",\"y\")");
    // A result that refers into that map comes back as its value.
    EXPECT_EQ(printed(runScript(":{out[0] = drv.rec.first(\"one\", 2); out[1] = drv.rec.first(\"two\", 3, 4)}")),
              "vector(\"one\",\"two\")");
    // Too many arguments for a list without rest item are refused before
    // the method runs, as for the named form.
    driver->calls.clear();
    EXPECT_EQ(text(runScript(":{out = drv.rec.p3(1, 2, 3, 4)}")), text(runScript(":{out = drv.rec.n3(1, 2, 3, 4)}")));
    EXPECT_TRUE(driver->calls.empty());
}

} // namespace
