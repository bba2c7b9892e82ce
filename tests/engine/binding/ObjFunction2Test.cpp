/*
 * Binds member functions of a small engine object under a parameter text such as "a,rest..." and
 * runs them with argument lists. The object under test, Probe, notes the parameter map it is
 * handed, writes into it or returns a part of it. A test gets a binding from Bound::Create,
 * reaches it directly or through Indirect(false).data.exec, calls execute and compares the printed
 * result with what Probe noted. Failures are expected as error values that execute returns. The
 * last tests turn to named bindings, which share a static table, to clones and to the serialized
 * forms.
 */
#include "engine/binding/ObjFunction2.h"
#include "engine/value/Error.h"
#include "tests/engine/value/LogCapture.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

// An engine object with script methods that show what they were given.
class Probe : public PNewValue {
public:
    Probe() { CMap(); }

    // Holds plain data, so a test can still look at a parameter after the call, when the parameter
    // map is gone.
    struct Seen {
        bool byReference;
        std::string printed;
    };

    // Replaces the notes of the previous call but goes on counting, so after two calls the notes
    // describe the second. The fixed 7 tells a test that the member function really ran.
    PNewValue record(PNewValue& params)
    {
        ++calls;
        seen.clear();
        for (auto& [key, slot] : params.SMap()) {
            std::ostringstream text;
            text << PNewValue(&slot);
            // The kind is asked of the slot itself and not of the wrapper made for printing, which
            // is a reference of its own.
            seen[key] = {slot.kind() == K_REF, text.str()};
        }
        return PNewValue(7);
    }

    // Writes the same way whatever the binding declares. Whether the caller sees the writes
    // depends on the marks in the parameter text alone, and that is what the by-reference test
    // compares.
    PNewValue assign(PNewValue& params)
    {
        params["str"] = "changed";
        // This is a reference into the parameter map, so the element writes below land in the list
        // held there.
        PNewValue rest = params["values"];
        for (std::size_t i = 0; i < rest.Size(); ++i)
            rest[static_cast<long long>(i)] = "touched";
        return PNewValue(Error::OK);
    }

    // The parameter itself, as a reference into the parameter map.
    PNewValue first(PNewValue& params) { return params["a"]; }

    // Stays 0 when execute refuses the arguments before it reaches the member function.
    int calls = 0;
    std::map<std::string, Seen> seen;
};

using Bound = ObjFunction2<Probe>;

struct Call {
    char const* params;
    std::vector<PNewValue> arguments;
    // key -> printed value; empty with an error
    std::map<std::string, std::string> expected;
    // Null means that the call must succeed. Otherwise this is the inner text of the error: "Wrong
    // number of params" is compared as "ErrorCode:2(Wrong number of params)".
    char const* error = nullptr;
};

PNewValue argumentList(std::vector<PNewValue> const& arguments)
{
    // Made as a list from the start, so that a call without arguments still passes an empty list;
    // execute answers "Parameter error" to anything that is no list.
    PNewValue list(V_LIST);
    for (PNewValue const& argument : arguments)
        RegisterCopy(list.List().emplace_back(), const_cast<PNewValue&>(argument));
    return list;
}

