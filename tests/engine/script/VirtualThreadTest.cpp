// Virtual threads: queueing, time slices, results, kill, notifications,
// critical sections, and the program object's own members.
#include "MachineFixture.h"

#include "engine/script/Function2.h"

#include "tests/support/QueuedRuns.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueBuilders.h"

#include <thread>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;
using Op = UnitBuilder::Op;

namespace {

using VirtualThreads = MachineTest;

// A program that counts the global `name` up for ever, six instructions a
// round, the fourth being the addition.
std::string countForEver(std::string const& name)
{
    UnitBuilder u;
    u.label("l").var(name).pushInt(1).op(Op::ADDSET).op(Op::POP).jump(Op::JMP, "l").op(Op::END);
    return u.build();
}

std::string waitThenReturn(std::string const& name, long long timeout)
{
    UnitBuilder u;
    u.pushName(name).pushInt(timeout).op(Op::WAIT).op(Op::TAKE).op(Op::RET).op(Op::END);
    return u.build();
}

std::string returnInt(long long value)
{
    UnitBuilder u;
    u.pushInt(value).op(Op::RET).op(Op::END);
    return u.build();
}

void notify(std::string const& name, long long value)
{
    UnitBuilder u;
    u.pushName(name).pushInt(value).op(Op::NOTIFY).op(Op::END);
    PNewValue program(new IExec(u.build()));
    PNewValue args(V_LIST);
    program.execute(true, PNewValue(), args);
}


} // namespace

TEST_F(VirtualThreads, EachThreadGetsTurnsOfAHundredInstructions)
{
    IExec::sliceLength = 0ms; // one pass per slice
    global("a") = 0;
    global("b") = 0;
    PNewValue a(new IExec(countForEver("a")));
    PNewValue b(new IExec(countForEver("b")));
    queue(a);
    queue(b);
    // Turn 1: UNIT and 99 loop instructions, 16 additions; each further turn
    // takes the count to floor((100 * turns + 1) / 6).
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:16");
    EXPECT_EQ(described(global("b")), "2:16");
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:33");
    EXPECT_EQ(described(global("b")), "2:33");
}

TEST_F(VirtualThreads, AnAdditionThatNoJoinedOperationFollowsCountsAsItsInstructions)
{
    // a += 1 and then a push and pop of its own: eight instructions a round,
    // the fourth being the addition, which the machine makes on its own.
    IExec::sliceLength = 0ms; // one pass per slice
    global("a") = 0;
    UnitBuilder u;
    u.label("l").var("a").pushInt(1).op(Op::ADDSET).op(Op::POP);
    u.pushInt(0).op(Op::POP).jump(Op::JMP, "l").op(Op::END);
    PNewValue a(new IExec(u.build()));
    queue(a);
    // UNIT and 99 loop instructions, 12 additions; each further turn takes
    // the count to floor((100 * turns + 3) / 8).
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:12");
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:25");
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:37");
}

TEST_F(VirtualThreads, ASliceLastsItsLengthWhileThreadsRun)
{
    EXPECT_EQ(IExec::executeCode(nullptr).Type(), V_NONE) << "nothing queued";
    global("a") = 0;
    PNewValue a(new IExec(countForEver("a")));
    queue(a);
    auto start = IExec::Clock::now();
    IExec::executeCode(nullptr);
    EXPECT_GE(IExec::Clock::now() - start, IExec::sliceLength);
}

TEST_F(VirtualThreads, ASliceTellsWhetherItLeftThreadsListed)
{
    EXPECT_FALSE(IExec::runThreads()) << "nothing queued";

    PNewValue ends(new IExec(returnInt(3)));
    queue(ends);
    EXPECT_FALSE(IExec::runThreads()) << "the only run ended in the slice";

    UnitBuilder sleeps;
    sleeps.pushInt(20).op(Op::DELAY).pushInt(7).op(Op::RET).op(Op::END);
    PNewValue sleeping(new IExec(sleeps.build()));
    unsigned short handle = queue(sleeping);
    EXPECT_TRUE(IExec::runThreads()) << "a sleeping run ends no slice's list";
    EXPECT_TRUE(IExec::threadsListed());

    global("c") = 0;
    PNewValue counting(new IExec(countForEver("c")));
    queue(counting);
    EXPECT_TRUE(IExec::runThreads()) << "a slice that ran out of time";

    PNewValue out;
    ASSERT_TRUE(collect(handle, out));
    EXPECT_EQ(described(out), "2:7");
}

