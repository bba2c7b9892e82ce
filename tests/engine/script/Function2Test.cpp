#include "engine/script/Function2.h"
#include "engine/value/Error.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueBuilders.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// Records what the parameters of the last call stood for (by-reference
// parameters point into the argument list, which ends with the call).
PNewValue lastParams;

PNewValue record(PNewValue& params)
{
    lastParams = PNewValue(V_MAP);
    for (auto& [name, parameter] : params.SMap())
        RegisterCopy(lastParams.SMap()[name], resolveRegister(parameter, false));
    return PNewValue("called");
}

PNewValue appendX(PNewValue& params)
{
    params["str"] = static_cast<std::string>(params["str"]) + "x";
    return PNewValue();
}

PNewValue argumentList(std::size_t count)
{
    PNewValue list(V_LIST);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(PNewValue(static_cast<unsigned>(i)));
    return list;
}

PNewValue call(std::string_view text, PNewValue args)
{
    lastParams = PNewValue();
    PNewValue function(Function2::Create(&record, text));
    return function.Indirect(false).data.exec->execute(args);
}

TEST(Function2, ArgumentCounts)
{
    struct Case {
        std::string_view text;
        std::size_t arguments;
        bool called;
    };
    std::vector<Case> const cases = {
        {"*str,begin,end", 2, false}, {"*str,begin,end", 3, true}, {"*str,begin,end", 4, false},
        {"*str,values...", 1, false}, {"*str,values...", 2, true}, {"*str,values...", 5, true},
        {"", 0, true},                {"", 1, false},               {"...", 1, true},
        {"...", 2, false},
    };
    for (Case const& c : cases) {
        PNewValue result = call(c.text, argumentList(c.arguments));
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.arguments));
        if (c.called)
            EXPECT_EQ(static_cast<std::string>(result), "called");
        else
            EXPECT_EQ(static_cast<std::string>(result), "ErrorCode:2(Wrong number of params)");
    }
    EXPECT_EQ(static_cast<std::string>(call("a", PNewValue(5u))), "ErrorCode:2(Parameter error)");
}

TEST(Function2, NamedParametersAndRest)
{
    call("*str,values...", argumentList(3));
    EXPECT_EQ(static_cast<unsigned>(lastParams["str"]), 0u);
    EXPECT_EQ(lastParams["values"].Type(), V_ARRAY);
    EXPECT_EQ(lastParams["values"].Size(), 2u);
    EXPECT_EQ(static_cast<unsigned>(lastParams["values"][1]), 2u);

    call("", argumentList(0));
    EXPECT_EQ(lastParams.Type(), V_MAP);
    EXPECT_EQ(lastParams.Size(), 0u);

    // "..." alone is an ordinary parameter of that name; no blank is removed.
    call("...", argumentList(1));
    EXPECT_TRUE(lastParams.contains("..."));
    call("a, b", argumentList(2));
    EXPECT_TRUE(lastParams.contains(" b"));
}

TEST(Function2, ByReferenceReachesTheCallersVariable)
{
    PNewValue variable("ab");
    PNewValue function(Function2::Create(&appendX, "*str"));
    PNewValue args(V_LIST);
    args.push_back(&variable);
    function.Indirect(false).data.exec->execute(args);
    EXPECT_EQ(static_cast<std::string>(variable), "abx");

    PNewValue copied("ab");
    PNewValue byValue(Function2::Create(&appendX, "str"));
    PNewValue copyArgs(V_LIST);
    copyArgs.push_back(&copied);
    byValue.Indirect(false).data.exec->execute(copyArgs);
    EXPECT_EQ(static_cast<std::string>(copied), "ab");
}

TEST(Function2, TravelsAsAnExternFunction)
{
    PNewValue bound(Function2::Create(&record, "text"));
    EXPECT_EQ(static_cast<std::string>(bound), "(text)");
    EXPECT_TRUE(bound.isExecutable());

    std::string buffer = bufferForm(bound);
    EXPECT_EQ(hex(buffer), "33 04 00 00 00 74 65 78 74");
    EXPECT_EQ(streamForm(bound), buffer);

    for (PNewValue read : {fromBufferForm(buffer), fromStreamForm(buffer)}) {
        EXPECT_EQ(read.Type(), V_FUNCTION);
        EXPECT_EQ(static_cast<std::string>(read), "extern(text)");
        EXPECT_FALSE(read.isExecutable());
        PNewValue args = argumentList(1);
        EXPECT_EQ(read.Indirect(false).data.exec->execute(args).Type(), V_NONE);
        EXPECT_EQ(bufferForm(read), buffer);

        PNewValue copy = read.clone();
        EXPECT_EQ(static_cast<std::string>(copy), "extern(text)");
    }
}

