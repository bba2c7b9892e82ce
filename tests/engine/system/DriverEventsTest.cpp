/*
 * Drives event objects of a driver "unit" from end to end: scripts build and install them, updates
 * of the driver or a hand-moved clock make them due, and turns of the engine's main task run their
 * code. The event code counts in the driver's var, so a test reads off how often an event fired.
 * The fixture saves the driver first, because installing an event writes files to the driver's
 * folder. Later tests load that folder into a second driver object, to see what a restart keeps,
 * tidies or sets aside when files are stray or damaged.
 */
#include "engine/assembly/RegisterLib.h"
#include "engine/system/Event.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// Must match the name given to addDriver, "unit": the path helpers and the loader build on this
// string, while the driver finds its own folder.
std::string const EventsFolder = "unit.drv";

// A driver class the object registry knows, so that its folder loads.
class EventsTestDriver : public TestDriver {
};

// A driver "unit" with a save folder; event code counts in its var.hits.
// Time moves only when a test says so.
class DriverEvents : public ::testing::Test {
protected:
    // The library comes first, since the tests' scripts call lib.newEvent. The class ID is needed
    // when loadFromFile makes the driver again, and saveConfig gives the driver the folder without
    // which addEvent fails.
    void SetUp() override
    {
        registerLib();
        ASSERT_TRUE(registerTestClass<EventsTestDriver>(0xF0E1));
        ASSERT_EQ(driver->saveConfig(none).Type(), V_OK);
    }

    // SetUp does not create the counter. Tests that skip the reset rely on += starting a missing
    // entry at zero, so that one run gives 1.
    int hits() { return static_cast<int>((*driver)[":var.hits"]); }
    bool exists(std::string const& file) { return std::filesystem::exists(engine.saveFolder.file(EventsFolder + "/" + file)); }
    // Looks the entry up anew at each call: after a replacement it gives the new object, while a
    // pointer taken earlier still holds the old one. An entry with an object of another class
    // gives null.
    std::shared_ptr<Event> event(std::string const& name)
    {
        return std::dynamic_pointer_cast<Event>((*driver)[":evt." + name].heldObject());
    }
    // Installs an event on var.x made by a script; gives the printed result.
    std::string add(std::string const& name, int type, std::string const& value,
                    std::string const& code = "me.var.hits += 1", bool startEnabled = true)
    {
        // The value is pasted in bare, so "5" reaches the event as a number, while the code goes
        // between quotation marks without escaping: code that holds a quotation mark itself would
        // break the script.
        return printed(runScript(":{e = lib.newEvent(); e.var = \"x\"; e.type = " + std::to_string(type)
                                 + "; e.value = " + value + "; e.code = \"" + code + "\"; e.startEnabled = "
                                 + (startEnabled ? "true" : "false") + "; out = drv.unit.addEvent(e, \"" + name
                                 + "\")}"));
    }
    // Lets the script machine finish what was started.
    void settle()
    {
        // Work that one turn leaves for the next gets up to four turns. The clock stands still
        // meanwhile, so a timer that puts itself back 100 ms ahead cannot tick twice in one call.
        for (int pass = 0; pass < 4; ++pass)
            engine.system->mainTask();
    }
    // The update tests the conditions; the code of an event that fires runs in the turns after it.
    // Reading a counter without settling could miss that run.
    void update()
    {
        driver->update(none);
        settle();
    }

    // Members are made in this order and destroyed in reverse: the clock is there before the
    // engine and outlives it, and the engine must stand above the driver, whose initialiser uses
    // it.
    ManualClock clock;
    TestEngine engine;
    std::shared_ptr<EventsTestDriver> driver = engine.addDriver<EventsTestDriver>("unit");
    PNewValue none;
};

// One row of the condition table. The value is script text for add, the sequence holds the values
// put into var.x one after another, and fires needs one character for each of them.
struct ConditionCase {
    char const* label;
    int type;
    std::string value;
    std::vector<PNewValue> sequence;
    // '1' where the test at that step fires; the first step is the switch-on.
    std::string fires;
};