// A missing argument becomes NIL, a surplus one is an error unless a last name ending in "..."
// collects it. Names are split at commas and not trimmed, so "a, b" gives the keys "a" and " b".
// An empty name still uses up an argument, and for a repeated name the later argument wins: "a,a"
// with 1 and 2 leaves 2.
TEST(ObjFunction2, MatchesArgumentsToParametersByPosition)
{
    // With four names and the arguments u, p, d the rest parameter has nothing to collect and
    // prints as vector(NIL); x and y after them end up in it. The text "..." alone is an ordinary
    // parameter with that key, so it takes the 5 but refuses 5 and 6.
    std::vector<Call> const calls = {
        {"oldName,newName", {PNewValue("a")}, {{"oldName", "a"}, {"newName", "NIL"}}},
        {"oldName,newName", {PNewValue("a"), PNewValue("b"), PNewValue("c")}, {}, "Wrong number of params"},
        {"", {}, {}},
        {"", {PNewValue(1)}, {}, "Wrong number of params"},
        {"values...", {}, {{"values", "vector(NIL)"}}},
        {"values...", {PNewValue(1), PNewValue(2), PNewValue(3)}, {{"values", "vector(1,2,3)"}}},
        {"user,project,device,drivers...",
         {PNewValue("u"), PNewValue("p"), PNewValue("d")},
         {{"user", "u"}, {"project", "p"}, {"device", "d"}, {"drivers", "vector(NIL)"}}},
        {"user,project,device,drivers...",
         {PNewValue("u"), PNewValue("p"), PNewValue("d"), PNewValue("x"), PNewValue("y")},
         {{"user", "u"}, {"project", "p"}, {"device", "d"}, {"drivers", "vector(\"x\",\"y\")"}}},
        {"...", {PNewValue(5)}, {{"...", "5"}}},
        {"...", {PNewValue(5), PNewValue(6)}, {}, "Wrong number of params"},
        {"a, b", {PNewValue(1), PNewValue(2)}, {{"a", "1"}, {" b", "2"}}},
        {"a,a", {PNewValue(1), PNewValue(2)}, {{"a", "2"}}},
        {"a,,b", {PNewValue(1), PNewValue(2), PNewValue(3)}, {{"a", "1"}, {"", "2"}, {"b", "3"}}},
    };
    for (Call const& call : calls) {
        SCOPED_TRACE(std::string(call.params) + " with " + std::to_string(call.arguments.size()));
        // A new object for each row, so that the call count and the notes start out empty.
        auto probe = std::make_shared<Probe>();
        Bound* bound = Bound::Create(&Probe::record, probe, call.params, "");
        ASSERT_TRUE(bound);
        // The binding has no name and is therefore not entered in the object; this value holds it
        // while the row runs.
        PNewValue method(bound);
        PNewValue args = argumentList(call.arguments);
        PNewValue result = bound->execute(args);
        if (call.error) {
            EXPECT_EQ(result.Type(), V_ERROR);
            EXPECT_EQ(printed(result), std::string("ErrorCode:2(") + call.error + ")");
            EXPECT_EQ(probe->calls, 0);
            continue;
        }
        EXPECT_EQ(printed(result), "7");
        // Reduced to the printed texts, the notes can be compared with the row as a whole, so a
        // key too many fails as surely as a missing one.
        std::map<std::string, std::string> got;
        for (auto const& [key, seen] : probe->seen) {
            got[key] = seen.printed;
            EXPECT_FALSE(seen.byReference) << key;
        }
        EXPECT_EQ(got, call.expected);
    }
}

// The parameter map goes when the call ends: a result that refers into it
// comes back as the value it refers to, which later calls leave alone.
TEST(ObjFunction2, AResultReferringToAParameterComesBackAsItsValue)
{
    auto probe = std::make_shared<Probe>();
    PNewValue method(Bound::Create(&Probe::first, probe, "a,rest...", ""));
    PNewValue args = argumentList({PNewValue("one"), PNewValue(2)});
    PNewValue one = method.Indirect(false).data.exec->execute(args);
    args = argumentList({PNewValue("two"), PNewValue(3), PNewValue(4)});
    // The second call comes before the first result is checked, so a result still tied to a
    // parameter slot would not go unnoticed.
    PNewValue two = method.Indirect(false).data.exec->execute(args);
    EXPECT_NE(one.kind(), K_REF);
    EXPECT_EQ(printed(one), "one");
    EXPECT_EQ(printed(two), "two");
}

// Two names against one argument: execute appends the missing entry to the list it was given,
// which grows from 1 to 2. The "2/1" in the log is the number of names, then the number of
// arguments passed.
TEST(ObjFunction2, MissingArgumentsGrowTheCallersListAndAreLogged)
{
    auto probe = std::make_shared<Probe>();
    PNewValue method(Bound::Create(&Probe::record, probe, "oldName,newName", ""));
    PNewValue args = listOf({PNewValue("a")});
    LogCapture log(true);
    method.Indirect(false).data.exec->execute(args);
    EXPECT_EQ(args.Size(), 2u);
    EXPECT_EQ(log.text(), "Wrong number of params, filling up with nil2/1\nDesc: oldName,newName\n");
}