TEST(Function2, JsonForm)
{
    PNewValue bound(Function2::Create(&record, "a,b"));
    cJSON* json = bound.Indirect(false).data.exec->jsonify();
    EXPECT_STREQ(cJSON_GetStringValue(json), "(a,b):(a,b)");
    cJSON_Delete(json);

    Function2 element;
    cJSON* form = cJSON_CreateString(":(x,y)");
    element.valFromJSON(form);
    cJSON_Delete(form);
    EXPECT_EQ(element.printed(), "extern(x,y)");
    EXPECT_FALSE(element.isExecutable());
}

} // namespace

// Parameter maps are kept from call to call on an engine thread: a call sees
// its own names only, whatever the call before it bound or added.
TEST(Function2, EachCallSeesOnlyItsOwnParameters)
{
    auto addsEntries = [](PNewValue& params) {
        params.SMap()["added"] = PNewValue(7).invalidate();
        params.SMap()["b"] = PNewValue(8).invalidate();
        return PNewValue();
    };
    PNewValue adding(Function2::Create(+addsEntries, "a"));
    PNewValue args = argumentList(1);
    adding.Indirect(false).data.exec->execute(args);

    struct Case {
        std::string_view text;
        std::size_t arguments;
        char const* names;
    };
    std::vector<Case> const cases = {{"a,b", 2, "a,b,"}, {"c", 1, "c,"}, {"", 0, ""}, {"a,rest...", 3, "a,rest,"}};
    for (auto const& c : cases) {
        ASSERT_EQ(static_cast<std::string>(call(c.text, argumentList(c.arguments))), "called") << c.text;
        std::string names;
        for (auto const& entry : lastParams.SMap())
            names += entry.first + ",";
        EXPECT_EQ(names, c.names) << c.text;
        adding.Indirect(false).data.exec->execute(args = argumentList(1));
    }
}

// A call of the same list as the call before binds into the entries that call
// left; whatever a function did to its parameter map, the next call sees its
// own arguments under its own names and nothing else.
TEST(Function2, RepeatedCallsSeeTheirOwnArgumentsWhateverTheMapWentThrough)
{
    struct Case {
        char const* what;
        void (*change)(StrMap&);
    };
    std::vector<Case> const cases = {
        {"left alone", [](StrMap&) {}},
        {"entry removed", [](StrMap& named) { named.erase("a"); }},
        {"entry removed and made again", [](StrMap& named) {
             named.erase("a");
             named["a"] = PNewValue(99).invalidate();
         }},
        {"entry removed and another made", [](StrMap& named) {
             named.erase("a");
             named["c"] = PNewValue(7).invalidate();
         }},
        {"entry added", [](StrMap& named) { named["extra"] = PNewValue(5).invalidate(); }},
        {"value replaced and closed", [](StrMap& named) {
             CleanReg(named["b"]);
             named["b"] = PNewValue(V_MAP).invalidate();
             named["b"].setClosed(true);
         }},
    };
    static void (*change)(StrMap&) = nullptr;
    auto recordAndChange = [](PNewValue& params) {
        PNewValue result = record(params);
        change(params.SMap());
        return result;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        change = c.change;
        PNewValue function(Function2::Create(+recordAndChange, "a,*b"));
        for (unsigned round = 0; round < 3; ++round) {
            PNewValue args(V_LIST);
            args.push_back(PNewValue(10 * round));
            args.push_back(PNewValue("b" + std::to_string(round)));
            ASSERT_EQ(static_cast<std::string>(function.Indirect(false).data.exec->execute(args)), "called");
            std::string seen;
            for (auto const& [name, value] : lastParams.SMap())
                seen += name + "=" + static_cast<std::string>(PNewValue(&const_cast<Register&>(value))) + ";";
            EXPECT_EQ(seen, "a=" + std::to_string(10 * round) + ";b=b" + std::to_string(round) + ";")
                << "round " << round;
            EXPECT_FALSE(lastParams.SMap()["b"].isClosed());
        }
        // The list's entries are kept now; a call with too few or too many
        // arguments is still refused.
        for (std::size_t count : {1u, 3u}) {
            PNewValue args = argumentList(count);
            EXPECT_EQ(static_cast<std::string>(function.Indirect(false).data.exec->execute(args)),
                      static_cast<std::string>(errorValue("Wrong number of params")))
                << count << " arguments";
        }
    }
}