// The plain types fire when the condition becomes true, the "while" types at each test where it is
// true. With 5 as value and the sequence 1, 5, 5, 1, 5, "equal" fires at steps two and five
// (01001), because the 1 between arms it again; "while equal" fires at step three too (01101). The
// switch-on counts as a test, so "equal or below" 3 fires at once on a first 3.
TEST_F(DriverEvents, ConditionTypesFireAsTheyShould)
{
    // The change rows show what a value is compared with: the one at the last firing, not the last
    // test. From 10 with a threshold of 2, 11 is too near, 12 fires as it is 2 away from 10, the
    // second 12 does not, and 9 fires. A threshold of 0 is met by a difference of 0, so three
    // equal numbers fire three times, the first included, while text fires just when it differs.
    std::vector<ConditionCase> const cases = {
        {"equal", Event::EQUAL, "5", {1, 5, 5, 1, 5}, "01001"},
        {"below", Event::BELOW, "3", {5, 2, 1, 4, 2}, "01001"},
        {"equal or below", Event::EQUALBELOW, "3", {3, 3, 4, 3}, "1001"},
        {"above", Event::ABOVE, "3", {3, 4, 5, 3, 4}, "01001"},
        {"equal or above", Event::EQUALABOVE, "3", {3, 3, 2, 3}, "1001"},
        {"while equal", Event::WHILEEQUAL, "5", {1, 5, 5, 1, 5}, "01101"},
        {"while below", Event::WHILEBELOW, "3", {2, 2, 3, 1}, "1101"},
        {"while equal or below", Event::WHILEEQUALBELOW, "3", {3, 4, 2}, "101"},
        {"while above", Event::WHILEABOVE, "3", {4, 3, 5}, "101"},
        {"while equal or above", Event::WHILEEQUALABOVE, "3", {3, 2, 4}, "101"},
        {"change of at least 2", Event::CHANGE, "2", {10, 11, 12, 12, 9}, "00101"},
        {"any change", Event::CHANGE, "0", {10, 10, 10}, "111"},
        {"text change", Event::CHANGE, "0",
         {PNewValue(std::string("a")), PNewValue(std::string("a")), PNewValue(std::string("b")),
          PNewValue(std::string("b")), PNewValue(std::string("c"))},
         "00101"},
        {"timer never fires on a test", Event::TIMER, "100000", {1, 2, 3}, "000"},
        {"unknown type never fires", 12, "0", {1, 1}, "00"},
    };
    for (ConditionCase const& c : cases) {
        SCOPED_TRACE(c.label);
        (*driver)[":var.hits"] = 0;
        std::string fired;
        (*driver)[":var.x"] = c.sequence[0];
        // The first value is in var.x before the event is installed, because switching on tests it
        // at once; set later, step one would see the last case's value.
        ASSERT_EQ(add("watch", c.type, c.value), "OK");
        settle();
        fired += hits() ? '1' : '0';
        // From step two on the counter is compared with its value before the update, as earlier
        // steps may have raised it already.
        for (std::size_t step = 1; step < c.sequence.size(); ++step) {
            int before = hits();
            (*driver)[":var.x"] = c.sequence[step];
            update();
            fired += hits() > before ? '1' : '0';
        }
        EXPECT_EQ(fired, c.fires);
        // Takes the event away so that the next case begins with a fresh switch-on and not with
        // the replacement of an event that has a history.
        EXPECT_EQ(printed(runScript(":out = drv.unit.removeEvent(\"watch\")")), "OK");
    }
}

// Both events hold on 5 and run once at the switch-on. "stop" returns false there, so the two
// updates add nothing and its count stays 1; "keep" returns true and reaches 1 + 2 = 3.
TEST_F(DriverEvents, CodeReturningFalseSwitchesTheEventOff)
{
    (*driver)[":var.x"] = 5;
    ASSERT_EQ(add("stop", Event::WHILEEQUAL, "5", "{me.var.hits += 1; return(false)}"), "OK");
    ASSERT_EQ(add("keep", Event::WHILEEQUAL, "5", "{me.var.more += 1; return(true)}"), "OK");
    settle();
    update();
    update();
    EXPECT_EQ(hits(), 1);
    EXPECT_FALSE(event("stop")->isEnabled());
    EXPECT_FALSE(static_cast<bool>((*event("stop"))["enabled"]));
    EXPECT_EQ(static_cast<int>((*driver)[":var.more"]), 3);
    EXPECT_TRUE(event("keep")->isEnabled());
}