// A run from a message that ends first in the list once the slice is used up
// leaves the runs after it queued in their order: the pass stops there and
// the next slices give them their turns.
TEST_F(VirtualThreads, ARunFromAMessageEndingFirstInAUsedUpSliceLeavesTheOthersQueued)
{
    IExec::sliceLength = 0ms; // every turn uses the slice up
    PNewValue programs[] = {PNewValue(new IExec(returnInt(1))), PNewValue(new IExec(returnInt(2))),
                            PNewValue(new IExec(returnInt(3)))};
    std::vector<unsigned short> handles;
    for (PNewValue& program : programs) {
        IExec::nextRunFromMessage = true;
        handles.push_back(queue(program));
    }
    IExec::executeCode(nullptr);
    EXPECT_EQ(threadCount(), 2u) << "the pass ended with the first run";
    for (std::size_t i = 0; i < handles.size(); ++i) {
        PNewValue out;
        ASSERT_TRUE(collect(handles[i], out)) << i;
        EXPECT_EQ(described(out), "2:" + std::to_string(i + 1));
    }
    EXPECT_FALSE(IExec::threadsListed());
}

TEST_F(VirtualThreads, RunsEndedWhileDisposalWaitsGiveBackTheirProgramsOnce)
{
    // Given-up programs, more than a pass lists for later, end in a slice
    // run inside nested scopes: each is disposed of once (a sanitiser build
    // sees a double or a missed disposal), when the outer scope ends, and
    // every result is there.
    constexpr int Runs = 40;
    std::vector<unsigned short> handles;
    {
        IExec::DisposeAfter disposal;
        for (int i = 0; i < Runs; ++i) {
            PNewValue program(new IExec(returnInt(i)));
            handles.push_back(queue(program));
        }
        IExec::DisposeAfter inner;
        EXPECT_FALSE(IExec::runThreads());
    }
    for (int i = 0; i < Runs; ++i) {
        PNewValue out;
        ASSERT_TRUE(result(handles[static_cast<std::size_t>(i)], out)) << i;
        EXPECT_EQ(described(out), "2:" + std::to_string(i));
    }
    // The scope keeps nothing: a run after it is disposed of at its end.
    PNewValue after(new IExec(returnInt(7)));
    unsigned short const last = queue(after);
    after = PNewValue();
    PNewValue out;
    ASSERT_TRUE(collect(last, out));
    EXPECT_EQ(described(out), "2:7");
}

TEST_F(VirtualThreads, ResultsAreCollectedOnce)
{
    UnitBuilder u;
    u.pushInt(20).op(Op::DELAY).pushInt(7).op(Op::RET).op(Op::END);
    PNewValue program(new IExec(u.build()));
    unsigned short handle = queue(program);
    PNewValue out;
    IExec::executeCode(nullptr);
    EXPECT_FALSE(result(handle, out)) << "still sleeping";
    ASSERT_TRUE(collect(handle, out));
    EXPECT_EQ(described(out), "2:7");
    EXPECT_FALSE(result(handle, out)) << "taken already";
    EXPECT_EQ(threadCount(), 0u);

    PNewValue silent(new IExec(bytes("F0 00 00 01 01 05 FD FF")));
    unsigned short silentHandle = queue(silent);
    ASSERT_TRUE(collect(silentHandle, out));
    EXPECT_EQ(out.Type(), V_NONE) << "a run without return gives the empty value";
}

TEST_F(VirtualThreads, HandlesWrapPastZeroAndSkipThoseInUse)
{
    PNewValue program(new IExec(returnInt(1)));
    IExec::curResultNum = 65535;
    EXPECT_EQ(queue(program), 65535);
    EXPECT_EQ(queue(program), 1) << "0 is never handed out";
    // Handle 2 still has an uncollected result, 3 a thread that has not
    // ended: both are skipped.
    {
        std::lock_guard lock(IExec::resultAccess);
        IExec::results[2] = PNewValue(5);
    }
    PNewValue waiting(new IExec(waitThenReturn("never", -1)));
    IExec::curResultNum = 3;
    EXPECT_EQ(queue(waiting), 3);
    IExec::curResultNum = 2;
    EXPECT_EQ(queue(program), 4);
}