// The same when nothing between two calls frees a map entry (a function that
// reads its parameters as texts), so that the map the next call finds may
// be taken as the one the last call left: it is not when the function took
// that map for itself and left another as large in its place.
TEST(Function2, RepeatedCallsSeeTheirOwnArgumentsWhenNoEntryIsFreedBetween)
{
    static std::string seen;
    static bool takeMap = false;
    static std::vector<PNewValue> taken;
    auto readAndChange = [](PNewValue& params) {
        seen.clear();
        for (auto const& [name, value] : params.SMap())
            seen += name + "=" + static_cast<std::string>(PNewValue(&const_cast<Register&>(value))) + ";";
        if (takeMap) {
            taken.emplace_back(params.invalidate());
            params = PNewValue(V_MAP);
            params["a"] = 0;
            params["rest"] = PNewValue(V_ARRAY);
        }
        return PNewValue(std::string("called"));
    };
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "map taken" : "map left");
        takeMap = take;
        PNewValue function(Function2::Create(+readAndChange, "a,rest..."));
        for (std::size_t count : {2u, 3u, 2u}) {
            PNewValue args = argumentList(count);
            ASSERT_EQ(static_cast<std::string>(function.Indirect(false).data.exec->execute(args)), "called");
            std::string rest;
            for (std::size_t i = 1; i < count; ++i)
                rest += (i > 1 ? "," : "") + std::to_string(i);
            EXPECT_EQ(seen, "a=0;rest=vector(" + rest + ");") << count << " arguments";
        }
        for (PNewValue const& map : taken)
            EXPECT_EQ(map.Type(), V_MAP);
        taken.clear();
    }
}

// A function that calls itself while it runs (the same list, nested): each
// call sees its own arguments, the outer one after the inner one has ended
// too, and so do the calls after them, whose entries come from either.
TEST(Function2, ACallOfTheSameListInsideACallSeesItsOwnArguments)
{
    static std::vector<std::string> seen;
    static PNewValue* self = nullptr;
    auto readAndNest = [](PNewValue& params) {
        auto const read = [&params] {
            std::string text;
            for (auto const& [name, value] : params.SMap())
                text += name + "=" + static_cast<std::string>(PNewValue(&const_cast<Register&>(value))) + ";";
            return text;
        };
        seen.push_back(read());
        if (static_cast<long long>(params["a"]) < 3) {
            PNewValue inner(V_LIST);
            inner.push_back(PNewValue(static_cast<long long>(params["a"]) + 1));
            inner.push_back(PNewValue(std::string("inner")));
            self->Indirect(false).data.exec->execute(inner);
            seen.push_back(read());
        }
        return PNewValue(std::string("called"));
    };
    PNewValue function(Function2::Create(+readAndNest, "a,b"));
    self = &function;
    for (long long first : {3LL, 1LL, 3LL, 2LL, 3LL}) {
        seen.clear();
        PNewValue args(V_LIST);
        args.push_back(PNewValue(first));
        args.push_back(PNewValue(std::string("outer")));
        ASSERT_EQ(static_cast<std::string>(function.Indirect(false).data.exec->execute(args)), "called");
        std::vector<std::string> expected;
        for (long long a = first; a <= 3; ++a)
            expected.push_back("a=" + std::to_string(a) + ";b=" + (a == first ? "outer" : "inner") + ";");
        for (long long a = 2; a >= first; --a)
            expected.push_back("a=" + std::to_string(a) + ";b=" + (a == first ? "outer" : "inner") + ";");
        EXPECT_EQ(seen, expected) << "from " << first;
    }
}

