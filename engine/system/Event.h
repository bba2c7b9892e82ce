#pragma once

#include "engine/value/PNewValue.h"
#include "engine/system/SteadyClock.h"

#include <cstdint>
#include <memory>

namespace qv2core {

class Driver;
class EventTick;

// A driver event: it watches one run-time variable of its driver
// (":var.<var>") and runs its code when a condition on it is met, or runs
// its code periodically as a timer. Its map ("var", "type", "value",
// "enabled", "startEnabled") is its persistent description; it has no binary
// form of its own and travels as the value form of that map.
//
// Types 0-4 fire once when the comparison becomes true, 5-9 on every test
// while it holds, 10 on a change of at least "value", 11 is a timer of
// "value" milliseconds. An event whose code returns false switches itself
// off.
class Event : public PNewValue {
public:
    enum Type : unsigned char {
        EQUAL, BELOW, EQUALBELOW, ABOVE, EQUALABOVE,
        WHILEEQUAL, WHILEBELOW, WHILEEQUALBELOW, WHILEABOVE, WHILEEQUALABOVE,
        CHANGE, TIMER
    };

    Event();
    ~Event() override;

    // lib.newEvent: a value holding a new event.
    static PNewValue createEvent(PNewValue& params);
    // Event code made runnable: byte code as it is, other code compiled.
    // Empty when it cannot run.
    static PNewValue runnableCode(PNewValue const& code);

    // 0 switches the event off, 1 on, 2 toggles.
    virtual void eventEnabled(unsigned char const& mode);
    // Tests the condition; true when the event's code was started.
    virtual bool testEvent();
    // One timer tick, run by the system's schedule.
    PNewValue timerHelper(PNewValue& params);

    bool isEnabled() const { return active; }
    // Whether the driver switches the event on when it is enabled.
    bool getStartEnabled();
    void setStartEnabled(bool value);

    // Set when the event is installed in its driver.
    PNewValue compiledCode;
    std::weak_ptr<Driver> driver;
    // Id of the script run started by the last firing; 0 when none.
    std::uint16_t runningId = 0;

private:
    // Step before testing or ticking: collects the result of the last run.
    enum class LastRun { Idle, Running, SwitchedOff };
    LastRun collectLastRun();
    // Starts the code as a script run with the driver as its context.
    void runCode(std::shared_ptr<Driver> const& owner);
    // Hands the next tick of the current timer chain to the system.
    bool scheduleTick(std::uint64_t period);
    void removePendingTick();
    PNewValue field(char const* key);

    PNewValue lastValue;
    bool conditionMet = false;
    bool fired = false;
    bool active = false;
    bool numericVar = true;
    bool varResolved = false;
    SteadyClock::time_point dueTime{};
    // The binding of the current timer chain. Every switch-on makes a new
    // one; ticks of an older chain find theirs gone and run nothing, so a
    // pending tick that could not be removed never becomes a second chain.
    std::shared_ptr<EventTick> tick;
};

} // namespace qv2core
