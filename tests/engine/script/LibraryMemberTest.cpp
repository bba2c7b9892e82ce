// Members of the script library are looked up once per instruction and run:
// a library that changes while a script runs must still be seen as it is.
#include "MachineFixture.h"

#include "engine/script/Function2.h"
#include "engine/script/MathLib.h"
#include "engine/script/NativeLibrary.h"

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
    global("lib") = library;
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