TEST(ObjFunction2, ByReferenceParametersWriteIntoTheCallersStorage)
{
    auto probe = std::make_shared<Probe>();
    PNewValue method(Bound::Create(&Probe::assign, probe, "*str,values...", ""));
    PNewValue variable("before");
    PNewValue second("kept");
    PNewValue args(V_LIST);
    // Pushing a pointer puts a reference to the variable into the list. Without it the "*" mark
    // would have no storage of the caller to write to.
    args.push_back(static_cast<Register*>(&variable));
    args.push_back(static_cast<Register*>(&second));
    EXPECT_EQ(method.Indirect(false).data.exec->execute(args).Type(), V_OK);
    EXPECT_EQ(static_cast<std::string>(variable), "changed");
    EXPECT_EQ(static_cast<std::string>(second), "kept"); // the rest collects copies

    // With the mark on the rest parameter the collected elements refer to the caller's variables,
    // so the writes now reach both.
    PNewValue all(Bound::Create(&Probe::assign, probe, "*values...", ""));
    PNewValue a("a"), b("b");
    PNewValue refs(V_LIST);
    refs.push_back(static_cast<Register*>(&a));
    refs.push_back(static_cast<Register*>(&b));
    all.Indirect(false).data.exec->execute(refs);
    EXPECT_EQ(static_cast<std::string>(a), "touched");
    EXPECT_EQ(static_cast<std::string>(b), "touched");

    PNewValue record(Bound::Create(&Probe::record, probe, "*values...", ""));
    record.Indirect(false).data.exec->execute(refs);
    ASSERT_TRUE(probe->seen.count("values")); // both marks gone from the name
    EXPECT_EQ(probe->seen.size(), 1u);
}

TEST(ObjFunction2, RefusesWhatItCannotCall)
{
    auto probe = std::make_shared<Probe>();
    PNewValue method(Bound::Create(&Probe::record, probe, "a", ""));
    Value2& element = *method.Indirect(false).data.exec;
    // The arguments must be a list where they stand: a reference to one is
    // followed, an object holding one is no list.
    PNewValue list(V_LIST);
    list.push_back(PNewValue(5));
    PNewValue toTheList(&list);
    PNewValue heldByAnObject(std::make_shared<PNewValue>(list));
    struct Case {
        char const* what;
        PNewValue* args;
        char const* answer;
    };
    PNewValue notAList(V_MAP);
    PNewValue text("a,b");
    // The first three rows are turned away before the member function runs. Only the last one
    // reaches record, which is why the notes checked below hold the 5 from the list.
    for (Case const& each : {Case{"a map", &notAList, "ErrorCode:2(Parameter error)"},
                             Case{"a text", &text, "ErrorCode:2(Parameter error)"},
                             Case{"an object holding a list", &heldByAnObject, "ErrorCode:2(Parameter error)"},
                             Case{"a reference to a list", &toTheList, "7"}}) {
        EXPECT_EQ(printed(element.execute(*each.args)), each.answer) << each.what;
    }
    ASSERT_TRUE(probe->seen.count("a"));
    EXPECT_EQ(probe->seen["a"].printed, "5");

    // A null member function still yields a binding that prints its parameters. It reports itself
    // as not executable, and execute answers with an error.
    PNewValue noMember(Bound::Create(nullptr, probe, "a", ""));
    PNewValue args(V_LIST);
    EXPECT_EQ(printed(noMember.Indirect(false).data.exec->execute(args)), "ErrorCode:2(Function is null)");
    EXPECT_FALSE(noMember.isExecutable());
    EXPECT_EQ(printed(noMember), "extern (a)");

    // A default-constructed binding has no object to lock. Create refuses a null object outright
    // and returns null, so its result has to be checked before use.
    Bound empty;
    std::shared_ptr<Probe> none;
    EXPECT_EQ(Bound::Create(&Probe::record, none, "a", "x"), nullptr);
    EXPECT_EQ(printed(empty.execute(args)), "ErrorCode:2(Could not lock caller)");
}

TEST(ObjFunction2, AMethodOutlivingItsObjectReportsIt)
{
    auto probe = std::make_shared<Probe>();
    Bound::Create(&Probe::record, probe, "a", "outlive");
    // The original sits in the object's own map and goes with it, so a clone is needed to outlive
    // the object.
    PNewValue copy = (*probe)["outlive"].clone();
    probe.reset();
    // Being executable says nothing about the object still existing; that shows only when execute
    // tries to lock it.
    EXPECT_TRUE(copy.isExecutable());
    PNewValue args = listOf({PNewValue(1)});
    LogCapture log(true);
    EXPECT_EQ(printed(copy.Indirect(false).data.exec->execute(args)), "ErrorCode:2(Could not lock caller)");
    EXPECT_EQ(log.text(), "Could not lock caller\n");
}

