#pragma once

#include "engine/host/RI20Classes.h"
#include "engine/host/RavikDriver.h"

#include <memory>
#include <string>

namespace qv2core {

class Driver;

namespace RI20 {

// The host face of an engine driver that lives inside the plug-in (the USB
// gate, the HTTP client): the members of RI20.DriverInterface with their
// standard meaning. The face and its driver refer to each other; the one
// that made the other owns it and the other holds a weak reference, so
// dropping the owner frees both.
class HostDriverFace : public Obj, public DriverInterface {
public:
    // The engine driver, as a new RI20.Driver; nil when it is gone.
    std::shared_ptr<Driver> getDriver() override;
    void Init(std::shared_ptr<Driver> const& fromFile) override;
    // fromPlugin true: the engine has done its part, the result is OK.
    // Otherwise the engine driver is enabled (disabled) and its result given.
    std::shared_ptr<Value> Enable(bool fromPlugin = false) override;
    std::shared_ptr<Value> Disable(bool fromPlugin = false) override;
    // fromPlugin false: starts a run of the driver's script method update
    // when the driver is enabled and registered; the result holds nothing.
    std::shared_ptr<Value> Update(bool fromPlugin = false) override;

    // The engine driver this face stands for; null when it is gone.
    std::shared_ptr<qv2core::Driver> engineDriver() const;
    // Binds the face to a driver the face does not own.
    void attachTo(std::shared_ptr<qv2core::Driver> const& driver);

protected:
    std::weak_ptr<qv2core::Driver> driverRef;
};

// A face made by host code, with a new engine driver that it owns.
template <class Face, class EngineDriver>
std::shared_ptr<Face> faceWithNewDriver()
{
    auto face = std::make_shared<Face>();
    auto driver = std::make_shared<EngineDriver>();
    face->classData = driver;
    driver->adoptHost(face);
    return face;
}

} // namespace RI20

} // namespace qv2core