TEST_F(VirtualThreads, SecondRunOfARunningProgramIsASibling)
{
    // func(a) { wait("go"); return a }
    UnitBuilder u;
    u.pushName("a").op(Op::PARAM).pushName("go").pushInt(-1).op(Op::WAIT).op(Op::TAKE).op(Op::POP);
    u.var("a").op(Op::RET).op(Op::END);
    PNewValue program(new IExec(u.build()));
    auto start = [&](long long a) {
        PNewValue args = listOf({PNewValue(a)});
        PNewValue handle = PNewValue(&program).execute(false, PNewValue(), args);
        EXPECT_EQ(args.Size(), 0u) << "the arguments move into the run";
        return static_cast<unsigned short>(handle);
    };
    unsigned short first = start(1);
    unsigned short second = start(2);
    EXPECT_NE(first, second);
    IExec::executeCode(nullptr);
    EXPECT_EQ(threadCount(), 2u);
    PNewValue one, two;
    notify("go", 0);
    ASSERT_TRUE(collect(first, one));
    notify("go", 0);
    ASSERT_TRUE(collect(second, two));
    EXPECT_EQ(described(one), "2:1");
    EXPECT_EQ(described(two), "2:2");
    EXPECT_EQ(program.Type(), V_BINEXEC) << "the program object stays with its value";
}

TEST_F(VirtualThreads, NotificationsWakeOneWaiter)
{
    PNewValue waiter(new IExec(waitThenReturn("x", -1)));
    unsigned short first = queue(waiter);
    unsigned short second = queue(waiter);
    IExec::executeCode(nullptr);
    notify("x", 7);
    IExec::executeCode(nullptr);
    PNewValue out;
    bool firstDone = result(first, out);
    bool secondDone = result(second, out);
    EXPECT_NE(firstDone, secondDone) << "exactly one waiter takes the value";
    EXPECT_EQ(described(out), "2:7");
    EXPECT_EQ(threadCount(), 1u);
}

TEST_F(VirtualThreads, WaitWithTimeOutEndsEmpty)
{
    PNewValue waiter(new IExec(waitThenReturn("y", 30)));
    unsigned short handle = queue(waiter);
    auto start = IExec::Clock::now();
    PNewValue out;
    ASSERT_TRUE(collect(handle, out));
    EXPECT_GE(IExec::Clock::now() - start, 30ms);
    EXPECT_EQ(out.Type(), V_NONE);
}

TEST_F(VirtualThreads, KillStopsAWaitingThreadAndDropsItsResult)
{
    PNewValue waiter(new IExec(waitThenReturn("never", -1)));
    EXPECT_TRUE(programOf(waiter)->killCode()) << "not running: nothing to do";
    unsigned short handle = queue(waiter);
    IExec::executeCode(nullptr);
    ASSERT_EQ(threadCount(), 1u);
    EXPECT_TRUE(programOf(waiter)->killCode());
    EXPECT_EQ(threadCount(), 0u);
    PNewValue out;
    EXPECT_FALSE(result(handle, out));
    // The program can run again.
    notify("never", 3);
    PNewValue args(V_LIST);
    EXPECT_EQ(described(PNewValue(&waiter).execute(true, PNewValue(), args)), "2:3");
}

TEST_F(VirtualThreads, KillReachesACallChain)
{
    global("callee") = PNewValue(new IExec(waitThenReturn("never", -1)));
    UnitBuilder u;
    u.var("callee").op(Op::ARGS).op(Op::CALL).op(Op::RET).op(Op::END);
    PNewValue caller(new IExec(u.build()));
    unsigned short handle = queue(caller);
    IExec::executeCode(nullptr);
    ASSERT_EQ(threadCount(), 1u);
    EXPECT_TRUE(programOf(caller)->killCode());
    EXPECT_EQ(threadCount(), 0u);
    PNewValue out;
    EXPECT_FALSE(result(handle, out));
    EXPECT_EQ(global("callee").Type(), V_BINEXEC);
}

namespace {

IExec* selfToKill = nullptr;

PNewValue killRunning(PNewValue&)
{
    selfToKill->killCode();
    return PNewValue();
}

} // namespace

