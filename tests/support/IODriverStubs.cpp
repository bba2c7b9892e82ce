/*
 * Builds driver doubles whose state lies in the script-visible members var and cfg, where a test
 * can read or preset it. makeStubDriver picks the class by uid and runs init, which on its first
 * run fills in the defaults and binds the C++ methods as script methods. From then on a call is
 * recorded first, then changes var where it has something to change, and answers from there.
 * installStubDriver goes one step further and enters the stub into a system, enabled.
 */
#include "tests/support/IODriverStubs.h"

#include "tests/support/DisplayStubs.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"

using namespace qv2core;

namespace qvtest {

namespace {

// One row of a stub's method table. The names in params, separated by commas, are the keys under
// which the function looks up its arguments in the map it is handed.
template <class Stub>
struct StubMethod {
    PNewValue (Stub::*function)(PNewValue&);
    char const* params;
    char const* name;
};

// Makes the stub's methods script methods of the driver.
template <class Stub, class... Methods>
void exposeStubMethods(std::shared_ptr<Stub> const& stub, Methods... methods)
{
    (ObjFunction2<Stub>::Create(methods.function, stub, methods.params, methods.name), ...);
}

// The clock does not run: var changes through setDateTime or through a test's own writes, while
// the alarm methods merely record their call and answer the present values.
class ClockStub : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;

    void init(IOCon* config) override
    {
        // Read before the base init runs, so that it still tells whether this is the first init. A
        // repeated init returns early and so keeps the values a test has set and binds no method
        // twice.
        bool const first = !initDone;
        RecordingDriver::init(config);
        if (!first)
            return;
        PNewValue var = member("var");
        for (char const* key : {"hours", "minutes", "seconds", "year", "month", "dayOfMonth"})
            var[key] = 0LL;
        using M = StubMethod<ClockStub>;
        // The cast is needed because the method pointers belong to the concrete class, and
        // ObjFunction2 is instantiated for that class.
        exposeStubMethods(std::dynamic_pointer_cast<ClockStub>(self()),
                          M{&ClockStub::setDateTime, "hour,minute,second,year,month,day,weekday", "setDateTime"},
                          M{&ClockStub::setTimeAlarm, "hour,minute,repeat", "setTimeAlarm"},
                          M{&ClockStub::setCountdownAlarm, "seconds,repeat", "setCountdownAlarm"},
                          M{&ClockStub::clearAlarm, "", "clearAlarm"});
    }

    PNewValue setDateTime(PNewValue& params)
    {
        record("setDateTime", params, {"hour", "minute", "second", "year", "month", "day", "weekday"});
        PNewValue var = member("var");
        // Pairs of parameter name and var key, which differ for four of the six. The weekday is
        // recorded but has no place in var. Parameters left out keep their old value: a call with
        // just hour 7 changes hours and leaves minutes as it was.
        char const* const fields[][2] = {{"hour", "hours"},  {"minute", "minutes"}, {"second", "seconds"},
                                         {"year", "year"},   {"month", "month"},    {"day", "dayOfMonth"}};
        for (auto const& field : fields)
            if (params.contains(field[0]))
                var[field[1]] = params[field[0]].clone();
        return clockValues();
    }
    PNewValue setTimeAlarm(PNewValue& params)
    {
        record("setTimeAlarm", params, {"hour", "minute", "repeat"});
        return clockValues();
    }
    PNewValue setCountdownAlarm(PNewValue& params)
    {
        record("setCountdownAlarm", params, {"seconds", "repeat"});
        return clockValues();
    }
    PNewValue clearAlarm(PNewValue& params)
    {
        record("clearAlarm", params, {});
        return clockValues();
    }

private:
    // Builds a new map of clones at each call, so an answer a script has kept does not follow a
    // later setDateTime.
    PNewValue clockValues()
    {
        PNewValue map(V_MAP);
        for (char const* key : {"hours", "minutes", "seconds", "year", "month", "dayOfMonth"})
            map[key] = member("var")[key].clone();
        return map;
    }
};

// Nothing here changes the reading after init, so update() repeats the same value and updTime
// until a test writes others into var.
class AnalogInStub : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;

    void init(IOCon* config) override
    {
        bool const first = !initDone;
        RecordingDriver::init(config);
        if (!first)
            return;
        member("var")["value"] = 0LL;
        member("var")["updTime"] = 0LL;
        member("cfg")["mVolts"] = false;
    }

    PNewValue update(PNewValue& params) override
    {
        // Called for its recording; its result is dropped and the reading is put together from var
        // instead.
        RecordingDriver::update(params);
        PNewValue reading(V_MAP);
        reading["value"] = member("var")["value"].clone();
        reading["updTime"] = member("var")["updTime"].clone();
        return reading;
    }
};

class AnalogOutStub : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;

    void init(IOCon* config) override
    {
        bool const first = !initDone;
        RecordingDriver::init(config);
        if (first)
            exposeStubMethods(std::dynamic_pointer_cast<AnalogOutStub>(self()),
                              StubMethod<AnalogOutStub>{&AnalogOutStub::writeValue, "value", "writeValue"});
    }

    // Answers true even when the value is missing, in which case var.value stays as it was. The
    // init above puts no default there, unlike that of the analog input.
    PNewValue writeValue(PNewValue& params)
    {
        record("writeValue", params, {"value"});
        if (params.contains("value"))
            member("var")["value"] = params["value"].clone();
        return PNewValue(true);
    }
};

