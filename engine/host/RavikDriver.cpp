#include "engine/host/RavikDriver.h"

#include "engine/host/RavikSystem.h"
#include "engine/system/Event.h"
#include "engine/system/ItemFiles.h"
#include "engine/system/SecretRedaction.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qv2core {

namespace {

PNewValue resultOf(std::shared_ptr<RI20::Value> const& answer)
{
    return answer ? PNewValue(answer->value()) : PNewValue(Error::OK);
}

constexpr char const* EventListFile = "events.dat";

// One value of the file `name` of `dir`: false when the file is not there,
// true with `damaged` set when it does not read whole.
bool readValue(DirHelper& dir, std::string const& name, PNewValue& value, bool& damaged)
{
    std::ifstream file;
    if (!dir.readFile(name, file, true))
        return false;
    IOCon connection(file);
    value.fromIOCon(connection, false);
    damaged = connection.readAborted;
    return true;
}

} // namespace

bool RavikDriver::fromFile(IOCon& config)
{
    std::uint32_t uid = 0;
    config.read(uid);
    auto system = std::dynamic_pointer_cast<RavikSystem>(System::sys);
    std::shared_ptr<RI20::DriverInterface> instance = system && !config.readAborted
                                                          ? system->hostDriverInstance(uid)
                                                          : nullptr;
    if (!instance)
        return false;
    hostUID = uid;
    setHost(instance);
    if (!Driver::fromFile(config))
        return false;
    // Printed as scripts see it: secret settings hidden.
    std::ostringstream printed;
    printed << redactSecrets(member("cfg"));
    logLine(printed.str());
    return true;
}

void RavikDriver::writeClassData(IOCon& connection) const
{
    connection.write(hostUID);
}

void RavikDriver::init(IOCon* config)
{
    Driver::init(config);
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (!bound) {
        member("Error") = errorValue("Driver not found", 2);
        return;
    }
    if (config) {
        auto handle = std::make_shared<RI20::SuperDriver>(std::static_pointer_cast<IOObject>(self()));
        bound->Init(handle);
    } else {
        bound->Init(nullptr);
    }
    member("driverID") = static_cast<unsigned long long>(hostUID);
}

bool RavikDriver::toFile(std::string const& folder)
{
    // The folder is written in place like every driver's: its items stay.
    if (!Driver::toFile(folder))
        return false;
    PNewValue list = contains("events") ? member("events") : PNewValue();
    std::string bytes;
    DirHelper dir = System::getDirHelper();
    bool const listSaved = ItemFiles::streamBytes(list, bytes) && dir.changeDir(folder)
                           && ItemFiles::replaceTogether(dir, {{HostEventsFile, bytes}});
    if (!listSaved)
        std::cerr << "The events list of " << folder << " could not be saved\n";
    return saveEventsIn(folder) && listSaved;
}

void RavikDriver::loadEvents(std::string const& folder, int level)
{
    DirHelper dir = System::getDirHelper();
    bool const entered = dir.changeDir(folder);
    PNewValue list;
    bool damaged = false;
    bool const listFound = entered && readValue(dir, HostEventsFile, list, damaged);
    if (damaged) {
        std::cerr << folder << "/" << HostEventsFile << " is damaged: its events are not loaded\n";
        ItemFiles::setAside(dir, HostEventsFile);
        list = PNewValue();
    }
    PNewValue earlier;
    bool earlierDamaged = false;
    if (entered && readValue(dir, EventListFile, earlier, earlierDamaged) && !earlierDamaged
        && earlier.Type() == V_LIST) {
        // The earlier form: "events.dat" held this list, and "evt" was not
        // kept. The next save writes both in their places.
        if (!listFound)
            list = std::move(earlier);
        member("evt") = PNewValue(V_MAP);
    } else {
        Driver::loadEvents(folder, level);
    }
    if (list.Type() != V_LIST)
        return;
    member("events") = std::move(list);
    for (std::shared_ptr<Event> const& event : listedEvents()) {
        PNewValue& description = *event;
        description["enabled"] = false;
        if (level > 1)
            event->setStartEnabled(false);
    }
}

