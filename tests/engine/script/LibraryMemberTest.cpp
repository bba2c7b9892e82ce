// Members of the script library are looked up once per instruction and run:
// a library that changes while a script runs must still be seen as it is.
#include "MachineFixture.h"
#include "MathLibraryTree.h"
#include "tests/support/QueuedRuns.h"
#include "tests/support/UnitBuilder.h"

#include "engine/script/Function2.h"
#include "engine/script/MathLib.h"
#include "engine/script/NativeLibrary.h"

#include <cmath>
#include <utility>

using namespace qv2core;
using namespace qvtest;

namespace {

PNewValue libraryMemberOne(PNewValue&) { return PNewValue(1); }
PNewValue libraryMemberTwo(PNewValue&) { return PNewValue(2); }

// `lib.t.f` calls `f`: a closed library of one closed map, as the engine's.
PNewValue libraryCalling(Function2::Native f)
{
    PNewValue library;
    ConstMap& entries = library.CMap();
    entries["t"] = makeNativeLibrary({{"f", f, ""}}).invalidate();
    library.setClosed(true);
    return library;
}

// Each replaces what `lib.t.f` calls by `libraryMemberTwo` and gives 1.
PNewValue replaceTheLibrary(PNewValue&)
{
    System::globalVals.SMap()["lib"];
    PNewValue(&System::globalVals.SMap()["lib"]) = libraryCalling(libraryMemberTwo);
    return PNewValue(1);
}

PNewValue replaceTheInnerMap(PNewValue&)
{
    PNewValue(&System::globalVals.SMap()["lib"])["t"] = makeNativeLibrary({{"f", libraryMemberTwo, ""}});
    return PNewValue(1);
}

PNewValue replaceTheFunction(PNewValue&)
{
    PNewValue(&System::globalVals.SMap()["lib"])["t"]["f"] = PNewValue(Function2::Create(libraryMemberTwo, ""));
    return PNewValue(1);
}

using LibraryMembers = MachineTest;

} // namespace

TEST_F(LibraryMembers, AChangedLibraryIsSeenByTheSameInstruction)
{
    struct Case {
        char const* what;
        Function2::Native first;
    } const cases[] = {
        {"unchanged", libraryMemberOne},
        {"library replaced", replaceTheLibrary},
        {"inner map replaced", replaceTheInnerMap},
        {"function replaced in place", replaceTheFunction},
    };
    for (auto const& c : cases) {
        global("lib") = libraryCalling(c.first);
        ASSERT_TRUE(global("lib").Indirect(true).kind() == K_CMAP && global("lib").Indirect(true).isClosed());
        PNewValue script(":{s = 0; for (i = 0, i < 3, i += 1) s = s * 10 + lib.t.f(); return(s)}");
        PNewValue args(V_LIST);
        PNewValue outcome = script.execute(true, PNewValue(), args);
        EXPECT_EQ(described(outcome), c.first == libraryMemberOne ? "2:111" : "2:122") << c.what;
    }
}

TEST_F(LibraryMembers, MembersOfOtherClosedMapsAreLookedUpEachTime)
{
    // A closed map outside the library may lose entries; the look-up is made
    // anew and finds what is there now.
    PNewValue closed;
    ConstMap& entries = closed.CMap();
    entries["a"] = PNewValue(1).invalidate();
    closed.setClosed(true);
    global("m") = closed;
    PNewValue script(":{s = 0; for (i = 0, i < 3, i += 1) {s = s * 10 + m.a; m.a = m.a + 1}; return(s)}");
    PNewValue args(V_LIST);
    EXPECT_EQ(described(script.execute(true, PNewValue(), args)), "2:123");
}