// The static table keeps one header per name, and the first parameter text stays: the second
// binding passes "other" but prints "(x,y)". Tests that bind a name therefore use one of their
// own.
TEST(ObjFunction2, NamedMethodsShareTheClassTableAndCloseTheMap)
{
    auto first = std::make_shared<Probe>();
    auto second = std::make_shared<Probe>();
    // Has to be added before the binding, which closes the map. Closing covers the top level: the
    // nested map still takes the new key "inner" further down.
    first->CMap()["data"] = PNewValue(V_MAP).invalidate();
    Bound* one = Bound::Create(&Probe::record, first, "x,y", "shared");
    Bound* two = Bound::Create(&Probe::assign, second, "other", "shared");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->getHeader(), two->getHeader());
    EXPECT_EQ(one->getHeader(), &Bound::driverFuncs.find("shared")->second);
    EXPECT_EQ(Bound::driverFuncs.find("shared")->second.text(), "x,y");
    EXPECT_EQ(printed((*second)["shared"]), "(x,y)");

    // The map owns the bound value and takes no new key afterwards.
    EXPECT_EQ((*first)["shared"].Indirect(false).data.exec, one);
    EXPECT_TRUE(first->isClosed());
    PNewValue added = (*first)[":fresh"];
    EXPECT_EQ(printed(added), "ErrorCode:2(cannot add to const map)");
    EXPECT_FALSE(first->contains("fresh"));
    (*first)[":data.inner"] = 5;
    EXPECT_EQ(static_cast<int>((*first)[":data.inner"]), 5);

    // A second binding of the name replaces the entry (freeing the first
    // bound value), not the table.
    Bound::Header const* header = one->getHeader();
    // The pointer named one dangles from here on, so its header was read beforehand.
    Bound* again = Bound::Create(&Probe::assign, first, "z", "shared");
    EXPECT_EQ(again->getHeader(), header);
    EXPECT_EQ((*first)["shared"].Indirect(false).data.exec, again);
}

TEST(ObjFunction2, AnAnonymousMethodLeavesTheObjectAlone)
{
    auto probe = std::make_shared<Probe>();
    Bound* bound = Bound::Create(&Probe::record, probe, "", "");
    PNewValue owner(bound);
    EXPECT_EQ(probe->Size(), 0u);
    EXPECT_FALSE(probe->isClosed());
    EXPECT_TRUE(owner.isExecutable());
    PNewValue copy = owner.clone();
    // The clone has a bound value of its own but calls the same object, which is still alive here.
    EXPECT_NE(copy.Indirect(false).data.exec, bound);
    PNewValue args(V_LIST);
    EXPECT_EQ(printed(copy.Indirect(false).data.exec->execute(args)), "7");
}

TEST(ObjFunction2, TravelsAsItsParameterTextAlone)
{
    auto probe = std::make_shared<Probe>();
    Bound::Create(&Probe::record, probe, "boolVal", "travel");
    PNewValue method = (*probe)["travel"];
    EXPECT_EQ(printed(method), "(boolVal)");
    EXPECT_EQ(method.Type(), V_FUNCTION);

    std::string packet = bufferForm(method);
    // After the leading byte come the length of "boolVal", 7 in four bytes with the lowest first,
    // and its seven characters. The stream form below is the same without the leading byte.
    EXPECT_EQ(hex(packet), "33 07 00 00 00 62 6F 6F 6C 56 61 6C");
    PNewValue received = fromBufferForm(packet);
    EXPECT_EQ(received.Type(), V_FUNCTION);
    // Neither the object nor the member function travels, so the receiver can show the parameters
    // but not call anything.
    EXPECT_FALSE(received.isExecutable());
    EXPECT_EQ(printed(received), "extern(boolVal)");

    EXPECT_EQ(hex(streamForm(*method.Indirect(false).data.exec)), "07 00 00 00 62 6F 6F 6C 56 61 6C");

    cJSON* json = method.Indirect(false).data.exec->jsonify();
    EXPECT_STREQ(cJSON_GetStringValue(json), "(boolVal):(boolVal)");
    // The caller owns the tree from jsonify. The string compared above lives inside it, so it is
    // deleted last.
    cJSON_Delete(json);
}

} // namespace
