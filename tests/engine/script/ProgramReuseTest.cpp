// A program made after another one was let go runs as on a new object: the
// engine hands out the objects of ended programs again, and nothing of the
// last program (its variables, caches, me, marks, run count) may reach the
// next.
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/NodePool.h"
#include "engine/value/PNewValue.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace qv2core;
using namespace qvtest;

namespace {

class ProgramReuse : public ::testing::Test {
protected:
    static IExec& programHeld(PNewValue const& value)
    {
        return dynamic_cast<IExec&>(*value.Indirect(false).data.exec);
    }

    // The program compiled from a script text.
    static PNewValue compiled(std::string const& text)
    {
        PNewValue program = PNewValue(":" + text).toExecCode(nullptr, false);
        EXPECT_EQ(program.Type(), V_BINEXEC) << text;
        return program;
    }

    // Runs the program at once (through a reference: the program stays) and
    // gives what it left in `out`, kind and text.
    std::string outAfter(PNewValue& program)
    {
        System::globalVals.SMap()["out"];
        PNewValue args(V_LIST);
        PNewValue outcome = PNewValue(&program).execute(true, PNewValue(), args);
        EXPECT_NE(outcome.Type(), V_ERROR) << static_cast<std::string>(outcome);
        PNewValue out = engine.global(":out");
        std::string described = std::to_string(out.Indirect(true).kind()) + ":" + static_cast<std::string>(out);
        System::globalVals.erase("out");
        return described;
    }

    // Queues a run of the program with `me` and runs slices until it ends;
    // gives its result.
    static PNewValue queuedResult(PNewValue& program, PNewValue const& me)
    {
        PNewValue args(V_LIST);
        auto handle = static_cast<unsigned short>(PNewValue(&program).execute(false, me, args));
        PNewValue result;
        for (int slice = 0; slice < 1000 && !IExec::getResult(handle, result); ++slice)
            IExec::executeCode(nullptr);
        return result;
    }