TEST_F(LibraryMembers, FunctionsOfOneNumberGiveWhatTheirArgumentListGives)
{
    // The machine calls a function of one number with a number argument
    // directly; every argument, held by a variable or computed, must give
    // what a call with an argument list gives.
    PNewValue unused;
    PNewValue math = MathLib::initMathLib(unused);
    PNewValue library;
    library.CMap()["math"] = MathLib::initMathLib(unused).invalidate();
    library.setClosed(true);
    global("lib") = std::move(library);
    ASSERT_TRUE(global("lib").Indirect(true).isClosed() && global("lib")["math"].Indirect(true).isClosed());
    struct Argument {
        PNewValue value;
        char const* written; // the same value as a script expression
    } const arguments[] = {
        {PNewValue(-3), "-3"},
        {PNewValue(6.25), "6.25"},
        {PNewValue(std::uint64_t{1} << 63), nullptr},
        {PNewValue(std::int64_t{-1} << 62), nullptr},
        {PNewValue(true), "true"},
        {PNewValue("2.25"), "\"2.25\""},
        {PNewValue(), nullptr},
    };
    for (char const* name : {"abs", "sqrt", "cos"}) {
        for (Argument const& argument : arguments) {
            SCOPED_TRACE(std::string(name) + " of " + static_cast<std::string>(argument.value));
            PNewValue list(V_LIST);
            list.push_back(argument.value);
            std::string const expected = described(math[name].Indirect(false).data.exec->execute(list));
            global("v") = argument.value;
            PNewValue byVariable(std::string(":return(lib.math.") + name + "(v))");
            PNewValue args(V_LIST);
            EXPECT_EQ(described(byVariable.execute(true, PNewValue(), args)), expected) << "held by a variable";
            if (!argument.written)
                continue;
            PNewValue computed(std::string(":return(lib.math.") + name + "(" + argument.written + "))");
            PNewValue noArgs(V_LIST);
            EXPECT_EQ(described(computed.execute(true, PNewValue(), noArgs)), expected) << "computed";
        }
    }
}

namespace {

// `lib.t.f` of the call-chain tests: twice its number until the change that
// the case makes at the first call, ten times its number after it. Both
// count their calls.
void (*chainCallChange)() = nullptr;
int chainCallsMade = 0;

double chainCallTwice(double value)
{
    ++chainCallsMade;
    if (auto change = std::exchange(chainCallChange, nullptr))
        change();
    return 2 * value;
}

double chainCallTenfold(double value)
{
    ++chainCallsMade;
    return 10 * value;
}

PNewValue chainCallTwiceOfList(PNewValue& params) { return PNewValue(chainCallTwice(double(params["number"]))); }
PNewValue chainCallTenfoldOfList(PNewValue& params) { return PNewValue(chainCallTenfold(double(params["number"]))); }
// A function with no number form: the length of its argument's text.
PNewValue chainCallTextSize(PNewValue& params)
{
    ++chainCallsMade;
    return PNewValue(static_cast<std::string>(params["text"]).size());
}

PNewValue chainCallLibrary(NativeEntry const& f)
{
    PNewValue library;
    library.CMap()["t"] = makeNativeLibrary({f}).invalidate();
    library.setClosed(true);
    return library;
}

NativeEntry const chainCallTwiceEntry{"f", chainCallTwiceOfList, "number", chainCallTwice};
NativeEntry const chainCallTenfoldEntry{"f", chainCallTenfoldOfList, "number", chainCallTenfold};

PNewValue chainCallLib() { return PNewValue(&System::globalVals.SMap()["lib"]); }

void chainCallReplaceFunction()
{
    chainCallLib()["t"]["f"] = PNewValue(Function2::Create(chainCallTenfoldOfList, "number", chainCallTenfold));
}
void chainCallRemoveFunction() { chainCallLib()["t"].erase("f"); }
void chainCallReplaceInnerMap() { chainCallLib()["t"] = makeNativeLibrary({chainCallTenfoldEntry}); }

void chainCallRemakeLibrary() { chainCallLib() = chainCallLibrary(chainCallTenfoldEntry); }
// The library `t` taken out of its entry whole, so nothing is released, and
// a new one put in its place; the old one is kept until the case ends.
PNewValue chainCallMovedAside;
void chainCallMoveInnerMapAside()
{
    Register& entry = *chainCallLib()["t"].data.ref;
    chainCallMovedAside = PNewValue(V_LIST);
    chainCallMovedAside.data.list->push_back(entry);
    entry = makeNativeLibrary({chainCallTenfoldEntry}).invalidate();
}

} // namespace

