#pragma once

#include "engine/host/RI20Classes.h"
#include "engine/system/Driver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv2core {

class RavikDriver;

namespace RI20 {

// What a driver written in host code implements (RI20.DriverInterface).
// fromPlugin true marks a call from the engine, which has done its own part;
// false a call from host code, which the implementer forwards to its
// SuperDriver so that the engine changes state and calls back.
class DriverInterface {
public:
    virtual ~DriverInterface() = default;
    // The host handle of this object's engine driver; the same engine driver
    // on every call.
    virtual std::shared_ptr<Driver> getDriver() = 0;
    // None: a new driver; a SuperDriver: the driver was just loaded from its
    // folder and this object must adopt it.
    virtual void Init(std::shared_ptr<Driver> const& fromFile) = 0;
    // The default driver name.
    virtual std::string Name() = 0;
    virtual std::shared_ptr<Value> Enable(bool fromPlugin) = 0;
    virtual std::shared_ptr<Value> Disable(bool fromPlugin) = 0;
    virtual std::shared_ptr<Value> Update(bool fromPlugin) = 0;
};

// The host's handle on an engine driver written in host code.
class SuperDriver : public Driver {
public:
    // A new engine driver without a host object.
    SuperDriver();
    // The handle of an existing engine driver.
    explicit SuperDriver(std::shared_ptr<IOObject> object);

    std::string className() const override { return "RI20.SuperDriver"; }

    // Makes mainClass the engine driver's host object.
    void Constructor(std::shared_ptr<DriverInterface> const& mainClass);
    std::shared_ptr<Value> Enable();
    std::shared_ptr<Value> Disable();
    // OK at once; the pump runs the update on its next run.
    std::shared_ptr<Value> Update();

    // Raised with the text form of an event of the driver's "events" list
    // that fired during an update.
    std::function<void(std::string const& eventName)> EventFired;

protected:
    std::vector<std::string_view> lineage() const override
    {
        return {"RI20.SuperDriver", "RI20.Driver", "RI20.Value", "RI20.Obj"};
    }
};

} // namespace RI20

// The engine side of a driver written in host code (class UID 8191): it
// forwards enable, disable and update to its host object and keeps its
// folder as every driver does ("cfg.dat" with the host driver UID, macros,
// stored messages, events), plus "hostEvents.dat" for its "events" list.
//
// "events" is a list that host code may place in the driver: its events run
// for this driver like those of "evt", from their member "code", and each
// one that fires raises the host's EventFired.
class RavikDriver : public Driver {
public:
    std::string Idf() const override { return "ravikDriver"; }
    bool toFile(std::string const& folder) override;
    bool fromFile(IOCon& config) override;
    void init(IOCon* config) override;
    PNewValue update(PNewValue& params) override;
    // A host driver whose enable fails is switched off again and the
    // failure returned.
    PNewValue enable() override;
    PNewValue disable() override;

    // Binds the host object, held strongly: host code may keep no other
    // reference to the object it handed over.
    void setHost(std::shared_ptr<RI20::DriverInterface> const& host) { host_ = host; }
    // Binds the host object that owns this driver, held weakly: it holds
    // this driver already, and a strong hold back would keep both forever.
    void setOwningHost(std::weak_ptr<RI20::DriverInterface> host) { owningHost_ = std::move(host); }
    std::shared_ptr<RI20::DriverInterface> host() const { return host_ ? host_ : owningHost_.lock(); }
    std::uint32_t hostUID = 0;

    // The file of the "events" list in the driver's folder.
    static constexpr char const* HostEventsFile = "hostEvents.dat";

protected:
    // Reads "evt" as every driver does, and the "events" list; a folder of
    // the earlier form kept that list in "events.dat".
    void loadEvents(std::string const& folder, int level) override;
    void writeClassData(IOCon& connection) const override;

private:
    // The events of the "events" list, taken before any of them runs: host
    // code may change the list meanwhile.
    std::vector<std::shared_ptr<Event>> listedEvents();
    // Binds an event of the list to this driver with its compiled code;
    // false when that code cannot run (the event then never starts).
    bool bindListed(Event& event);
    // Switches a bound event of the list on or off by its startEnabled.
    void startListed(std::shared_ptr<Event> const& event);
    void raiseFired(std::shared_ptr<Event> const& event);

    std::shared_ptr<RI20::DriverInterface> host_;
    std::weak_ptr<RI20::DriverInterface> owningHost_;
};

} // namespace qv2core