// In eventEnabled 0 and false switch off, 1 and true switch on, and 2 turns the state over.
// Starting from on, the steps give off, on, on, off, on, off, on. After each one the method and
// the "enabled" member must agree, since scripts see just the member.
TEST_F(DriverEvents, EnabledAlwaysShowsWhetherTheEventRuns)
{
    (*driver)[":var.x"] = 0;
    ASSERT_EQ(add("watch", Event::WHILEEQUAL, "5"), "OK");
    std::shared_ptr<Event> watch = event("watch");
    struct Step {
        char const* call;
        bool on;
    };
    for (Step const& step : std::vector<Step>{{"false", false},
                                              {"true", true},
                                              {"1", true},
                                              {"2", false},
                                              {"2", true},
                                              {"0", false},
                                              {"2", true}}) {
        SCOPED_TRACE(step.call);
        EXPECT_EQ(printed(runScript(std::string(":out = drv.unit.eventEnabled(\"watch\", ") + step.call + ")")), "OK");
        EXPECT_EQ(watch->isEnabled(), step.on);
        EXPECT_EQ(static_cast<bool>((*watch)["enabled"]), step.on);
    }
}

TEST_F(DriverEvents, ARunTheMachineNoLongerKnowsDoesNotBlockTheEvent)
{
    (*driver)[":var.x"] = 5;
    ASSERT_EQ(add("watch", Event::WHILEEQUAL, "5"), "OK");
    settle();
    std::shared_ptr<Event> watch = event("watch");
    // Count 2 is the run at the switch-on plus the one at this update. If an event took any run ID
    // it holds for a live run, it would wait for 4321 for good and the count would stay 1.
    watch->runningId = 4321; // a run that was ended elsewhere and forgotten
    update();
    EXPECT_EQ(hits(), 2);
}

// For a period of 100 ms nothing runs at 99 ms, the first tick comes at 100 and the second at 200.
// Stopping 1 ms short is what proves the wait is not cut.
TEST_F(DriverEvents, ATimerTicksEveryPeriodUntilSwitchedOff)
{
    struct TimerCase {
        char const* value;
        std::chrono::milliseconds period;
    };
    // A 0 ms timer waits 10 ms for its first tick.
    for (TimerCase const& c : {TimerCase{"100", 100ms}, TimerCase{"0", 10ms}}) {
        SCOPED_TRACE(c.value);
        (*driver)[":var.hits"] = 0;
        ASSERT_EQ(add("tick", Event::TIMER, c.value), "OK");
        clock.advance(c.period - 1ms);
        settle();
        EXPECT_EQ(hits(), 0);
        clock.advance(1ms);
        settle();
        EXPECT_EQ(hits(), 1);
        clock.advance(c.period);
        settle();
        EXPECT_EQ(hits(), 2);
        EXPECT_EQ(printed(runScript(":out = drv.unit.eventEnabled(\"tick\", 0)")), "OK");
        // With the schedule lock free, switching off takes the pending tick out at once.
        // SwitchingOffAndOnNeverLeavesTwoTimerChains covers the case where the lock is held.
        EXPECT_TRUE(engine.system->scheduleMap.empty());
        clock.advance(500ms);
        settle();
        EXPECT_EQ(hits(), 2);
        EXPECT_EQ(printed(runScript(":out = drv.unit.removeEvent(\"tick\")")), "OK");
    }
}

TEST_F(DriverEvents, ATimerWhoseCodeReturnsFalseStops)
{
    ASSERT_EQ(add("tick", Event::TIMER, "50", "{me.var.hits += 1; return(false)}"), "OK");
    // Four periods go by, but the first run returns false and so ends the chain: the count stays 1
    // and the event shows as off.
    for (int period = 0; period < 4; ++period) {
        clock.advance(50ms);
        settle();
    }
    EXPECT_EQ(hits(), 1);
    EXPECT_FALSE(event("tick")->isEnabled());
}

// A tick left over from before the switch-off must not start a second chain. The old tick is due
// at 100 ms; the timer goes on again at 50 ms, so its own first tick is due at 150 ms. At 150 ms
// both are past due, yet the count must be 1, then 2 at 250 ms and 3 at 350 ms.
TEST_F(DriverEvents, SwitchingOffAndOnNeverLeavesTwoTimerChains)
{
    ASSERT_EQ(add("tick", Event::TIMER, "100"), "OK");
    std::shared_ptr<Event> tick = event("tick");
    {
        // The schedule is busy while the timer goes off: its pending tick
        // stays in the schedule.
        std::latch held(1);
        std::latch release(1);
        // The holder keeps the schedule lock from before held counts down until release does, so
        // the switch-off below is certain to meet a taken lock.
        std::thread holder([&] {
            std::lock_guard lock(engine.system->scheduleLock);
            held.count_down();
            release.wait();
        });
        held.wait();
        // This call has to return without waiting for the lock: the holder lets go only after the
        // next line, so a blocking switch-off would hang the test.
        tick->eventEnabled(0);
        release.count_down();
        holder.join();
    }
    EXPECT_EQ(engine.system->scheduleMap.size(), 1u);
    clock.advance(50ms);
    tick->eventEnabled(1);
    for (int period = 1; period <= 3; ++period) {
        clock.advance(100ms);
        settle();
        EXPECT_EQ(hits(), period);
        // One entry after each period means that just one chain goes on; the count alone would not
        // show a second entry that waits without firing.
        EXPECT_EQ(engine.system->scheduleMap.size(), 1u);
    }
}