TEST_F(LibraryMembers, ACallThroughAMemberChainSeesTheLibraryAsItIsNow)
{
    // The call `lib.t.f(...)` runs as one step with its chain kept; written
    // with a computed member, `lib[k].f(...)`, it runs instruction by
    // instruction. Both call what the library holds at each call.
    struct Case {
        char const* what;
        NativeEntry f;
        void (*change)();
        char const* start;    // the value `s` starts with
        char const* argument; // of f, in a loop over i = 1, 2, 3
        char const* expected; // null: what a call of a missing member gives
        int calls;
    } const cases[] = {
        {"unchanged", chainCallTwiceEntry, nullptr, "0", "i", "2:12", 3},
        {"unchanged, into a double", chainCallTwiceEntry, nullptr, "0.5", "i", "3:12.5", 3},
        {"function replaced in place", chainCallTwiceEntry, chainCallReplaceFunction, "0", "i", "2:52", 3},
        {"function removed", chainCallTwiceEntry, chainCallRemoveFunction, "0", "i", nullptr, 1},
        {"inner map replaced", chainCallTwiceEntry, chainCallReplaceInnerMap, "0", "i", "2:52", 3},
        {"inner map moved aside", chainCallTwiceEntry, chainCallMoveInnerMapAside, "0", "i", "2:52", 3},
        {"library released and made again", chainCallTwiceEntry, chainCallRemakeLibrary, "0.0", "i", "3:52", 3},
        // A double variable and a variable argument: the loop runs as one
        // chain of fused operations, the call among them.
        {"function replaced in place, into a double", chainCallTwiceEntry, chainCallReplaceFunction, "0.0", "i",
         "3:52", 3},
        {"function removed, from a double", chainCallTwiceEntry, chainCallRemoveFunction, "0.0", "i", nullptr, 1},
        {"inner map replaced, into a double", chainCallTwiceEntry, chainCallReplaceInnerMap, "0.0", "i", "3:52", 3},
        {"inner map moved aside, into a double", chainCallTwiceEntry, chainCallMoveInnerMapAside, "0.0", "i", "3:52",
         3},
        {"text argument", chainCallTwiceEntry, chainCallReplaceFunction, "0", "\"3\"", "2:66", 3},
        {"computed argument", chainCallTwiceEntry, chainCallReplaceFunction, "0.0", "i * 1", "3:52", 3},
        {"assigned to a text", chainCallTwiceEntry, nullptr, "\"s\"", "i", "4:s2.0000004.0000006.000000", 3},
        {"not a function of one number", {"f", chainCallTextSize, "text"}, nullptr, "0", "\"abc\"", "2:9", 3},
    };
    for (auto const& c : cases) {
        for (char const* callee : {"lib.t.f", "lib[k].f"}) {
            SCOPED_TRACE(std::string(c.what) + " through " + callee);
            global("lib") = chainCallLibrary(c.f);
            chainCallChange = c.change;
            chainCallsMade = 0;
            PNewValue script(std::string(":{k = \"t\"; s = ") + c.start + "; for (i = 1, i < 4, i += 1) s += " +
                             callee + "(" + c.argument + "); return(s)}");
            PNewValue args(V_LIST);
            PNewValue const result = script.execute(true, PNewValue(), args);
            if (c.expected) {
                EXPECT_EQ(described(result), c.expected);
            }
            EXPECT_EQ(chainCallsMade, c.calls);
            chainCallMovedAside = PNewValue();
        }
    }
}

TEST_F(LibraryMembers, ACallThroughAMemberChainOfAUserMapCallsTheUserFunction)
{
    // One call site of one run reaches the library and a closed map of the
    // same shape that is not the library: a foreach variable `lib` stands on
    // references to each in turn.
    global("lib") = chainCallLibrary(chainCallTwiceEntry);
    global("user") = chainCallLibrary(chainCallTenfoldEntry);
    PNewValue both(V_LIST);
    for (char const* name : {"lib", "user", "lib"})
        both.push_back(static_cast<Register*>(&System::globalVals.SMap()[name]));
    global("both") = both;
    PNewValue script(":{v = 1; s = 0; foreach (lib, both) s = s * 10 + lib.t.f(v); return(s)}");
    PNewValue args(V_LIST);
    EXPECT_EQ(described(script.execute(true, PNewValue(), args)), "2:302");
}