std::vector<std::shared_ptr<Event>> RavikDriver::listedEvents()
{
    std::vector<std::shared_ptr<Event>> found;
    if (!contains("events"))
        return found;
    PNewValue events = member("events");
    if (events.Type() != V_LIST)
        return found;
    for (long long i = 0, n = static_cast<long long>(events.Size()); i < n; ++i)
        if (auto event = std::dynamic_pointer_cast<Event>(events[i].heldObject()))
            found.push_back(event);
    return found;
}

bool RavikDriver::bindListed(Event& event)
{
    event.driver = self();
    // The code stays in the event's map: the list is saved with it.
    PNewValue& description = event;
    PNewValue code = description.contains("code") ? description["code"].clone() : PNewValue();
    if (code.Type() == V_STRING)
        code = PNewValue(":" + static_cast<std::string>(code));
    event.compiledCode = Event::runnableCode(code);
    if (event.compiledCode.Type() == V_BINEXEC)
        return true;
    std::cerr << "An event of the events list of " << getName() << " has no code that runs: it is not started\n";
    return false;
}

void RavikDriver::startListed(std::shared_ptr<Event> const& event)
{
    std::uint16_t const before = event->runningId;
    event->eventEnabled(event->getStartEnabled() ? 1 : 0);
    // A condition event is tested as it is switched on.
    if (event->runningId != 0 && event->runningId != before)
        raiseFired(event);
}

void RavikDriver::raiseFired(std::shared_ptr<Event> const& event)
{
    auto* super = dynamic_cast<RI20::SuperDriver*>(host().get());
    if (!super || !super->EventFired)
        return;
    std::ostringstream text;
    text << PNewValue(event);
    super->EventFired(text.str());
}

PNewValue RavikDriver::enable()
{
    PNewValue base = Driver::enable();
    for (std::shared_ptr<Event> const& event : listedEvents())
        if (bindListed(*event))
            startListed(event);
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (!bound)
        return Error::OK;
    PNewValue result = resultOf(bound->Enable(true));
    if (result.Type() == V_ERROR) {
        // The host could not start it: it is not left looking enabled.
        Driver::disable();
        for (std::shared_ptr<Event> const& event : listedEvents())
            event->eventEnabled(0);
    }
    return result;
}

PNewValue RavikDriver::disable()
{
    Driver::disable();
    for (std::shared_ptr<Event> const& event : listedEvents())
        event->eventEnabled(0);
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (!bound)
        return Error::OK;
    return resultOf(bound->Disable(true));
}

PNewValue RavikDriver::update(PNewValue& params)
{
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (bound)
        bound->Update(true);
    // The events of "evt", as every driver tests them.
    Driver::update(params);
    for (std::shared_ptr<Event> const& event : listedEvents()) {
        if (event->driver.lock().get() != this) {
            // Placed by host code since the last look.
            if (bindListed(*event) && enabledFlag)
                startListed(event);
            continue;
        }
        if (event->testEvent())
            raiseFired(event);
    }
    return member("var");
}

namespace RI20 {

SuperDriver::SuperDriver() : Driver(std::static_pointer_cast<IOObject>(std::make_shared<RavikDriver>())) {}

SuperDriver::SuperDriver(std::shared_ptr<IOObject> object) : Driver(std::move(object)) {}

void SuperDriver::Constructor(std::shared_ptr<DriverInterface> const& mainClass)
{
    if (auto driver = gClassData<RavikDriver>(this))
        driver->setOwningHost(mainClass);
}

std::shared_ptr<Value> SuperDriver::Enable()
{
    auto result = std::make_shared<Value>();
    if (auto driver = gClassData<qv2core::Driver>(this))
        result->value() = driver->enable();
    return result;
}

std::shared_ptr<Value> SuperDriver::Disable()
{
    auto result = std::make_shared<Value>();
    if (auto driver = gClassData<qv2core::Driver>(this))
        result->value() = driver->disable();
    return result;
}

std::shared_ptr<Value> SuperDriver::Update()
{
    if (auto driver = gClassData<qv2core::Driver>(this))
        if (std::shared_ptr<System> system = System::sys)
            system->driverNeedUpdate(driver);
    return Value::OK();
}

std::string Driver::getName()
{
    std::shared_ptr<System> system = System::sys;
    if (!system)
        return "No DriverName found";
    PNewValue name = system->getDriverName(classData, "drv");
    if (name.Type() == V_ERROR)
        return "No DriverName found";
    return static_cast<std::string>(name);
}

} // namespace RI20

} // namespace qv2core