    TestEngine engine;
};

TEST_F(ProgramReuse, AProgramRunsAsOnANewObjectAfterAnotherWasLetGo)
{
    // The first program leaves what a stale object would carry into the
    // second: variables, kept operands of joined operations, library member
    // chains, a recursive function's kept siblings.
    struct Case {
        char const* first;
        char const* second;
    };
    Case const cases[] = {
        {"{x = 5; y = \"text\"; out = x}", "out = x"},
        {"{s = 0; for (i = 1; i <= 50; i++) {s += i}; out = s}", "{t = 2; for (j = 1; j <= 3; j++) {t *= j}; out = t}"},
        {"out = lib.math.abs(-2.5)", "out = lib.math.max(1, 7).value"},
        {"{a = lib.math.max(3, 9, 4); out = lib.math.abs(-1)}", "out = lib.math.abs(-6)"},
        {"{f = lib.val.toExec(\"return(3)\"); out = f()}", "out = f"},
        {"{out = {k: 1, l: [1, 2]}}", "out = k"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // What the second program gives on an object nobody used before.
        PNewValue alone = compiled(c.second);
        std::string const expected = outAfter(alone);
        alone = PNewValue();

        PNewValue first = compiled(c.first);
        outAfter(first);
        IExec const* const firstObject = &programHeld(first);
        first = PNewValue();
        PNewValue second = compiled(c.second);
        if (nodepool::KeepsBlocks) {
            ASSERT_EQ(&programHeld(second), firstObject) << "the second program did not take the first one's object";
        }
        EXPECT_EQ(outAfter(second), expected);
        // And again on its own object.
        EXPECT_EQ(outAfter(second), expected);
    }
}

TEST_F(ProgramReuse, NeitherMeNorTheMarksOfTheLastProgramReachTheNext)
{
    PNewValue me(V_MAP);
    me["seen"] = PNewValue(41);
    PNewValue first = compiled("return(me.seen + 1)");
    IExec::markAsMessageCode(first);
    EXPECT_EQ(static_cast<int>(queuedResult(first, me)), 42);
    first = PNewValue();

    PNewValue second = compiled("return(me.seen)");
    IExec const& program = programHeld(second);
    EXPECT_FALSE(program.isMessageCode());
    EXPECT_FALSE(program.fromMessage());
    EXPECT_EQ(program.runCount(), 0);
    // Run without a me of its own, it finds none.
    PNewValue seen = queuedResult(second, PNewValue());
    EXPECT_NE(seen.Type(), V_INT32) << static_cast<std::string>(seen);
    EXPECT_NE(static_cast<std::string>(seen), "41");
}

TEST_F(ProgramReuse, AProgramLetGoWithoutARunLeavesNeitherItsCodeNorItsMarksToTheNext)
{
    // As the copy of a handler that goes onto the wire: verified, marked,
    // never run, let go.
    PNewValue me(V_MAP);
    me["seen"] = PNewValue(41);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PNewValue unrun = compiled("return(7)");
        IExec::markAsMessageCode(unrun);
        EXPECT_TRUE(programHeld(unrun).isSound());
        unrun = PNewValue();

        PNewValue next = compiled("return(me.seen + 2)");
        IExec const& program = programHeld(next);
        EXPECT_FALSE(program.isMessageCode());
        EXPECT_FALSE(program.fromMessage());
        EXPECT_EQ(program.runCount(), 0);
        EXPECT_EQ(static_cast<int>(queuedResult(next, me)), 43);
    }
}

TEST_F(ProgramReuse, AProgramLetGoWhileItRanLeavesNoClaimOnTheObjectsNextProgram)
{
    // Let go while queued: the object ends with its run.
    PNewValue first = compiled("return(1)");
    PNewValue args(V_LIST);
    auto handle = static_cast<unsigned short>(first.execute(false, PNewValue(), args));
    first = PNewValue();
    PNewValue result;
    for (int slice = 0; slice < 1000 && !IExec::getResult(handle, result); ++slice)
        IExec::executeCode(nullptr);
    EXPECT_EQ(static_cast<int>(result), 1);

    // The next program stays with its value through its runs: no other
    // program may be handed its object meanwhile.
    PNewValue second = compiled("return(2)");
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(static_cast<int>(queuedResult(second, PNewValue())), 2);
        PNewValue third = compiled("return(3)");
        EXPECT_NE(&programHeld(third), &programHeld(second));
        EXPECT_EQ(static_cast<int>(queuedResult(third, PNewValue())), 3);
    }
}

TEST_F(ProgramReuse, ProgramsOnSharedCodesRunTheirOwnCodeWhicheverObjectTheyTake)
{
    // Handlers made on kept codes in turn, with other programs between them:
    // an object that held one code must never hand it to a program of
    // another.
    PNewValue const sourceA = compiled("return(1)");
    PNewValue const sourceB = compiled("return(2)");
    std::optional<IExec::CodeShare> const shareA = IExec::codeShare(sourceA);
    std::optional<IExec::CodeShare> const shareB = IExec::codeShare(sourceB);
    ASSERT_TRUE(shareA && shareB);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PNewValue a(IExec::onCode(*shareA));
        EXPECT_EQ(static_cast<int>(queuedResult(a, PNewValue())), 1);
        a = PNewValue();
        PNewValue unrunB(IExec::onCode(*shareB));
        unrunB = PNewValue();
        PNewValue other = compiled("return(3)");
        EXPECT_EQ(programHeld(other).getCode(), programHeld(compiled("return(3)")).getCode());
        EXPECT_EQ(static_cast<int>(queuedResult(other, PNewValue())), 3);
        other = PNewValue();
        PNewValue b(IExec::onCode(*shareB));
        EXPECT_EQ(static_cast<int>(queuedResult(b, PNewValue())), 2);
        PNewValue nextA(IExec::onCode(*shareA));
        EXPECT_EQ(static_cast<int>(queuedResult(nextA, PNewValue())), 1);
    }
}

} // namespace