TEST_F(LibraryMembers, ACallThroughAMemberChainGivesTheSameInTimeSlices)
{
    // Run in turns of a hundred instructions, the call meets every place of
    // the check window; the sum is the one a direct run makes.
    global("lib") = mathLibraryTree();
    std::string const text = "{s = 0.0; for (i = 0, i < 2000, i += 1) s += lib.math.sqrt(i); return(s)}";
    double sum = 0.0;
    for (int i = 0; i < 2000; ++i)
        sum += std::sqrt(static_cast<double>(i));
    PNewValue direct(":" + text);
    PNewValue args(V_LIST);
    EXPECT_EQ(double(direct.execute(true, PNewValue(), args)), sum);
    PNewValue queued = PNewValue(":" + text).toExecCode(nullptr, true);
    PNewValue out;
    ASSERT_TRUE(collect(queue(queued), out));
    EXPECT_EQ(double(out), sum);
}

TEST_F(LibraryMembers, ACallThroughAMemberChainCountsTheInstructionsItStandsFor)
{
    // A loop of 17 instructions: `n += 1` (5), `lib.math.sqrt(x)` with its
    // POP (11), the JMP. Turn T runs instructions up to 100 T - 1 after the
    // UNIT, so n counts the ADDSETs (the 4th of each pass) among them; the
    // call lands at every place of the check window in turn.
    IExec::sliceLength = std::chrono::milliseconds(0); // one pass per slice
    global("lib") = mathLibraryTree();
    global("n") = 0;
    global("x") = 2;
    using Op = UnitBuilder::Op;
    UnitBuilder u;
    u.label("l").var("n").pushInt(1).op(Op::ADDSET).op(Op::POP);
    u.var("lib").member("math").member("sqrt").op(Op::ARGS).var("x").op(Op::CALL).op(Op::POP);
    u.jump(Op::JMP, "l").op(Op::END);
    PNewValue program(new IExec(u.build()));
    queue(program);
    for (int turns = 1; turns <= 20; ++turns) {
        IExec::executeCode(nullptr);
        EXPECT_EQ(described(global("n")), "2:" + std::to_string((100 * turns - 5) / 17 + 1)) << turns << " turns";
    }
}

namespace {

// `f` of level `Level` of the tree chainOfLevels makes: 10^Level times its
// number, so that a sum of calls has a digit per level.
template <int Level>
PNewValue chainLevelCall(PNewValue& params)
{
    std::int64_t scale = 1;
    for (int level = 0; level < Level; ++level)
        scale *= 10;
    return PNewValue(scale * static_cast<std::int64_t>(double(params["number"])));
}

// `lib.f`, `lib.a.f`, ... `lib.a.a.a.a.a.f` are levels 1 to 6; `lib.a.a.k`
// is 7.
PNewValue chainOfLevels()
{
    Function2::Native const calls[] = {chainLevelCall<1>, chainLevelCall<2>, chainLevelCall<3>,
                                       chainLevelCall<4>, chainLevelCall<5>, chainLevelCall<6>};
    PNewValue below;
    for (int level = 6; level >= 1; --level) {
        PNewValue map;
        map.CMap();
        map["f"] = Function2::Create(calls[level - 1], "number");
        if (level == 3)
            map["k"] = 7;
        if (level < 6)
            map.CMap()["a"] = below.invalidate();
        map.setClosed(true);
        below = map;
    }
    return below;
}

} // namespace

