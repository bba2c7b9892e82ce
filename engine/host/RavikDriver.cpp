#include "engine/host/RavikDriver.h"

#include "engine/host/RavikSystem.h"
#include "engine/script/Error.h"
#include "engine/system/Event.h"
#include "engine/system/IOCon.h"
#include "engine/system/SecretRedaction.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qv2core {

namespace {

PNewValue resultOf(std::shared_ptr<RI20::Value> const& answer)
{
    return answer ? PNewValue(answer->value()) : PNewValue(Error::OK);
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
    PNewValue settings;
    settings.fromIOCon(config, false);
    if (config.readAborted)
        return false;
    std::ostringstream printed;
    printed << redactSecrets(settings);
    logLine(printed.str());
    takeStoredSettings(std::move(settings));
    return true;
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
    if (!System::getCanSave() || !DirHelper::isPlainName(folder))
        return false;
    std::optional<PNewValue> settings = storedSettings();
    if (!settings)
        return false;
    DirHelper dir = System::getDirHelper();
    DirHelper inside = dir;
    if (inside.changeDir(folder))
        dir.deleteDir(folder, true, false);
    if (!dir.createDir(folder, 0777) || !dir.changeDir(folder))
        return false;
    bool const config = dir.writeFile("cfg.dat", [this, &settings](std::ostream& stream) {
        IOCon connection(stream);
        connection.write(static_cast<std::uint32_t>(getUID()));
        connection.write(hostUID);
        settings->toIOCon(connection);
        return !connection.writeFailed();
    });
    bool const events = dir.writeFile("events.dat", [this](std::ostream& stream) {
        IOCon connection(stream);
        member("events").toIOCon(connection);
        return !connection.writeFailed();
    });
    return config && events;
}

void RavikDriver::loadEvents(std::string const& folder, int)
{
    DirHelper dir = System::getDirHelper();
    std::ifstream file;
    if (!dir.readFile(folder + "/events.dat", file, true))
        return;
    IOCon connection(file);
    PNewValue stored;
    stored.fromIOCon(connection, false);
    if (connection.readAborted) {
        std::cerr << folder << "/events.dat is damaged: no events loaded\n";
        return;
    }
    if (stored.Type() == V_LIST)
        member("events") = std::move(stored);
}

PNewValue RavikDriver::enable()
{
    PNewValue base = Driver::enable();
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (!bound)
        return Error::OK;
    PNewValue result = resultOf(bound->Enable(true));
    if (result.Type() == V_ERROR) {
        // The host could not start it: it is not left looking enabled.
        Driver::disable();
    }
    return result;
}

PNewValue RavikDriver::disable()
{
    Driver::disable();
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (!bound)
        return Error::OK;
    return resultOf(bound->Disable(true));
}

PNewValue RavikDriver::update(PNewValue&)
{
    std::shared_ptr<RI20::DriverInterface> bound = host();
    if (bound)
        bound->Update(true);
    PNewValue events = member("events");
    if (events.Type() != V_LIST)
        return member("var");
    auto* super = dynamic_cast<RI20::SuperDriver*>(bound.get());
    for (long long i = 0, n = static_cast<long long>(events.Size()); i < n; ++i) {
        PNewValue element = events[i];
        auto event = std::dynamic_pointer_cast<Event>(element.heldObject());
        if (!event)
            continue;
        if (event->testEvent() && super && super->EventFired) {
            std::ostringstream text;
            text << element;
            super->EventFired(text.str());
        }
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
