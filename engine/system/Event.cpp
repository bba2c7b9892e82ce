#include "engine/system/Event.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/script/IExec.h"
#include "engine/system/Driver.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"

#include <chrono>
#include <cmath>
#include <iostream>

namespace qv2core {

// The target of one timer chain's binding. The binding holds it weakly and
// the event holds the chain it runs now, so the ticks of an old chain find
// nothing to run.
class EventTick : public PNewValue {
public:
    explicit EventTick(std::weak_ptr<Event> event) : event(std::move(event)) {}
    PNewValue tick(PNewValue& params)
    {
        std::shared_ptr<Event> owner = event.lock();
        return owner ? owner->timerHelper(params) : PNewValue();
    }

    std::weak_ptr<Event> event;
};

Event::Event()
{
    PNewValue& own = *this;
    own["var"] = PNewValue(V_NONE);
    own["type"] = PNewValue(static_cast<unsigned char>(0));
    own["value"] = PNewValue(0);
    own["code"] = PNewValue(V_BLOCK);
    own["enabled"] = PNewValue(false);
    own["startEnabled"] = PNewValue(true);
}

Event::~Event() = default;

PNewValue Event::createEvent(PNewValue&)
{
    return PNewValue(std::make_shared<Event>());
}

PNewValue Event::runnableCode(PNewValue const& code)
{
    if (code.Type() == V_BINEXEC)
        return code.clone();
    if (!code.isExecutable())
        return PNewValue();
    PNewValue compiled = code.toExecCode(nullptr, true);
    return compiled.Type() == V_BINEXEC ? compiled : PNewValue();
}

PNewValue Event::field(char const* key)
{
    PNewValue& own = *this;
    return own[key];
}

bool Event::getStartEnabled()
{
    return static_cast<bool>(field("startEnabled"));
}

void Event::setStartEnabled(bool value)
{
    field("startEnabled") = value;
}

Event::LastRun Event::collectLastRun()
{
    if (runningId == 0)
        return LastRun::Idle;
    PNewValue result;
    if (!IExec::getResult(runningId, result)) {
        // A run the machine no longer knows (killed, or its result taken
        // by someone else) would otherwise block the event for good.
        if (IExec::knowsRun(runningId)) {
                    return LastRun::Running;
        }
        runningId = 0;
        return LastRun::Idle;
    }
    runningId = 0;
    if (result.Type() != V_NONE && !static_cast<bool>(result)) {
        debugLine("Disabling the event");
        eventEnabled(0);
        return LastRun::SwitchedOff;
    }
    return LastRun::Idle;
}

void Event::runCode(std::shared_ptr<Driver> const& owner)
{
    // Run through a reference, so that the event keeps its program.
    PNewValue program(static_cast<Register*>(&compiledCode));
    PNewValue handle = program(false, PNewValue(owner));
    runningId = handle.isNumeric() ? static_cast<std::uint16_t>(handle) : 0;
}

namespace {

// The comparison of the condition types 0-4 (and 5-9 by their rest).
bool compare(unsigned char kind, PNewValue const& current, PNewValue const& value)
{
    switch (kind) {
    case Event::EQUAL: return current == value;
    case Event::BELOW: return current < value;
    case Event::EQUALBELOW: return current <= value;
    case Event::ABOVE: return current > value;
    default: return current >= value;
    }
}

} // namespace

bool Event::testEvent()
{
    if (!active)
        return false;
    switch (collectLastRun()) {
    case LastRun::Running:
        debugLine("Event still runnning");
        return false;
    case LastRun::SwitchedOff:
        return false;
    case LastRun::Idle:
        break;
    }
    std::shared_ptr<Driver> owner = driver.lock();
    if (!owner) {
        debugLine("Event did not find driver");
        return false;
    }
    std::string path = ":var." + static_cast<std::string>(field("var"));
    PNewValue& holder = *owner;
    if (!varResolved) {
        varResolved = holder.contains(path);
        if (!varResolved)
            return false;
        PNewValue found = holder[path];
        lastValue = found.clone();
        vtype type = found.Type();
        numericVar = type >= 1 && type <= 21;
    }
    PNewValue current = holder[path];
    PNewValue value = field("value");
    auto type = static_cast<unsigned char>(field("type"));
    if (type <= WHILEEQUALABOVE) {
        bool met = compare(type % 5, current, value);
        if (type <= EQUALABOVE) {
            // Once: again only after a test found the condition false.
            conditionMet = met && !fired;
            if (!met)
                fired = false;
        } else {
            conditionMet = met;
        }
    } else if (type == CHANGE) {
        if (numericVar)
            conditionMet = std::fabs(static_cast<double>(lastValue) - static_cast<double>(current))
                           >= static_cast<double>(value);
        else
            conditionMet = !(lastValue == current);
        if (conditionMet)
            lastValue = current.clone();
    } else if (type == TIMER) {
        return false;
    }
    if (!conditionMet)
        return false;
    fired = true;
    debugLine("event firing");
    runCode(owner);
    debugLine("event pushed");
    return true;
}

void Event::eventEnabled(unsigned char const& mode)
{
    if (mode == 0 && !active) {
        field("enabled") = false;
        return;
    }
    if (mode == 1 && active) {
        debugLine("event already enabled");
        return;
    }
    varResolved = false;
    numericVar = false;
    fired = false;
    lastValue = PNewValue();
    if (mode == 0)
        active = false;
    else if (mode == 1)
        active = true;
    else if (mode == 2)
        active = !active;
    // The member shows whether the event runs, a toggle included.
    field("enabled") = active;
    debugLine("Changing event status");
    bool timer = static_cast<unsigned char>(field("type")) == TIMER;
    if (!active) {
        debugLine("disabling...");
        if (runningId != 0) {
            debugLine("should kill code");
            int killed = IExec::killRun(runningId);
            if (killed < 0)
                std::cerr << "error in killing event\n";
            else if (killed > 0)
                debugLine("kill from event ok");
            if (killed != 0 || !IExec::knowsRun(runningId))
                runningId = 0;
        }
        if (timer) {
            // The chain ends here even when its pending entry cannot be
            // removed now: that entry's binding has nothing left to run.
            tick.reset();
            std::shared_ptr<System> system = System::sys;
            if (system && !system->unschedule(dueTime, std::chrono::milliseconds(500)))
                debugLine("Timeout on access to shedule");
        }
        return;
    }
    if (!timer) {
        testEvent();
        return;
    }
    debugLine("Enable Timer event");
    std::shared_ptr<Event> me = std::dynamic_pointer_cast<Event>(weak_from_this().lock());
    if (!me)
        return;
    tick = std::make_shared<EventTick>(me);
    auto period = static_cast<std::uint64_t>(field("value"));
    if (period == 0) {
        debugLine("Timer event with 0ms, set to 10");
        period = 10;
    }
    scheduleTick(period);
}

bool Event::scheduleTick(std::uint64_t period)
{
    std::shared_ptr<System> system = System::sys;
    if (!tick || !system)
        return false;
    PNewValue entry;
    entry["toExecute"] = PNewValue(ObjFunction2<EventTick>::Create(&EventTick::tick, tick, "", ""));
    return system->scheduleHelper(entry, period, &dueTime);
}

PNewValue Event::timerHelper(PNewValue&)
{
    if (!active) {
        debugLine("Event disabled");
        return PNewValue();
    }
    std::shared_ptr<Driver> owner = driver.lock();
    if (!owner) {
        debugLine("Driver not found");
        return PNewValue();
    }
    LastRun last = collectLastRun();
    if (last == LastRun::Running) {
        debugLine("Event still running");
        scheduleTick(10);
        return PNewValue(false);
    }
    if (last == LastRun::SwitchedOff || !active)
        return PNewValue(false);
    runCode(owner);
    if (active && scheduleTick(static_cast<std::uint64_t>(field("value"))))
        debugLine("Timer enabled");
    return PNewValue();
}

} // namespace qv2core