TEST_F(LibraryMembers, ChainsOfEveryLengthReachTheMembersTheyName)
{
    // Calls through chains of one to six members (longer than a call that
    // runs as one step takes), compound assignments of them, and chains
    // read without a call before, between and after them, in one unit:
    // each reaches what its own chain names.
    global("lib") = chainOfLevels();
    struct Case {
        char const* script;
        double expected;
    } const cases[] = {
        {"{v = 1; x = lib.f(v) + lib.a.f(v) + lib.a.a.f(v) + lib.a.a.a.f(v) + lib.a.a.a.a.f(v) + "
         "lib.a.a.a.a.a.f(v); return(x)}",
         1111110},
        {"{v = 2; m = lib.a.a.k; x = lib.a.a.a.a.a.f(v); n = lib.a.a.k; x += lib.a.f(v); return(x + m * n)}",
         2000249},
        {"{v = 1; s = 0; s += lib.a.a.a.f(v); m = lib.a.a.k; s -= lib.f(v); s += lib.a.a.a.a.f(v); return(s + m)}",
         109997},
        {"{v = 3; m = lib.a.a.k; for (i = 0, i < 4, i += 1) v += lib.a.f(m); return(v)}", 2803},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.script);
        PNewValue script(std::string(":") + c.script);
        PNewValue args(V_LIST);
        EXPECT_EQ(double(script.execute(true, PNewValue(), args)), c.expected);
    }
}

namespace {

IExec* chainCallKilled = nullptr;

// Kills `chainCallKilled` at its fifth call; true for its first thousand.
double chainCallKillAtFive(double)
{
    if (++chainCallsMade == 5)
        chainCallKilled->killCode();
    return chainCallsMade < 1000 ? 1 : 0;
}

} // namespace

TEST_F(LibraryMembers, AThreadKilledInACriticalLoopOfLibraryCallsStopsWithinAWindow)
{
    // The loop `do 0; while (lib.t.f(n))` runs uninterrupted, the call
    // renewing the check window itself: a kill must still end it at the
    // next check.
    global("lib") = chainCallLibrary({"f", chainCallTwiceOfList, "number", chainCallKillAtFive});
    global("after");
    using Op = UnitBuilder::Op;
    UnitBuilder u;
    u.assignInt("n", 0).op(Op::CRIT);
    u.label("l").pushInt(0).op(Op::POP);
    u.var("lib").member("t").member("f").op(Op::ARGS).var("n").op(Op::CALL).jump(Op::JT, "l");
    u.op(Op::ENDCRIT).assignInt("after", 1).op(Op::END);
    PNewValue program(new IExec(u.build()));
    chainCallKilled = dynamic_cast<IExec*>(program.Indirect(false).data.exec);
    chainCallsMade = 0;
    queue(program);
    IExec::executeCode(nullptr);
    EXPECT_EQ(threadCount(), 0u);
    EXPECT_EQ(global("after").Type(), V_NONE);
    // A window is 32 instructions, a pass of the loop 13.
    EXPECT_LE(chainCallsMade, 5 + 3);
}

TEST_F(LibraryMembers, ACompoundAssignmentOfALibraryCallAgreesWithTheGeneralRules)
{
    // The result of `lib.t.f(v)` goes into the variable in place when both
    // are numbers of one kind; every operator and kind of variable gives what
    // the same assignment gives when the call is reached by a computed member.
    char const* const operators[] = {"+=", "-=", "*=", "/="};
    char const* const starts[] = {"7", "-7", "2.5", "0.0", "\"s\"", "true", "[1, 2]", "none"};
    char const* const arguments[] = {"3", "1.5", "0", "\"2\""};
    for (char const* op : operators) {
        for (char const* start : starts) {
            for (char const* argument : arguments) {
                std::string results[2];
                char const* const callees[2] = {"lib.t.f", "lib[k].f"};
                for (int form = 0; form < 2; ++form) {
                    global("lib") = chainCallLibrary(chainCallTwiceEntry);
                    PNewValue script(std::string(":{k = \"t\"; v = ") + argument + "; s = " + start + "; s " + op +
                                     " " + callees[form] + "(v); return(s)}");
                    PNewValue args(V_LIST);
                    results[form] = described(script.execute(true, PNewValue(), args));
                }
                EXPECT_EQ(results[0], results[1]) << "s = " << start << "; s " << op << " f(" << argument << ")";
            }
        }
    }
}