TEST_F(DriverEvents, ItemsAreInstalledReadBackAndReplaced)
{
    (*driver)[":var.x"] = 1;
    ASSERT_EQ(add("watch", Event::WHILEEQUAL, "1"), "OK");
    settle();
    EXPECT_EQ(hits(), 1); // tested at once when switched on
    EXPECT_TRUE(exists("watch.evn"));
    EXPECT_TRUE(exists("events.dat"));
    std::shared_ptr<Event> first = event("watch");
    // The installed object does not carry its code. The code lies in the .evn file, from which
    // loadEvent gives it back as a formula.
    EXPECT_FALSE(first->contains("code"));

    PNewValue code = runScript(":out = drv.unit.loadEvent(\"watch\")");
    EXPECT_EQ(code.Type(), V_FORMULA);
    EXPECT_EQ(printed(code), printed(PNewValue(std::string(":me.var.hits += 1"))));

    ASSERT_EQ(add("watch", Event::WHILEEQUAL, "2", "me.var.hits += 10", false), "OK");
    // Whoever still holds the replaced object must find it off; left on, it could go on running
    // the old code beside the new event.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_NE(event("watch"), first);
    EXPECT_FALSE(event("watch")->isEnabled());
    EXPECT_EQ(keysOf((*driver)["evt"]), std::set<std::string>{"watch"});

    int before = hits();
    // Here var.x is 1, the event waits for 2 and is off, so neither condition nor state would let
    // it run: testEvent skips both. The step of 10 also proves that the new code replaced the old.
    EXPECT_EQ(printed(runScript(":out = drv.unit.testEvent(\"watch\")")), "OK");
    settle();
    EXPECT_EQ(hits(), before + 10); // runs although the event is off
}

TEST_F(DriverEvents, ItemOperationsRefuseWhatTheyCannotDo)
{
    (*driver)[":var.x"] = 0;
    ASSERT_EQ(add("one", Event::EQUAL, "1"), "OK");
    ASSERT_EQ(add("two", Event::EQUAL, "1"), "OK");
    struct Refusal {
        std::string script;
        std::string result;
    };
    // The rows run in order on the same two events, and none may change them, as the keys and
    // files checked afterwards show. The name "../unit.drv/one" would lead, as a path, to the
    // existing one.evn, and is still not found.
    std::vector<Refusal> const refusals = {
        {":out = drv.unit.addEvent(5, \"three\")", "ErrorCode:2(No or incorrect event)"},
        {":{e = lib.newEvent(); e.code = 7; out = drv.unit.addEvent(e, \"three\")}", "ErrorCode:2(Code not executable)"},
        {":{e = lib.newEvent(); out = drv.unit.addEvent(e, \"../three\")}", "ErrorCode:2(Invalid name)"},
        {":{e = lib.newEvent(); out = drv.unit.addEvent(e, \"a.b\")}", "ErrorCode:2(Invalid name)"},
        {":out = drv.unit.loadEvent(\"three\")", "ErrorCode:2(Event not found)"},
        {":out = drv.unit.loadEvent(\"../unit.drv/one\")", "ErrorCode:2(Event not found)"},
        {":out = drv.unit.eventEnabled(\"three\", 1)", "ErrorCode:2(Event not found)"},
        {":out = drv.unit.testEvent(\"three\")", "ErrorCode:2(Event not found)"},
        {":out = drv.unit.renameEvent(\"one\", \"two\")", "ErrorCode:2(Name in use)"},
        {":out = drv.unit.renameEvent(\"one\", \"../x\")", "ErrorCode:2(Invalid name)"},
        {":out = drv.unit.renameEvent(\"three\", \"four\")", "ErrorCode:3(Failed to rename event)"},
        {":out = drv.unit.removeEvent(\"three\")", "ErrorCode:2(Event not found)"},
    };
    for (Refusal const& refusal : refusals) {
        SCOPED_TRACE(refusal.script);
        EXPECT_EQ(printed(runScript(refusal.script)), refusal.result);
    }
    EXPECT_EQ(keysOf((*driver)["evt"]), (std::set<std::string>{"one", "two"}));
    for (char const* file : {"one.evn", "two.evn"})
        EXPECT_TRUE(exists(file)) << file;
    EXPECT_FALSE(exists("three.evn"));

    (*driver)[":evt.odd"] = 3;
    // An entry under evt that holds a plain number is told apart from a missing one: code 3 with
    // its own text, not "Event not found".
    EXPECT_EQ(printed(runScript(":out = drv.unit.eventEnabled(\"odd\", 1)")), "ErrorCode:3(not an Event)");
}