class DigitalIOStub : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;

    void init(IOCon* config) override
    {
        bool const first = !initDone;
        RecordingDriver::init(config);
        if (!first)
            return;
        member("var")["state"] = false;
        using M = StubMethod<DigitalIOStub>;
        exposeStubMethods(std::dynamic_pointer_cast<DigitalIOStub>(self()), M{&DigitalIOStub::on, "", "on"},
                          M{&DigitalIOStub::off, "", "off"}, M{&DigitalIOStub::toggle, "", "toggle"});
    }

    PNewValue on(PNewValue& params) { return set("on", params, true); }
    PNewValue off(PNewValue& params) { return set("off", params, false); }
    // The new state is worked out from var.state before set() runs. If set() then answers a fault,
    // the state has not moved, and the next toggle aims at the same state again.
    PNewValue toggle(PNewValue& params) { return set("toggle", params, !static_cast<bool>(member("var")["state"])); }

private:
    // Common path of on, off and toggle. The call is recorded before the fault is looked at, so a
    // failing call shows up in the record as well. A fault with text gives an error and leaves
    // var.state alone; an absent or empty one counts as no fault.
    PNewValue set(char const* method, PNewValue& params, bool state)
    {
        record(method, params, {});
        PNewValue var = member("var");
        if (var.contains("fault") && !valuetext::text(var["fault"]).empty())
            return errorValue(valuetext::text(var["fault"]), 9);
        member("var")["state"] = state;
        return PNewValue(state);
    }
};

class I2CStub : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;

    void init(IOCon* config) override
    {
        bool const first = !initDone;
        RecordingDriver::init(config);
        if (!first)
            return;
        member("var")["found"] = PNewValue(V_ARRAY);
        exposeStubMethods(std::dynamic_pointer_cast<I2CStub>(self()), StubMethod<I2CStub>{&I2CStub::scan, "", "scan"});
    }

    PNewValue scan(PNewValue& params)
    {
        record("scan", params, {});
        // The fallback covers a test that has removed var.found: the script still gets an array,
        // an empty one.
        return member("var").contains("found") ? member("var")["found"].clone() : PNewValue(V_ARRAY);
    }
};

class MotorStub : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;

    void init(IOCon* config) override
    {
        bool const first = !initDone;
        RecordingDriver::init(config);
        if (!first)
            return;
        member("var")["channel0"] = 0LL;
        member("var")["channel1"] = 0LL;
        member("var")["enabled"] = true;
        exposeStubMethods(std::dynamic_pointer_cast<MotorStub>(self()),
                          StubMethod<MotorStub>{&MotorStub::setSpeed, "channel,speed", "setSpeed"});
    }

    PNewValue setSpeed(PNewValue& params)
    {
        record("setSpeed", params, {"channel", "speed"});
        // A missing channel counts as 0, and any number other than 0 means the second one: channel
        // 2 with speed 50 sets channel1 to 50. Without a speed nothing changes and the answer is
        // the present state. The enabled flag is reported but does not hold back a change.
        long long const channel = params.contains("channel") ? static_cast<long long>(params["channel"]) : 0;
        if (params.contains("speed"))
            member("var")[channel == 0 ? "channel0" : "channel1"] = params["speed"].clone();
        PNewValue state(V_MAP);
        for (char const* key : {"channel0", "channel1", "enabled"})
            state[key] = member("var")[key].clone();
        return state;
    }
};

} // namespace

std::shared_ptr<RecordingDriver> makeStubDriver(std::string const& typeName, unsigned uid)
{
    std::shared_ptr<RecordingDriver> stub;
    switch (uid) {
    case 8208: stub = std::make_shared<ClockStub>(typeName, uid); break;
    case 8198: stub = std::make_shared<AnalogInStub>(typeName, uid); break;
    case 8203: stub = std::make_shared<AnalogOutStub>(typeName, uid); break;
    case 8194: stub = std::make_shared<DigitalIOStub>(typeName, uid); break;
    case 8200: stub = std::make_shared<I2CStub>(typeName, uid); break;
    case 8205:
    case 8249:
    case 8251: stub = std::make_shared<MotorStub>(typeName, uid); break;
    default:
        // Types without a class here are offered to makePaneStub first; a null answer from it
        // leads to the plain recording stub, so an unknown uid still yields a driver.
        stub = makePaneStub(typeName, uid);
        if (!stub)
            stub = std::make_shared<RecordingDriver>(typeName, uid);
        break;
    }
    // init is virtual and has to reach the concrete class, so it runs here, on the finished
    // object, and not from a base constructor.
    stub->init(nullptr);
    return stub;
}

std::shared_ptr<RecordingDriver> installStubDriver(System& system, std::string const& name, std::string const& typeName,
                                                   unsigned uid)
{
    // The stub comes back already initialised, so whoever finds it in the system by its name also
    // finds its defaults and script methods in place.
    std::shared_ptr<RecordingDriver> stub = makeStubDriver(typeName, uid);
    system.enterDriver(name, stub);
    stub->member("cfg")["startEnabled"] = true;
    stub->enable();
    return stub;
}

} // namespace qvtest