TEST_F(VirtualThreads, AThreadKilledDuringItsTurnEndsAtItsNextInstruction)
{
    global("stop") = PNewValue(Function2::Create(killRunning, ""));
    global("after");
    UnitBuilder u;
    u.var("stop").op(Op::ARGS).op(Op::CALL).op(Op::POP);
    u.assignInt("after", 1).op(Op::END);
    PNewValue program(new IExec(u.build()));
    selfToKill = programOf(program);
    unsigned short handle = queue(program);
    IExec::executeCode(nullptr);
    EXPECT_EQ(global("after").Type(), V_NONE);
    EXPECT_EQ(threadCount(), 0u);
    PNewValue out;
    EXPECT_FALSE(result(handle, out));
}

TEST_F(VirtualThreads, ALoopSeesTheKindItsVariableWasGivenBetweenTurns)
{
    IExec::sliceLength = 0ms; // one pass per slice
    global("a") = 0;
    PNewValue counting(new IExec(countForEver("a")));
    queue(counting);
    // Turns of 16 or 17 additions (see EachThreadGetsTurnsOfAHundredInstructions).
    struct Step {
        PNewValue given;
        char const* after;
    } const steps[] = {
        {PNewValue(), "2:16"},
        {PNewValue(0.5), "3:17.5"},
        {PNewValue(100), "2:117"},
        {PNewValue(static_cast<unsigned long long>(7)), "1:23"},
    };
    for (Step const& step : steps) {
        if (step.given.Type() != V_NONE)
            global("a") = step.given;
        IExec::executeCode(nullptr);
        EXPECT_EQ(described(global("a")), step.after);
    }
}

TEST_F(VirtualThreads, CriticalSectionsRunUninterrupted)
{
    IExec::sliceLength = 0ms;
    global("a") = 0;
    global("b") = 0;
    // i = 0; critical { do { a += 1; i += 1 } while (i < 1000) }; then count a for ever.
    UnitBuilder u;
    u.assignInt("i", 0).op(Op::CRIT);
    u.label("l").var("a").pushInt(1).op(Op::ADDSET).op(Op::POP);
    u.var("i").pushInt(1).op(Op::ADDSET).pushInt(1000).op(Op::LT).jump(Op::JT, "l").op(Op::ENDCRIT);
    u.label("m").var("a").pushInt(1).op(Op::ADDSET).op(Op::POP).jump(Op::JMP, "m").op(Op::END);
    PNewValue critical(new IExec(u.build()));
    PNewValue other(new IExec(countForEver("b")));
    queue(critical);
    queue(other);
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:1000") << "the section ran whole and its end ended the turn";
    EXPECT_EQ(described(global("b")), "2:16");
}

TEST_F(VirtualThreads, BreakingOutOfTheEnclosingLoopEndsTheSection)
{
    IExec::sliceLength = 0ms;
    global("a") = 0;
    UnitBuilder u;
    u.loop("c", "b").label("c").op(Op::CRIT).op(Op::BRK).label("b").op(Op::ENDLOOP);
    u.label("m").var("a").pushInt(1).op(Op::ADDSET).op(Op::POP).jump(Op::JMP, "m").op(Op::END);
    PNewValue program(new IExec(u.build()));
    queue(program);
    IExec::executeCode(nullptr);
    EXPECT_LT(static_cast<long long>(global("a")), 17);
}