TEST_F(DriverEvents, RenameMovesTheRunningEventAndRemoveDeletesIt)
{
    ASSERT_EQ(add("tick", Event::TIMER, "100"), "OK");
    std::shared_ptr<Event> tick = event("tick");
    EXPECT_EQ(printed(runScript(":out = drv.unit.renameEvent(\"tick\", \"tock\")")), "OK");
    // The rename moves the same object to the new key, so its state and its pending tick go along:
    // the tick planned under the old name still comes at 100 ms.
    EXPECT_EQ(event("tock"), tick);
    EXPECT_EQ(keysOf((*driver)["evt"]), std::set<std::string>{"tock"});
    EXPECT_TRUE(exists("tock.evn"));
    EXPECT_FALSE(exists("tick.evn"));
    clock.advance(100ms);
    settle();
    EXPECT_EQ(hits(), 1);

    EXPECT_EQ(printed(runScript(":out = drv.unit.removeEvent(\"tock\")")), "OK");
    EXPECT_FALSE(exists("tock.evn"));
    EXPECT_TRUE(keysOf((*driver)["evt"]).empty());
}

// This driver never had saveConfig called, so there is no folder for the code. The failed save
// must also leave no entry in evt, or the event would be gone at the next start.
TEST_F(DriverEvents, ADriverWithoutFolderCannotTakeEvents)
{
    auto unsaved = engine.addDriver("unsaved");
    EXPECT_EQ(printed(runScript(":{e = lib.newEvent(); e.code = \"me.var.hits = 1\"; out = drv.unsaved.addEvent(e, \"one\")}")),
              "ErrorCode:2(Failed to save event)");
    EXPECT_TRUE(keysOf((*unsaved)["evt"]).empty());
}

TEST_F(DriverEvents, EventsSurviveARestart)
{
    (*driver)[":var.x"] = 0;
    ASSERT_EQ(add("watch", Event::WHILEEQUAL, "5"), "OK");
    ASSERT_EQ(add("dormant", Event::WHILEEQUAL, "5", "me.var.other += 1", false), "OK");
    ASSERT_EQ(add("ticker", Event::TIMER, "100", "me.var.ticks += 1"), "OK");
    // Renamed before the restart, so the stored list has to carry the new name: the loader must
    // find "clock" and no "ticker".
    ASSERT_EQ(printed(runScript(":out = drv.unit.renameEvent(\"ticker\", \"clock\")")), "OK");
    // Stray files the loader tidies: code without an entry, an entry
    // without code.
    std::ofstream(engine.saveFolder.file(EventsFolder + "/stray.evn"), std::ios::binary) << "x";
    ASSERT_EQ(add("lost", Event::EQUAL, "1"), "OK");
    std::filesystem::remove(engine.saveFolder.file(EventsFolder + "/lost.evn"));

    // Both passes load the same folder, with the fixture's driver still there. Level 1 keeps the
    // start setting of "watch", level 2 clears it. Loading itself switches nothing on in either
    // case.
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        std::shared_ptr<Driver> loaded = Driver::loadFromFile(EventsFolder, level);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(keysOf((*loaded)["evt"]), (std::set<std::string>{"clock", "dormant", "watch"}));
        EXPECT_FALSE(exists("stray.evn"));
        auto loadedEvent = [&](std::string const& name) {
            return std::dynamic_pointer_cast<Event>((*loaded)[":evt." + name].heldObject());
        };
        for (char const* name : {"clock", "dormant", "watch"}) {
            ASSERT_TRUE(loadedEvent(name)) << name;
            EXPECT_FALSE(loadedEvent(name)->isEnabled()) << name;
            EXPECT_FALSE(static_cast<bool>((*loadedEvent(name))["enabled"])) << name;
        }
        EXPECT_EQ(static_cast<int>((*loadedEvent("clock"))["type"]), Event::TIMER);
        EXPECT_EQ(static_cast<int>((*loadedEvent("watch"))["value"]), 5);
        EXPECT_EQ(loadedEvent("watch")->getStartEnabled(), level == 1);
        EXPECT_FALSE(loadedEvent("dormant")->getStartEnabled());

        // The loaded code runs for the loaded driver.
        (*loaded)[":var.x"] = 5;
        // enable() switches on the events with the start setting. As var.x is 5 by then, "watch"
        // fires at once at level 1; at level 2 nothing does. The counters are read from the loaded
        // driver, because hits() would read the first one.
        loaded->enable();
        settle();
        EXPECT_EQ(static_cast<int>((*loaded)[":var.hits"]), level == 1 ? 1 : 0);
        EXPECT_EQ(static_cast<int>((*loaded)[":var.other"]), 0);
        // An event without the start setting can still be switched on by hand, at both levels, and
        // its code then counts for the loaded driver.
        loadedEvent("dormant")->eventEnabled(1);
        settle();
        EXPECT_EQ(static_cast<int>((*loaded)[":var.other"]), 1);
        loaded->disable();
    }
}