// A list with rest item binds into the entries the call before left too: each
// call's rest holds its own arguments, whatever the function did to the map.
TEST(Function2, RepeatedCallsOfARestListSeeTheirOwnRest)
{
    static void (*change)(PNewValue&) = nullptr;
    auto recordAndChange = [](PNewValue& params) {
        PNewValue result = record(params);
        change(params);
        return result;
    };
    struct Case {
        char const* what;
        void (*change)(PNewValue&);
    };
    std::vector<Case> const cases = {
        {"left alone", [](PNewValue&) {}},
        {"rest grown", [](PNewValue& params) { params["rest"].push_back(PNewValue(9)); }},
        {"rest removed", [](PNewValue& params) {
             CleanReg(params.SMap()["rest"]);
             params.SMap().erase("rest");
         }},
        {"rest replaced by a text", [](PNewValue& params) { params["rest"] = std::string("not an array"); }},
        {"rest's places given texts", [](PNewValue& params) {
             for (long long i = 0; i < static_cast<long long>(params["rest"].Size()); ++i)
                 params["rest"][i] = std::string(40, 'x');
         }},
        {"rest's array emptied", [](PNewValue& params) {
             Register& rest = params.SMap()["rest"];
             RegMapClean(rest);
             rest.data.array->clear();
         }},
        {"rest's first place made a reference to a", [](PNewValue& params) {
             Register& place = params.SMap()["rest"].data.array->front();
             CleanReg(place);
             place.data.ref = &params.SMap()["a"];
             place.setKind(K_REF);
         }},
        {"rest grown past the room kept for the next call", [](PNewValue& params) {
             for (int i = 0; i < 200; ++i)
                 params["rest"].push_back(PNewValue(9));
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        change = c.change;
        PNewValue function(Function2::Create(+recordAndChange, "a,rest..."));
        for (std::size_t count : {2u, 4u, 2u, 3u, 3u, 2u, 5u}) {
            PNewValue args = argumentList(count);
            ASSERT_EQ(static_cast<std::string>(function.Indirect(false).data.exec->execute(args)), "called");
            PNewValue rest = lastParams["rest"];
            ASSERT_EQ(rest.Size(), count - 1) << count << " arguments";
            for (std::size_t i = 1; i < count; ++i)
                EXPECT_EQ(static_cast<long long>(rest[static_cast<long long>(i - 1)]), static_cast<long long>(i));
            EXPECT_EQ(lastParams.SMap().size(), 2u);
        }
        PNewValue tooFew = argumentList(1);
        EXPECT_EQ(static_cast<std::string>(function.Indirect(false).data.exec->execute(tooFew)),
                  static_cast<std::string>(errorValue("Wrong number of params")));
    }
}

// Calls of a few lists in turn (a file's size, then its piece, then a log
// line) each bind through the entries their own list's last call left, up to
// as many lists as the thread keeps maps for and past it: whatever order they
// come in and whatever the calls did to their maps (a by-reference write, an
// entry removed and another added), each call sees its own arguments under
// its own names, and a by-reference write reaches its own caller.
TEST(Function2, CallsOfSeveralListsInTurnSeeTheirOwnArguments)
{
    auto recordAndChange = [](PNewValue& params) {
        PNewValue result = record(params);
        StrMap& named = params.SMap();
        if (named.count("eof"))
            params["eof"] = static_cast<std::string>(params["path"]) + " read";
        if (named.count("x")) {
            CleanReg(named["x"]);
            named.erase("x");
            named["extra"] = PNewValue(5).invalidate();
        }
        return result;
    };
    // Each list with its items' names in order; a by-reference item is last.
    struct List {
        char const* text;
        std::vector<std::string> names;
        bool lastByReference = false;
    };
    std::vector<List> const lists = {
        {"path", {"path"}},
        {"path,offset,size,*eof", {"path", "offset", "size", "eof"}, true},
        {"x,y", {"x", "y"}},
        {"a,rest...", {"a", "rest"}},
        {"*s", {"s"}, true},
        {"k,l,m", {"k", "l", "m"}},
        {"p,q", {"p", "q"}},
        {"u,*v", {"u", "v"}, true},
        {"w", {"w"}},
        {"g,h,i,j", {"g", "h", "i", "j"}},
    };
    std::vector<PNewValue> functions;
    for (List const& list : lists)
        functions.emplace_back(Function2::Create(+recordAndChange, list.text));
    for (std::size_t inTurn : {2u, 6u, 10u}) {
        for (unsigned round = 0; round < 4; ++round) {
            // Forward in even rounds, backward in odd ones.
            for (std::size_t step = 0; step < inTurn; ++step) {
                std::size_t const which = round % 2 == 0 ? step : inTurn - 1 - step;
                List const& list = lists[which];
                std::string const tag = std::to_string(inTurn) + "/" + std::to_string(round) + "/" + list.text;
                SCOPED_TRACE(tag);
                PNewValue caller;
                PNewValue args(V_LIST);
                std::map<std::string, std::string> expected;
                for (std::size_t i = 0; i < list.names.size(); ++i) {
                    std::string const value = tag + "#" + std::to_string(i);
                    // A rest item collects one argument here: its count shows.
                    expected[list.names[i]] = list.names[i] == "rest" ? "1" : value;
                    if (list.lastByReference && i + 1 == list.names.size()) {
                        caller = value;
                        args.push_back(static_cast<Register*>(&caller));
                    } else {
                        args.push_back(PNewValue(value));
                    }
                }
                ASSERT_EQ(static_cast<std::string>(functions[which].Indirect(false).data.exec->execute(args)),
                          "called");
                std::map<std::string, std::string> seen;
                for (auto const& [name, value] : lastParams.SMap()) {
                    PNewValue const shown(&const_cast<Register&>(value));
                    seen[name] = name == "rest" ? std::to_string(shown.Size()) : static_cast<std::string>(shown);
                }
                EXPECT_EQ(seen, expected);
                if (list.names.back() == "eof") {
                    EXPECT_EQ(static_cast<std::string>(caller), tag + "#0 read");
                }
            }
        }
    }
}