TEST_F(VirtualThreads, ParametersAndPrintForm)
{
    struct Case {
        std::function<void(UnitBuilder&)> prologue;
        char const* printed;
    } const cases[] = {
        {[](UnitBuilder& u) {
             u.pushName("a").op(Op::PARAM).pushName("b").op(Op::PARAMREF).pushName("c").op(Op::PARAMS);
         },
         "(a,*b,c...)"},
        {[](UnitBuilder& u) { u.pushName("x").op(Op::PARAM).pushName("y").op(Op::PARAMSREF); }, "(x,*y...)"},
        {[](UnitBuilder& u) { u.pushInt(1).op(Op::POP); }, "()"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        c.prologue(u);
        u.op(Op::END);
        PNewValue program(new IExec(u.build()));
        EXPECT_EQ(static_cast<std::string>(program), c.printed);
    }
    EXPECT_EQ(IExec().printed(), "") << "no code prints nothing";
    IExec program(bytes("F0 01 00 61 00 01 16 03 00 05 01 16 03 00 0B FF"));
    EXPECT_EQ(program.getParams(), (std::list<std::string>{"a", "*a"}));
}

TEST_F(VirtualThreads, CloneIsAnIndependentProgram)
{
    PNewValue program(new IExec(returnInt(4)));
    PNewValue copy = program; // a deep copy clones the program
    IExec* original = programOf(program);
    IExec* cloned = programOf(copy);
    ASSERT_NE(original, cloned);
    EXPECT_EQ(original->getCode(), cloned->getCode());
    EXPECT_NE(&original->getCode(), &cloned->getCode());
    PNewValue args(V_LIST);
    EXPECT_EQ(described(copy.execute(true, PNewValue(), args)), "2:4");
    EXPECT_EQ(described(PNewValue(&program).execute(true, PNewValue(), args)), "2:4");
}

TEST_F(VirtualThreads, ProgramsOfOneTextRunAsTheirOwnAndANewTextReachesOnlyItsProgram)
{
    // func(n) { return n }, once made here and twice received in the stored
    // form, as messages bring their handlers.
    UnitBuilder u;
    u.pushName("n").op(Op::PARAM).var("n").op(Op::RET).op(Op::END);
    std::string const echo = u.build();
    PNewValue made(new IExec(echo));
    PNewValue first = fromBufferForm(bufferForm(made));
    PNewValue second = fromBufferForm(bufferForm(made));
    auto run = [](PNewValue& program, long long n) {
        PNewValue args = listOf({PNewValue(n)});
        return described(PNewValue(&program).execute(true, PNewValue(), args));
    };
    EXPECT_EQ(run(made, 1), "2:1");
    EXPECT_EQ(run(first, 2), "2:2");
    EXPECT_EQ(run(second, 3), "2:3");
    EXPECT_EQ(run(first, 4), "2:4");

    std::string const nine = returnInt(9);
    std::string framed = nine.substr(1, nine.size() - 2);
    ASSERT_TRUE(programOf(first)->set(&framed, V_STRING));
    ASSERT_EQ(programOf(first)->getCode(), nine);
    EXPECT_EQ(run(first, 5), "2:9");
    EXPECT_EQ(programOf(second)->getCode(), echo);
    EXPECT_EQ(run(second, 6), "2:6");
    EXPECT_EQ(run(made, 7), "2:7");
    PNewValue third = fromBufferForm(bufferForm(second));
    EXPECT_EQ(run(third, 8), "2:8");
}

TEST_F(VirtualThreads, SetFramesPoolAndBody)
{
    IExec program;
    std::string partial = bytes("00 00 01 01 09 40");
    EXPECT_TRUE(program.set(&partial, V_STRING));
    EXPECT_EQ(hex(program.getCode()), "F0 00 00 01 01 09 40 FF");
    EXPECT_FALSE(program.set(&partial, V_INT32));
    PNewValue held(program.clone());
    PNewValue args(V_LIST);
    EXPECT_EQ(described(held.execute(true, PNewValue(), args)), "1:9");
}

TEST_F(VirtualThreads, StoredFormIsTheUnitAsText)
{
    std::string unit = returnInt(6);
    PNewValue program(new IExec(unit));
    std::string stored = bufferForm(program);
    EXPECT_EQ(stored.substr(0, 6), bytes("34") + std::string(1, static_cast<char>(unit.size())) + bytes("00 00 00 F0"));
    PNewValue fromBuffer = fromBufferForm(stored);
    PNewValue fromStream = fromStreamForm(streamForm(program));
    EXPECT_EQ(streamForm(program), stored);
    PNewValue args(V_LIST);
    EXPECT_EQ(described(fromBuffer.execute(true, PNewValue(), args)), "2:6");
    EXPECT_EQ(described(fromStream.execute(true, PNewValue(), args)), "2:6");
}

TEST_F(VirtualThreads, AKillEndsACriticalSectionThatSpinsOnNumbers)
{
    // i = 0; critical { while (i >= 0) i += 1 }: joined numeric operations
    // that the machine runs one after the other without returning to its
    // instruction loop.
    UnitBuilder u;
    u.assignInt("i", 0).op(Op::CRIT);
    u.label("l").var("i").pushInt(0).op(Op::GE).jump(Op::JF, "e");
    u.var("i").pushInt(1).op(Op::ADDSET).op(Op::POP).jump(Op::JMP, "l");
    u.label("e").op(Op::ENDCRIT).op(Op::END);
    PNewValue program(new IExec(u.build()));
    unsigned short handle = queue(program);
    std::thread pump([] { IExec::executeCode(nullptr); });
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(programOf(program)->killCode());
    pump.join();
    EXPECT_EQ(threadCount(), 0u);
    PNewValue out;
    EXPECT_FALSE(result(handle, out));
}