// A list or code file that does not read is set aside, reported and never
// deleted, at this start or any later one.
TEST_F(DriverEvents, DamagedEventFilesAreSetAsideAndNoCodeIsDeleted)
{
    (*driver)[":var.x"] = 0;
    ASSERT_EQ(add("one", Event::EQUAL, "1"), "OK");
    ASSERT_EQ(add("two", Event::EQUAL, "1"), "OK");
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, so a
    // missing copy fails the comparison with the expected half.
    auto bytesOf = [this](std::string const& file) {
        std::ifstream in(engine.saveFolder.file(EventsFolder + "/" + file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The content is read before the file is opened for writing, since opening with trunc empties
    // it. The first half is then written back.
    auto truncate = [this, &bytesOf](std::string const& file) {
        std::string whole = bytesOf(file);
        std::ofstream(engine.saveFolder.file(EventsFolder + "/" + file), std::ios::binary | std::ios::trunc)
            << whole.substr(0, whole.size() / 2);
    };
    // A capture made for each load keeps the reports of one load from counting for the next. A
    // failed ASSERT leaves just this lambda, and the test goes on after it.
    auto load = [](std::set<std::string> const& expected, std::string const& reported) {
        ErrorCapture errors;
        std::shared_ptr<Driver> loaded = Driver::loadFromFile(EventsFolder, 1);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(keysOf((*loaded)["evt"]), expected);
        EXPECT_NE(errors.text().find(reported), std::string::npos) << errors.text();
    };

    // A damaged code file: its event is left out, its code kept aside.
    std::string const oneCode = bytesOf("one.evn");
    truncate("one.evn");
    load({"two"}, "unit.drv/one.evn is damaged");
    EXPECT_FALSE(exists("one.evn"));
    EXPECT_EQ(bytesOf("one.evn.corrupt"), oneCode.substr(0, oneCode.size() / 2));
    // A second load finds neither the code file nor a reason to touch the copy set aside: the
    // event stays out and the damaged bytes stay on disk.
    load({"two"}, "");
    EXPECT_TRUE(exists("one.evn.corrupt"));

    // A damaged list: no code file is taken for a stray, now or after a new
    // list was written.
    std::string const list = bytesOf("events.dat");
    truncate("events.dat");
    load({}, "unit.drv/events.dat is damaged");
    EXPECT_EQ(bytesOf("events.dat.corrupt"), list.substr(0, list.size() / 2));
    // In EventsSurviveARestart a code file without a list entry is deleted as a stray. With the
    // list unreadable nothing tells which files are strays, so two.evn must stay.
    EXPECT_TRUE(exists("two.evn"));
    load({}, "");
    (*driver)["evt"] = PNewValue(V_MAP); // as the loaded driver has it
    ASSERT_EQ(add("three", Event::EQUAL, "1"), "OK");
    // The new list names just "three", yet two.evn, which has no entry in it, has to survive this
    // load as well.
    load({"three"}, "");
    for (char const* file : {"two.evn", "three.evn", "one.evn.corrupt", "events.dat.corrupt"})
        EXPECT_TRUE(exists(file)) << file;
}

} // namespace
