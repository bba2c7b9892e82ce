/*
 * Drives the system's schedule with a manual clock, so that due times are exact and no test waits.
 * Entries go in through the schedule method or scheduleHelper and lie in scheduleMap, ordered by
 * due time. getSheduledExec starts at most one due entry and tells how long to wait for the next;
 * mainTask starts those that are due. The native functions note their letter in ran, which the
 * tests compare with the expected order.
 */
#include "engine/script/Function2.h"
#include "engine/system/System.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// Shared by the three functions below and emptied in SetUp, so each test sees only its own runs.
std::vector<std::string> ran;

PNewValue runA(PNewValue&)
{
    ran.push_back("A");
    return PNewValue();
}
PNewValue runB(PNewValue&)
{
    ran.push_back("B");
    return PNewValue();
}
PNewValue runC(PNewValue&)
{
    ran.push_back("C");
    return PNewValue();
}

class Schedule : public ::testing::Test {
protected:
    void SetUp() override { ran.clear(); }

    PNewValue schedule(PNewValue const& toExecute, PNewValue const& inMs)
    {
        return callMethod(*engine.system, "schedule", {toExecute, inMs});
    }
    PNewValue native(Function2::Native function) { return PNewValue(Function2::Create(function, "")); }

    // Due times relative to start, in the order in which the map holds them.
    std::vector<std::chrono::milliseconds> dueOffsets()
    {
        std::vector<std::chrono::milliseconds> offsets;
        for (auto const& entry : engine.system->scheduleMap)
            offsets.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(entry.first - start));
        return offsets;
    }

    // The order of these members matters: the clock must be in place before start is read and
    // before the engine is built, and it must outlive the engine.
    ManualClock clock;
    SteadyClock::time_point start = ManualClock::now();
    TestEngine engine;
};

TEST_F(Schedule, EntriesStartInDueOrderAndEqualDueTimesMoveOnByAMillisecond)
{
    TestSystem& sys = *engine.system;
    EXPECT_EQ(schedule(native(runB), PNewValue(20)).Type(), V_OK);
    EXPECT_EQ(schedule(native(runA), PNewValue(10)).Type(), V_OK);
    EXPECT_EQ(schedule(native(runC), PNewValue(10)).Type(), V_OK);
    PNewValue fourth(V_MAP);
    fourth["toExecute"] = native(runC);
    SteadyClock::time_point due;
    // 10 ms and 11 ms are taken by A and the first C, so this entry moves on to 12 ms. The time it
    // really got is returned through due.
    EXPECT_TRUE(sys.scheduleHelper(fourth, 10, &due));
    EXPECT_EQ(fourth.Type(), V_NONE); // taken over
    EXPECT_EQ(due - start, 12ms);
    EXPECT_EQ(dueOffsets(), (std::vector<std::chrono::milliseconds>{10ms, 11ms, 12ms, 20ms}));

    // Nothing is due yet: the result is the number of milliseconds until the first entry.
    EXPECT_EQ(sys.getSheduledExec(), 10);
    EXPECT_TRUE(ran.empty());
    clock.advance(30ms);
    // Each call starts one entry. 0 means that another is already due, -1 that the schedule is
    // empty.
    EXPECT_EQ(sys.getSheduledExec(), 0);
    EXPECT_EQ(sys.getSheduledExec(), 0);
    EXPECT_EQ(sys.getSheduledExec(), 0);
    EXPECT_EQ(sys.getSheduledExec(), -1);
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "C", "C", "B"}));
}

TEST_F(Schedule, AnEntryWaitsForItsTime)
{
    TestSystem& sys = *engine.system;
    schedule(native(runA), PNewValue(1500));
    EXPECT_EQ(sys.getSheduledExec(), 1500);
    // Half a millisecond is left, which counts as 0 whole milliseconds although the entry is not
    // yet due.
    clock.advance(1499ms + 500us);
    EXPECT_EQ(sys.getSheduledExec(), 0); // due within a millisecond, not started
    sys.mainTask();
    EXPECT_TRUE(ran.empty());
    clock.advance(1ms);
    sys.mainTask();
    EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(sys.getScheduledRuns().empty()); // a native call leaves no run handle
}

TEST_F(Schedule, ZeroDelayIsDueAtOnce)
{
    schedule(native(runA), PNewValue(0));
    // The one call starts the entry and, finding nothing behind it, returns -1.
    EXPECT_EQ(engine.system->getSheduledExec(), -1);
    EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
}

TEST_F(Schedule, MainTaskStartsEveryDueEntry)
{
    schedule(native(runA), PNewValue(5));
    schedule(native(runB), PNewValue(6));
    schedule(native(runC), PNewValue(100));
    clock.advance(10ms);
    engine.system->mainTask();
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
    // C is due at 100 ms and the clock stands at 10 ms.
    EXPECT_EQ(engine.system->getSheduledExec(), 90);
}

TEST_F(Schedule, RefusesWhatCannotRun)
{
    std::vector<std::pair<PNewValue, PNewValue>> const refused = {
        {PNewValue(5), PNewValue(10)},
        {PNewValue("plain text"), PNewValue(10)},
        {PNewValue(), PNewValue(10)},
        {native(runA), PNewValue(-1)}, // read as unsigned: past the clock's range
    };
    for (auto const& [toExecute, inMs] : refused) {
        SCOPED_TRACE(printed(toExecute));
        // The four cases share one error text, also the one whose function could run but whose
        // delay is out of range.
        EXPECT_EQ(printed(schedule(toExecute, inMs)), "ErrorCode:2(toExecute is not executable)");
    }
    EXPECT_TRUE(engine.system->scheduleMap.empty());
}

TEST_F(Schedule, ABusyScheduleIsReportedNotWaitedFor)
{
    TestSystem& sys = *engine.system;
    {
        std::unique_lock hold(sys.scheduleLock);
        EXPECT_EQ(sys.getSheduledExec(), -1); // the empty test needs no lock
    }
    // With an entry waiting, the empty test no longer answers and the lock is needed.
    schedule(native(runA), PNewValue(0));
    {
        std::unique_lock hold(sys.scheduleLock);
        // A busy lock gives 50 and leaves the due entry where it is. A new entry is refused with
        // the usual error instead of being queued for later.
        EXPECT_EQ(sys.getSheduledExec(), 50);
        EXPECT_EQ(printed(schedule(native(runB), PNewValue(0))), "ErrorCode:2(toExecute is not executable)");
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(sys.scheduleMap.size(), 1u);
}

TEST_F(Schedule, AnEntryKeepsNoReferenceToTheCallersStorage)
{
    PNewValue variable("original");
    PNewValue entry(V_MAP);
    entry["toExecute"] = native(runA);
    // This element refers to variable instead of holding a text of its own.
    entry["caller"] = static_cast<Register*>(&variable);
    ASSERT_TRUE(engine.system->scheduleHelper(entry, 10));
    variable = "changed";
    PNewValue& stored = engine.system->scheduleMap.begin()->second;
    // The stored element must be the text itself: an entry can outlive the caller's variable, and
    // a later change to that variable must not reach it.
    EXPECT_EQ(stored["caller"].Indirect(false).kind(), K_TEXT);
    EXPECT_EQ(static_cast<std::string>(stored["caller"]), "original");
}

} // namespace
